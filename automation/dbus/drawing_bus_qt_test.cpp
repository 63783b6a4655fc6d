// The drawing object driven by a python3-dbus client whose sink is advised: the line drawn, read
// back and the layers made, named and copied to, all over the private bus.
#include <gtest/gtest.h>

#include "automation/automation_services.h"
#include "automation/dbus/automation_bus_qt.h"
#include "automation/server/conn_info.h"
#include "automation/server/object_table.h"
#include "automation/testing/private_bus.h"
#include "database/layers/layers.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// Each test gets its own drawing and private bus, with the server already started on that bus.
class DrawingOverBus : public ::testing::Test {
 protected:
  DrawingOverBus() : d(1) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    if (!bus.Ok()) return;
    QString error;
    // When this fails the error text is reported here, and the ASSERT at the start of the test
    // keeps the client from running.
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  ~DrawingOverBus() override {
    StopAutomationBus();
    ClearAutomationObjects();
  }
  // Declared before the bus, the drawing is destroyed after it.
  testing::TDrawingFixture d;
  testing::TPrivateBus bus;
  bool started = false;
};

// The calls that fire events are made without blocking, so that the client's loop can answer the
// server's synchronous event call meanwhile.
const char kDrawingClient[] = R"(
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
P = 'cz.morvalin.Kavrel32.'
def obj(path): return bus.get_object('cz.morvalin.Kavrel32', path)
factory = dbus.Interface(obj('/cz/morvalin/Kavrel32'), P + 'Factory')
E = P + 'IKavrelComServerEvents'
loop = GLib.MainLoop()
class Sink(dbus.service.Object):
    @dbus.service.method(E, in_signature='s')
    def OnEntityCreated(self, cadid): print('created', cadid, flush=True)
sink = Sink(bus, '/sink')
server = dbus.Interface(obj(factory.CreateObject('KavrelComServer')), P + 'IKavrelComServer')
server.Advise(dbus.ObjectPath('/sink'))
dwg = dbus.Interface(obj(factory.CreateObject('KvDrawing')), P + 'IKvDrawing')
def point(x, y, z):
    p = obj(factory.CreateObject('KvPoint'))
    props = dbus.Interface(p, 'org.freedesktop.DBus.Properties')
    for c, v in zip('xyz', (x, y, z)): props.Set(P + 'IKvPoint', c, dbus.Double(v))
    return dbus.ObjectPath(p.object_path)
def failed(e):
    print('error', e, flush=True)
    loop.quit()
def copied(new):
    print('copy', new, flush=True)
    print('current', repr(str(dwg.Get_CurrentLayerName())), flush=True)
    loop.quit()
def drawn(cadid):
    print('line', cadid, flush=True)
    ent, found = dwg.Get_Entity(cadid, dbus.ObjectPath('/'))
    line = dbus.Interface(obj(ent), P + 'IKvLine')
    pt1, pt2 = line.Get_GeomData()
    x = dbus.Interface(obj(pt2), 'org.freedesktop.DBus.Properties').Get(P + 'IKvPoint', 'x')
    print('found', bool(found), 'end %.4f' % float(x), flush=True)
    layer, code = dwg.Create_Layer('A', dbus.Int16(2))
    print('layer A', int(code), flush=True)
    print('set', int(dwg.Set_CurrentLayer('A')), repr(str(dwg.Get_CurrentLayerName())), flush=True)
    layer, code = dwg.Create_Layer('DLOUHEJMENO1', dbus.Int16(2))
    dwg.Set_CurrentLayer('DLOUHEJMENO1')
    print('long', int(code), repr(str(dwg.Get_CurrentLayerName())), flush=True)
    layer, code = dwg.Create_Layer('   ', dbus.Int16(2))
    print('blank', int(code), flush=True)
    dwg.Set_CurrentLayer('L0')
    dwg.Move_Entity(cadid, 'A', True, reply_handler=copied, error_handler=failed)
dwg.Draw_Line(point(0, 0, 0), point(100, 0, 0), dbus.Int16(4), reply_handler=drawn, error_handler=failed)
GLib.timeout_add(20000, loop.quit)
loop.run()
)";

// The script is a chain of reply handlers: the reply to Draw_Line starts drawn, which ends by
// calling Move_Entity, whose reply starts copied and quits the loop. An error reply to either call
// goes to failed, which prints "error" and quits as well.
TEST_F(DrawingOverBus, LineLayersAndACopyWithTheSinkAdvised) {
  ASSERT_TRUE(started);
  const std::string out = bus.RunClient(kDrawingClient);
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  // Searching for both lines as one string also checks the order: the sink hears of the line
  // before Draw_Line replies.
  EXPECT_NE(out.find("created HOUSE:L0:1\nline HOUSE:L0:1\n"), std::string::npos) << out;
  // The client drew to x = 100 centimetres and reads the end back in drawing units: 100 / 0.079375
  // = 1259.8425.
  EXPECT_NE(out.find("found True end 1259.8425"), std::string::npos) << out;
  EXPECT_NE(out.find("layer A 0"), std::string::npos) << out;
  // Layer names come back padded with blanks to eight characters, so 'A' is followed by seven of
  // them.
  EXPECT_NE(out.find("set 0 'A       '"), std::string::npos) << out;
  // A twelve-character name is cut to its first six characters plus "~0", and Set_CurrentLayer
  // still finds the layer by the long name.
  EXPECT_NE(out.find("long 0 'DLOUHE~0'"), std::string::npos) << out;
  // A name of blanks only is answered with code 3, where the accepted names gave 0.
  EXPECT_NE(out.find("blank 3"), std::string::npos) << out;
  // The copy is the first entity of layer A and so gets number 1 there. The script made L0 current
  // just before the call, so reading 'A' afterwards shows that Move_Entity leaves the target layer
  // current.
  EXPECT_NE(out.find("created HOUSE:A:1\ncopy HOUSE:A:1\ncurrent 'A       '"), std::string::npos) << out;
}

}  // namespace
}  // namespace kv
