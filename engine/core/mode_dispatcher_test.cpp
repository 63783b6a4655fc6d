/*
 * Checks the dispatcher that runs a mode by number, and the mode and icon-bar tables it relies on.
 * The first tests walk those tables and probe their edges. The rest run through a fixture that
 * registers recording modes, replaces the message texts and puts fakes behind the ports, then
 * compare the returned result and size with the calls, info-line reports and bar switches recorded
 * on the way. Registration has to come before the dispatch that is to find the mode, because the
 * dispatcher looks the entry up on each call.
 */
#include "engine/core/mode_dispatcher.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/mode_table.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FakeIconBar;
using testing::FakeInfoLine;
using testing::FakeMacroModes;
using testing::FakeStatus;
using testing::FreshContext;

// ---- The table ---------------------------------------------------------------------------------

TEST(ModeTable, RangesAreOrderedDisjointAndNamedOnlyOneByOne) {
  const auto table = ModeTable();
  ASSERT_FALSE(table.empty());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& r = table[i];
    SCOPED_TRACE(r.first);
    EXPECT_LE(r.first, r.last);
    EXPECT_GE(r.subsystem, 1);
    EXPECT_LE(r.subsystem, 20);
    // A name labels one command, so a named range must start and end on the same number.
    if (!r.name.empty()) {
      EXPECT_EQ(r.first, r.last);
    }
    // Strict order between neighbours, together with first <= last in each range, makes the whole
    // table disjoint: after a range ending at 425 the next one may start at 426 at the earliest.
    if (i > 0) {
      EXPECT_LT(table[i - 1].last, r.first);
    }
    // Numbers the dispatcher answers itself never appear as commands.
    for (int n : {-3, 506}) EXPECT_FALSE(r.first <= n && n <= r.last);
    EXPECT_FALSE(IsMacroModeNumber(r.first) || IsMacroModeNumber(r.last));
  }
}

TEST(ModeTable, IconBarsBelongToTableModesOneRecordEach) {
  const auto bars = IconBarTable();
  EXPECT_EQ(bars.size(), 117u);
  // Gathers the records seen so far; insert reports false in its second field when a record turns
  // up again.
  std::set<int> records;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(bars[i].mode);
    EXPECT_TRUE(IsTableMode(bars[i].mode));
    EXPECT_GT(bars[i].record, 0);
    EXPECT_TRUE(records.insert(bars[i].record).second) << "record " << bars[i].record << " twice";
    if (i > 0) {
      EXPECT_LT(bars[i - 1].mode, bars[i].mode);
    }
    // The lookup has to agree with the list it searches. A mode without a bar, or a number outside
    // the table, answers 0, which the dispatcher takes as "switch nothing".
    EXPECT_EQ(IconBarRecord(bars[i].mode), bars[i].record);
  }
  EXPECT_EQ(IconBarRecord(500), 1);
  EXPECT_EQ(IconBarRecord(3), 0);
  EXPECT_EQ(IconBarRecord(-1), 0);
}

TEST(ModeTable, OwnersAndGaps) {
  struct Case {
    std::int16_t mode;
    int subsystem;  // 0: not a mode of the table
  };
  // The cases sit on both sides of the gaps: 1038 and 1041 belong to subsystem 13, while 1039 and
  // 1040 between them belong to none.
  const Case cases[] = {
      {-1, 7},   {0, 4},    {3, 4},     {16, 8},    {107, 1},   {425, 4},   {520, 3},   {603, 7},
      {1013, 13}, {1038, 13}, {1041, 13}, {1104, 4},  {1145, 11}, {3015, 20}, {3020, 16}, {3023, 19},
      {-4, 0},   {-3, 0},   {-2, 0},    {1, 0},     {21, 0},    {332, 0},   {406, 0},   {418, 0},
      {506, 0},  {604, 0},  {999, 0},   {1039, 0},  {1040, 0},  {1146, 0},  {2000, 0},  {3016, 0},
      {3019, 0}, {3024, 0}, {32767, 0},
  };
  for (const Case& c : cases) {
    const TModeTableRange* range = FindModeTableRange(c.mode);
    // A null range is turned into 0, so modes and gaps can be compared in the same way.
    EXPECT_EQ(range ? range->subsystem : 0, c.subsystem) << "mode " << c.mode;
  }
  EXPECT_EQ(FindModeTableRange(538)->name, "RunMacroCommand");
}

// ---- The dispatcher ----------------------------------------------------------------------------

constexpr const char* kUnknownText = "Neznámý režim č. ";

class ModeDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the two messages the dispatcher uses get a text here; every other number reads as
    // empty.
    Hooks().messageText = [](int n) {
      if (n == 1366) return std::string(kUnknownText);
      if (n == 6130) return std::string("KVIKONY.DAT");
      return std::string();
    };
    SetConfiguredPath(kIconMenuPathSlot, "C:\\KV\\IKONY\\");
  }

  // Registers a mode that records "<mode> <act>" with the state and io it got.
  void RegisterRecording(std::int16_t mode, std::size_t size, std::int16_t result = kModeReadEvent) {
    ASSERT_TRUE(RegisterMode(
        mode,
        [this, mode, result](TModeAct act, void* state, void* io) {
          // The act is stored as its number: 0 enter, 1 cancel, 2 event, 3 size query.
          calls.push_back(std::to_string(mode) + " " + std::to_string(static_cast<int>(act)));
          states.push_back(state);
          ios.push_back(io);
          return result;
        },
        size));
  }

  // Picks the info-line reports out of the status calls and strips the five characters of "info ",
  // leaving the text alone.
  std::vector<std::string> InfoTexts() const {
    std::vector<std::string> texts;
    for (const auto& c : status.calls)
      if (c.rfind("info ", 0) == 0) texts.push_back(c.substr(5));
    return texts;
  }

  // Declared first, so the context is built before the fakes below and outlives them at the end of
  // a test.
  FreshContext fresh_;
  FakeStatus status;
  FakeInfoLine infoLine;
  FakeIconBar iconBar;
  std::vector<std::string> calls;
  std::vector<void*> states;
  std::vector<void*> ios;
  // Only the addresses of these two matter: tests compare them to see that the dispatcher hands
  // the pointers on unchanged.
  int stateRecord = 0;
  int ioBlock = 0;
};

TEST_F(ModeDispatcherTest, CallsATableModeWithItsActStateAndIoAndAnswersItsSize) {
  RegisterRecording(3, 37);
  // Starts at a value no answer here has, so a size the dispatcher failed to write would show.
  std::size_t size = 99;
  EXPECT_EQ(ModeDispatcher(3, kModeSizeQuery, nullptr, nullptr, &size), kModeLeave);
  EXPECT_EQ(size, 37u);
  EXPECT_TRUE(calls.empty()) << "the size comes from the registration";

  for (TModeAct act : {kModeEnter, kModeEvent, kModeCancel})
    EXPECT_EQ(ModeDispatcher(3, act, &stateRecord, &ioBlock), kModeReadEvent);
  EXPECT_EQ(calls, (std::vector<std::string>{"3 0", "3 2", "3 1"}));
  EXPECT_EQ(states, (std::vector<void*>(3, &stateRecord)));
  EXPECT_EQ(ios, (std::vector<void*>(3, &ioBlock)));
  EXPECT_TRUE(InfoTexts().empty());
  EXPECT_TRUE(iconBar.calls.empty()) << "mode 3 has no icon bar";
}

TEST_F(ModeDispatcherTest, UnknownNumbersAreReportedOnEveryActAndAbort) {
  // 604 and 3016 lie in gaps, 1039 never had an entry (even a registration does not make it one),
  // 500 is a command whose owner has not registered it yet, 2053 is refused by the macro machine,
  // 3999 lies between the automation and macro numbers, -2 and 1 are results, never modes.
  bool called = false;
  // Registering succeeds for a number outside the table, but the dispatcher asks IsTableMode first
  // and so never looks this entry up.
  ASSERT_TRUE(RegisterMode(1039, [&](TModeAct, void*, void*) { called = true; return kModeLeave; }, 8));
  FakeMacroModes macro;
  for (std::int16_t mode : {604, 1039, 3016, 500, 2053, 3999, 1, -2, -4}) {
    SCOPED_TRACE(mode);
    status.calls.clear();
    for (TModeAct act : {kModeSizeQuery, kModeEnter, kModeEvent, kModeCancel}) {
      std::size_t size = 99;
      EXPECT_EQ(ModeDispatcher(mode, act, &stateRecord, &ioBlock, &size), kModeAbort);
      if (act == kModeSizeQuery) {
        EXPECT_EQ(size, 0u);
      }
    }
    // One report for each of the four acts, so mode 604 gives four equal texts ending in "604".
    EXPECT_EQ(InfoTexts(), std::vector<std::string>(4, kUnknownText + std::to_string(mode)));
  }
  EXPECT_FALSE(called);
  EXPECT_TRUE(iconBar.calls.empty()) << "mode 500 is unknown, its bar is not shown";
  EXPECT_EQ(macro.calls, (std::vector<std::string>{"2053 3", "2053 0", "2053 2", "2053 1"}))
      << "only the macro range reaches the macro machine";
}

TEST_F(ModeDispatcherTest, WithoutTheMacroMachineNoMacroModeExists) {
  // With no fake installed the call goes to the default port, whose answer makes the dispatcher
  // report the number and abort.
  EXPECT_EQ(ModeDispatcher(2000, kModeEnter, &stateRecord, &ioBlock), kModeAbort);
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{kUnknownText + std::string("2000")});
}

TEST_F(ModeDispatcherTest, MacroNumbersGoToTheMacroMachine) {
  FakeMacroModes macro;
  macro.stateSize = 40;
  macro.run = [&](std::int16_t, TModeAct, void* state, void* io) {
    EXPECT_EQ(state, &stateRecord);
    EXPECT_EQ(io, &ioBlock);
    return kModeReadEvent;
  };
  std::size_t size = 0;
  ModeDispatcher(2014, kModeSizeQuery, nullptr, nullptr, &size);
  EXPECT_EQ(size, 40u);
  EXPECT_EQ(ModeDispatcher(2014, kModeEnter, &stateRecord, &ioBlock), kModeReadEvent);
  // 4000 counts as a macro number and does reach the fake, which refuses it; the dispatcher then
  // adds the report and the abort.
  EXPECT_EQ(ModeDispatcher(4000, kModeEnter, &stateRecord, &ioBlock), kModeAbort);
  EXPECT_EQ(macro.calls, (std::vector<std::string>{"2014 3", "2014 0", "4000 0"}));
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{kUnknownText + std::string("4000")});
}

TEST_F(ModeDispatcherTest, TheEmptyModeAndTheOverflowMarker) {
  std::size_t size = 99;
  EXPECT_EQ(ModeDispatcher(kEmptyMode, kModeSizeQuery, nullptr, nullptr, &size), kModeLeave);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ModeDispatcher(kEmptyMode, kModeEnter, &stateRecord, &ioBlock), kModeLeave)
      << "requesting it returns to the caller at once";
  for (TModeAct act : {kModeEnter, kModeEvent, kModeCancel})
    EXPECT_EQ(ModeDispatcher(kOverflowMarkerMode, act, nullptr, nullptr), kModeAbort);
  EXPECT_TRUE(InfoTexts().empty()) << "neither is reported";
}

// Availability says beforehand what a call would do: every number it calls available is run, every
// other is reported unknown.
TEST_F(ModeDispatcherTest, AvailableModesAreThoseTheDispatcherRuns) {
  RegisterRecording(3, 8, kModeLeave);
  ASSERT_TRUE(RegisterMode(1039, [](TModeAct, void*, void*) { return kModeLeave; }, 8));  // outside the table
  struct Case {
    std::int16_t mode;
    bool macroMachine;
    bool available;
  };
  const Case cases[] = {
      {3, false, true},       {500, false, false},  {1039, false, false}, {kEmptyMode, false, true},
      {2014, false, false},   {2014, true, true},   {1, false, false},    {kModeAbort, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Lives for one row only, so the macro machine is gone again before the next row is tried.
    std::optional<FakeMacroModes> macro;
    if (c.macroMachine) macro.emplace();
    EXPECT_EQ(IsModeAvailable(c.mode), c.available);
    status.calls.clear();
    ModeDispatcher(c.mode, kModeEnter, &stateRecord, &ioBlock);
    EXPECT_EQ(InfoTexts().empty(), c.available);
  }
}

TEST_F(ModeDispatcherTest, EnterAndEventSwitchTheIconBarCancelAndSizeDoNot) {
  RegisterRecording(500, 16);
  RegisterRecording(3, 16);
  const std::string file = GetPath(kIconMenuPathSlot) + "KVIKONY.DAT";
  // Makes sure the path slot adds something, otherwise the names below would not prove that it is
  // used.
  ASSERT_NE(file, "KVIKONY.DAT");
  // The recorded call reads file, record, flag: mode 500 has record 1, and the dispatcher passes 1
  // as its last argument.
  const std::string bar1 = file + " 1 1";

  ModeDispatcher(500, kModeSizeQuery, nullptr, nullptr);
  EXPECT_TRUE(iconBar.calls.empty());
  ModeDispatcher(500, kModeEnter, &stateRecord, &ioBlock);
  ModeDispatcher(500, kModeEvent, &stateRecord, &ioBlock);
  ModeDispatcher(3, kModeEnter, &stateRecord, &ioBlock);  // an input mode on top keeps the bar
  ModeDispatcher(3, kModeCancel, &stateRecord, &ioBlock);
  ModeDispatcher(500, kModeCancel, &stateRecord, &ioBlock);
  // Both switches come from the enter and event calls of mode 500; mode 3 has no record and
  // cancels are skipped.
  EXPECT_EQ(iconBar.calls, (std::vector<std::string>{bar1, bar1}));

  // A bar that cannot be shown changes nothing for the mode.
  iconBar.answer = false;
  EXPECT_EQ(ModeDispatcher(500, kModeEvent, &stateRecord, &ioBlock), kModeReadEvent);
  // The third switch was attempted and refused, and the mode's own result still came back.
  EXPECT_EQ(iconBar.calls.size(), 3u);
  EXPECT_TRUE(InfoTexts().empty());
}

TEST_F(ModeDispatcherTest, AModesExceptionPassesOnWithoutSwitchingTheBar) {
  // The body only throws, so without the written return type the lambda would be deduced to return
  // void.
  ASSERT_TRUE(RegisterMode(500, [](TModeAct, void*, void*) -> std::int16_t { throw std::runtime_error("x"); }, 4));
  EXPECT_THROW(ModeDispatcher(500, kModeEnter, &stateRecord, &ioBlock), std::runtime_error);
  // The bar is switched after the entry returns, so an exception leaves the dispatcher before that
  // step.
  EXPECT_TRUE(iconBar.calls.empty());
}

}  // namespace
}  // namespace kv
