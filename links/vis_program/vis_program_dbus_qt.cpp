/*
 * Carries out the TVisProgram interface as blocking D-Bus calls to the visualisation program.
 * Apart from Available, the operations end in Call, which connects if needed, sends the message
 * and throws on anything but a normal reply; App aims it at the root object, On at an object path
 * handed out earlier. Short, Int and Object then turn the first reply argument into a plain
 * result. Vertices and number pairs travel as D-Bus structures, so their types must be registered
 * before the first call, which the constructor sees to.
 */
#include "links/vis_program/vis_program_dbus_qt.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdlib>
#include <optional>

#include "automation/dbus/automation_bus_qt.h"

namespace kv::vis_dbus {

// The member order is the order on the wire: five doubles, D-Bus signature (ddddd).
struct TVertex5 {
  double x, y, z, u, v;
};
struct TPair {
  int a, b;
};

}  // namespace kv::vis_dbus

// The metatype declarations must stand at global scope, which is why the namespace closes above
// and opens again below.
Q_DECLARE_METATYPE(kv::vis_dbus::TVertex5)
Q_DECLARE_METATYPE(kv::vis_dbus::TPair)

namespace kv::vis_dbus {

// The begin and end calls make the five doubles one structure; without them they would go out as
// five separate arguments. The extraction operator must read in the same order.
QDBusArgument& operator<<(QDBusArgument& arg, const TVertex5& v) {
  arg.beginStructure();
  arg << v.x << v.y << v.z << v.u << v.v;
  arg.endStructure();
  return arg;
}
// Registration with QtDBus needs both directions, although this client only sends vertices.
const QDBusArgument& operator>>(const QDBusArgument& arg, TVertex5& v) {
  arg.beginStructure();
  arg >> v.x >> v.y >> v.z >> v.u >> v.v;
  arg.endStructure();
  return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const TPair& p) {
  arg.beginStructure();
  arg << p.a << p.b;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, TPair& p) {
  arg.beginStructure();
  arg >> p.a >> p.b;
  arg.endStructure();
  return arg;
}

}  // namespace kv::vis_dbus

namespace kv {
namespace {

using namespace vis_dbus;

// The static initialiser runs once per process, however many clients are made. Each list type is
// registered besides its element type, because QtDBus looks up the signature by the exact C++
// type.
void RegisterTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<TVertex5>();
    qDBusRegisterMetaType<QList<TVertex5>>();
    qDBusRegisterMetaType<TPair>();
    qDBusRegisterMetaType<QList<TPair>>();
    qDBusRegisterMetaType<QList<QList<int>>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    return true;
  }();
  (void)done;
}

// One minute per call. A call that runs out of time comes back as an error message, so Call
// throws.
constexpr int kCallTimeoutMs = 60000;

QString Interface(const char* name) { return QString::fromLatin1(kVisService) + "." + name; }
QString Path(const TVisObject& object) { return QString::fromStdString(object); }
// An empty string is no valid D-Bus object path, so "no object" travels as "/". Object turns "/"
// back into an empty name.
QVariant ObjectPath(const TVisObject& object) {
  return QVariant::fromValue(QDBusObjectPath(object.empty() ? QStringLiteral("/") : Path(object)));
}
QVariant Str(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QVariant Vertices(const std::vector<TVisVertex>& vertices) {
  QList<TVertex5> list;
  list.reserve(static_cast<qsizetype>(vertices.size()));
  for (const TVisVertex& v : vertices) list.push_back({v.x, v.y, v.z, v.u, v.v});
  return QVariant::fromValue(list);
}

class TVisProgramDBus final : public TVisProgram {
 public:
  // Takes either a ready connection or an address. With an address only, nothing is opened until
  // Connect first runs.
  explicit TVisProgramDBus(std::optional<QDBusConnection> connection, QString address = {})
      : connection_(std::move(connection)), address_(std::move(address)) {
    RegisterTypes();
  }

  // Answers without throwing: no connection, no bus interface or a failed query all count as not
  // available.
  bool Available() override {
    if (!Connect()) return false;
    QDBusConnectionInterface* bus = connection_->interface();
    if (bus == nullptr) return false;
    // A failed query reads as false here, so the list of startable names is still asked for below.
    if (bus->isServiceRegistered(QString::fromLatin1(kVisService)).value()) return true;
    const QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    // The limit is 5 seconds instead of the usual minute, since this is only a check before the
    // real work.
    const QDBusMessage names = connection_->call(list, QDBus::Block, 5000);
    return names.type() == QDBusMessage::ReplyMessage && !names.arguments().isEmpty() &&
           names.arguments().first().toStringList().contains(QString::fromLatin1(kVisService));
  }

  std::int16_t WindowFlag() override { return Short(App("WindowFlag", {})); }
  std::int16_t AttachWindow(std::int32_t a, std::int32_t b, std::int32_t c) override {
    // The main window's id goes first as a 64-bit integer, ahead of the three numbers.
    return Short(App("AttachWindow", {QVariant::fromValue(MainWindowId()), a, b, c}));
  }
  void SetState(std::int32_t value) override { App("SetState", {value}); }
  std::int32_t State() override { return Int(App("State", {})); }
  TVisObject CurrentScene() override { return Object(App("CurrentScene", {})); }
  std::int16_t SceneKept() override { return Short(App("SceneKept", {})); }
  TVisObject NewScene() override { return Object(App("NewScene", {})); }
  void UseScene(const TVisObject& scene) override { App("UseScene", {ObjectPath(scene)}); }
  void ConfigurePairs(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) override {
    QList<TPair> list;
    for (const auto& [a, b] : pairs) list.push_back({a, b});
    App("ConfigurePairs", {QVariant::fromValue(list)});
  }
  void ConfigureValue(std::int32_t value) override { App("ConfigureValue", {value}); }
  void ConfigureItem(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override {
    App("ConfigureItem", {a, b, c, d});
  }
  TVisObject NewPart(std::int32_t a, std::int32_t b) override { return Object(App("NewPart", {a, b})); }
  TVisObject NewMaterial() override { return Object(App("NewMaterial", {})); }
  TVisObject Group(const std::string& name, std::int32_t count, const std::vector<TVisObject>& objects) override {
    QList<QDBusObjectPath> paths;
    for (const TVisObject& o : objects) paths.push_back(QDBusObjectPath(o.empty() ? QStringLiteral("/") : Path(o)));
    return Object(App("Group", {Str(name), count, QVariant::fromValue(paths)}));
  }
  std::int16_t Refresh() override { return Short(App("Refresh", {})); }
  void RefreshWith(std::int32_t value) override { App("RefreshWith", {value}); }
  TVisObject MaterialTree() override { return Object(App("MaterialTree", {})); }

  std::int16_t NamePart(const TVisObject& part, const std::string& name, std::int32_t a, std::int32_t b) override {
    return Short(On(part, "Part", "SetName", {Str(name), a, b}));
  }
  TVisObject PartObject(const TVisObject& part, std::int32_t a, std::int32_t b) override {
    return Object(On(part, "Part", "Object", {a, b}));
  }
  void AddPolygon(const TVisObject& part, std::int16_t count, const std::vector<TVisVertex>& vertices) override {
    // fromValue keeps the count a 16-bit D-Bus integer (n), while the count in AddOpening goes as
    // a 32-bit one (i).
    On(part, "Part", "AddPolygon", {QVariant::fromValue(count), Vertices(vertices)});
  }
  void AddOpening(const TVisObject& part, std::int32_t number, std::int32_t count,
                  const std::vector<TVisVertex>& vertices) override {
    On(part, "Part", "AddOpening", {number, count, Vertices(vertices)});
  }
  void SetPartMaterial(const TVisObject& part, std::int32_t a, const TVisObject& material,
                       const std::string& texture) override {
    On(part, "Part", "SetMaterial", {a, ObjectPath(material), Str(texture)});
  }

  void SetObjectKind(const TVisObject& object, std::int32_t kind) override { On(object, "Object", "SetKind", {kind}); }
  std::int16_t SetMatrix(const TVisObject& object, const std::int32_t (&matrix)[4][4]) override {
    QList<QList<int>> rows;
    // Each matrix row becomes an inner list of four, which gives the signature aai.
    for (const auto& row : matrix) rows.push_back({row[0], row[1], row[2], row[3]});
    return Short(On(object, "Object", "SetMatrix", {QVariant::fromValue(rows)}));
  }
  std::int16_t InsertIntoWorld(const TVisObject& object, bool flag) override {
    return Short(On(object, "Object", "InsertIntoWorld", {flag}));
  }

  void SetColour(const TVisObject& m, std::int32_t colour) override { On(m, "Material", "SetColour", {colour}); }
  std::int32_t Colour(const TVisObject& m) override { return Int(On(m, "Material", "Colour", {})); }
  void SetDiffuse(const TVisObject& m, std::int32_t colour) override { On(m, "Material", "SetDiffuse", {colour}); }
  void SetAmbient(const TVisObject& m, double value) override { On(m, "Material", "SetAmbient", {value}); }
  void SetSpecular(const TVisObject& m, double value) override { On(m, "Material", "SetSpecular", {value}); }
  void SetShininess(const TVisObject& m, float value) override {
    // D-Bus has no single-precision type, so the float is widened to a double.
    On(m, "Material", "SetShininess", {static_cast<double>(value)});
  }
  void SetTransparency(const TVisObject& m, std::int32_t value) override {
    On(m, "Material", "SetTransparency", {value});
  }
  void SetMaterialFlags(const TVisObject& m, std::int32_t value) override { On(m, "Material", "SetFlags", {value}); }

  std::int32_t TreeCount(const TVisObject& node) override { return Int(On(node, "Tree", "Count", {})); }
  TVisTreeItem TreeItem(const TVisObject& node, std::int32_t item) override {
    // (is-folder, children, path text, item list names)
    const QDBusMessage r = On(node, "Tree", "Item", {item});
    TVisTreeItem out;
    const QList<QVariant> a = r.arguments();
    // The four indexes below rely on this check; further arguments would be ignored.
    if (a.size() < 4) throw TVisProgramError("KAVRELvis: Tree.Item");
    out.folder = a[0].toBool();
    out.children = a[1].value<QDBusObjectPath>().path().toStdString();
    if (out.children == "/") out.children.clear();
    out.path = a[2].toString().toStdString();
    for (const QString& name : a[3].toStringList()) out.names.push_back(name.toStdString());
    return out;
  }

 private:
  bool Connect() {
    // Opens the connection on the first call that needs it. Qt keeps connections by name, so
    // another client using this name in the process shares the same one.
    if (!connection_ && !address_.isEmpty())
      connection_ = QDBusConnection::connectToBus(address_, QStringLiteral("kavrel-vis-program"));
    return connection_ && connection_->isConnected();
  }
  // Finds the main window by its object name and yields 0 if there is none. Asking for winId makes
  // Qt create the native window if it does not exist yet.
  static qint64 MainWindowId() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("DlgKavrel32Main")) return static_cast<qint64>(w->winId());
    return 0;
  }
  QDBusMessage App(const char* method, const QList<QVariant>& args) {
    return Call(QString::fromLatin1(kVisRootPath), "Application", method, args);
  }
  // Refuses a name that cannot be an object path before anything is sent. An empty part given to
  // AddPolygon throws "KAVRELvis: Part.AddPolygon: no object".
  QDBusMessage On(const TVisObject& object, const char* iface, const char* method, const QList<QVariant>& args) {
    if (object.empty() || object.front() != '/')
      throw TVisProgramError(std::string("KAVRELvis: ") + iface + "." + method + ": no object");
    return Call(Path(object), iface, method, args);
  }
  QDBusMessage Call(const QString& path, const char* iface, const char* method, const QList<QVariant>& args) {
    if (!Connect()) throw TVisProgramError("KAVRELvis: no bus");
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kVisService), path, Interface(iface),
                                                    QString::fromLatin1(method));
    m.setArguments(args);
    // Block waits without running the event loop, so no user input is handled between a call and
    // its answer. Failures and timeouts arrive as a message of another type, not as an exception.
    const QDBusMessage r = connection_->call(m, QDBus::Block, kCallTimeoutMs);
    if (r.type() != QDBusMessage::ReplyMessage)
      throw TVisProgramError(std::string("KAVRELvis: ") + iface + "." + method + ": " + r.errorMessage().toStdString());
    return r;
  }
  // A reply without arguments gives an invalid QVariant, which Short and Int read as 0 and Object
  // as no object.
  static QVariant First(const QDBusMessage& r) { return r.arguments().isEmpty() ? QVariant() : r.arguments().first(); }
  static std::int16_t Short(const QDBusMessage& r) { return static_cast<std::int16_t>(First(r).toInt()); }
  static std::int32_t Int(const QDBusMessage& r) { return First(r).toInt(); }
  static TVisObject Object(const QDBusMessage& r) {
    const QString path = First(r).value<QDBusObjectPath>().path();
    return path == QLatin1String("/") ? TVisObject() : path.toStdString();
  }

  // Empty until Connect succeeds in making one from address_, unless the constructor was given a
  // connection.
  std::optional<QDBusConnection> connection_;
  QString address_;
};

}  // namespace

std::unique_ptr<TVisProgram> MakeVisProgramClient(QDBusConnection connection) {
  return std::make_unique<TVisProgramDBus>(std::move(connection));
}

// Only checks the address and stores it; the bus is first contacted by Available or a call. A
// missing or refused address gives nullptr, so the caller must test the result.
std::unique_ptr<TVisProgram> MakeSessionVisProgramClient() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || !AutomationBusAddressAllowed(address)) return nullptr;
  return std::make_unique<TVisProgramDBus>(std::nullopt, QString::fromUtf8(address));
}

}  // namespace kv
