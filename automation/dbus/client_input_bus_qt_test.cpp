// The events of the client's selection and viewing-direction input on a private bus, heard by a
// python3-dbus sink with the signatures its event interface declares.
#include <gtest/gtest.h>

#include <string>

#include "automation/automation_services.h"
#include "automation/dbus/automation_bus_qt.h"
#include "automation/modes/selection_mode.h"
#include "automation/modes/view_direc_input.h"
#include "automation/server/event_functions.h"
#include "automation/server/object_table.h"
#include "automation/testing/private_bus.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace client_input_bus {

const char kSinkClient[] = R"(
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
P = 'cz.morvalin.Kavrel32.'
E = P + 'IKavrelComServerEvents'
def obj(path): return bus.get_object('cz.morvalin.Kavrel32', path)
factory = dbus.Interface(obj('/cz/morvalin/Kavrel32'), P + 'Factory')
loop = GLib.MainLoop()
def show(args): return ' '.join('%g' % a if isinstance(a, float) else str(a) for a in args)
class Sink(dbus.service.Object):
    @dbus.service.method(E, in_signature='s', message_keyword='m')
    def OnEntityCreated(self, cadid, m): print('created', m.get_signature(), cadid, flush=True)
    @dbus.service.method(E, in_signature='ndddddd', message_keyword='m')
    def OnSelectionFinished(self, n, x1, y1, z1, x2, y2, z2, m):
        print('selection', m.get_signature(), show((n, x1, y1, z1, x2, y2, z2)), flush=True)
    @dbus.service.method(E, in_signature='dddddds', message_keyword='m')
    def OnViewDirecDefined(self, x1, y1, z1, x2, y2, z2, cadid, m):
        print('direction', m.get_signature(), show((x1, y1, z1, x2, y2, z2, cadid)), flush=True)
        loop.quit()
sink = Sink(bus, '/sink')
server = dbus.Interface(obj(factory.CreateObject('KavrelComServer')), P + 'IKavrelComServer')
server.Advise(dbus.ObjectPath('/sink'))
print('ready', flush=True)
GLib.timeout_add(20000, loop.quit)
loop.run()
)";

class ClientInputBus : public ::testing::Test {
 protected:
  ClientInputBus() : d(1) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    if (!bus.Ok()) return;
    QString error;
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  ~ClientInputBus() override {
    StopAutomationBus();
    ClearAutomationObjects();
  }
  testing::TDrawingFixture d;
  testing::TPrivateBus bus;
  bool started = false;
};

// The box of a selection in centimetres with its set number, a cancelled one, an arrow made for the
// client and the direction it was made for.
TEST_F(ClientInputBus, SelectionAndDirectionEventsReachTheSink) {
  ASSERT_TRUE(started);
  const std::string out = bus.RunClient(kSinkClient, [&](const std::string& line) {
    if (line != "ready") return;
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = {0, 0, 0};
    r.pt2 = {1000, 500, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    ASSERT_TRUE(AddToSelectionSet(kClientSelectionSet, r));
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kClientSelectionSet);
    FireSelectionFinished(filter, false);
    FireSelectionFinished(filter, true);
    std::string cadId;
    CreateArrowEntity(MakeVec(0, 0, 0), MakeVec(1259.84f, 0, 0), 3, cadId);
    SendViewDirecDefined(MakeVec(0, 0, 0), MakeVec(100, 0, 0), cadId);
  });
  // 1000 x 500 drawing units with a margin of 20: -20 .. 1020 by -20 .. 520, times 0.079375 cm.
  EXPECT_NE(out.find("selection ndddddd 15 -1.5875 -1.5875 0 80.9625 41.275 0"), std::string::npos) << out;
  EXPECT_NE(out.find("selection ndddddd -1 0 0 0 0 0 0"), std::string::npos) << out;
  EXPECT_NE(out.find("created s HOUSE:L0:1"), std::string::npos) << out;
  EXPECT_NE(out.find("direction dddddds 0 0 0 100 0 0 HOUSE:L0:1"), std::string::npos) << out;
}

}  // namespace client_input_bus
}  // namespace
}  // namespace kv
