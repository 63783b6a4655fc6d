// Command objects run as mode 1098 through the engine harness, started and freed by a caller
// mode as the commands that own them do; mode 564 and the macro register setters.
#include "engine/core/command_objects.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/event_layer.h"
#include "engine/commands/menu_modes.h"
#include "engine/ports/root_menu.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t kOwnerMode = 105;
constexpr std::int16_t kCtrlC = 3;

// A command object that logs its calls. Start asks for a key unless it is told to leave at once;
// each key read advances op, and the object leaves once op reaches `steps`.
class TLoggingMenu final : public TCustomMenu {
 public:
  TLoggingMenu(std::vector<std::string>& log, int steps, bool echo) : log_(log), steps_(steps), echo_(echo) {}
  void Start() override {
    log_.push_back("start op " + std::to_string(op));
    if (echo_) ShowEchoAtCursor();
    AskKey();
  }
  void HandleEvent() override {
    log_.push_back("event " + std::to_string(event_.key));
    ++op;
    if (op < steps_) AskKey();
  }
  void Cancel() override { log_.push_back("cancel op " + std::to_string(op)); }
  std::int16_t NextMode() override { return op < steps_ ? next_ : kModeLeave; }
  void DrawEcho(const TVec3&, bool showing) override { ++(showing ? echoShown : echoTaken); }
  int echoShown = 0;
  int echoTaken = 0;

 private:
  void AskKey() { RequestInputEvent(event_, 1, next_); }
  std::vector<std::string>& log_;
  int steps_;
  bool echo_;
  TInputEvent event_;
  std::int16_t next_ = kModeLeave;
};

// The owner's frame: the object it runs, as the commands that own them keep it.
struct TOwnerState {
  TLoggingMenu* object;
};

class CommandObjects : public ::testing::Test {
 protected:
  CommandObjects() {
    RegisterRootMenuModes();
    // The owner creates the object, has it run and frees it as soon as the mode has left (or on
    // an abort).
    RegisterMode(kOwnerMode, DefineMode<TOwnerState, void>(
                                 [this](TOwnerState& s) {
                                   s.object = new TLoggingMenu(log, steps, echo);
                                   std::int16_t result = 0;
                                   s.object->op = 7;  // whatever the owner left there
                                   s.object->RequestRun(result);
                                   return result;
                                 },
                                 [this](TOwnerState& s) {
                                   Free(s);
                                   return kModeLeave;
                                 },
                                 [this](TOwnerState& s) { Free(s); }));
  }
  void Free(TOwnerState& s) {
    if (s.object == nullptr) return;
    echoShown += s.object->echoShown;
    delete s.object;
    s.object = nullptr;
    log.push_back("freed");
  }
  void MoveTo(int x, int y) {
    h.Raw().Call([this, x, y] { h.Gate().MouseMove(0, x, TEngineHarness::kScreenHeight - y); }).Then();
  }

  TEngineHarness h;
  std::vector<std::string> log;
  int steps = 1;
  bool echo = false;
  int echoShown = 0;
};

TEST_F(CommandObjects, AnObjectThatLeavesAtOnceIsNeverAskedForEvents) {
  steps = 0;
  h.Run(kOwnerMode);
  EXPECT_EQ(log, (std::vector<std::string>{"start op 0", "freed"}));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(CommandObjects, EventsDriveTheObjectUntilItLeaves) {
  steps = 2;
  h.Key('a');
  h.Key('b');
  h.Run(kOwnerMode);
  EXPECT_EQ(log, (std::vector<std::string>{"start op 0", "event 97", "event 98", "freed"}));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(CommandObjects, CancelSeesOpReset) {
  steps = 3;
  h.Key('a');
  h.Run(kOwnerMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kOwnerMode, kCommandObjectMode}));
  h.Key(kCtrlC);
  h.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"start op 0", "event 97", "cancel op 0", "freed"}));
}

// The object drew the echo while it ran; once freed, pointer moves must not reach it (the sanitizer
// would see a freed object called), and the echo code is no longer the object's.
TEST_F(CommandObjects, AFreedEchoObjectIsNeverCalled) {
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "left");
    echo = true;
    echoShown = 0;
    EventLayer()->wait.cursorOn = 1;  // the pointer is over the drawing: the cursor shows the echo
    MoveTo(40, 50);
    MoveTo(60, 70);
    h.Run(kOwnerMode);
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kOwnerMode, kCommandObjectMode}));
    h.Key(cancelled ? kCtrlC : 'a');
    MoveTo(80, 90);
    MoveTo(100, 110);
    h.Run();
    EXPECT_GT(echoShown, 0) << "the object drew while it ran";
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
    EXPECT_NE(Sys().echoKind, kEchoObject);
  }
}

class ProjectPropertiesFake final : public testing::TPortFake<TProjectPropertiesPort> {
 public:
  void ShowProjectProperties() override { ++shown; }
  int shown = 0;
};

TEST_F(CommandObjects, ProjectPropertiesModeShowsTheDialogAndLeavesOnItsSecondCall) {
  ProjectPropertiesFake dialog;
  for (const bool flag : {false, true}) {
    SetGlobalCommandsFlag(flag);
    h.Run(kProjectPropertiesMode);
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
    EXPECT_EQ(GetGlobalCommandsFlag(), flag);
  }
  EXPECT_EQ(dialog.shown, 2);
  EXPECT_EQ(h.Unread(), 0u);
}

}  // namespace
}  // namespace kv
