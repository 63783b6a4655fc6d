// The events of the client's selection and viewing-direction input on a private bus, heard by a
// python3-dbus sink with the signatures its event interface declares.
#include <gtest/gtest.h>

#include <string>

#include "automation/automation_modes.h"
#include "automation/automation_services.h"
#include "automation/dbus/automation_bus_qt.h"
#include "automation/modes/selection_mode.h"
#include "automation/modes/view_direc_input.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "automation/server/object_table.h"
#include "automation/testing/private_bus.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
namespace client_input_bus {

// The script prints "ready" only after Advise has returned, so an event fired on that line finds
// the sink connected. Each handler prints the signature of the message as it arrived, not the
// declared one, and %g shortens the doubles, so 80.9625 appears without trailing zeros.
// OnViewDirecDefined quits the loop, which makes the direction event the last one a test can
// observe. If it never arrives, the timeout of 20000 ms ends the script and the text searches fail
// instead of the test hanging.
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
  // Without a working private bus the constructor returns early and started stays false, so the
  // ASSERT in the test stops it before a client is launched. The drawing name is the first part of
  // the ids expected below, as in HOUSE:L0:1.
  ClientInputBus() : d(1) {
    Sys().drawingName = "HOUSE";
    InstallAutomationServices();
    if (!bus.Ok()) return;
    QString error;
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  // The body runs before the members are destroyed, so the server leaves the bus while the private
  // bus and the drawing still exist.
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
  // The callback receives the client's output line by line and acts once, on "ready". An ASSERT
  // inside it only leaves the lambda; the client then waits for its timeout.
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
    // The filter is bound to set 15, and that number goes out as the first argument. The second
    // call reports a cancellation, for which the filter isn't read: -1 and a zero box are sent.
    FireSelectionFinished(filter, false);
    FireSelectionFinished(filter, true);
    std::string cadId;
    // The arrow builder sends OnEntityCreated itself and hands the same id back in cadId, which
    // the direction event then repeats.
    CreateArrowEntity(MakeVec(0, 0, 0), MakeVec(1259.84f, 0, 0), 3, cadId);
    // This has to come last, because the sink quits on it. The coordinates go out as given: 100
    // arrives as 100, with no conversion to centimetres.
    SendViewDirecDefined(MakeVec(0, 0, 0), MakeVec(100, 0, 0), cadId);
  });
  // 1000 x 500 drawing units with a margin of 20: -20 .. 1020 by -20 .. 520, times 0.079375 cm.
  EXPECT_NE(out.find("selection ndddddd 15 -1.5875 -1.5875 0 80.9625 41.275 0"), std::string::npos) << out;
  EXPECT_NE(out.find("selection ndddddd -1 0 0 0 0 0 0"), std::string::npos) << out;
  EXPECT_NE(out.find("created s HOUSE:L0:1"), std::string::npos) << out;
  EXPECT_NE(out.find("direction dddddds 0 0 0 100 0 0 HOUSE:L0:1"), std::string::npos) << out;
}

// The modes themselves in the engine harness while the client listens on the bus: the selection's
// event and the direction's reach it from inside the running modes, in their order.
class ClientInputBusHarness : public ::testing::Test {
 protected:
  // The modes must be registered before Run can start them by number. With the rectangle shape and
  // selection kind 2, two points make one selection.
  ClientInputBusHarness() {
    InstallAutomationServices();
    RegisterSelectionModes();
    RegisterAutomationModes();
    SetWindowShape(kWindowShapeRectangle);
    DrawingSettings().SetSelectionKind(2);
    if (!bus.Ok()) return;
    QString error;
    started = StartAutomationBus(bus.Connect(), &error);
    EXPECT_TRUE(started) << error.toStdString();
  }
  ~ClientInputBusHarness() override {
    StopAutomationBus();
    ClearAutomationObjects();
  }
  testing::TEngineHarness h;
  testing::TPrivateBus bus;
  bool started = false;
};

TEST_F(ClientInputBusHarness, EventsOfTheRunningModesReachTheClient) {
  ASSERT_TRUE(started);
  for (float x : {0.0f, 300.0f}) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = {x, 0, 0};
    r.pt2 = {x + 100, 50, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  }
  const std::string out = bus.RunClient(kSinkClient, [&](const std::string& line) {
    if (line != "ready") return;
    // With continue set, both windows add to set 15 and nothing is sent until key 18, Shift+F8,
    // ends the gathering with one event for both lines.
    ComConnInfo().SelectWithContinue = true;
    h.Point(-10, -10);
    h.Point(110, 60);
    h.Point(290, -10);
    h.Point(410, 60);
    h.Key(FunctionKeyCode(18));
    h.Run(kAutomationSelectionMode);
    // Variant 1 takes four clicks: two for the direction, a third that sends the event and a
    // fourth that ends the mode.
    ComConnInfo().ViewDirecInputMode = 1;
    ComConnInfo().ViewDirecColour = 4;
    h.Point(0, 0);
    h.Point(1000, 0);
    h.Point(5, 5);
    h.Point(5, 5);
    h.Run(kViewDirecInputMode);
  });
  // x 0..400 and y 0..50 widened by 8: -8 .. 408 by -8 .. 58, times 0.079375 cm.
  const std::size_t selection = out.find("selection ndddddd 15 -0.635 -0.635 0 32.385 4.60375 0");
  const std::size_t direction = out.find("direction dddddds 0 0 0 1000 0 0 NOVY:L0:1");
  EXPECT_NE(selection, std::string::npos) << out;
  EXPECT_NE(direction, std::string::npos) << out;
  // A missing event gives npos, the largest size_t, so a lost selection event can't pass as the
  // earlier one.
  EXPECT_LT(selection, direction) << out;
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

}  // namespace client_input_bus
}  // namespace
}  // namespace kv
