// The server on a private bus, driven by python3-dbus clients.
#include "automation/dbus/automation_bus_qt.h"

#include <gtest/gtest.h>

#include <fstream>

#include "automation/automation_services.h"
#include "automation/objects/entity_object.h"
#include "automation/server/conn_info.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "automation/testing/entity_drawing.h"
#include "automation/testing/private_bus.h"
#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The GLib main loop is made the default before SessionBus() is called, because dbus-python
// attaches the loop when a connection is made; without it the sink client could not receive calls.
// P ends in a dot, so P + 'IKvLine' is a full interface name.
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

// Runs the server in the test process and the clients as Python programs on a private bus, so a
// test can compare what a client prints with the drawing and the object table. The destructor body
// stops the server before the members go, and those go in reverse order: first the bus, then the
// drawing.
class AutomationBus : public ::testing::Test {
 protected:
  // The drawing name becomes the first part of the CADIDs that tests expect, as in HOUSE:L0:1. If
  // the private bus did not come up, the constructor leaves early with started still false, and
  // the ASSERT_TRUE(started) that opens each test of this fixture stops it there.
  AutomationBus() : d(1) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    if (!bus.Ok()) return;
    QString error;
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  // Runs also after the early return above, when no server was started. The object table is shared
  // by the whole process, so objects left here would upset the exact counts the next test expects.
  ~AutomationBus() override {
    StopAutomationBus();
    ClearAutomationObjects();
  }
  // Puts the prelude before the script and returns the client's output, which tests search for
  // text. onLine gets the lines as the client prints them, so a test can act on the server side in
  // the middle of a script.
  std::string Run(const std::string& script, const std::function<void(const std::string&)>& onLine = {}) {
    return bus.RunClient(kClientPrelude + script, onLine);
  }
  testing::TDrawingFixture d;
  testing::TPrivateBus bus;
  bool started = false;
};

// The class list comes from the member table, so a new factory class is tested without touching
// the script; only the expected figures 37, 37 and 36 have to follow. The trailing comma of the
// built list is valid Python.
TEST_F(AutomationBus, EveryClassIsCreatedIntrospectedAndReleased) {
  ASSERT_TRUE(started);
  std::string classes;
  for (const TCoClassDecl& c : AutomationClasses()) {
    if (c.factory) classes += "'" + c.name + "',";
  }
  // Both counts are taken inside the callback, because the client's objects disappear once it
  // exits and the table could not be read afterwards.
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
                                // The first line carries a number and is matched by its prefix,
                                // the second is matched whole. The scripts flush these prints,
                                // since Python buffers output to a pipe and the line would
                                // otherwise arrive too late. After "released" the client makes
                                // only calls that are refused, so they do not change the count.
                                if (line.rfind("created", 0) == 0) countWhenCreated = AutomationObjectCount();
                                if (line == "released") countAfterRelease = AutomationObjectCount();
                              });
  // The script prints mismatches instead of stopping, so one run shows all classes that fail.
  EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
  // The client counts distinct paths, so two objects given the same path would lower the number.
  EXPECT_NE(out.find("created 37"), std::string::npos) << out;
  EXPECT_NE(out.find("cadids cz.morvalin.Kavrel32.Error.NotCreatable"), std::string::npos) << out;
  // Release removes the path itself: a second Release on it meets an unknown object, not an error
  // from the object.
  EXPECT_NE(out.find("gone org.freedesktop.DBus.Error.UnknownObject"), std::string::npos) << out;
  EXPECT_EQ(countWhenCreated, 37u);
  EXPECT_EQ(countAfterRelease, 36u);
  // The client has gone: its objects go with it.
  testing::TPrivateBus::Serve(300);
  // Serving the bus for a moment lets the server handle the client's departure; the 36 remaining
  // objects were never released by the client itself.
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
  // The value travels as a double but is kept in single precision: 0.1 comes back as the nearest
  // float, 0.100000001490116.
  EXPECT_NE(out.find("x 0.100000001490116"), std::string::npos) << out;
  // A new matrix is all zeros, not the identity, whose fourth row would end in 1. Rows are counted
  // from 1, so 4 is the last valid index and 0 and 5 are refused.
  EXPECT_NE(out.find("row4 [0.0, 0.0, 0.0, 0.0]"), std::string::npos) << out;
  EXPECT_NE(out.find("index 0 org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
  EXPECT_NE(out.find("index 5 org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
  // A D-Bus object path cannot be empty, so '/' stands for "no object"; a row cannot be set from
  // it.
  EXPECT_NE(out.find("nil org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
  // The value 1 is a valid row; only its type is wrong, a 32-bit integer where the other calls
  // pass 16 bits. The server does not convert it.
  EXPECT_NE(out.find("type org.freedesktop.DBus.Error.InvalidArgs"), std::string::npos) << out;
}

// The sink client: prints what it hears; with `die` it is killed inside its deleted handler.
std::string SinkClient(bool die) {
  // The text is split so that the os._exit line can be spliced into OnEntityDeleted, and its eight
  // spaces must match that method's body. os._exit ends the process without answering the call and
  // without flushing, hence the flush in the print before it. The sink is exported before Advise
  // names it, and the timer ends the loop if no deletion is ever heard.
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
    // The callback also sees the lines printed by the handlers; without this test each of them
    // would draw and erase another line.
    if (line != "ready") return;
    TEntityRecord r;
    ReadEntity(r, d.AddLine(d.layers[0], 1));
    EnsureEntityNumber(r);
    erased = DeleteEntity(r);
  });
  EXPECT_TRUE(erased);
  // The script calls Advise twice on the same server object; the second is refused and the first
  // sink stays in use, as the events below show.
  EXPECT_NE(out.find("second cz.morvalin.Kavrel32.Error.AdviseLimit"), std::string::npos) << out;
  // Both lines are searched as one string, so the deletion must directly follow the creation and
  // name the same CADID.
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
  // The client dies without replying to the deleted event, yet the erase must still report success
  // and, as the layer count shows, take the line out.
  EXPECT_TRUE(erased) << out;
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
  EXPECT_NE(out.find("deleted HOUSE:L0:1"), std::string::npos) << out;
  testing::TPrivateBus::Serve(300);
  // Once the bus has been served, the dead client's sink must be dropped as well as its objects,
  // or later events would still be aimed at it.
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
  // The client prints its unique bus name, the callback exports the entity to that name, and the
  // path comes back through this file. The client polls 200 times at 0.05 s, about 10 s, and
  // accepts the file only when it ends in a newline, so it never uses a half-written path.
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
                                // "name " is five characters long, so substr(5) leaves just the
                                // bus name that will own the object.
                                if (text.rfind("name ", 0) != 0) return;
                                const std::uint32_t id = ExportAutomationObject(EntityObjectFor(line), text.substr(5));
                                // The temporary stream is closed at the end of the statement,
                                // which puts the path and its closing newline on disk while the
                                // client waits.
                                std::ofstream(handOver) << "/cz/morvalin/Kavrel32/obj/" << id << "\n";
                              });
  EXPECT_NE(out.find("colour 7"), std::string::npos) << out;
  EXPECT_NE(out.find("props [2.0, 3.0, 0.5, 1.0]"), std::string::npos) << out;
  EXPECT_NE(out.find("set 0"), std::string::npos) << out;
  // The attribute was set as 'Cena' and is read as 'CENA', so names match regardless of case. In
  // the reply, item 12 is the result code, item 0 the kind and item 9 the first value, whose
  // accented letters must survive.
  EXPECT_NE(out.find("get 0 2 dvě stě"), std::string::npos) << out;
  // Result 2 means that there is no such attribute, for reading and deleting alike.
  EXPECT_NE(out.find("missing 2 2"), std::string::npos) << out;
  EXPECT_NE(out.find("deleted 0"), std::string::npos) << out;
  // Colour was 7 before Delete and reads 0 after it.
  EXPECT_NE(out.find("after 0 HOUSE:L0:1"), std::string::npos) << out;
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
}

// The symbol insert of a drawing handed to a client: its definition's entity list, the list's
// enumeration, attributes, default attributes and the insert's matrix over the bus.
class AutomationListsBus : public ::testing::Test {
 protected:
  AutomationListsBus() {
    if (!bus.Ok()) return;
    QString error;
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  ~AutomationListsBus() override {
    StopAutomationBus();
    ClearAutomationObjects();
  }
  testing::TAutomationDrawing d;
  testing::TPrivateBus bus;
  bool started = false;
};

TEST_F(AutomationListsBus, SymbolDefinitionListAndAttributes) {
  ASSERT_TRUE(started);
  kv::testing::TTempFolder folder{"kv_bus_lists"};
  const std::string handOver = folder.Path("path");
  // A copy taken before the client starts, kept to compare with the record read again at the end.
  const TEntityRecord insert = d.Of(TEntityType::symbol);
  const std::string out = bus.RunClient(kClientPrelude + std::string("hand = '") + handOver + R"('
import time
print('name', bus.get_unique_name(), flush=True)
for i in range(200):
    if os.path.exists(hand) and open(hand).read().endswith('\n'): break
    time.sleep(0.05)
path = open(hand).read().strip()
def name_of(f):
    try:
        f()
        return 'none'
    except dbus.DBusException as e:
        return e.get_dbus_name()
sym = dbus.Interface(obj(path), P + 'IKvSymbol')
ent = dbus.Interface(obj(path), P + 'IKvEntity')
sd = dbus.Interface(obj(sym.Get_SymbolDef()), P + 'IKvSymbolDef')
lp = sd.Get_Entities()
lst = dbus.Interface(obj(lp), P + 'IKvEntities')
en = dbus.Interface(obj(lp), P + 'IEnumVARIANT')
count = lambda: int(props(obj(lp)).Get(P + 'IKvEntities', 'Count'))
print('count', count())
print('item3', name_of(lambda: lst.Item(3)), 'item-1', name_of(lambda: lst.Item(-1)))
lst.Remove(3)
print('after remove', count(), name_of(lambda: lst.Remove(-1)))
print('first type', int(dbus.Interface(obj(lst.Item(0)), P + 'IKvEntity').Get_EntType()))
got, n = en.Next(2)
print('next', len(got), int(n))
got, n = en.Next(5)
print('next', len(got), int(n))
en.Reset()
en.Skip(1)
clone = dbus.Interface(obj(en.Clone()), P + 'IEnumVARIANT')
print('clone', int(clone.Next(10)[1]), 'own', int(en.Next(10)[1]))
none = dbus.Array([], signature='v')
def setattr_(name, kind, v1, v2=none, v3=none):
    return int(ent.Set_Attribute(name, dbus.Int16(kind), False, dbus.Byte(0), dbus.ObjectPath('/'), dbus.Int16(1),
                                 1.0, 0.0, 0.0, 1.0, v1, v2, v3))
setattr_('Bod', 5, dbus.Double(1.5, variant_level=1), dbus.Double(2.5, variant_level=1), dbus.Double(3.5, variant_level=1))
setattr_('Bod', 5, none)
got = ent.Get_Attribute('Bod')
print('point', float(got[9]), float(got[10]), float(got[11]))
setattr_('Popis', 2, dbus.String('x' * 81, variant_level=1))
print('string', len(str(ent.Get_Attribute('Popis')[9])))
a = dbus.Interface(obj(factory.CreateObject('KvAttrib')), P + 'IKvAttrib')
v = a.Get_Values()
print('attrib', repr(str(v[1])), str(v[4]))
print('nil pos', name_of(lambda: a.Set_Values(dbus.Int16(0), 'x', True, dbus.Byte(0), dbus.ObjectPath('/'), dbus.Int16(1),
                                              1.0, 0.0, 0.0, 1.0, none, none, none)))
sd.Set_DefaultAttributes('Skrin', 'Morvalin', 'S-1', 'dub', '', 12.5)
for n in ['Artikel', 'Hersteller', 'Modell Nr', 'Bemerk 1', 'Bemerk 2', 'Kosten']:
    r = sd.Get_Attribute(n)
    print('default', n, int(r[12]), int(r[0]))
sym.Set_ModMat(sym.Get_ModMat())
print('done', flush=True)
)",
                                        [&](const std::string& text) {
                                          if (text.rfind("name ", 0) != 0) return;
                                          const std::uint32_t id =
                                              ExportAutomationObject(EntityObjectFor(insert), text.substr(5));
                                          std::ofstream(handOver) << "/cz/morvalin/Kavrel32/obj/" << id << "\n";
                                        });
  const std::string invalid = "org.freedesktop.DBus.Error.InvalidArgs";
  EXPECT_NE(out.find("count 3\n"), std::string::npos) << out;
  // With three entities the valid positions are 0 to 2.
  EXPECT_NE(out.find("item3 " + invalid + " item-1 " + invalid), std::string::npos) << out;
  // Remove is laxer than Item at the upper end: Remove(3) raises nothing and leaves the count at
  // 3, while a negative position is refused.
  EXPECT_NE(out.find("after remove 3 " + invalid), std::string::npos) << out;
  EXPECT_NE(out.find("first type 1"), std::string::npos) << out;
  // Next returns what is left when asked for more: of three entities, Next(2) gives two and
  // Next(5) the last one.
  EXPECT_NE(out.find("next 2 2\nnext 1 1"), std::string::npos) << out;
  // After Reset and Skip(1) two entities remain. The clone starts at that position and keeps its
  // own, so reading it to the end still leaves two for the original.
  EXPECT_NE(out.find("clone 2 own 2"), std::string::npos) << out;
  // The second call passes empty arrays for the values, which leaves the stored point as it was.
  EXPECT_NE(out.find("point 1.5 2.5 3.5"), std::string::npos) << out;
  // A text of 81 characters is cut to 80 without an error.
  EXPECT_NE(out.find("string 80"), std::string::npos) << out;
  EXPECT_NE(out.find("attrib '' /"), std::string::npos) << out;
  // The path '/' in the position argument is accepted by Set_Attribute but refused by Set_Values.
  EXPECT_NE(out.find("nil pos " + invalid), std::string::npos) << out;
  // One Set_DefaultAttributes call creates six attributes, each found with result 0; the five
  // texts are of kind 2 and the cost is of kind 1.
  for (const char* line : {"default Artikel 0 2", "default Hersteller 0 2", "default Modell Nr 0 2",
                           "default Bemerk 1 0 2", "default Bemerk 2 0 2", "default Kosten 0 1"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  // This is the script's last print, so finding it shows that no uncaught exception ended the
  // client early.
  EXPECT_NE(out.find("done"), std::string::npos) << out;
  const TEntityRecord after = d.Of(TEntityType::symbol);
  // The client wrote back the matrix it had just read, so the round trip over the bus must leave
  // all 16 elements exactly equal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after.modmat.m[i], insert.modmat.m[i]) << i;
  // A known non-zero element, since the comparison alone would also pass if both matrices were
  // zero.
  EXPECT_EQ(after.modmat.m[12], 7);
}

// Needs no bus, as only the text of the address is judged. TCP is refused even for localhost, and
// so is an empty address.
TEST(AutomationBusAddress, OnlyLocalSessionAddresses) {
  EXPECT_TRUE(AutomationBusAddressAllowed("unix:path=/run/user/1000/bus"));
  EXPECT_FALSE(AutomationBusAddressAllowed("tcp:host=localhost,port=4000"));
  EXPECT_FALSE(AutomationBusAddressAllowed(""));
}

}  // namespace
}  // namespace kv
