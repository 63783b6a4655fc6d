#include "engine/input/event_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/key_buffer.h"
#include "engine/ports/display.h"
#include "engine/ports/render.h"
#include "engine/ports/shell.h"
#include "engine/testing/event_layer_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/event_source_headless.h"

namespace kv {
namespace {

namespace pf = platform;

using testing::FakeCursor;
using testing::FakeLayout;

// Due until the check runs, as the real clock starts again at every check that finds it due.
class FakeAutosave final : public testing::TPortFake<TAutosavePort> {
 public:
  void CheckAutosave() override {
    ++checks;
    due = false;
  }
  bool AutosaveDue() override { return due; }
  int checks = 0;
  bool due = false;
};

class FakeBirdsEye final : public testing::TPortFake<TBirdsEyeWindowPort> {
 public:
  bool BirdsEyeArea(TIntRect&) override { return false; }
  void BirdsEyePointer(int, int) override { ++pointers; }
  int pointers = 0;
};

class FakeRasterEditing final : public testing::TPortFake<TImageSlotPort> {
 public:
  std::int16_t CurrentViewKind() override { return 0; }
  bool RasterEditingOn() override { return true; }
};

// (class, code, target id; 0 for none)
using Routed = std::vector<std::tuple<int, int, int>>;

class EventLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    gate.AttachSource(&source);
    gate.SetClientHeight(480);
    ASSERT_TRUE(StartEventLayer(&gate));
  }

  // Routes what the queue holds, as the input wait does, and lists it.
  Routed RouteAll() {
    Routed routed;
    TEventRecord r;
    while (DequeueEvent(*SharedEventQueue(), r)) {
      routed.emplace_back(r.eventClass, r.code, r.target ? r.target->id : 0);
      RouteEvent(r);
    }
    return routed;
  }

  // Lays the regions out and puts the pointer over (x, y).
  void PointerAt(std::int16_t x, std::int16_t y) {
    TEventRecord rebuild;
    MakeEvent(rebuild, kEventClassWindow, 5);
    RouteEvent(rebuild);
    PostMoveEvent(x, y);
    RouteAll();
  }

  testing::FreshContext fresh;
  FakeLayout layout;
  FakeCursor cursor;
  FakeAutosave autosave;
  pf::THeadlessEventSource source;
  TEventGate gate;
};

TEST_F(EventLayer, TreeIsLaidOutFrontToBackWithItsMasks) {
  TEventLayer& layer = *kv::EventLayer();
  std::vector<int> top;
  for (TEventRegion* n = layer.tracker.roots; n != nullptr; n = n->next) top.push_back(n->id);
  EXPECT_EQ(top, (std::vector<int>{1, 9, 10, 11, 12}));
  std::vector<int> underDrawing;
  for (TEventRegion* n = FindRegion(layer.tracker.roots, 3)->firstChild; n != nullptr; n = n->next) {
    underDrawing.push_back(n->id);
  }
  EXPECT_EQ(underDrawing, (std::vector<int>{13, 14, 15, 16}));
  std::vector<int> underScreen;
  for (TEventRegion* n = FindRegion(layer.tracker.roots, 1)->firstChild; n != nullptr; n = n->next) {
    underScreen.push_back(n->id);
  }
  EXPECT_EQ(underScreen, (std::vector<int>{2, 5, 6, 7, 8}));
  EXPECT_EQ(FindRegion(layer.tracker.roots, 4)->parent->id, 2);
  const int masks[] = {124, 0, 52, 52, 0, 0, 0, 0, 52, 4, 52, 60, 53, 53, 53, 53};
  for (std::int16_t id = 1; id <= 16; ++id) {
    EXPECT_EQ(FindRegion(layer.tracker.roots, id)->classMask, masks[id - 1]) << "region " << id;
  }
  EXPECT_NE(FindRegion(layer.tracker.roots, 1)->items, nullptr);
  EXPECT_NE(FindRegion(layer.tracker.roots, 12)->items, nullptr);
}

TEST_F(EventLayer, HitTestTakesTheDeepestVisibleRegion) {
  PointerAt(0, 0);
  TEventRegion* roots = kv::EventLayer()->tracker.roots;
  EXPECT_EQ(RegionAt(roots, 100, 100)->id, 3);
  EXPECT_EQ(RegionAt(roots, 550, 100)->id, 4);
  EXPECT_EQ(RegionAt(roots, 620, 100)->id, 1);
  EXPECT_EQ(RegionAt(roots, 640, 100), nullptr);
  EXPECT_EQ(kv::EventLayer()->tracker.hover->id, 3);
}

TEST_F(EventLayer, ClickOnTheDrawingAreaRoutesToInputComplete) {
  PointerAt(100, 100);
  PostButtonEvent(100, 100, 1, 0, false);
  PostButtonEvent(100, 100, 1, 0, true);
  // Region 3 takes no button events: only the click reaches it, and its filter completes the input.
  const Routed expected = {{8, 2, 0}, {8, 1, 0}, {4, 1, 0}, {128, 2, 0}, {4, 1, 3}, {256, 1, 0}};
  EXPECT_EQ(RouteAll(), expected);
}

TEST_F(EventLayer, TimerTickReachesRegionOneAndTheAutosaveOnce) {
  PointerAt(100, 100);
  SetTimerAlarm(true);
  // Two ticks while nothing routes make one event.
  PostTimerEvent(0);
  PostTimerEvent(0);
  const Routed expected = {{64, 1, 0}, {512, 1, 0}, {64, 1, 1}};
  EXPECT_EQ(RouteAll(), expected);
  EXPECT_EQ(autosave.checks, 1);
  EXPECT_EQ(kv::EventLayer()->alarms.armed[1], 1);
}

// With no input at all, a tick at which an autosave is due is routed at once and the check runs;
// the wait then goes on as it was: the cursor shown and hidden once, the next key its answer.
// Any other tick waits in the queue and is routed with the next input.
TEST_F(EventLayer, AnIdleWaitWakesOnlyForADueAutosave) {
  struct TCase {
    const char* name;
    bool due;
    std::uint8_t checkOn;
    int checksBeforeKey;
    int checksAfterKey;
  };
  const TCase cases[] = {
      {"nothing due", false, 1, 0, 1},
      {"an autosave due", true, 1, 1, 2},
      {"the check switched off", true, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    autosave.checks = 0;
    autosave.due = c.due;
    cursor.shown = cursor.hidden = 0;
    kv::EventLayer()->alarms.autosaveCheck = c.checkOn;
    kv::EventLayer()->wait.cursorOn = 1;
    int checksBeforeKey = -1;
    source.Tick().Then().Tick().Then().Call([&] { checksBeforeKey = autosave.checks; }).Stroke('A', 0, 'a');
    std::int16_t key = 0, x = 0, y = 0, button = 0;
    EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitKey);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(checksBeforeKey, c.checksBeforeKey);
    EXPECT_EQ(autosave.checks, c.checksAfterKey);
    EXPECT_EQ(cursor.shown, 1);
    EXPECT_EQ(cursor.hidden, 1);
    EXPECT_EQ(source.PendingBatches(), 0u);
  }
}

TEST_F(EventLayer, ArmingAnArmedAlarmDefersNothingMore) {
  ArmAlarm(3);
  ArmAlarm(3);
  ArmAlarm(10);
  EXPECT_EQ(kv::EventLayer()->deferred->count, 1);
  DisarmAlarm(3);
  ArmAlarm(3);
  EXPECT_EQ(kv::EventLayer()->deferred->count, 2);
}

// The help topic follows the pointer: the hovered region's own, else the nearest container's, and
// none while no region carries one.
TEST_F(EventLayer, TheHelpTopicIsTheHoveredElementsOrItsContainers) {
  PointerAt(550, 100);
  EXPECT_EQ(ElementHelpTopic(), "");
  TEventRegion* roots = kv::EventLayer()->tracker.roots;
  FindRegion(roots, 2)->helpTopic = "PANEL";
  EXPECT_EQ(ElementHelpTopic(), "PANEL");  // region 4 lies in region 2
  FindRegion(roots, 4)->helpTopic = "SIDE";
  EXPECT_EQ(ElementHelpTopic(), "SIDE");
  FindRegion(roots, 2)->helpTopic = nullptr;
  PointerAt(100, 100);
  EXPECT_EQ(ElementHelpTopic(), "");
}

TEST_F(EventLayer, HoverMovesWithThePointerAndCaptureHoldsIt) {
  PointerAt(100, 100);
  PostMoveEvent(550, 100);
  // The move reaches the old hover; the change sends left to it and entered to the new one, whose
  // filter asks for the cursor shape.
  const Routed expected = {{16, 1, 0}, {128, 1, 0}, {512, 1, 0}, {16, 1, 3}, {32, 2, 3}, {32, 1, 4}, {4, 12, 0}};
  EXPECT_EQ(RouteAll(), expected);
  EXPECT_EQ(kv::EventLayer()->tracker.hover->id, 4);

  FindRegion(kv::EventLayer()->tracker.roots, 4)->state |= kRegionCaptures;
  PostButtonEvent(550, 100, 1, 0, false);
  PostMoveEvent(100, 100);
  RouteAll();
  EXPECT_EQ(kv::EventLayer()->tracker.hover->id, 4);
  PostButtonEvent(100, 100, 1, 0, true);
  PostMoveEvent(101, 100);
  RouteAll();
  EXPECT_EQ(kv::EventLayer()->tracker.hover->id, 3);
}

// The input wait through the gate and a scripted window side; pointer y is given downward as the
// window system gives it, so y 380 is 100 upward.
struct WaitCase {
  const char* name;
  std::function<void(pf::THeadlessEventSource&)> script;
  std::uint8_t wanted;
  std::int16_t kind;
  std::int16_t key;
  std::int16_t x;
};

class InputWait : public EventLayer, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(InputWait, Answers) {
  const WaitCase& c = GetParam();
  c.script(source);
  std::int16_t key = -1, x = -1, y = -1, button = -1;
  EXPECT_EQ(WaitForInputEvent(c.wanted, key, x, y, button), c.kind);
  if (c.kind != kWaitNoEvent) {
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(x, c.x);
  }
}

constexpr int kLeft = pf::kButtonLeft;
constexpr int kRightButton = pf::kButtonRight;

INSTANTIATE_TEST_SUITE_P(
    Cases, InputWait,
    ::testing::Values(
        WaitCase{"left_click_gives_a_point",
                 [](pf::THeadlessEventSource& s) {
                   s.Move(0, 100, 380).Then().Press(kLeft, 0, 100, 380).Then().Release(kLeft, 0, 100, 380);
                 },
                 1, kWaitPoint, 0, 100},
        WaitCase{"right_click_types_shift_f10",
                 [](pf::THeadlessEventSource& s) {
                   s.Move(0, 100, 380).Then().Press(kRightButton, 0, 100, 380).Then().Release(kRightButton, 0, 100, 380);
                 },
                 1, kWaitKey, kRightClickKey, 100},
        WaitCase{"enter_over_the_drawing_is_a_click",
                 [](pf::THeadlessEventSource& s) { s.Move(0, 100, 380).Then().Stroke(pf::kVkReturn, 0, 13); }, 0,
                 kWaitPoint, 0, 100},
        WaitCase{"enter_as_a_key_when_keys_are_wanted",
                 [](pf::THeadlessEventSource& s) { s.Move(0, 100, 380).Then().Stroke(pf::kVkReturn, 0, 13); }, 1,
                 kWaitKey, 13, 100},
        WaitCase{"release_elsewhere_is_no_click",
                 [](pf::THeadlessEventSource& s) {
                   s.Move(0, 100, 380).Then().Press(kLeft, 0, 100, 380).Then().Move(0, 550, 380).Then().Release(
                       kLeft, 0, 550, 380);
                 },
                 1, kWaitNoEvent, 0, 0},
        WaitCase{"a_closed_source_ends_the_wait", [](pf::THeadlessEventSource&) {}, 1, kWaitNoEvent, 0, 0}),
    [](const ::testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

TEST_F(EventLayer, KeysWaitingAreDeliveredWithoutTheCursor) {
  kv::EventLayer()->wait.cursorOn = 1;
  PushKey(65);
  PushKey(66);
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitKey);
  EXPECT_EQ(key, 65);
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitKey);
  EXPECT_EQ(key, 66);
  EXPECT_EQ(cursor.shown + cursor.hidden, 0);
  // With the buffer empty the cursor is shown for the wait and hidden after it.
  source.Stroke('C', 0, 'c');
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitKey);
  EXPECT_EQ(cursor.shown, 1);
  EXPECT_EQ(cursor.hidden, 1);
  EXPECT_EQ(kv::EventLayer()->wait.context, kWaitContextCursor);
}

TEST_F(EventLayer, ArmedAlarmFiresOncePerIdlePass) {
  FakeRasterEditing editing;
  FakeBirdsEye birdsEye;
  source.Move(0, 10, 380).Then().Move(0, 20, 380).Then().Move(0, 30, 380).Then().Stroke('A', 0, 'a');
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitKey);
  // The first move arms the alarm; from then on each idle pass hands it over once.
  EXPECT_EQ(source.waitingPumps, 4);
  EXPECT_EQ(birdsEye.pointers, 3);
}

TEST_F(EventLayer, WaitFinishSetsTheUnsnappedPointAndTheButton) {
  source.Move(0, 100, 380).Then().Press(kLeft, 0, 100, 380).Then().Release(kLeft, 0, 100, 380);
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  ASSERT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitPoint);
  EXPECT_EQ(button, 1);
  EXPECT_EQ(Sys().lastButton, 1);
  EXPECT_FLOAT_EQ(Sys().cursorPoint[0], 10);
  EXPECT_FLOAT_EQ(Sys().cursorPoint[1], 10);
}

// Enter over the drawing comes as a click with button 1 for every element and command, but the
// point keeps that it was typed; a key in between leaves no pointer kind behind.
TEST_F(EventLayer, EnterAtTheCursorIsAClickWhosePointStaysTyped) {
  source.Move(0, 100, 380).Then().Stroke(pf::kVkReturn, 0, 13);
  source.Then().Press(kLeft, 0, 120, 380).Then().Release(kLeft, 0, 120, 380);
  source.Then().Stroke('A', 0, 'a');
  source.Then().Stroke(pf::kVkReturn, 0, 13);
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  ASSERT_EQ(WaitForInputEvent(0, key, x, y, button), kWaitPoint);
  EXPECT_EQ(button, 1);
  EXPECT_EQ(Sys().lastButton, 1);
  EXPECT_EQ(LastPointKind(), kPointTyped);
  ASSERT_EQ(WaitForInputEvent(0, key, x, y, button), kWaitPoint);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(LastPointKind(), kPointByPointer);
  ASSERT_EQ(WaitForInputEvent(0, key, x, y, button), kWaitKey);
  EXPECT_EQ(LastPointKind(), kPointTyped);
  ASSERT_EQ(WaitForInputEvent(0, key, x, y, button), kWaitPoint);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(LastPointKind(), kPointTyped);
}

TEST(EventLayerStart, WithoutAGateTheWaitHasNoEvent) {
  testing::FreshContext fresh;
  std::int16_t key = 0, x = 0, y = 0, button = 0;
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitNoEvent);
  ASSERT_TRUE(StartEventLayer(nullptr));
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitNoEvent);
  PostKeyEvent(0, 65);
  EXPECT_EQ(WaitForInputEvent(1, key, x, y, button), kWaitKey);
  EXPECT_EQ(key, 65);
  StopEventLayer();
  EXPECT_EQ(SharedEventQueue(), nullptr);
}

}  // namespace
}  // namespace kv
