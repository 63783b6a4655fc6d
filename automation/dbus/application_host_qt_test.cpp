// The application object's window members on the program's main window, offscreen.
#include "automation/dbus/application_host_qt.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

#include "automation/automation_services.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "engine/commands/line_drawing.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/testing/fake_ports.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/testing/startup_home.h"
#include "shell/window/main_window_qt.h"

namespace kv {
namespace {

// Sets up the event queue, the gate with its Qt source and the automation services, and creates
// one KvApplication object. Tests reach its members through Call, directly in the member table, so
// no bus takes part.
class ApplicationHostQt : public ::testing::Test {
 protected:
  ApplicationHostQt() : home("kv_application_host") {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    InstallAutomationServices();
    app = CreateAutomationObject("KvApplication");
  }
  ~ApplicationHostQt() override {
    // The table is emptied first; app still holds its object until the fixture's members are
    // destroyed.
    ClearAutomationObjects();
    gate.AttachSource(nullptr);
  }
  TDlgKavrel32Main::TSteps Steps() {
    TDlgKavrel32Main::TSteps steps;
    steps.start = [] { return true; };
    // Stands in for the session: waits for events until quit is set, giving onWait a turn before
    // each wait.
    steps.run = [this] {
      while (!quit) {
        if (onWait) onWait();
        gate.WaitForQueuedEvents(true);
      }
    };
    // quit is set before the gate gets the resize, so a wait that returns because of it finds the
    // loop's condition already false.
    steps.close = [this] {
      quit = true;
      gate.WindowResized(0);
    };
    steps.shutdown = [] {};
    steps.ended = [this] { ended = true; };
    return steps;
  }
  // Arguments are given from the first parameter on, and the rest are added as empty slots for the
  // results. The whole list comes back, so a result's index counts the inputs before it:
  // Get_ToolbarState takes the number in slot 0 and answers in slot 1.
  std::vector<TAutoValue> Call(std::string_view member, std::vector<TAutoValue> args = {}) {
    const TMemberDecl* decl = FindAutomationMember("IKvApplication", member);
    EXPECT_NE(decl, nullptr) << member;
    if (!decl) return {};
    args.resize(decl->params.size());
    TAutoCall call{":1.5", std::move(args)};
    InvokeAutomationMember(*app, *decl, call);
    return call.args;
  }
  testing::TStartupHome home;
  testing::FakeMessageBoxes boxes;
  platform::TQtEventSource source;
  TEventGate gate;
  std::shared_ptr<TAutoObject> app;
  std::function<void()> onWait;
  bool quit = false, ended = false;
};

// Everything runs while the session waits for input, as a client's calls arrive.
TEST_F(ApplicationHostQt, WindowMembersActOnTheMainWindow) {
  TDlgKavrel32Main window(gate, Steps());
  TMainWindowHostInstall install(window);
  // Lets pending window changes arrive: 20 rounds of at most 5 ms, about 100 ms in all.
  const auto settle = [] {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  bool started = false;
  onWait = [&] {
    // onWait runs before each wait, but the checks may be queued only once.
    if (started) return;
    started = true;
    // The checks run from the event loop within the wait, not in onWait itself.
    QTimer::singleShot(0, &window, [&] {
      QToolBar* context = window.ToolBar("KVDBContextIcons");
      QAction* item = window.ToolWindowAction("KVDBContextIcons");
      ASSERT_TRUE(context && item);
      // The starting state is read, not assumed, so the toggle is checked from either side.
      const bool shown = !context->isHidden();
      Call("ToggleToolbar", {std::int16_t{6}});
      EXPECT_EQ(!context->isHidden(), !shown);
      EXPECT_EQ(item->isChecked(), !shown);
      EXPECT_EQ(std::get<bool>(Call("Get_ToolbarState", {std::int16_t{6}})[1]), !shown);
      Call("Set_ToolbarState", {std::int16_t{2}, false});
      EXPECT_TRUE(window.Dock("KVDBNav")->isHidden());
      EXPECT_FALSE(window.ToolWindowAction("KVDBNav")->isChecked());

      // The command input line shows at most 255 characters of a client's text.
      Call("Set_DialogLineText", {std::string(300, 'x')});
      TShortString line;
      GetInputLineText(line);
      EXPECT_EQ(line.Str(), std::string(255, 'x'));

      // An unknown bar name reads as off and raises no error.
      EXPECT_FALSE(std::get<bool>(Call("Get_IconbarState", {std::string("NO SUCH BAR")})[2]));

      window.showMaximized();
      settle();
      const QRect before = window.geometry();
      // While the window is maximised a requested size changes neither its geometry nor its state.
      Call("Set_MainWindowSize", {std::int16_t{5}, std::int16_t{5}, std::int16_t{200}, std::int16_t{300}});
      settle();
      EXPECT_EQ(window.geometry(), before);
      EXPECT_EQ(std::get<std::int16_t>(Call("Get_MainWindowState")[0]), kWindowMaximised);

      // Disable acts on both the window and the pick keys, and Enable must bring both back.
      Call("Disable");
      EXPECT_FALSE(window.isEnabled());
      EXPECT_FALSE(PickKeysEnabled());
      Call("Enable");
      EXPECT_TRUE(window.isEnabled());
      EXPECT_TRUE(PickKeysEnabled());
      // The picture is saved only when the environment names a folder for it.
      if (const char* shots = std::getenv("KV_SHOT_DIR")) window.grab().save(QString(shots) + "/application_host.png");
      // The close is queued: the call returns first, then the window's close ends the session.
      Call("Quit", {false});
      // Still false right after the call, which shows that the close has not run inside it.
      EXPECT_FALSE(quit);
    });
  };
  window.show();
  // Waits at most 500 times 10 ms, 5 s in all, and stops as soon as the session has ended.
  for (int i = 0; i < 500 && !ended; ++i) QTest::qWait(10);
  EXPECT_TRUE(ended) << "the queued close ended the session";
}

}  // namespace
}  // namespace kv
