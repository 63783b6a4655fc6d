// The point input through the engine harness: a caller with its own key menu, input line and
// reference point asks mode 3 for a point and reads the answer from its block.
#include "engine/prompts/point_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/object_snap.h"
#include "engine/ports/display.h"
#include "engine/ports/point_input.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/fake_ports.h"
#include "engine/testing/view_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/port_fake.h"
#include "geometry/vectors.h"
#include "platform/desktop/event_source.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t kCaller = 105;
constexpr std::int16_t kSpace = 32;
// Differs from 0, the z that SetLastPoint gives, so a result at z 7 shows that the height came
// from the working elevation and not from the last point.
constexpr float kBase = 7;  // the working elevation of these tests
// A letter's place here fixes its code as 511 plus the place: Z is 1st and gives 512, S is 2nd and
// gives 513, X is 25th and gives 536. F is in neither table, so it would stay a plain character.
// Reordering either table changes the codes the tests expect.
constexpr char kUpperLetters[] = "ZSPMDROGEKUBCHTYNAIVJLQWX";
constexpr char kLowerLetters[] = "zspmdrogekubchtynaivjlqwx";

// Sleeps of the delay clock, recorded instead of slept.
class TRecordingClock final : public TDelayClock {
 public:
  // The clock installs its own address, so the object must stay where it is for as long as it is
  // installed; the destructor puts nullptr back so that no pointer to a dead fixture member
  // remains.
  TRecordingClock() { InstallDelayClock(this); }
  ~TRecordingClock() override { InstallDelayClock(nullptr); }
  std::int64_t NowMilliseconds() override { return now; }
  void SleepMilliseconds(std::int64_t ms) override {
    sleeps.push_back(ms);
    // Time moves on by the amount slept, so code that compares two readings of NowMilliseconds
    // sees the pause as elapsed although the test does not wait.
    now += ms;
  }
  std::int64_t now = 1000;
  std::vector<std::int64_t> sleeps;
};

// Keeps each requested kind in order, so a test can check both how often the mode was set and that
// it was left alone (an empty list).
class FakeDisplayMode final : public testing::TPortFake<TDisplayModePort> {
 public:
  void SetDisplayMode(std::int16_t kind) override { kinds.push_back(kind); }
  std::vector<std::int16_t> kinds;
};

class FakePointInputShell final : public testing::TPortFake<TPointInputShellPort> {
 public:
  std::int16_t CurrentToolCommand() override { return toolCommand; }
  void SetShowReferencePoint(bool on) override { shown.push_back(on); }
  // The port passes x and y alone; z is filled with 0 to make a vector and says nothing about the
  // height of the point.
  void DrawPointMarker(float x, float y) override { markers.push_back(MakeVec(x, y, 0)); }
  std::int16_t toolCommand = 0;
  std::vector<bool> shown;
  std::vector<TVec3> markers;
};

// Stands for a symbol grid that is hidden until a test sets shown. Its cell is at (1000, 2000)
// wherever the pointer is, so a result there cannot be mistaken for the clicked position.
class FakeSymbolGrid final : public testing::TPortFake<TSymbolGridPort> {
 public:
  bool SymbolGridShown() override { return shown; }
  bool SymbolCellAt(TVec3& point) override {
    point = MakeVec(1000, 2000, 0);
    return true;
  }
  int SymbolLabelAt(const TVec3&, std::string&) override { return -1; }
  bool shown = false;
};

// What the caller saw when the point input left.
struct TAnswer {
  TPointRequest block;
  // Whether labels, hints and states equalled callerMenu at the moment the caller got control
  // back.
  bool menuBack = false;
  std::string inputLine;
  TVec3 reference{};
};

// State of the calling mode, reached through the void pointer its procedure is given. The block
// lives here and not in a local variable because it is filled while the caller waits and read on a
// later call of the procedure.
struct TCallerState {
  TPointRequest block;
};

// Compares the menus key by key through the text of label and hint and through the state, and
// stops at the first difference.
bool SameMenu(const TSavedKeyMenu& a, const TSavedKeyMenu& b) {
  for (int i = 0; i < kMenuKeys; ++i) {
    if (a.keys[i].label.View() != b.keys[i].label.View() || a.keys[i].hint.View() != b.keys[i].hint.View() ||
        a.keys[i].state != b.keys[i].state)
      return false;
  }
  return true;
}

// Registers a small calling mode that asks mode 3 for a point. A test sets the request fields,
// queues its events and then calls h.Run(kCaller); the caller's second turn appends a TAnswer,
// which the test checks together with what the fakes and the prompt spies recorded.
class PointInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the two letter tables under their message numbers and turns any other number n into
    // "{n}", so a test can look for "{6175}" among the shown texts without depending on real
    // wording.
    Hooks().messageText = [](int n) -> std::string {
      if (n == 1140) return kUpperLetters;
      if (n == 1141) return kLowerLetters;
      return "{" + std::to_string(n) + "}";
    };
    DrawingSettings().SetDefaultBase(kBase);
    // Has to come before the spies: SpyOnPrompts looks up an existing entry for mode 15 and fails
    // if there is none.
    RegisterAngleStandIn();
    for (std::int16_t mode : {13, 15, 599}) SpyOnPrompts(mode);
    ASSERT_TRUE(RegisterMode(
        kCaller,
        [this](TModeAct act, void* state, void*) -> std::int16_t {
          auto& s = *static_cast<TCallerState*>(state);
          // A cancelled caller leaves without recording, so answers holds just the turns in which
          // control came back normally.
          if (act == kModeCancel) return kModeLeave;
          if (act == kModeEnter) {
            ClearKeyMenu();
            SetKeyLabelText(1, "CALLER");
            SetKeyLabelText(20, "BACK");
            // The snapshot is taken after the labels are set and before the point input can touch
            // the menu; it is what the returned menu is compared with.
            SaveKeyMenu(callerMenu);
            SetInputLineText("caller's prompt");
            // Values no test's point produces, so finding (1, 2, 3) afterwards means the reference
            // point was kept or restored.
            Sys().referencePoint[0] = 1;
            Sys().referencePoint[1] = 2;
            Sys().referencePoint[2] = 3;
            std::int16_t result = 0;
            RequestGetPointEx(displayMode, options, s.block, result);
            // RequestGetPointEx takes neither of these two flags, so they go straight into the
            // block, before the returned result lets mode 3 start on it.
            s.block.globalCommands = globalCommands;
            s.block.worldPoint = worldPoint;
            return result;
          }
          // Reached on the turn after the request. Menu, input line and reference point are read
          // before the caller leaves, so the answer shows the state that the point input handed
          // back.
          TAnswer answer;
          answer.block = s.block;
          TSavedKeyMenu now;
          SaveKeyMenu(now);
          answer.menuBack = SameMenu(now, callerMenu);
          TShortString line;
          GetInputLineText(line);
          answer.inputLine = line.Str();
          answer.reference = MakeVec(Sys().referencePoint[0], Sys().referencePoint[1], Sys().referencePoint[2]);
          answers.push_back(answer);
          return kModeLeave;
        },
        sizeof(TCallerState)));
  }

  // Mode 15 answers a typed angle in degrees, or a click when its block allows one; a registered
  // angle input is used as it is.
  static void RegisterAngleStandIn() {
    if (FindMode(15)) return;
    // State kept between events: the event being waited for and the characters typed so far. The
    // text has no terminating zero; len alone says where it ends.
    struct TAngleStandIn {
      TInputEvent event;
      std::uint8_t len;
      char text[32];
    };
    RegisterMode(
        15,
        [](TModeAct act, void* state, void* io) -> std::int16_t {
          auto& s = *static_cast<TAngleStandIn*>(state);
          auto& b = *static_cast<TAngleRequest*>(io);
          if (act == kModeCancel) return kModeLeave;
          if (act == kModeEnter) {
            s.len = 0;
          } else if (s.event.kind == kInputEventPoint && b.pointAllowed) {
            // A click ends the mode with the point and this mark set and leaves the angle target
            // unwritten, so the requester has to look at pointGiven first.
            b.pointGiven = 1;
            std::copy(s.event.point, s.event.point + 3, b.point);
            return kModeLeave;
          } else if (s.event.kind == kInputEventKey && s.event.key == testing::kEnterKey) {
            *b.target = static_cast<float>(std::stod(std::string(s.text, s.len)) * std::numbers::pi / 180);
            b.endKey = testing::kEnterKey;
            return kModeLeave;
          } else if (s.event.kind == kInputEventKey && s.len < 31) {
            // With len below 31 on entry the last write goes to index 30, inside the 32
            // characters; further keys are dropped.
            s.text[s.len++] = static_cast<char>(s.event.key);
          }
          // Reached after entering, after a typed character and after any event that fits no
          // branch, such as a click when points are not allowed. The mode asks for another event,
          // to be delivered into its own state, and stays active.
          s.event.wanted = 1;
          ModeParameterPointer() = &s.event;
          return kModeReadEvent;
        },
        sizeof(TAngleStandIn));
  }

  // The prompt of every request of the mode, whatever serves it.
  void SpyOnPrompts(std::int16_t mode) {
    const TModeEntry* entry = FindMode(mode);
    ASSERT_NE(entry, nullptr);
    // Copied before UnregisterMode, since entry points at the registry's own record.
    TModeEntry inner = *entry;
    UnregisterMode(mode);
    TModeEntry spy;
    // The inner procedure works on the state allocated for the spy, so the size must be the same.
    spy.stateSize = inner.stateSize;
    spy.proc = [this, mode, proc = inner.proc](TModeAct act, void* state, void* io) {
      // Noting on entry alone gives one number per request, however many events the request then
      // reads.
      if (act == kModeEnter) {
        std::int16_t prompt = 0;
        // The request block has a different type for each mode, so the cast must match the mode
        // number; adding a mode to the list in SetUp needs a line here too, or its prompt is
        // recorded as 0.
        if (mode == 13) prompt = static_cast<TLengthRequest*>(io)->prompt;
        if (mode == 15) prompt = static_cast<TAngleRequest*>(io)->prompt;
        if (mode == 599) prompt = static_cast<TLengthOrPointRequest*>(io)->prompt;
        prompts.push_back(prompt);
      }
      return proc(act, state, io);
    };
    RegisterMode(mode, spy);
  }

  void SetLastPoint(float x, float y) {
    Sys().currentPoint[0] = x;
    Sys().currentPoint[1] = y;
    Sys().currentPoint[2] = 0;
  }

  // Checks that exactly one answer came and that just the root frame is left. The result refers
  // into answers, so it must not be used after answers is cleared or grows.
  const TAnswer& OnlyAnswer() {
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << "the caller has its answer and left";
    // An empty answer to return when nothing was recorded, so a failed count is reported without
    // reading past an empty vector.
    static const TAnswer none;
    return answers.empty() ? none : answers.back();
  }

  TEngineHarness h;  // first: it starts the context afresh, so the fakes below go in after it
  // Members are destroyed in reverse order, so this clock and the fakes after it go before the
  // harness does.
  TRecordingClock clock;
  FakeDisplayMode displayModes;
  FakePointInputShell shell;
  testing::FakeInputLine inputLine;
  TSavedKeyMenu callerMenu{};
  // These four are read when the calling mode is entered, so a test has to set them before
  // h.Run(kCaller).
  std::int16_t displayMode = kKeepDisplayMode;
  std::uint8_t options = 0;
  std::uint8_t globalCommands = 0;
  std::uint8_t worldPoint = 0;
  std::vector<TAnswer> answers;
  std::vector<std::int16_t> prompts;
};

// Coordinates are compared within 0.001 because they pass through float arithmetic and unit
// conversion.
void ExpectPoint(const TPointRequest& b, float x, float y, float z) {
  EXPECT_EQ(b.kind, kPointGiven);
  EXPECT_NEAR(b.point[0], x, 1e-3);
  EXPECT_NEAR(b.point[1], y, 1e-3);
  EXPECT_NEAR(b.point[2], z, 1e-3);
}

void ExpectCallerBack(const TAnswer& a) {
  EXPECT_TRUE(a.menuBack) << "the caller's key menu";
  EXPECT_EQ(a.inputLine, "caller's prompt");
}

// The pointer moved to the drawing point (the harness's view starts at the origin, a unit a pixel).
void MoveTo(TEngineHarness& h, int x, int y) {
  // Window y counts down from the top while drawing y counts up, hence the subtraction: drawing y
  // 40 is window row kScreenHeight - 40.
  h.Raw().Call([&h, x, y] { h.Gate().MouseMove(0, x, TEngineHarness::kScreenHeight - y); }).Then();
}

TEST(PointInputKeyCode, LettersOfEitherTableStandForCommandsAndOtherKeysStay) {
  testing::TDrawingFixture d;
  // Short tables of unequal length: q is 3rd in the second one and gives 511 + 3 = 514, which
  // shows that its count does not carry on from the first table.
  Hooks().messageText = [](int n) -> std::string { return n == 1140 ? "ZS" : n == 1141 ? "zsq" : ""; };
  EXPECT_EQ(PointInputKeyCode('Z'), 512);
  EXPECT_EQ(PointInputKeyCode('S'), kSnapLetterCode);
  EXPECT_EQ(PointInputKeyCode('s'), kSnapLetterCode);
  EXPECT_EQ(PointInputKeyCode('q'), 514) << "the second table counts from its own first letter";
  EXPECT_EQ(PointInputKeyCode('#'), '#');
  EXPECT_EQ(PointInputKeyCode(kKeyF1), kKeyF1) << "only character keys are looked up";
}

TEST(PolarFromPoint, TurnsByTheOrthoRotationElseByTheLayerGridWhenItsSwitchIsOn) {
  testing::TDrawingFixture d;
  TLayerRecord layer;
  ASSERT_TRUE(ReadCurrentLayer(layer));
  // A quarter turn: angle 0 and distance 3 from (10, 20) then lead to (10, 23) instead of (13,
  // 20).
  layer.gridRotation = std::numbers::pi_v<float> / 2;  // the grid rotation
  ASSERT_TRUE(WriteLayer(layer));
  const TVec3 base = MakeVec(10, 20, 5);

  TVec3 p = PolarFromPoint(base, 0, 3);
  EXPECT_NEAR(p.x, 13, 1e-5) << "the grid's rotation counts only with its switch";
  PointInputPreferences().layerGrid = true;
  p = PolarFromPoint(base, 0, 3);
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 23, 1e-5);
  EXPECT_EQ(p.z, 5);
  // The layer grid switch stays on here, so the half turn to x = 10 - 3 = 7 proves which rotation
  // has priority.
  Sys().fixedOrtho = 1;
  Sys().fixedOrthoAngle = std::numbers::pi_v<float>;
  p = PolarFromPoint(base, 0, 3);
  EXPECT_NEAR(p.x, 7, 1e-5) << "the ortho rotation wins over the grid";
  EXPECT_NEAR(p.y, 20, 1e-5);

  // The target lies straight below the base, so y is 20 - 4 = 16. The half turn of the ortho
  // rotation is still set and does not affect this function, and z stays the base's 5 although the
  // target has 0.
  p = PolarTowards(base, MakeVec(10, 0, 0), 4);
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 16, 1e-5);
  EXPECT_EQ(p.z, 5);
}

TEST_F(PointInputTest, EnterAClickOrAKeyEndTheInputAndTheCallersScreenIsBack) {
  // One way of ending the input and the block it should leave. A function key is reported twice,
  // as its key code and as a number from 1 (kKeyF1 + 2 gives 3); functionKey is -1 for the other
  // endings.
  struct TCase {
    const char* name;
    void (*script)(TEngineHarness&);
    std::uint8_t kind;
    float x, y;
    std::int16_t key, functionKey;
  };
  const TCase cases[] = {
      {"Enter gives the cursor", [](TEngineHarness& g) { g.Key(testing::kEnterKey); }, kPointGiven, 30, 40, 0, -1},
      {"button 1", [](TEngineHarness& g) { g.Point(12, 34, 1); }, kPointGiven, 12, 34, 0, -1},
      {"a function key", [](TEngineHarness& g) { g.Key(kKeyF1 + 2); }, kPointKeyEnded, 30, 40, kKeyF1 + 2, 3},
      {"Esc", [](TEngineHarness& g) { g.Key(testing::kEscapeKey); }, kPointKeyEnded, 30, 40, 27, -1},
      {"a plain key", [](TEngineHarness& g) { g.Key('#'); }, kPointKeyEnded, 30, 40, '#', -1},
      {"a letter", [](TEngineHarness& g) { g.Key('z'); }, kPointKeyEnded, 30, 40, 512, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    // Puts the cursor at (30, 40) first, which is the point expected both for Enter and for the
    // endings by key.
    MoveTo(h, 30, 40);
    c.script(h);
    h.Run(kCaller);
    const TAnswer& a = OnlyAnswer();
    EXPECT_EQ(a.block.kind, c.kind);
    EXPECT_EQ(a.block.key, c.key);
    EXPECT_EQ(a.block.functionKey, c.functionKey);
    EXPECT_NEAR(a.block.point[0], c.x, 1e-3);
    EXPECT_NEAR(a.block.point[1], c.y, 1e-3);
    EXPECT_EQ(a.block.point[2], kBase) << "2D input lies at the working elevation";
    EXPECT_EQ(a.block.worldPoint, 0);
    ExpectCallerBack(a);
    if (c.kind == kPointGiven) {
      // The block's point carries the working elevation 7, while the reference point takes x and y
      // with z 0.
      EXPECT_EQ(a.reference, (TVec3{c.x, c.y, 0})) << "a point becomes the reference point";
      EXPECT_EQ(Sys().currentPoint[0], c.x) << "and the last point";
      EXPECT_EQ(clock.sleeps.back(), 3) << "the pause after a point";
    } else {
      EXPECT_EQ(a.reference, (TVec3{1, 2, 3})) << "the caller's reference point stays";
    }
  }
  EXPECT_TRUE(displayModes.kinds.empty()) << "display mode 5 keeps the current one";
}

TEST_F(PointInputTest, TheMiddleButtonAndTheSnapLetterSnapAndANearMissWaitsAgain) {
  testing::FakeViewVectoriser vectoriser;
  testing::FakeViewEcho view;
  // The snap kinds are a bit mask; setting this one bit leaves end points as the sole candidates.
  DrawingSettings().SetShort(snap_at::kKinds, 1 << kSnapEndPoint);
  DrawingSettings().SetShort(snap_at::kAperture, 10);
  h.AddLine(h.layers[0], 100, 100);  // (100, 100) to (101, 101)
  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, h.Layer(h.layers[0]).first));
  // Moves the second end away so that the line runs from (100, 100) to (200, 100); with the
  // harness's short line both ends would lie within the aperture of 10.
  line.pt2 = MakeVec(200, 100, 0);
  ASSERT_TRUE(UpdateEntity(line));

  // 2 units left of and 1 above the end at (200, 100), so within the aperture; the answer must be
  // the end itself and not the pressed position.
  h.Point(198, 101, 2);
  h.Run(kCaller);
  ExpectPoint(OnlyAnswer().block, 200, 100, kBase);
  EXPECT_EQ(Sys().cursorPoint[0], 200) << "the snap point is where the cursor now stands";

  answers.clear();
  h.Point(400, 400, 2);  // nothing near: the press is ignored
  MoveTo(h, 102, 99);
  // The letter is looked up as 513, the snap code, and snaps at the cursor: (102, 99) is near the
  // end at (100, 100). That this gives the run's single answer shows the missed press did not end
  // the input.
  h.Key('s');
  h.Run(kCaller);
  ASSERT_EQ(answers.size(), 1u);
  ExpectPoint(answers[0].block, 100, 100, kBase);
  ExpectCallerBack(answers[0]);
}

// Shift with the left button asks the element data at the pointer: that mode reads its own block,
// a word before the flag and the point, and the input then waits on.
TEST_F(PointInputTest, ShiftLeftHandsTheElementDataItsOwnBlock) {
  TIdentifyRequest seen;
  // Starts at a value other than the expected 0, so the check below fails if the request is never
  // seen.
  seen.word = -1;
  testing::SpyOnElementData(seen);
  h.Point(12, 34, 1, platform::kShiftSetShift);
  // The plain click supplies the answer, which shows that the shifted one left the input waiting.
  h.Point(50, 60, 1);
  h.Run(kCaller);
  EXPECT_EQ(seen.word, 0);
  EXPECT_EQ(seen.flag, 1);
  EXPECT_EQ(seen.point[0], 12);
  EXPECT_EQ(seen.point[1], 34);
  EXPECT_EQ(seen.point[2], kBase);
  ExpectPoint(OnlyAnswer().block, 50, 60, kBase);
}

TEST_F(PointInputTest, SpaceAsksTheValuesOfTheRelativeInputKind) {
  // Far from the last point (10, 20), so measuring from the wrong base would give a clearly
  // different result.
  PointInputPreferences().userOrigin[0] = 1000;
  PointInputPreferences().userOrigin[1] = 500;
  PointInputPreferences().userOriginValid = true;
  struct TCase {
    std::int16_t kind;
    std::vector<std::string> typed;
    bool orthoQuarterTurn;
    // The two nested requests in order; for these kinds the first number is 970 + 2 * kind, so
    // kind 2 asks 974 and then 975.
    std::vector<std::int16_t> prompts;
  };
  const TCase cases[] = {
      {kRelativePolarFromLast, {"100", "90"}, false, {970, 971}},
      {kRelativePolarFromOrigin, {"100", "180"}, false, {972, 973}},
      {kRelativeOffsetFromLast, {"30", "-40"}, false, {974, 975}},
      {kRelativeFromOrigin, {"10", "20"}, false, {976, 977}},
      {kRelativeFromOrigin, {"10", "20"}, true, {976, 977}},
  };
  DrawingSettings().SetLengthUnitSystem(7);  // millimetres: typed values in units of 0.79375 mm
  // Drawing units per millimetre: a typed 100 becomes about 125.98 units, so the first case ends
  // near (10, 145.98).
  const double mm = 1 / 0.79375;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    answers.clear();
    prompts.clear();
    h.ClearShown();
    PointInputPreferences().relativeKind = c.kind;
    Sys().fixedOrtho = c.orthoQuarterTurn;
    Sys().fixedOrthoAngle = c.orthoQuarterTurn ? std::numbers::pi_v<float> / 2 : 0;
    // Set again for each case, because a given point becomes the last point and would shift the
    // base of the next one.
    SetLastPoint(10, 20);
    h.Key(kSpace);
    for (const std::string& t : c.typed) h.Text(t);
    h.Run(kCaller);
    EXPECT_EQ(prompts, c.prompts);
    const TAnswer& a = OnlyAnswer();
    // Lengths were typed in millimetres, angles in degrees.
    const bool polar = c.kind <= kRelativePolarFromOrigin;
    const float bx = c.kind == kRelativePolarFromLast || c.kind == kRelativeOffsetFromLast ? 10 : 1000;
    const float by = c.kind == kRelativePolarFromLast || c.kind == kRelativeOffsetFromLast ? 20 : 500;
    const double d1 = std::stod(c.typed[0]) * mm;
    double ex = 0, ey = 0;
    if (polar) {
      const double angle = std::stod(c.typed[1]) * std::numbers::pi / 180;
      ex = bx + d1 * std::cos(angle);
      ey = by + d1 * std::sin(angle);
    } else {
      const double d2 = std::stod(c.typed[1]) * mm;
      const double turn = c.orthoQuarterTurn ? std::numbers::pi / 2 : 0;
      // Turns the offset by the ortho angle. In the last case 10 and 20 mm are about 12.60 and
      // 25.20 units; a quarter turn makes them -25.20 and 12.60, so the point is near (974.80,
      // 512.60).
      ex = bx + d1 * std::cos(turn) - d2 * std::sin(turn);
      ey = by + d1 * std::sin(turn) + d2 * std::cos(turn);
    }
    ExpectPoint(a.block, static_cast<float>(ex), static_cast<float>(ey), kBase);
    ExpectCallerBack(a);
    if (c.kind == kRelativePolarFromLast) {
      const auto info = h.InfoTexts();
      EXPECT_NE(std::find(info.begin(), info.end(), "{6175}"), info.end()) << "after the distance";
      // One on and off pair for each of the two nested requests, the distance and the angle.
      EXPECT_EQ(shell.shown, (std::vector<bool>{true, false, true, false})) << "the reference point shown meanwhile";
    }
  }
}

TEST_F(PointInputTest, APointedDyTurnsTheTypedDxIntoADistanceTowardsTheDirectionPoint) {
  DrawingSettings().SetLengthUnitSystem(7);
  PointInputPreferences().relativeKind = kRelativeOffsetFromLast;
  SetLastPoint(100, 100);
  h.Key(kSpace);
  h.Text("79.375");    // 100 units
  h.Point(0, 0);       // dy pointed
  // Straight above the last point (100, 100), so the 100 units typed as dx are laid off upwards
  // and give (100, 200). The point that answered dy adds no offset of its own.
  h.Point(100, 400);   // the direction point
  h.Run(kCaller);
  EXPECT_EQ(prompts, (std::vector<std::int16_t>{974, 975}));
  const TAnswer& a = OnlyAnswer();
  ExpectPoint(a.block, 100, 200, kBase);
  ExpectCallerBack(a);
  EXPECT_EQ(a.reference, (TVec3{100, 200, 0}));
}

TEST_F(PointInputTest, ANegativeDistanceAfterADirectionPointLiesBehindTheLastPoint) {
  DrawingSettings().SetLengthUnitSystem(7);
  PointInputPreferences().relativeKind = kRelativeAlongDirection;
  SetLastPoint(100, 100);
  h.Key(kSpace);
  h.Point(100, 300);  // straight up
  // -39.6875 / 0.79375 is -50; the direction points up, so the result lies 50 below the last
  // point, at y 100 - 50.
  h.Text("-39.6875");  // -50 units
  h.Run(kCaller);
  const TAnswer& a = OnlyAnswer();
  ExpectPoint(a.block, 100, 50, kBase);
  ExpectCallerBack(a);
  EXPECT_EQ(Sys().fixedOrtho, 0) << "the rotation the direction point gave is taken back";
}

TEST_F(PointInputTest, KeysRunAsGlobalCommandsWhileThePointInputWaits) {
  // With this flag the keys that ended the input in the earlier test are run as commands and the
  // input goes on waiting.
  globalCommands = 1;
  displayMode = 0;
  h.Key('#');
  h.Key('x');   // a letter: its command code runs
  h.Key(384);   // the view switch, refused in plan display mode
  h.Run(kCaller);
  // The letter x arrives as its code, 511 + 25 = 536, while # is in no table and arrives
  // unchanged. 384 is missing from the list because it ended the input instead.
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{'#', 536}));
  const TAnswer& a = OnlyAnswer();
  EXPECT_EQ(a.block.kind, kPointKeyEnded);
  EXPECT_EQ(a.block.key, 384);
  const auto info = h.InfoTexts();
  EXPECT_NE(std::find(info.begin(), info.end(), "{1593}"), info.end());
  ExpectCallerBack(a);
  EXPECT_EQ(displayModes.kinds, (std::vector<std::int16_t>{0, 0, 0})) << "at entry and after each command";
}

TEST_F(PointInputTest, AClickRemovesOnlyTheHoverHighlightItPutIntoSetNine) {
  testing::FakeViewVectoriser vectoriser;
  testing::FakeViewEcho view;
  testing::FakeInputEvents input;  // the resting pointer comes from no window yet
  DrawingSettings().SetShort(kPickApertureAt, 10);
  TEntityRecord marker = testing::TDrawingFixture::Polygon(3, 50);
  TEntityRecord hovered = testing::TDrawingFixture::Polygon(3, 200);
  ASSERT_TRUE(AddEntity(marker, CurrentEntityStyle(), h.layers[0]));
  ASSERT_TRUE(AddEntity(hovered, CurrentEntityStyle(), h.layers[0]));
  // Put in before the input starts, so the set already has a member that the hover code must leave
  // alone.
  ASSERT_TRUE(AddToSelectionSet(9, marker));  // a chain marker of the line drawing

  input.Key(0);  // wakes the root for the caller
  input.Point(51, 1, 9);   // resting on the marker: not ours to toggle
  input.Point(201, 1, 9);  // resting on the other: highlighted into set 9
  // The run stops with the point input still waiting, as the frames below show, so the highlight
  // can be checked before the click.
  h.Run(kCaller);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kCaller, 3}));
  // The local record dates from before the hover; it is read again so that the membership test
  // sees the entity as now stored.
  ASSERT_TRUE(ReadEntity(hovered, hovered.addr));
  EXPECT_TRUE(IsInSelectionSet(9, hovered));
  EXPECT_EQ(SelectionSetCount(9), 2);

  // A click away from both resting positions ends the input and must take out the hovered polygon
  // alone, bringing the count from 2 to 1.
  input.Point(10, 10, 1);
  h.Run();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(ReadEntity(marker, marker.addr));
  ASSERT_TRUE(ReadEntity(hovered, hovered.addr));
  EXPECT_TRUE(IsInSelectionSet(9, marker)) << "a member the point input did not add survives";
  EXPECT_FALSE(IsInSelectionSet(9, hovered));
  EXPECT_EQ(SelectionSetCount(9), 1);
}

TEST_F(PointInputTest, ASymbolGridTurnsPointsIntoKeysUnlessTheToolTakesPoints) {
  FakeSymbolGrid grid;
  grid.shown = true;
  // With the grid shown and toolCommand at 0, an ordinary click comes back as an ending by key and
  // not as a point.
  h.Point(5, 6);
  h.Run(kCaller);
  EXPECT_EQ(OnlyAnswer().block.kind, kPointKeyEnded);

  answers.clear();
  // Under this tool command the grid gives a point instead: x and y come from the fake's cell, and
  // z becomes the working elevation, not the cell's 0.
  shell.toolCommand = 572;
  h.Point(5, 6, 2);  // the middle button takes the cell under the cursor
  h.Run(kCaller);
  const TAnswer& a = OnlyAnswer();
  ExpectPoint(a.block, 1000, 2000, kBase);
  EXPECT_EQ(a.reference, (TVec3{1, 2, 3})) << "a grid's cell is no reference point";
}

TEST_F(PointInputTest, ThePointMarkerAndThe3DInputAtLeaving) {
  PointInputPreferences().pointMarker = true;
  worldPoint = 1;  // 3D input
  h.Key(kSpace);   // returned in 3D input
  h.Run(kCaller);
  EXPECT_EQ(OnlyAnswer().block.kind, kPointKeyEnded);
  EXPECT_EQ(OnlyAnswer().block.key, kSpace);
  // An ending by key draws no marker even with the preference on; the click further down draws
  // exactly one.
  EXPECT_TRUE(shell.markers.empty());

  answers.clear();
  h.Point(3, 4);
  h.Run(kCaller);
  const TAnswer& a = OnlyAnswer();
  ExpectPoint(a.block, 3, 4, kBase);
  EXPECT_EQ(a.block.worldPoint, 1) << "taken through the inverse view matrix of the plan";
  EXPECT_EQ(shell.markers.size(), 1u);
  EXPECT_FALSE(PointInput3D()) << "the flag as it was before";
}

}  // namespace
}  // namespace kv
