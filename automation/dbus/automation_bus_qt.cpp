/*
 * Serves the automation objects on D-Bus and sends the server's events back to the client. One
 * virtual object answers for the root path, where CreateObject makes objects, and for the numbered
 * paths below it. A call is looked up in the member table, its arguments are converted, the member
 * runs and its results are converted back, objects becoming paths entered for the caller. A sink
 * made at Advise calls the client and waits for its answer. A watcher on client names releases
 * what a client held once it leaves the bus. One server runs per process, and a new start stops
 * the earlier one first.
 */
#include "automation/dbus/automation_bus_qt.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation/automation_library.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "platform/text/qt_text.h"

namespace kv {

namespace {

// Joined with an interface's name from the table to make its D-Bus name; introspection and member
// lookup must use the same join.
const QString kPrefix = QStringLiteral("cz.morvalin.Kavrel32.");
const QString kFactoryInterface = QStringLiteral("cz.morvalin.Kavrel32.Factory");
const QString kObjectInterface = QStringLiteral("cz.morvalin.Kavrel32.Object");
const QString kErrorFailed = QStringLiteral("cz.morvalin.Kavrel32.Error.Failed");
const QString kErrorNotCreatable = QStringLiteral("cz.morvalin.Kavrel32.Error.NotCreatable");
const QString kErrorAdviseLimit = QStringLiteral("cz.morvalin.Kavrel32.Error.AdviseLimit");
const QString kErrorInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kErrorUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kErrorUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kErrorUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString RootPath() { return QString::fromLatin1(kAutomationRootPath); }
QString ObjectsPath() { return RootPath() + QStringLiteral("/obj"); }
// ObjectIdOf reads back what is written here: number 7 gives the objects path followed by "/7".
QString ObjectPath(std::uint32_t id) { return ObjectsPath() + QLatin1Char('/') + QString::number(id); }

// The number of an object path of ours; 0 for any other path.
std::uint32_t ObjectIdOf(const QString& path) {
  // The closing slash belongs to the prefix, so the objects path itself is not taken for an
  // object.
  const QString prefix = ObjectsPath() + QLatin1Char('/');
  if (!path.startsWith(prefix)) return 0;
  bool ok = false;
  // The whole rest must be a number: "7" gives 7, while "7/x" or an empty rest fails and gives 0.
  const uint id = path.mid(prefix.size()).toUInt(&ok);
  return ok ? id : 0;
}

// Quotes are escaped too, which the texts need because they stand inside quoted attribute values.
QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// ---- Marshalling -------------------------------------------------------------------------------

QVariant VariantOut(const TVariantValue& value) {
  // Integers, doubles and strings go out under their own type in a D-Bus variant, strings
  // converted from the OEM code page first.
  if (const auto* i = std::get_if<std::int32_t>(&value)) return QVariant::fromValue(QDBusVariant(*i));
  if (const auto* d = std::get_if<double>(&value)) return QVariant::fromValue(QDBusVariant(*d));
  if (const auto* s = std::get_if<std::string>(&value)) {
    return QVariant::fromValue(QDBusVariant(platform::OemToQString(*s)));
  }
  // Empty and Null: an empty array of variants.
  return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QVariantList())));
}

// Narrows what a client may put in a variant to the kinds TVariantValue holds; a type not listed
// here arrives as Empty.
TVariantValue VariantIn(const QVariant& inner) {
  switch (inner.metaType().id()) {
    // True becomes -1, as in a COM variant.
    case QMetaType::Bool: return std::int32_t{inner.toBool() ? -1 : 0};
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Int: return std::int32_t{inner.toInt()};
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      // An unsigned 3000000000 does not fit 32 bits and goes on as a double, while 70000 stays an
      // integer.
      const qlonglong n = inner.toLongLong();
      if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<std::int32_t>(n);
      return inner.toDouble();
    }
    case QMetaType::Double: return inner.toDouble();
    case QMetaType::QString: return platform::QStringToOem(inner.toString());
    default: return std::monostate{};
  }
}

// The value of a result slot for the caller; objects are entered in the table for it.
QVariant ToBus(const TAutoValue& value, const std::string& caller) {
  // QtDBus takes the wire type from the C++ type inside the QVariant, so the casts matter: short
  // goes out as "n", int as "i" and uchar as "y".
  return std::visit(
      [&](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int16_t>) {
          return QVariant::fromValue(static_cast<short>(v));
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return QVariant::fromValue(static_cast<int>(v));
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
          return QVariant::fromValue(static_cast<uchar>(v));
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) {
          return QVariant::fromValue(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return platform::OemToQString(v);
        } else if constexpr (std::is_same_v<T, TVariantValue>) {
          return VariantOut(v);
        } else if constexpr (std::is_same_v<T, TObjectRef>) {
          // An object path cannot be empty on D-Bus, so "/" stands for no object; FromBus reads it
          // back the same way.
          if (v.nil || !v.object) return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
          // Exporting is a side effect of the conversion: the object is entered for this caller,
          // and Release later checks that ownership.
          return QVariant::fromValue(QDBusObjectPath(ObjectPath(ExportAutomationObject(v.object, caller))));
        } else if constexpr (std::is_same_v<T, std::vector<TObjectRef>>) {
          QList<QDBusObjectPath> paths;
          for (const TObjectRef& ref : v) {
            // An empty entry keeps its place as "/", so positions in the client's list match the
            // source list.
            paths << (ref.nil || !ref.object ? QDBusObjectPath(QStringLiteral("/"))
                                             : QDBusObjectPath(ObjectPath(ExportAutomationObject(ref.object, caller))));
          }
          return QVariant::fromValue(paths);
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          QStringList list;
          for (const std::string& s : v) list << platform::OemToQString(s);
          return list;
        } else {
          return {};
        }
      },
      value);
}

// The argument as the type code wants it; false when it is of another type.
bool FromBus(const QVariant& value, const std::string& type, TAutoValue& out) {
  // Basic types must match exactly and are not converted: an "i" sent for an "n" is refused even
  // when the number would fit.
  const int id = value.metaType().id();
  if (type == "n" && id == QMetaType::Short) {
    out = static_cast<std::int16_t>(value.value<short>());
  } else if (type == "i" && id == QMetaType::Int) {
    out = static_cast<std::int32_t>(value.toInt());
  } else if (type == "y" && id == QMetaType::UChar) {
    out = static_cast<std::uint8_t>(value.value<uchar>());
  } else if (type == "d" && id == QMetaType::Double) {
    out = value.toDouble();
  } else if (type == "b" && id == QMetaType::Bool) {
    out = value.toBool();
  } else if (type == "s" && id == QMetaType::QString) {
    out = platform::QStringToOem(value.toString());
  } else if (type == "v" && value.canConvert<QDBusVariant>()) {
    out = VariantIn(value.value<QDBusVariant>().variant());
  } else if (type == "o" && value.canConvert<QDBusObjectPath>()) {
    TObjectRef ref;
    // The path is kept beside the object because Advise receives the path of the client's own sink
    // and works with the path alone.
    ref.path = value.value<QDBusObjectPath>().path().toStdString();
    ref.nil = ref.path == "/";
    // A path outside the numbered tree is looked up as number 0.
    if (!ref.nil) ref.object = FindAutomationObject(ObjectIdOf(QString::fromStdString(ref.path)));
    out = ref;
  } else if (type == "as" && value.canConvert<QStringList>()) {
    std::vector<std::string> list;
    for (const QString& s : value.toStringList()) list.push_back(platform::QStringToOem(s));
    out = list;
  } else {
    return false;
  }
  return true;
}

// Joins the type codes a client has to send. In-out parameters count: "n" in, "s" out and "b"
// in-out give "nb".
QString InSignature(const TMemberDecl& member) {
  QString signature;
  for (const TParamDecl& p : member.params) {
    if (p.dir != TParamDir::out) signature += QString::fromStdString(p.type);
  }
  return signature;
}

QString ErrorName(EAutomation::TKind kind) {
  switch (kind) {
    case EAutomation::TKind::invalidArgs: return kErrorInvalidArgs;
    case EAutomation::TKind::notCreatable: return kErrorNotCreatable;
    case EAutomation::TKind::adviseLimit: return kErrorAdviseLimit;
    case EAutomation::TKind::failed: break;
  }
  // Also the answer for a kind the switch does not list.
  return kErrorFailed;
}

// ---- Introspection -----------------------------------------------------------------------------

QString Annotation(const char* name, const QString& value) {
  return QStringLiteral("      <annotation name=\"cz.morvalin.Kavrel32.%1\" value=\"%2\"/>\n")
      .arg(QLatin1String(name), XmlEscaped(value));
}

QString InterfaceXml(const TInterfaceDecl& decl) {
  QString xml = QStringLiteral("  <interface name=\"%1%2\">\n").arg(kPrefix, QString::fromStdString(decl.name));
  // Annotation indents for a member; cutting two blanks brings the line to the interface's level.
  if (!decl.help.empty()) xml += Annotation("HelpString", QString::fromStdString(decl.help)).mid(2);
  for (const TMemberDecl& m : decl.members) {
    if (m.kind == TMemberKind::property) {
      // A property's type is that of its first parameter, so each property row needs at least one.
      // The setter alone decides between readwrite and read.
      xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n")
                 .arg(QString::fromStdString(m.name), QString::fromStdString(m.params.front().type),
                      m.setter ? QStringLiteral("readwrite") : QStringLiteral("read"));
      xml += Annotation("DispId", QString::number(m.dispid));
      if (!m.help.empty()) xml += Annotation("HelpString", QString::fromStdString(m.help));
      xml += QStringLiteral("    </property>\n");
      continue;
    }
    xml += QStringLiteral("    <method name=\"%1\">\n").arg(QString::fromStdString(m.name));
    for (const TParamDecl& p : m.params) {
      // D-Bus counts in and out arguments separately, so writing them mixed, in parameter order,
      // still gives both signatures in the right order.
      const auto one = [&](const char* direction) {
        xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
                   .arg(QString::fromStdString(p.name), QString::fromStdString(p.type), QLatin1String(direction));
      };
      // An in-out parameter goes in and comes back in the reply.
      if (p.dir != TParamDir::out) one("in");
      if (p.dir != TParamDir::in) one("out");
    }
    xml += Annotation("DispId", QString::number(m.dispid));
    if (!m.help.empty()) xml += Annotation("HelpString", QString::fromStdString(m.help));
    xml += QStringLiteral("    </method>\n");
  }
  return xml + QStringLiteral("  </interface>\n");
}

const char kStandardInterfaces[] =
    "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
    "  </interface>\n"
    "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
    "    <method name=\"Ping\"/>\n"
    "    <method name=\"GetMachineId\"><arg name=\"machine_uuid\" type=\"s\" direction=\"out\"/></method>\n"
    "  </interface>\n";

// Added only for live objects; the root and the objects path have no properties.
const char kPropertiesInterface[] =
    "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
    "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
    "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"props\" type=\"a{sv}\" direction=\"out\"/></method>\n"
    "  </interface>\n";

// ---- The client's event sink -------------------------------------------------------------------

class TBusEventSink final : public TEventSink {
 public:
  // The owner is the bus name of the client that called Advise, and the path is the sink object in
  // that client.
  TBusEventSink(QDBusConnection connection, std::string owner, QString path)
      : connection_(std::move(connection)), owner_(std::move(owner)), path_(std::move(path)) {}

  bool CallEvent(std::string_view event, const std::vector<TAutoValue>& args) override {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(owner_), path_,
                                                       kPrefix + QString::fromLatin1(kEventInterface.data(), int(kEventInterface.size())),
                                                       QString::fromLatin1(event.data(), int(event.size())));
    QVariantList arguments;
    // Objects among the arguments are entered for the sink's owner, as if that client had asked
    // for them.
    for (const TAutoValue& a : args) arguments << ToBus(a, owner_);
    call.setArguments(arguments);
    // Synchronous as the client expects: the drawing does not change under its handler, which
    // may still call the server; the user's input waits.
    QDBusPendingCallWatcher watcher(connection_.asyncCall(call, kEventCallTimeoutMs));
    // A call that has already finished, for instance because it could not be sent, needs no loop.
    if (!watcher.isFinished()) {
      QEventLoop loop;
      QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
      // The loop goes on delivering D-Bus messages, so handleMessage can run nested in here. The
      // call's timeout ends the wait if the client never answers.
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // False for an error reply, a timeout or a client that is gone.
    return !watcher.isError();
  }
  const std::string& Owner() const override { return owner_; }

 private:
  QDBusConnection connection_;
  std::string owner_;
  QString path_;
};

}  // namespace

// ---- The object tree ---------------------------------------------------------------------------

class TAutomationBus final : public QDBusVirtualObject {
 public:
  explicit TAutomationBus(const QDBusConnection& connection)
      : connection_(connection),
        owners_(QString(), connection, QDBusServiceWatcher::WatchForUnregistration) {
    // The watcher is also the connection's context, so the callback, which uses this, goes when
    // the watcher does.
    QObject::connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, &owners_, [this](const QString& name) {
      // The bus does not give a unique name out again, so a departed client's name need not be
      // watched any longer.
      owners_.removeWatchedService(name);
      ReleaseAutomationOwner(name.toStdString());
    });
  }

  // Gives only the part special to the path, without the node element around it; FullIntrospection
  // adds that and the standard interfaces. A path with no object gives an empty text.
  QString introspect(const QString& path) const override {
    QString xml;
    if (path == RootPath()) {
      xml = QStringLiteral("  <interface name=\"%1\">\n"
                           "    <method name=\"CreateObject\"><arg name=\"coclass\" type=\"s\" direction=\"in\"/>"
                           "<arg name=\"object\" type=\"o\" direction=\"out\"/></method>\n"
                           "  </interface>\n  <node name=\"obj\"/>\n")
                .arg(kFactoryInterface);
    } else if (const auto object = FindAutomationObject(ObjectIdOf(path))) {
      xml = QString::fromLatin1(kPropertiesInterface);
      if (const TCoClassDecl* coClass = FindAutomationClass(object->CoClass())) {
        // A class can have several interfaces, and each is written with its members.
        for (const TInterfaceDecl* decl : ClassInterfaces(*coClass)) xml += InterfaceXml(*decl);
      }
      xml += QStringLiteral("  <interface name=\"%1\">\n    <method name=\"Release\"/>\n  </interface>\n")
                 .arg(kObjectInterface);
    }
    return xml;
  }

  // Sorts a message by path, then by interface, and each way out ends in Reply, so the sender gets
  // either a result or a named error. Automation errors keep their kind as the D-Bus error name,
  // and other standard exceptions become the general failure.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString path = message.path();
    // Answered before the path is checked, so that the objects path can list its children and an
    // unknown path still gives a well-formed document.
    if (message.interface() == kIntrospectable && message.member() == QLatin1String("Introspect")) {
      return Reply(connection, message.createReply(FullIntrospection(path)));
    }
    if (path == RootPath()) return Factory(message, connection);
    // The objects path is a mere container: it can be introspected but has no members to call.
    if (path == ObjectsPath()) return Reply(connection, message.createErrorReply(kErrorUnknownMethod, "no such member"));
    const std::uint32_t id = ObjectIdOf(path);
    // This shared pointer keeps the object alive for the whole dispatch, even if a member or a
    // nested call takes it out of the table.
    const std::shared_ptr<TAutoObject> object = FindAutomationObject(id);
    if (!object) return Reply(connection, message.createErrorReply(kErrorUnknownObject, "no such object " + path));
    try {
      if (message.interface() == kProperties) return Properties(*object, message, connection);
      if (message.interface() == kObjectInterface && message.member() == QLatin1String("Release")) {
        // Refused when the sender is not the client the object was entered for.
        if (!ReleaseAutomationObject(id, message.service().toStdString())) {
          return Reply(connection, message.createErrorReply(kErrorInvalidArgs, "the object is another client's"));
        }
        return Reply(connection, message.createReply());
      }
      return Method(*object, message, connection);
    } catch (const EAutomation& e) {
      return Reply(connection, message.createErrorReply(ErrorName(e.Kind()), platform::OemToQString(e.what())));
    } catch (const std::exception& e) {
      return Reply(connection, message.createErrorReply(kErrorFailed, platform::OemToQString(e.what())));
    }
  }

  // Must be called for a client that is given something to hold, or its leaving goes unnoticed.
  // The name is entered once, however many objects the client receives.
  void Watch(const std::string& owner) {
    const QString name = QString::fromStdString(owner);
    if (!owners_.watchedServices().contains(name)) owners_.addWatchedService(name);
  }

 private:
  QString FullIntrospection(const QString& path) const {
    QString xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");
    xml += QString::fromLatin1(kStandardInterfaces);
    if (path == ObjectsPath()) {
      // The live objects, for a recursive introspection.
      for (const std::uint32_t id : AutomationObjectIds()) xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(id);
    } else {
      // For an unknown path nothing is added and only the standard interfaces appear.
      xml += introspect(path);
    }
    return xml + QStringLiteral("</node>\n");
  }

  bool Reply(const QDBusConnection& connection, const QDBusMessage& reply) {
    // Returning true tells Qt that the message is dealt with; the callers pass that on as their
    // own result.
    connection.send(reply);
    return true;
  }

  bool Factory(const QDBusMessage& message, const QDBusConnection& connection) {
    // D-Bus lets a caller leave the interface out, so an empty one is accepted.
    if ((message.interface() != kFactoryInterface && !message.interface().isEmpty()) ||
        message.member() != QLatin1String("CreateObject")) {
      return Reply(connection, message.createErrorReply(kErrorUnknownMethod, "no such member"));
    }
    // Tested before the arguments are read, because front() on an empty list is undefined.
    if (message.signature() != QLatin1String("s")) {
      return Reply(connection, message.createErrorReply(kErrorInvalidArgs, "CreateObject takes the class name"));
    }
    try {
      const std::string caller = message.service().toStdString();
      // Creation comes first and throws for a class that cannot be made, so a failure leaves
      // neither a table entry nor a watched name behind.
      const auto object = CreateAutomationObject(message.arguments().front().toString().toStdString());
      const std::uint32_t id = ExportAutomationObject(object, caller);
      Watch(caller);
      return Reply(connection, message.createReply(QVariant::fromValue(QDBusObjectPath(ObjectPath(id)))));
    } catch (const EAutomation& e) {
      return Reply(connection, message.createErrorReply(ErrorName(e.Kind()), QString::fromUtf8(e.what())));
    }
  }

  // The member of the object's interfaces; one of its interface's when the message names one.
  static const TMemberDecl* MemberOf(const TAutoObject& object, const QString& interface, const QString& member,
                                     bool property) {
    const TCoClassDecl* coClass = FindAutomationClass(object.CoClass());
    if (!coClass) return nullptr;
    for (const TInterfaceDecl* decl : ClassInterfaces(*coClass)) {
      // Without an interface name all interfaces of the class are searched in their order and the
      // first match wins.
      if (!interface.isEmpty() && interface != kPrefix + QString::fromStdString(decl->name)) continue;
      for (const TMemberDecl& m : decl->members) {
        // The kind has to match too, so a property cannot be called as a method, nor a method read
        // as a property.
        if ((m.kind == TMemberKind::property) == property && QString::fromStdString(m.name) == member) return &m;
      }
    }
    return nullptr;
  }

  bool Method(TAutoObject& object, const QDBusMessage& message, const QDBusConnection& connection) {
    const TMemberDecl* member = MemberOf(object, message.interface(), message.member(), false);
    if (!member) return Reply(connection, message.createErrorReply(kErrorUnknownMethod, "no member " + message.member()));
    // This comparison guarantees one incoming argument for each parameter that is not purely out,
    // which the at(next++) below relies on.
    if (message.signature() != InSignature(*member)) {
      return Reply(connection, message.createErrorReply(kErrorInvalidArgs, "the arguments are " + InSignature(*member)));
    }
    TAutoCall call;
    call.caller = message.service().toStdString();
    // One slot per parameter, out ones included, so the member finds each value at its parameter's
    // index.
    call.args.resize(member->params.size());
    const QVariantList in = message.arguments();
    // Counts the received arguments while i counts the parameters. With "n" in, "s" out and "d"
    // in, the "d" is argument 1 but goes into slot 2.
    int next = 0;
    for (std::size_t i = 0; i < member->params.size(); ++i) {
      const TParamDecl& p = member->params[i];
      if (p.dir == TParamDir::out) continue;
      if (!FromBus(in.at(next++), p.type, call.args[i])) {
        return Reply(connection, message.createErrorReply(kErrorInvalidArgs, "argument " + QString::fromStdString(p.name)));
      }
    }
    // The member may release the object or the connection may drop it: hold it for the call.
    const std::shared_ptr<TAutoObject> held = object.shared_from_this();
    InvokeAutomationMember(*held, *member, call);
    QVariantList out;
    bool objectsOut = false;
    for (std::size_t i = 0; i < member->params.size(); ++i) {
      // In-out slots are sent back as well, with the value the member left in them.
      if (member->params[i].dir == TParamDir::in) continue;
      out << ToBus(call.args[i], call.caller);
      // Decided by the declared type, so a client that got a nil object is watched too.
      objectsOut = objectsOut || member->params[i].type == "o" || member->params[i].type == "ao";
    }
    // A caller that received objects frees them when it leaves.
    if (objectsOut && !call.caller.empty()) Watch(call.caller);
    return Reply(connection, message.createReply(out));
  }

  // Handles Get, Set and GetAll. The signature is tested together with the name, so the fixed
  // argument positions read below exist.
  bool Properties(TAutoObject& object, const QDBusMessage& message, const QDBusConnection& connection) {
    const QVariantList in = message.arguments();
    const std::string caller = message.service().toStdString();
    const QString member = message.member();
    if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
      QVariantMap all;
      const TCoClassDecl* coClass = FindAutomationClass(object.CoClass());
      for (const TInterfaceDecl* decl : coClass ? ClassInterfaces(*coClass) : std::vector<const TInterfaceDecl*>{}) {
        // An empty interface name asks for the properties of all interfaces.
        if (!in.at(0).toString().isEmpty() && in.at(0).toString() != kPrefix + QString::fromStdString(decl->name)) continue;
        for (const TMemberDecl& m : decl->members) {
          if (m.kind != TMemberKind::property) continue;
          // The call starts without slots; after the getter has run, its value is read from slot
          // 0.
          TAutoCall call{caller, {}};
          InvokeAutomationMember(object, m, call);
          // Keyed by name alone: if two interfaces share a property name, the later one's value
          // stays.
          all.insert(QString::fromStdString(m.name), ToBus(call.args[0], caller));
        }
      }
      return Reply(connection, message.createReply(QVariant::fromValue(all)));
    }
    const bool get = member == QLatin1String("Get") && message.signature() == QLatin1String("ss");
    const bool set = member == QLatin1String("Set") && message.signature() == QLatin1String("ssv");
    if (!get && !set) return Reply(connection, message.createErrorReply(kErrorInvalidArgs, "no such call"));
    const TMemberDecl* property = MemberOf(object, in.at(0).toString(), in.at(1).toString(), true);
    if (!property) return Reply(connection, message.createErrorReply(kErrorUnknownProperty, "no property " + in.at(1).toString()));
    TAutoCall call{caller, {}};
    if (get) {
      InvokeAutomationMember(object, *property, call);
      // The reply to Get is always a variant, whatever the property's own type, hence the extra
      // wrapping.
      return Reply(connection, message.createReply(QVariant::fromValue(QDBusVariant(ToBus(call.args[0], caller)))));
    }
    if (!property->setter) {
      return Reply(connection, message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                        "the property is read-only"));
    }
    // A setter takes its new value from slot 0, which must exist before FromBus fills it.
    call.args.resize(1);
    // The value comes wrapped in a variant; what is inside must have the property's type, under
    // the same strict rules as a method argument.
    if (!FromBus(in.at(2).value<QDBusVariant>().variant(), property->params.front().type, call.args[0])) {
      return Reply(connection, message.createErrorReply(kErrorInvalidArgs, "the value's type"));
    }
    // The last argument selects the setter instead of the getter.
    InvokeAutomationMember(object, *property, call, true);
    return Reply(connection, message.createReply());
  }

  QDBusConnection connection_;
  QDBusServiceWatcher owners_;
};

namespace {

// A set bus pointer is what counts as running. The name lets StopAutomationBus find the connection
// again without a handle being kept here.
struct TBusState {
  std::unique_ptr<TAutomationBus> bus;
  QString connectionName;
};

TBusState& BusState() {
  static TBusState state;
  return state;
}

}  // namespace

bool StartAutomationBus(QDBusConnection connection, QString* error) {
  // An earlier server is taken down first, since the new TAutomationBus replaces the one Qt still
  // points to.
  StopAutomationBus();
  RegisterAutomationLibrary();
  TBusState& state = BusState();
  state.bus = std::make_unique<TAutomationBus>(connection);
  // SubPath hands over everything below the root as well, so objects come and go without being
  // registered one by one.
  if (!connection.registerVirtualObject(RootPath(), state.bus.get(), QDBusConnection::SubPath)) {
    if (error) *error = QStringLiteral("the object tree %1 is taken").arg(RootPath());
    // Without the tree there is no server: the pointer must be null again, or AutomationBusRunning
    // would answer true.
    state.bus.reset();
    return false;
  }
  state.connectionName = connection.name();
  SetEventSinkFactory([connection](std::string_view caller, std::string_view path) -> std::shared_ptr<TEventSink> {
    // An advising client is watched even if it holds no object.
    if (BusState().bus) BusState().bus->Watch(std::string(caller));
    return std::make_shared<TBusEventSink>(connection, std::string(caller), QString::fromUtf8(path.data(), int(path.size())));
  });
  // The service name comes last: once it is owned clients can call, and by then the tree and the
  // sink factory have to be in place.
  if (!connection.registerService(QString::fromLatin1(kAutomationService))) {
    if (error) *error = connection.lastError().message();
    // Takes the tree back before the bus object is freed, as Qt keeps only a plain pointer to it.
    connection.unregisterObject(RootPath(), QDBusConnection::UnregisterTree);
    state.bus.reset();
    return false;
  }
  return true;
}

void StopAutomationBus() {
  TBusState& state = BusState();
  // Does nothing when no server runs, so it can be called again or before the first start.
  if (!state.bus) return;
  QDBusConnection connection(state.connectionName);
  // The name goes first so that no new client finds the server; the bus object is freed last,
  // after Qt has let go of the tree.
  connection.unregisterService(QString::fromLatin1(kAutomationService));
  connection.unregisterObject(RootPath(), QDBusConnection::UnregisterTree);
  SetEventSinkFactory({});
  state.bus.reset();
}

bool AutomationBusRunning() { return BusState().bus != nullptr; }

// Compares the beginning only: a "unix:" address names a socket on this machine, while one
// starting with "tcp:" and an empty one are refused.
bool AutomationBusAddressAllowed(std::string_view address) { return address.starts_with("unix:"); }

bool StartAutomationOnSessionBus(QString* error) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The null test has to come first, because a string_view made from a null pointer is undefined.
  if (!address || !AutomationBusAddressAllowed(address)) {
    if (error) *error = QStringLiteral("no local session bus (DBUS_SESSION_BUS_ADDRESS is not a unix: address)");
    return false;
  }
  // Connects to the very address just tested, under a name of its own and apart from Qt's shared
  // session bus connection.
  const QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("kavrel-automation"));
  if (!connection.isConnected()) {
    if (error) *error = connection.lastError().message();
    return false;
  }
  return StartAutomationBus(connection, error);
}

namespace {

// The per-user folder where the session bus looks for programs it may start; XDG_DATA_HOME
// replaces the default when set and not empty.
QString ServiceFilePath() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/dbus-1/services/") + QString::fromLatin1(kAutomationService) + QStringLiteral(".service");
}

}  // namespace

bool RegisterAutomationServer(const QString& program, QString* error) {
  const QString path = ServiceFilePath();
  // mkpath also succeeds when the folder is already there.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error) *error = QStringLiteral("the folder of %1 cannot be made").arg(path);
    return false;
  }
  // QSaveFile writes to a temporary file and puts it in place at commit, so an earlier service
  // file stays whole if something fails.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  // The bus starts the program by this line; a blank in its path is written escaped.
  QString exec = program;
  // For example "/opt/my app/run" becomes "/opt/my\x20app/run"; an unescaped blank would end the
  // program's path and start an argument.
  exec.replace(QLatin1Char(' '), QStringLiteral("\\x20"));
  const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --automation\n")
                           .arg(QString::fromLatin1(kAutomationService), exec);
  // The result is not looked at here because commit also fails after a write error.
  file.write(text.toUtf8());
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool UnregisterAutomationServer(QString* error) {
  QFile file(ServiceFilePath());
  // A file that is not there counts as success, so unregistering twice is no error.
  if (file.exists() && !file.remove()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace kv
