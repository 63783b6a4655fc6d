// The engine harness as commands' tests use it: a command started from the root asks for input
// through the input modes, reads their answers from its own blocks and leaves.
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "engine/input/event_layer.h"
#include "engine/ports/output.h"
#include "engine/ports/shell.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/event_layer_fakes.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/event_source_headless.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// A command that asks for a point, a length and a name, then adds a line from the point of that
// length along x, and leaves. It logs what it got.
struct TLineCommandState {
  // Numbers the answer expected next. It is raised as the switch reads it, so case 1 handles the
  // reply to the request made in case 0.
  int step;
  // The request blocks lie in the mode's state and not in locals, because the handler returns
  // before the input mode runs and reads the answer only on its next call.
  TPointRequest point;
  float length;
  // Points at `length` in the same state record, so that record must stay where it is until the
  // length input has left.
  TLengthRequest lengthBlock;
  TShortString name;
  TStringRequest nameBlock;
};

constexpr std::int16_t kLineCommand = 105;

// The mode's handler captures the fixture to write its log, so the mode is registered again for
// each test and must not run once that fixture is gone.
class EngineHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterMode(
        kLineCommand,
        [this](TModeAct act, void* state, void*) -> std::int16_t {
          auto& s = *static_cast<TLineCommandState*>(state);
          // A cancel is only logged: it comes before the step is looked at, so an abort neither
          // advances the command nor reads a half-filled block.
          if (act == kModeCancel) {
            log.push_back("cancel");
            return kModeLeave;
          }
          // Only the entering call resets the step; the calls that follow an input's return carry
          // on from the stored number.
          if (act == kModeEnter) s.step = 0;
          switch (s.step++) {
            case 0:
              s.point = TPointRequest{};
              s.point.displayMode = kKeepDisplayMode;
              s.point.globalCommands = 1;
              // The parameter pointer has to be set before the mode number is returned, since the
              // called input finds its block through it. The length and the name are asked in the
              // same way, with modes 13 and 8.
              ModeParameterPointer() = &s.point;
              return 3;
            case 1:
              // Anything but a point ends the command here. F3 is logged as "key 317 F3", so a
              // test sees both the key code and the function key's number.
              if (s.point.kind != kPointGiven) {
                log.push_back("key " + std::to_string(s.point.key) + " F" + std::to_string(s.point.functionKey));
                return kModeLeave;
              }
              log.push_back("point " + std::to_string(int(s.point.point[0])) + " " +
                            std::to_string(int(s.point.point[1])));
              // The target's starting value is also the answer when Enter is pressed at once: the
              // length then stays 1.
              s.length = 1;
              s.lengthBlock = TLengthRequest{&s.length, 0, 10, 1, 0};
              ModeParameterPointer() = &s.lengthBlock;
              return 13;
            case 2:
              log.push_back("length " + std::to_string(s.length) + " end " + std::to_string(s.lengthBlock.endKey));
              s.name = "PRVNI";
              s.nameBlock = TStringRequest{&s.name, 8, 0, 0};
              ModeParameterPointer() = &s.nameBlock;
              return 8;
            default: {
              log.push_back("name " + s.name.Str() + " kind " + std::to_string(s.nameBlock.resultKind));
              TEntityRecord line = testing::TDrawingFixture::Line(s.point.point[0], s.point.point[1]);
              // Starting from a copy of the first point keeps y and z equal, so the line runs
              // exactly along x.
              line.pt2 = line.pt1;
              line.pt2.x += s.length;
              // A failed add goes into the log, where it breaks the comparison of the whole log in
              // the test.
              if (!AddEntity(line, CurrentEntityStyle(), h.layers[0])) log.push_back("not added");
              return kModeLeave;
            }
          }
        },
        sizeof(TLineCommandState)));
  }

  TEngineHarness h;
  std::vector<std::string> log;
};

TEST_F(EngineHarnessTest, ACommandReadsItsAnswersFromItsBlocksAndAddsToTheDrawing) {
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << "the root waits on a new drawing";
  h.Point(320, 64);
  // 12 feet are 144 inches and the log shows 4608, which makes 32 drawing units to the inch.
  h.Text("12");            // 12 feet in the new drawing's unit system
  h.Text("Z\bDRUHY");      // typing replaces "PRVNI"; Backspace takes the Z back
  h.Run(kLineCommand);
  EXPECT_EQ(log, (std::vector<std::string>{"point 320 64", "length 4608.000000 end 13", "name DRUHY kind 0"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(h.Waiting()) << "the root waits again";
  EXPECT_TRUE(h.RootKeys().empty()) << "the script was the command's";

  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, h.Layer(h.layers[0]).first));
  EXPECT_EQ(line.pt1, (TVec3{320, 64, 0}));
  // The end lies at x 320 + 4608 = 4928, with y still 64.
  EXPECT_EQ(line.pt2, (TVec3{320 + 4608, 64, 0}));
}

TEST_F(EngineHarnessTest, TheRunStopsWithTheInputUsedUpAndGoesOnFromThere) {
  h.Point(1, 2);
  h.Run(kLineCommand);
  // The length input edits its field in the line editor, which reads one key at a time.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLineCommand, 13, 12, 8, 2}));
  EXPECT_TRUE(h.Waiting());
  h.Key(testing::kEnterKey);  // the length as it was
  h.Run();
  // Enter closes the length input together with its line editor, so frames 13 and 12 are gone and
  // the name input stands directly on the command.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLineCommand, 8, 2}));
  h.Key(testing::kEnterKey);
  h.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"point 1 2", "length 1.000000 end 13", "name PRVNI kind 0"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(EngineHarnessTest, TheKeyBufferIsReadFirstAndKeysOfThePointInputRunAsGlobalCommands) {
  // The function key is queued before Q and W are buffered, yet it is read after them. Q and W run
  // as global commands without ending the point input, and F3 is what the command gets back.
  h.Key(kKeyF1 + 2);
  ASSERT_TRUE(h.Buffer({'Q', 'W'}));
  h.Run(kLineCommand);
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{'Q', 'W'})) << "the buffered keys come first";
  EXPECT_EQ(log, (std::vector<std::string>{"key 317 F3"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(EngineHarnessTest, CtrlCInTheKeyBufferCancelsTheCommandAndTheRootStartsAfresh) {
  h.Point(5, 5);
  h.Run(kLineCommand);
  // The reset must find the command with several inputs stacked above it, to show that the cancel
  // reaches down to the command's own handler.
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLineCommand, 13, 12, 8, 2}));
  ASSERT_TRUE(h.Buffer({kResetKey}));
  // Queued behind the reset, this key must not reach the cancelled command; the new root reads it.
  h.Key('7');
  h.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"point 5 5", "cancel"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{'7'})) << "the fresh root reads what follows";
}

TEST_F(EngineHarnessTest, AnUnknownModeIsReportedAndTheRootWaitsAgain) {
  h.Run(604);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>(3, "{1366}604"))) << "asked its size, entered, cancelled";
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(h.Waiting());
}

// One input asked by a command that leaves as soon as it has the answer, through the harness.
struct TAskCase {
  const char* name;
  std::int16_t mode;
  std::vector<std::int16_t> keys;  // a negative entry is a point at (-k, 7)
  std::string expected;
};
// Test names show the case, not its bytes.
void PrintTo(const TAskCase& c, std::ostream* os) { *os << c.name << " (mode " << c.mode << ")"; }

class InputAnswers : public ::testing::TestWithParam<TAskCase> {};

TEST_P(InputAnswers, FillTheBlockOfTheCommand) {
  TEngineHarness h;
  // The requests point at their neighbours in this object, so it must not be copied or moved while
  // an input uses it. The starting values 5, 2.5, 3 and AB are what a row expects when the input
  // leaves its target alone.
  struct TBlocks {
    std::int16_t key = -1;
    std::int16_t integer = 5;
    TIntegerRequest integerBlock{&integer, 4, 0, 1};
    float real = 2.5f;
    TRealRequest realBlock{&real, 10, 0, 0};
    float length = 3;
    TLengthRequest lengthBlock{&length, 0, 10, 1, 0};
    TLengthOrPointRequest lengthOrPoint{0, &length, 0, 10, 0, 0, {}, 0};
    TShortString text = "AB";
    TStringOrPointRequest textOrPoint{&text, 8, 0, 0, {}, 0};
  } b;
  const TAskCase& c = GetParam();
  // A mode missing from this switch would run with a null block, so a new mode needs its case both
  // here and in the switch that builds the answer.
  void* block = nullptr;
  switch (c.mode) {
    case 2: block = &b.key; break;
    case 5: block = &b.integerBlock; break;
    case 7: block = &b.realBlock; break;
    case 13: block = &b.lengthBlock; break;
    case 599: block = &b.lengthOrPoint; break;
    case 1104: block = &b.textOrPoint; break;
  }
  for (std::int16_t k : c.keys) {
    // The sign marks the kind of entry: -40 becomes a click at (40, 7), which the length-or-point
    // row reports as x 40.
    if (k < 0) h.Point(-k, 7);
    else h.Key(k);
  }
  h.Run(c.mode, block);
  std::string got;
  switch (c.mode) {
    case 2: got = std::to_string(b.key); break;
    case 5: got = std::to_string(b.integer); break;
    case 7: got = std::to_string(b.real); break;
    case 13: got = std::to_string(b.length) + " end " + std::to_string(b.lengthBlock.endKey); break;
    case 599:
      got = std::to_string(b.length) + " kind " + std::to_string(b.lengthOrPoint.resultKind) + " point " +
            std::to_string(b.lengthOrPoint.pointGiven) + " x " + std::to_string(b.lengthOrPoint.point[0]);
      break;
    case 1104:
      got = b.text.Str() + " kind " + std::to_string(b.textOrPoint.resultKind) + " end " +
            std::to_string(b.textOrPoint.endKey) + " point " + std::to_string(b.textOrPoint.pointGiven);
      break;
  }
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << "the input has left";
}

// In the integer row -42 is stored as 42. In the Escape row C replaces AB, the first Escape brings
// AB back and the second ends the input with key 27.
INSTANTIATE_TEST_SUITE_P(
    Harness, InputAnswers,
    ::testing::Values(
        TAskCase{"KeyIgnoresPoints", 2, {-1, 'x'}, "120"},
        TAskCase{"IntegerMadeAbsolute", 5, {'-', '4', '2', 13}, "42"},
        TAskCase{"IntegerThatDoesNotReadShowsTheTargetAgain", 5, {'4', 'x', 13, 13}, "5"},
        TAskCase{"Real", 7, {'0', '.', '5', 13}, "0.500000"},
        TAskCase{"EmptyLengthKeepsTheTarget", 13, {13}, "3.000000 end 13"},
        TAskCase{"LengthOrPointTakesThePoint", 599, {-40}, "3.000000 kind 0 point 1 x 40.000000"},
        TAskCase{"TextKeptOnEnter", 1104, {13}, "AB kind 0 end 13 point 0"},
        TAskCase{"EscapeRestoresTheTextThenEnds", 1104, {'C', 27, 27}, "AB kind 2 end 27 point 0"},
        TAskCase{"TextOrAPoint", 1104, {-3}, "AB kind 2 end 0 point 1"}),
    [](const ::testing::TestParamInfo<TAskCase>& row) { return std::string(row.param.name); });

// ---- Raw window messages through the harness --------------------------------------------------

class FakeHardCopy final : public testing::TPortFake<THardCopyPort> {
 public:
  void ScreenHardCopy() override { ++copies; }
  int copies = 0;
};

struct RawCase {
  const char* name;
  // Decides how Enter over the drawing is read: with 0 it arrives as a click at the pointer, with
  // 1 as key 13.
  std::uint8_t wanted;
  int count;
  std::function<void(TEngineHarness&)> script;
  std::vector<std::string> log;  // fewer than count: the script was used up first
};
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class RawFeed : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawFeed, ReachesTheCommandAsOneEvent) {
  const RawCase& c = GetParam();
  TEngineHarness h;
  FakeHardCopy hardCopy;
  testing::FakeCursor cursor;
  c.script(h);
  std::vector<std::string> log;
  // Fewer events than asked for may come back, so the loop takes what is there and the log
  // comparison notices a shortfall.
  for (const TInputEvent& e : h.ReadEvents(c.count, c.wanted)) {
    std::ostringstream line;
    if (e.kind == kInputEventKey) line << "key " << e.key;
    else line << "point " << e.point[0] << " " << e.point[1] << " button " << e.button;
    log.push_back(line.str());
  }
  EXPECT_EQ(log, c.log);
  // Input that makes no event must still be used up, as in the row whose press and release fall on
  // different regions.
  EXPECT_EQ(h.Unread(), 0u);
  // The name is compared as a std::string because two char pointers would compare addresses. These
  // checks hang on the rows' names, so renaming a row means changing them too.
  EXPECT_EQ(hardCopy.copies, c.name == std::string("hard_copy_key_and_the_wait_goes_on") ? 1 : 0);
  if (c.name == std::string("buffered_keys_one_by_one")) {
    // Neither count can be negative, so a sum of 0 means that buffered keys are read without the
    // cursor being shown or hidden at all.
    EXPECT_EQ(cursor.shown + cursor.hidden, 0);
  }
}

namespace pf = platform;

INSTANTIATE_TEST_SUITE_P(
    Harness, RawFeed,
    ::testing::Values(
        RawCase{"left_click_far_out_comes_back_exactly", 0, 1, [](TEngineHarness& h) { h.Point(12.25f, -9000.5f); },
                {"point 12.25 -9000.5 button 1"}},
        RawCase{"middle_click", 0, 1, [](TEngineHarness& h) { h.Point(3, 4, 2); }, {"point 3 4 button 2"}},
        RawCase{"right_click_types_shift_f10", 0, 1, [](TEngineHarness& h) { h.Point(3, 4, 3); }, {"key 349"}},
        RawCase{"release_on_another_region_is_no_click", 0, 1,
                [](TEngineHarness& h) {
                  h.Raw().Move(0, 100, 100).Then().Press(pf::kButtonLeft, 0, 100, 100).Then().Move(0, 700, 100).Then();
                  h.Raw().Release(pf::kButtonLeft, 0, 700, 100).Then();
                },
                {}},
        RawCase{"enter_over_the_drawing_clicks_at_the_pointer", 0, 1,
                [](TEngineHarness& h) {
                  // Window y runs downwards and drawing y upwards: 400 here comes back as 80,
                  // counted from a height of 480.
                  h.Raw().Move(0, 30, 400).Then();
                  h.Key(testing::kEnterKey);
                },
                {"point 30 80 button 1"}},
        RawCase{"enter_is_a_key_when_keys_are_wanted", 1, 1,
                [](TEngineHarness& h) {
                  // The same pointer position as in the row above, so only the wanted value can
                  // make the difference between click and key.
                  h.Raw().Move(0, 30, 400).Then();
                  h.Key(testing::kEnterKey);
                },
                {"key 13"}},
        RawCase{"hard_copy_key_and_the_wait_goes_on", 1, 1, [](TEngineHarness& h) { h.Keys({kHardCopyKey, 'x'}); },
                {"key 120"}},
        RawCase{"buffered_keys_one_by_one", 1, 2, [](TEngineHarness& h) { ASSERT_TRUE(h.Buffer({'a', 'b'})); },
                {"key 97", "key 98"}}),
    [](const ::testing::TestParamInfo<RawCase>& row) { return std::string(row.param.name); });

TEST(EngineHarnessRun, TheRealRootMenuWaitsInItsBaseInput) {
  TEngineHarness h;
  h.UseRealRootMenu();
  // The menu reads its keys, and points for lines, through the menu base input's point input.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  EXPECT_TRUE(h.Waiting());
}

TEST(EngineHarnessRun, AClosedSourceEndsTheRunWithoutASecondIdleStep) {
  TEngineHarness h;
  // The harness has already run its root up to the first wait, so the pumps are counted from here
  // and not from zero.
  const int before = h.Raw().waitingPumps;
  h.Run();
  EXPECT_EQ(h.Raw().waitingPumps, before + 1);
  EXPECT_TRUE(h.Waiting());
}

}  // namespace
}  // namespace kv
