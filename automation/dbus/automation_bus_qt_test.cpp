// The server on a private bus, driven by python3-dbus clients.
#include "automation/dbus/automation_bus_qt.h"

#include <gtest/gtest.h>

#include <fstream>

#include "automation/automation_services.h"
#include "automation/objects/entity_object.h"
#include "automation/server/conn_info.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "automation/testing/private_bus.h"
#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

const char kClientPrelude[] = R"(
import dbus, sys, subprocess, os, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
P = 'cz.morvalin.Kavrel32.'
def obj(path): return bus.get_object('cz.morvalin.Kavrel32', path)
factory = dbus.Interface(obj('/cz/morvalin/Kavrel32'), P + 'Factory')
def props(o): return dbus.Interface(o, 'org.freedesktop.DBus.Properties')
)";

class AutomationBus : public ::testing::Test {
 protected:
  AutomationBus() : d(1) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    if (!bus.Ok()) return;
    QString error;
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  ~AutomationBus() override {
    StopAutomationBus();
    ClearAutomationObjects();
  }
  std::string Run(const std::string& script, const std::function<void(const std::string&)>& onLine = {}) {
    return bus.RunClient(kClientPrelude + script, onLine);
  }
  testing::TDrawingFixture d;
  testing::TPrivateBus bus;
  bool started = false;
};

TEST_F(AutomationBus, EveryClassIsCreatedIntrospectedAndReleased) {
  ASSERT_TRUE(started);
  std::string classes;
  for (const TCoClassDecl& c : AutomationClasses()) {
    if (c.factory) classes += "'" + c.name + "',";
  }
  std::size_t countWhenCreated = 0, countAfterRelease = 0;
  const std::string out = Run("classes = [" + classes + R"(]
paths = []
for c in classes:
    p = factory.CreateObject(c)
    paths.append(p)
    xml = subprocess.run(['gdbus', 'introspect', '--session', '--dest', 'cz.morvalin.Kavrel32',
                          '--object-path', p], capture_output=True, text=True).stdout
    if (P + 'I' + c) not in xml or P + 'Object' not in xml: print('FAIL interface', c, xml)
    if c in ('KvLine', 'KvPoint', 'KvEntity') and 'DispId' not in xml: print('FAIL dispid', c)
    if c == 'KvLine' and P + 'IKvEntity' not in xml: print('FAIL base', c)
print('created', len(set(paths)), flush=True)
dbus.Interface(obj(paths[0]), P + 'Object').Release()
print('released', flush=True)
try:
    factory.CreateObject('KvCadids')
except dbus.DBusException as e:
    print('cadids', e.get_dbus_name())
try:
    dbus.Interface(obj(paths[0]), P + 'Object').Release()
except dbus.DBusException as e:
    print('gone', e.get_dbus_name())
)",
                              [&](const std::string& line) {
                                if (line.rfind("created", 0) == 0) countWhenCreated = AutomationObjectCount();
                                if (line == "released") countAfterRelease = AutomationObjectCount();
                              });
  EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
  EXPECT_NE(out.find("created 37"), std::string::npos) << out;
  EXPECT_NE(out.find("cadids cz.morvalin.Kavrel32.Error.NotCreatable"), std::string::npos) << out;
  EXPECT_NE(out.find("gone org.freedesktop.DBus.Error.UnknownObject"), std::string::npos) << out;
  EXPECT_EQ(countWhenCreated, 37u);
  EXPECT_EQ(countAfterRelease, 36u);
  // The client has gone: its objects go with it.
  testing::TPrivateBus::Serve(300);
  EXPECT_EQ(AutomationObjectCount(), 0u);
}

TEST_F(AutomationBus, ValueObjectsOverTheBus) {
  ASSERT_TRUE(started);
  const std::string out = Run(R"(
p = obj(factory.CreateObject('KvPoint'))
props(p).Set(P + 'IKvPoint', 'x', dbus.Double(0.1))
print('x %.15f' % float(props(p).Get(P + 'IKvPoint', 'x')))
mp = factory.CreateObject('KvMat4x4')
m = dbus.Interface(obj(mp), P + 'IKvMat4x4')
row = obj(m.Get_VecComp(dbus.Int16(4)))
print('row4', [float(props(row).Get(P + 'IKvVec4', c)) for c in 'xyzw'])
for bad in (0, 5):
    try:
        m.Get_VecComp(dbus.Int16(bad))
    except dbus.DBusException as e:
        print('index', bad, e.get_dbus_name())
try:
    m.Set_VecComp(dbus.Int16(1), dbus.ObjectPath('/'))
except dbus.DBusException as e:
    print('nil', e.get_dbus_name())
try:
    bus.call_blocking('cz.morvalin.Kavrel32', mp, P + 'IKvMat4x4', 'Get_VecComp', 'i', (1,))
except dbus.DBusException as e:
    print('type', e.get_dbus_name())
)");
  EXPECT_NE(out.find("x 0.100000001490116"), std::string::npos) << out;
  EXPECT_NE(out.find("row4 [0.0, 0.0, 0.0, 0.0]"), std::string::npos) << out;
  EXPECT_NE(out.find("index 0 org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
  EXPECT_NE(out.find("index 5 org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
  EXPECT_NE(out.find("nil org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
  EXPECT_NE(out.find("type org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
}

// The sink client: prints what it hears; with `die` it is killed inside its deleted handler.
std::string SinkClient(bool die) {
  return std::string(R"(
E = P + 'IKavrelComServerEvents'
loop = GLib.MainLoop()
class Sink(dbus.service.Object):
    @dbus.service.method(E, in_signature='s')
    def OnEntityCreated(self, cadid): print('created', cadid, flush=True)
    @dbus.service.method(E, in_signature='s')
    def OnEntityDeleted(self, cadid):
        print('deleted', cadid, flush=True)
)") + (die ? "        os._exit(3)\n" : "") + R"(        loop.quit()
sink = Sink(bus, '/sink')
server = dbus.Interface(obj(factory.CreateObject('KavrelComServer')), P + 'IKavrelComServer')
server.Advise(dbus.ObjectPath('/sink'))
try:
    server.Advise(dbus.ObjectPath('/sink'))
except dbus.DBusException as e:
    print('second', e.get_dbus_name(), flush=True)
print('ready', flush=True)
GLib.timeout_add(20000, loop.quit)
loop.run()
)";
}

TEST_F(AutomationBus, AdvisedClientHearsALineDrawnAndErased) {
  ASSERT_TRUE(started);
  bool erased = false;
  const std::string out = Run(SinkClient(false), [&](const std::string& line) {
    if (line != "ready") return;
    TEntityRecord r;
    ReadEntity(r, d.AddLine(d.layers[0], 1));
    EnsureEntityNumber(r);
    erased = DeleteEntity(r);
  });
  EXPECT_TRUE(erased);
  EXPECT_NE(out.find("second cz.morvalin.Kavrel32.Error.AdviseLimit"), std::string::npos) << out;
  EXPECT_NE(out.find("created HOUSE:L0:1\ndeleted HOUSE:L0:1"), std::string::npos) << out;
}

TEST_F(AutomationBus, ClientKilledInItsHandlerDoesNotStopTheErase) {
  ASSERT_TRUE(started);
  bool erased = false;
  const std::string out = Run(SinkClient(true), [&](const std::string& line) {
    if (line != "ready") return;
    TEntityRecord r;
    ReadEntity(r, d.AddLine(d.layers[0], 1));
    EnsureEntityNumber(r);
    erased = DeleteEntity(r);
  });
  EXPECT_TRUE(erased) << out;
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
  EXPECT_NE(out.find("deleted HOUSE:L0:1"), std::string::npos) << out;
  testing::TPrivateBus::Serve(300);
  EXPECT_EQ(ComConnInfo().Sink, nullptr);
  EXPECT_EQ(AutomationObjectCount(), 0u);
}

// An entity object handed to the client (its path in a file the client waits for): colour, line
// properties and attribute codes over the bus; after Delete the calls do nothing and CADID still reads.
TEST_F(AutomationBus, EntityMembersOverTheBus) {
  ASSERT_TRUE(started);
  TEntityRecord line;
  ReadEntity(line, d.AddLine(d.layers[0], 1));
  EnsureEntityNumber(line);
  kv::testing::TTempFolder folder{"kv_bus_entity"};
  const std::string handOver = folder.Path("path");
  const std::string out = Run("hand = '" + handOver + R"('
import time
print('name', bus.get_unique_name(), flush=True)
for i in range(200):
    if os.path.exists(hand) and open(hand).read().endswith('\n'): break
    time.sleep(0.05)
path = open(hand).read().strip()
e = dbus.Interface(obj(path), P + 'IKvEntity')
e.Set_Colour(dbus.Int16(7))
print('colour', int(e.Get_Colour()))
e.Set_LineProps(dbus.Int16(2), dbus.Int16(3), 0.5, 1.0)
print('props', [float(v) for v in e.Get_LineProps()])
none = dbus.Array([], signature='v')
r = e.Set_Attribute('Cena', dbus.Int16(2), True, dbus.Byte(0), dbus.ObjectPath('/'), dbus.Int16(1), 1.0, 0.0, 0.0, 1.0,
                    dbus.String('dvě stě', variant_level=1), none, none)
print('set', int(r))
got = e.Get_Attribute('CENA')
print('get', int(got[12]), int(got[0]), str(got[9]))
print('missing', int(e.Get_Attribute('Jine')[12]), int(e.Delete_Attribute('Jine')))
print('deleted', int(e.Delete_Attribute('Cena')))
e.Delete()
print('after', int(e.Get_Colour()), str(props(obj(path)).Get(P + 'IKvEntity', 'CADID')))
)",
                              [&](const std::string& text) {
                                if (text.rfind("name ", 0) != 0) return;
                                const std::uint32_t id = ExportAutomationObject(EntityObjectFor(line), text.substr(5));
                                std::ofstream(handOver) << "/cz/morvalin/Kavrel32/obj/" << id << "\n";
                              });
  EXPECT_NE(out.find("colour 7"), std::string::npos) << out;
  EXPECT_NE(out.find("props [2.0, 3.0, 0.5, 1.0]"), std::string::npos) << out;
  EXPECT_NE(out.find("set 0"), std::string::npos) << out;
  EXPECT_NE(out.find("get 0 2 dvě stě"), std::string::npos) << out;
  EXPECT_NE(out.find("missing 2 2"), std::string::npos) << out;
  EXPECT_NE(out.find("deleted 0"), std::string::npos) << out;
  EXPECT_NE(out.find("after 0 HOUSE:L0:1"), std::string::npos) << out;
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
}

TEST(AutomationBusAddress, OnlyLocalSessionAddresses) {
  EXPECT_TRUE(AutomationBusAddressAllowed("unix:path=/run/user/1000/bus"));
  EXPECT_FALSE(AutomationBusAddressAllowed("tcp:host=localhost,port=4000"));
  EXPECT_FALSE(AutomationBusAddressAllowed(""));
}

}  // namespace
}  // namespace kv
