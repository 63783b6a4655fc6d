/*
 * Runs the built-in tables through the real machine with their rows registered. Short assembled
 * programs check that yields hand over and resume, that rows without an entry stop the machine,
 * and that the small rows give the right values. One test bypasses the machine's code, calling
 * each registered procedure directly, apart from one row, to compare the stack with its signature.
 * The last test compares the separate index with what was actually registered.
 */
#include "macro/builtins/builtin_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "macro/builtins/builtin_index.h"
#include "macro/builtins/builtin_rows.h"
#include "macro/builtins/config_rows.h"
#include "macro/builtins/console_rows.h"
#include "macro/builtins/database_rows.h"
#include "macro/builtins/language_rows.h"
#include "macro/builtins/core_row_access.h"
#include "macro/builtins/path_rows.h"
#include "macro/builtins/entity_rows.h"
#include "macro/builtins/roof_rows.h"
#include "macro/builtins/view_rows.h"
#include "macro/builtins/service_rows.h"
#include "macro/builtins/vector_rows.h"
#include "macro/builtins/wall_rows.h"
#include "macro/testing/vm_fixture.h"
#include "engine/ports/seams.h"
#include "foundation/testing/port_fake.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {

// The console's line editor waits for a key: Esc ends it at once.
class EscapeKeys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  // 27 is the code of Esc.
  std::int16_t ReadKey() override { return 27; }
};

// Registers the families before each test. A row keeps its first registration, so if two families
// claimed the same row, the one called earlier here would win.
class BuiltinTablesTest : public testing::VmDrawingFixture {
 protected:
  BuiltinTablesTest() {
    RegisterBuiltinYields();
    RegisterConventionRows();
    RegisterEntityRows();
    RegisterRoofRows();
    RegisterPathRows();
    RegisterViewRows();
    RegisterConfigRows();
    RegisterConsoleRows();
    RegisterLanguageRows();
    RegisterDatabaseRows();
    RegisterCoreRows();
    RegisterServiceRows();
    RegisterVectorRows();
    RegisterWallRows();
  }
  ~BuiltinTablesTest() override { CloseMacroLanguageFile(); }
  EscapeKeys escapeKeys;
};

TEST_F(BuiltinTablesTest, CommandRowsYieldTheirModeAndTheMachineGoesOnBehindThem) {
  Load("CALLC 13\nPUSH2 7\nHALT");
  TVmRun run;
  VmRun(run);
  // The first run ends at the yield with the mode as its result, yet the machine is still running.
  // The second run continues behind the row byte, pushes 7 and halts.
  EXPECT_EQ(run.result, 250);
  EXPECT_EQ(Sys().vm.state, kVmRunning);
  EXPECT_EQ(Depth(), 0);
  VmRun(run);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(StackAt<std::int16_t>(0), 7);

  // The variant rows tell the command which of its two variants to take.
  for (const auto& [row, word] : {std::pair{87, 2}, std::pair{86, 1}, std::pair{93, 2}}) {
    SCOPED_TRACE(row);
    // Zero is neither of the two expected kinds, so a row that failed to set the plane kind would
    // be noticed.
    ViewState().SetPlaneKind(0);
    EXPECT_EQ(Run("CALLC " + std::to_string(row) + "\nHALT"), row <= 87 ? 1012 : 1015);
    EXPECT_EQ(ViewState().PlaneKind(), word);
  }
}

TEST_F(BuiltinTablesTest, RowsWithoutAnEntryStopTheMachineWithError82) {
  // Rows 254 of B and 255 of C are the first beyond their tables; the other four lie inside a
  // table but are unassigned.
  for (const char* code : {"CALLA 3", "CALLB 254", "CALLC 255", "CALLB 14", "CALLC 107", "CALLA 119"}) {
    SCOPED_TRACE(code);
    status.calls.clear();
    // The push behind the call must not run: the depth of 0 below shows that the machine stopped
    // at the call.
    EXPECT_EQ(Run(std::string(code) + "\nPUSH2 1\nHALT"), 0);
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), "{82} 0");
    EXPECT_EQ(Depth(), 0);
  }
}

// The prefix itself can be fetched but the row byte behind it cannot, so the machine reports error
// 81, not the 82 of a missing row.
TEST_F(BuiltinTablesTest, APrefixAtTheLastFetchableAddressHasNoRowToFetch) {
  Run(".org 4161536\nstart: CALLA 49\n.entry start");
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(LastInfo(), "{81} 0");
}

// Every registered procedure pops what its signature lists and pushes its result, no more. The
// arguments are the same for all (every address the string at 100), so that the rows which
// refuse such a record with their own VM error end the machine, their stack still balanced.
TEST_F(BuiltinTablesTest, EveryProcedureKeepsItsStackContract) {
  Load(".org 100\n.string \"abc\", 20\nstart: HALT\n.entry start\n.stack 60000");
  constexpr std::int32_t text = 100;
  int checked = 0;
  for (int t = 0; t < kBuiltinTableCount; ++t) {
    for (int row = 0; row < kBuiltinRows; ++row) {
      const TBuiltinRow* r = FindBuiltin(static_cast<TBuiltinTable>(t), row);
      // Yielding rows have no signature to hold, so only procedures are checked.
      if (r == nullptr || r->proc == nullptr) continue;
      // The shell row starts the user's terminal: its contract is held by its own signature alone.
      if (t == 1 && row == 56) continue;
      SCOPED_TRACE(std::string(1, static_cast<char>('A' + t)) + std::to_string(row));
      // The row before may have ended the machine or left its result, so each row starts with an
      // empty stack and a running machine.
      Sys().vm.stackTop = Sys().vm.stackBase;
      Sys().vm.state = kVmRunning;
      // Pushes the arguments in the order of the signature, which leaves the last one on top,
      // where the procedure pops first. A string goes in as upper bound 20, lower bound 0 and then
      // its address.
      for (char c : r->signature.substr(0, r->signature.find('>'))) {
        switch (c) {
          case 'i': VmPushInteger(1); break;
          case 'l': VmPushAddress(text); break;
          case 'r': VmPushReal(1.0f); break;
          case 'b': VmPushByte(1); break;
          case 's':
            VmPushInteger(20);
            VmPushInteger(0);
            VmPushAddress(text);
            break;
        }
      }
      // Checks the setup itself: if the pushed bytes differed from the signature's count, the
      // comparison after the call would mean nothing.
      ASSERT_EQ(Depth(), SignaturePopBytes(r->signature));
      // The console's pops and the window close take from its stacks: one entry each to take.
      PushCrtScreen();
      PushCrtColors();
      TVmRun run;
      ASSERT_TRUE(CallBuiltin(static_cast<TBuiltinTable>(t), row, run));
      // These rows may end the machine over the uniform arguments, so only the state check is
      // waived for them; their stack depth is still compared.
      const bool mayRefuse = (t == 0 && (row == 42 || row == 44 || row == 57 || row == 81 || row == 125 || row == 200 ||
                                         row == 204 || row == 213)) ||
                             (t == 1 && (row == 16 || row == 38 || row == 44 || row == 48));
      if (!mayRefuse) EXPECT_EQ(Sys().vm.state, kVmRunning);
      EXPECT_EQ(Depth(), SignaturePushBytes(r->signature));
      ++checked;
    }
  }
  // A lower limit on the count, so the test cannot pass by skipping rows that were never
  // registered.
  EXPECT_GE(checked, 152);
  // A string variable is three entries.
  EXPECT_EQ(SignaturePopBytes("sib>i"), 11);
  EXPECT_EQ(SignaturePushBytes("sib>i"), 2);
}

TEST_F(BuiltinTablesTest, ConventionRowsAnswerAsTheirTablesSay) {
  // The width is the size of the result in bytes: 2 for an int, 1 for a bool. It is compared with
  // the whole depth, so operands left behind would fail the case too.
  struct Case {
    const char* code;
    std::int16_t top;
    int width;
  } const cases[] = {
      {"PUSH2 -1\nPUSH2 255\nCALLA 49", 255, 2},   {"PUSH2 12\nPUSH2 10\nCALLA 50", 14, 2},
      {"PUSH2 12\nPUSH2 10\nCALLA 51", 6, 2},      {"PUSH2 2\nCALLA 113", 0, 1},
      {"PUSH2 3\nCALLA 113", 1, 1},                {"PUSH2 324\nCALLA 40", 10, 2},
      {"PUSH2 340\nCALLA 40", 11, 2},              {"PUSH2 325\nCALLA 40", -1, 2},
      {"PUSH2 545\nCALLA 189", 1, 1},              {"PUSH2 555\nCALLA 189", 1, 1},
      {"PUSH2 544\nCALLA 189", 0, 1},              {"PUSH2 556\nCALLA 189", 0, 1},
      {"PUSH2 533\nCALLA 189", 1, 1},              {"CALLA 19\nPUSH2 4", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Run(std::string(c.code) + "\nHALT");
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    ASSERT_EQ(Depth(), c.width);
    // A bool takes a single byte on the stack, so it is read as one; reading an int there would
    // take in a byte that is not part of the result.
    EXPECT_EQ(c.width == 2 ? StackAt<std::int16_t>(0) : StackAt<std::uint8_t>(0), c.top);
  }
  // With a stop waiting in the faked keys, the poll has to push -1.
  keys.breaks = {kBreakStop};
  Run("CALLA 72\nHALT");
  EXPECT_EQ(StackAt<std::int16_t>(0), -1);
}

TEST_F(BuiltinTablesTest, TheIndexAgreesWithTheTables) {
  std::set<std::pair<int, int>> seen;
  for (const TBuiltinIndexRow& r : BuiltinIndex()) {
    SCOPED_TRACE(std::string(1, static_cast<char>('A' + static_cast<int>(r.table))) + std::to_string(r.row));
    // The insertion fails for a pair already present, so a row listed twice in the index is
    // caught.
    EXPECT_TRUE(seen.insert({static_cast<int>(r.table), r.row}).second);
    EXPECT_TRUE(IsBuiltinRowAssigned(r.table, r.row));
    const TBuiltinRow* registered = FindBuiltin(r.table, r.row);
    if (r.yieldMode != 0) {
      // Every yield is in place, with its command variant.
      ASSERT_NE(registered, nullptr);
      EXPECT_EQ(registered->yieldMode, r.yieldMode);
      EXPECT_EQ(registered->commandVariant, r.commandVariant);
    } else if (r.family == TBuiltinFamily::convention || r.family == TBuiltinFamily::views ||
               r.family == TBuiltinFamily::config || r.family == TBuiltinFamily::core ||
               r.family == TBuiltinFamily::vectors || r.family == TBuiltinFamily::roofs ||
               r.family == TBuiltinFamily::walls) {
      ASSERT_NE(registered, nullptr);
      EXPECT_NE(registered->proc, nullptr);
    }
  }
  // The tables hold 256 + 254 + 255 = 765 rows, 44 of them unassigned. Of the remaining 721 the
  // index lists 717, so this number has to change along with the index.
  EXPECT_EQ(seen.size(), 717u);
  // A row is registered once.
  EXPECT_FALSE(RegisterBuiltinYield(TBuiltinTable::c, 13, 250));
  EXPECT_FALSE(RegisterBuiltin(TBuiltinTable::a, 3, [] {}, ""));
}

}  // namespace
}  // namespace kv
