#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/input/key_buffer.h"
#include "foundation/modes/key_menu.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

using testing::FakeKeyMenuWindow;
using testing::VmFixture;

class VmRunTest : public VmFixture {};

std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) (s += l) += '\n';
  return s;
}

TEST_F(VmRunTest, IntegerAndByteArithmeticWrapsAndTruncates) {
  struct Case {
    const char* code;
    std::int16_t top;  // the int16 (or zero-extended byte) left on the stack
    int width;
  } const cases[] = {
      {"PUSH2 32767\nPUSH2 1\nADDI", -32768, 2},
      {"PUSH2 -7\nPUSH2 2\nDIVI", -3, 2},
      {"PUSH2 7\nPUSH2 -2\nDIVI", -3, 2},
      {"PUSH2 -7\nPUSH2 2\nMODI", -1, 2},
      {"PUSH2 7\nPUSH2 -2\nMODI", 1, 2},
      {"PUSH2 -32768\nPUSH2 -1\nDIVI", -32768, 2},
      {"PUSH2 300\nPUSH2 300\nMULI", 24464, 2},
      {"PUSH2 -32768\nNEGI", -32768, 2},
      {"PUSH1 200\nPUSH1 3\nDIVB", 66, 1},
      {"PUSH1 200\nPUSH1 3\nMODB", 2, 1},
      {"PUSH1 250\nPUSH1 10\nADDB", 4, 1},
      {"PUSH1 1\nNEGB", 255, 1},
      {"PUSH1 200\nPUSH1 3\nGTB", 1, 1},
      {"PUSH2 -1\nPUSH2 1\nGTI", 0, 1},
      {"PUSH2 5\nPUSH2 -3\nMINI", -3, 2},
      {"PUSH4R 2.5\nRNDR", 2, 2},
      {"PUSH4R 3.5\nRNDR", 4, 2},
      {"PUSH4R -2.5\nRNDR", -2, 2},
      {"PUSH4R 70000.0\nRNDR", 70000 - 65536, 2},
      {"PUSH4R -3.7\nTRUNCR", -3, 2},
      {"PUSH1 0\nJNONE skip\nPUSH2 9\nskip: NOP", 9, 2},
      {"PUSH1 1\nJNONE skip\nPUSH2 9\nskip: NOP", 9, 2},
      {"PUSH1 2\nJT yes\nPUSH2 1\nHALT\nyes: PUSH2 2", 2, 2},
      {"PUSH1 2\nJF yes\nPUSH2 1\nHALT\nyes: PUSH2 2", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Run(std::string(c.code) + "\nHALT\n"), 0);
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    ASSERT_EQ(Depth(), c.width);
    EXPECT_EQ(c.width == 2 ? StackAt<std::int16_t>(0) : StackAt<std::uint8_t>(0), c.top);
  }
}

TEST_F(VmRunTest, RealArithmeticTakesTheDividendOfModrFromTheTop) {
  struct Case {
    const char* code;
    float top;
  } const cases[] = {
      {"PUSH4R 3.0\nPUSH4R 10.0\nMODR", 1.0f},
      {"PUSH4R 3.0\nPUSH4R 10.0\nDIVR", 0.3f},
      {"PUSH4R 2.0\nPUSH4R 10.0\nPOWR", 1024.0f},
      {"PUSH4R 2.0\nASINR", 1.5707964f},
      {"PUSH4R 1.0\nACOSR", 0.0f},
      {"PUSH4R 0.0\nPUSH4R -1.0\nANGLEXY", -1.5707964f},
      {"PUSH4R 16.0\nSQRT", 4.0f},
      {"PUSH2 -3\nI2R", -3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Run(std::string(c.code) + "\nHALT\n");
    ASSERT_EQ(Depth(), 4);
    EXPECT_NEAR(StackAt<float>(0), c.top, 1e-5);
  }
}

TEST_F(VmRunTest, RunTimeErrorsEndTheRunWithTheirMessageAndPushNothing) {
  struct Case {
    const char* code;
    const char* info;
    int depth;  // what stays on the stack
  } const cases[] = {
      {"LINE 12, 1\nPUSH4R 2.0\nPUSH4R 0.0\nDIVR\nHALT", "{1540} 12", 4},
      {"PUSH4R -1.0\nSQRT\nHALT", "{1274} 0", 0},
      {"PUSH4R 0.0\nLNR\nHALT", "{1275} 0", 0},
      {"PUSH4 100\nPUSH2 1\nPUSH2 10\nPUSH2 0\nINDEX 4, 0\nHALT", "{80} 0", 0},
      {"PUSH4 100\nPUSH2 1\nPUSH2 10\nPUSH2 11\nINDEX 4, 0\nHALT", "{80} 0", 0},
      {"ABORT\nHALT", "{1228} 0", 0},
      {"OP 229\nHALT", "{82} 0", 0},
      {"OP 231\nHALT", "{82} 0", 0},
      {"OP 255\nHALT", "{82} 0", 0},
      {"CALLA 5\nHALT", "{82} 0", 0},
      {"OP 150\nHALT", "{77} 0", 0},  // a file row on an empty stack
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    status.calls.clear();
    Run(c.code);
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), c.info);
    EXPECT_EQ(Depth(), c.depth);
  }
}

TEST_F(VmRunTest, ArithmeticFaultsThrowWithTheRegistersWrittenBack) {
  const char* const cases[] = {
      "PUSH2 1\nPUSH2 0\nDIVI",       "PUSH2 1\nPUSH2 0\nMODI",       "PUSH1 1\nPUSH1 0\nDIVB",
      "PUSH1 1\nPUSH1 0\nMODB",       "PUSH4R 0.0\nPUSH4R 5.0\nMODR", "PUSH4R 0.0\nPUSH4R 2.0\nPOWR",
      "PUSH4R -2.0\nPUSH4R 2.0\nPOWR", "PUSH4 0x7FC00000\nRNDR",      "PUSH4R 1e30\nRNDR",
      "PUSH4R -1e19\nTRUNCR",         "PUSH4 0x7FC00000\nTRUNCR",
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    Load(std::string(code) + "\nHALT\n");
    const std::int32_t entry = Sys().vm.ip;
    TVmRun run;
    EXPECT_THROW(VmRun(run), EVmArithmetic);
    EXPECT_GT(Sys().vm.ip, entry);
    EXPECT_LT(Sys().vm.stackTop, Sys().vm.stackBase + 8);
  }
}

TEST_F(VmRunTest, StackLimitsAndFetchBounds) {
  // A push is refused once StackTop has reached the limit; the push that starts just below completes.
  Run(".stack 4161532\nPUSH2 1\nPUSH2 2\nPUSH2 3\nHALT\n");
  EXPECT_EQ(LastInfo(), "{76} 0");
  EXPECT_EQ(Sys().vm.stackTop, kVmStackLimit);

  // A pop from the empty stack reports the source line and leaves its target as it was.
  status.calls.clear();
  Run("LINE 42, 3\nSTABS 2, target\nHALT\ntarget: .word 777\n");
  EXPECT_EQ(LastInfo(), "{77} 42");
  std::int16_t target = 0;
  std::int32_t at = 0;
  VmReadInt32(kVmEntryAddressAt, at);
  VmReadInt16(at + 5 + 7 + 1, target);
  EXPECT_EQ(target, 777);
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(Sys().vm.sourceUnit, 3);

  // IP 4,161,536 still fetches; one more does not.
  Run(".org 4161536\nmain: HALT\n.entry main\n.stack 100\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  status.calls.clear();
  Run(".org 4161530\nmain: JMP 4161537\n.entry main\n.stack 100\n");
  EXPECT_EQ(LastInfo(), "{81} 0");
}

TEST_F(VmRunTest, CraftedOperandsAndAddressesEndWith81) {
  const char* const cases[] = {
      "LDABS -1, 100",                      // a negative count
      "LDABS 2, -1",                        // an address below the space
      "LDABS 1, 16646144",                  // the first address past it
      "LDABS 2, 16646143",                  // a value reaching past it
      "PUSH2 1\nSTABS 2, 16646143",         // the same for a store
      "PUSH4 -1\nLDIND 4",                  // an indirect address below 0
      "PUSH2 1\nPUSH2 1\nEQN 30000",        // a comparison below the space
      "DUPN -2",                            // a negative duplicate
      "ADJSP -32768\nADJSP -32768",         // a stack top below 0
      "LDLOC 2, 30000, 0",                  // static links out of the space
      "PUSH4 0\nPUSH4 16646000\nPUSH2 30000\nMOVE",  // a copy reaching past the end
      "RET 0",                              // a frame at FP 0
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    status.calls.clear();
    Run(std::string(".stack 200\n") + code + "\nHALT\n");
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), "{81} 0");
  }
}

TEST_F(VmRunTest, CallsReachOuterLocalsThroughStaticLinks) {
  // p1 keeps 11 in a local; p2 (inside p1) calls p3 (inside p2), which reads p1's local two levels
  // out and adds p2's argument; the values come back through RETV and RET.
  Run(Lines({
      ".stack 2000",
      "main: CALL p1, 0",
      "STABS 2, result",
      "HALT",
      "result: .word 0",
      "p1: ADJSP 2",
      "PUSH2 11",
      "STLOC 2, 0, 4",
      "PUSH2 5",          // p2's parameter
      "CALL p2, 0",
      "RETV 2, 0",
      "p2: PUSH2 100",
      "CALL p3, 0",
      "LDLOC 2, 0, -10",  // the parameter below the caller's FP and the static link
      "ADDI",
      "RETV 2, 2",
      "p3: LDLOC 2, 2, 4",
      "PUSH2 1000",
      "ADDI",
      "LDLOC 2, 1, 4",    // p2's first local: the 100 it pushed
      "ADDI",
      "RETV 2, 0",
      ".entry main",
  }));
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(Depth(), 0);
  std::int16_t result = 0;
  std::int32_t entry = 0;
  VmReadInt32(kVmEntryAddressAt, entry);
  // CALL is 7 bytes, STABS 7, HALT 1.
  VmReadInt16(entry + 15, result);
  // Nothing would reach here without the right frames: 11 + 1000 + 100 + 5.
  EXPECT_EQ(result, 1116);
}

TEST_F(VmRunTest, AReturnToAddressZeroEndsTheProgram) {
  Run(".stack 500\nCALL sub, 0\nHALT\nsub: PUSH4 0\nSTLOC 4, 0, 0\nRET 0\n");
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(Sys().vm.ip, 0);
  EXPECT_TRUE(LastInfo().empty());
}

TEST_F(VmRunTest, IndexAddressesTheElementBehindTheBase) {
  Run("PUSH4 1000\nPUSH2 1\nPUSH2 10\nPUSH2 10\nINDEX 4, 0\nPUSH4 1000\nPUSH2 -5\nPUSH2 5\nPUSH2 -5\nINDEX 8, 3\nHALT\n");
  ASSERT_EQ(Depth(), 8);
  EXPECT_EQ(StackAt<std::int32_t>(0), 1036);
  EXPECT_EQ(StackAt<std::int32_t>(4), 1003);
}

TEST_F(VmRunTest, AYieldSuspendsAndTheNextRunGoesOnBehindIt) {
  EXPECT_EQ(Run("PUSH2 1\nYIELD2002\nPUSH2 2\nHALT\n"), 2002);
  EXPECT_EQ(Sys().vm.state, kVmRunning);
  EXPECT_EQ(Depth(), 2);
  TVmRun run;
  VmRun(run);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Depth(), 4);
}

TEST_F(VmRunTest, StuffedKeysGoIntoTheKeyBufferAndPauseTheMachine) {
  FlushKeys();
  Run("PUSH2 4\nPUSH2 0\nPUSH4A text\nSTUFFKEYS\nHALT\ntext: .byte 4, 97, 98, 255, 59\n");
  EXPECT_EQ(Sys().vm.state, kVmPaused);
  EXPECT_EQ(TakeKey(), 97);
  EXPECT_EQ(TakeKey(), 98);
  EXPECT_EQ(TakeKey(), 315);
  EXPECT_FALSE(KeyWaiting());
}

// A string argument: its upper bound, its lower bound, its address.
std::string Str(const char* label, int capacity) {
  return "PUSH2 " + std::to_string(capacity) + "\nPUSH2 0\nPUSH4A " + label + "\n";
}

TEST_F(VmRunTest, StringInstructions) {
  struct Case {
    std::string code;
    std::string expect;  // the text at `a` (or `at`) afterwards, or the error on the info line
    std::int32_t at = 38;   // how far before the end of the data the text lies: a 38, b 27, x 18, n 9
  } const cases[] = {
      {Str("a", 8) + "STRINCR", "A010"},
      {Str("x", 8) + "STRINCR", "X00", 18},
      {Str("n", 8) + "STRINCR", "000", 9},
      {Str("a", 10) + Str("b", 8) + "STRCAT", "A009bcdef"},
      {Str("a", 8) + Str("b", 8) + "STRCAT", "A009bcde"},
      {Str("a", 5) + Str("b", 8) + "STRCAT", "A009b"},
      {Str("a", 8) + Str("b", 8) + "PUSH2 2\nSTRINS", "{1449} 0"},
      {Str("a", 9) + Str("b", 8) + "PUSH2 2\nSTRINS", "{1449} 0"},
      {Str("a", 10) + Str("n", 8) + "PUSH2 2\nSTRINS", "A999009"},
      {Str("a", 10) + Str("n", 8) + "PUSH2 0\nSTRINS", "{1449} 0"},
      {Str("a", 10) + Str("n", 8) + "PUSH2 5\nSTRINS", "{1449} 0"},
      {Str("b", 8) + "PUSH2 2\nPUSH2 3\n" + Str("a", 8) + "STRCOPY", "cde"},
      {Str("b", 8) + "PUSH2 9\nPUSH2 3\n" + Str("a", 8) + "STRCOPY", ""},
      {Str("b", 8) + "PUSH2 0\nPUSH2 3\n" + Str("a", 8) + "STRCOPY", "{1446} 0"},
      {Str("b", 8) + "PUSH2 1\nPUSH2 9\n" + Str("a", 8) + "STRCOPY", "{1446} 0"},
      {Str("a", 8) + "PUSH2 2\nPUSH2 2\nSTRDEL", "A9"},
      {Str("a", 8) + "PUSH2 3\nPUSH2 3\nSTRDEL", "{1447} 0"},
      {Str("a", 8) + "PUSH2 0\nPUSH2 1\nSTRDEL", "{1447} 0"},
      {Str("a", 8) + Str("b", 8) + "STRASG", "bcdef"},
      {Str("a", 3) + Str("b", 8) + "STRASG", "{1450} 0"},
      {Str("a", 6) + "PUSH2 9\nPUSH1 42\nSTRPAD", "A009**"},
      {Str("b", 8) + "PUSH1 1\nSTRCASE\n" + Str("a", 8) + Str("b", 8) + "STRASG", "BCDEF"},
      {"PUSH2 -123\n" + Str("a", 8) + "I2S", "-123"},
      {"PUSH2 -123\n" + Str("a", 2) + "I2S", "-1"},
      {"PUSH4R 2.5\n" + Str("a", 8) + "R2S", "2.50"},
      {"PUSH4R 0.125\n" + Str("a", 3) + "R2S", "0.1"},
  };
  const std::string data =
      "HALT\na: .string \"A009\", 10\nb: .string \"bcdef\", 8\nx: .string \"X99\", 8\nn: .string \"999\", 8\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    status.calls.clear();
    Run(c.code + "\n" + data);
    if (c.expect.rfind("{", 0) == 0) {
      EXPECT_EQ(LastInfo(), c.expect);
      continue;
    }
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    // The data are the last thing assembled: `a` lies their size before the first free address.
    std::int32_t end = 0;
    VmReadInt32(kVmFirstFreeAt, end);
    const std::int32_t a = end - c.at;
    TShortString text;
    ASSERT_TRUE(VmReadString(a, 255, text));
    EXPECT_EQ(text.Str(), c.expect);
  }
}

TEST_F(VmRunTest, TextsGoToTheInfoLineTheKeyMenuAndTheMenuName) {
  FakeKeyMenuWindow window;
  status.calls.clear();
  Run(Str("t", 20) + "SHOWINFO\nPUSH2 3\n" + Str("t", 20) + "KEYLABEL\nPUSH2 21\n" + Str("t", 20) +
      "KEYLABEL\nKEYSSHOW\n" + Str("t", 20) + "SHOWMENUNAME\nHALT\nt: .string \"Hladiny a vrstvy\", 20\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Infos(), std::vector<std::string>{"Hladiny a vrstvy"});
  ASSERT_NE(GetKey(3), nullptr);
  EXPECT_EQ(std::string(GetKey(3)->label.View()), "Hladiny ");
  EXPECT_EQ(window.repaints, 1);
  EXPECT_EQ(status.calls.back(), "menu Hladiny ");
  Run("KEYSCLEAR\nHALT\n");
  EXPECT_FALSE(GetKey(3)->set);
}

TEST_F(VmRunTest, StrcmpnComparesPositionsPastTheLengthAsZero) {
  struct Case {
    int n;
    bool equal;
  } const cases[] = {{1, true}, {3, true}, {4, false}, {0, true}, {-5, true}, {-1, false}, {300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Run(Str("a", 8) + Str("b", 8) + "PUSH2 " + std::to_string(c.n) +
        "\nSTRCMPN\nHALT\na: .string \"abc\", 8\nb: .string \"abcd\", 8\n");
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(StackAt<std::uint8_t>(0), c.equal ? 1 : 0);
  }
  Run(Str("a", 8) + Str("b", 8) + "PUSH2 -1\nSTRCMPN\nHALT\na: .string \"abc\", 8\nb: .string \"abc\", 3\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
}

TEST_F(VmRunTest, DelayWaitsNothingForNoTimeAndEndsAtABreakKey) {
  // No number, infinity and times not above 0 wait nothing: the wait never polls the keys.
  for (const char* t : {"0x7FC00000", "0xFF800000", "0x7F800000", "0x80000000", "0xBF800000"}) {
    SCOPED_TRACE(t);
    keys.checks = 0;
    EXPECT_EQ(Run(std::string("PUSH4 ") + t + "\nDELAY\nHALT\n"), 0);
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(keys.checks, 0);
  }
  // 1e30 ticks would wait for ever; the first break key ends it.
  keys.checks = 0;
  keys.breaks.push_back(kBreakNone);
  keys.breaks.push_back(kBreakStop);
  Run("PUSH4R 1e30\nDELAY\nPUSH2 5\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(keys.checks, 2);
  EXPECT_EQ(StackAt<std::int16_t>(0), 5);
}

// A loop that never asks for input polls the user's break every kVmBreakPollStretch instructions.
// The break ends it between two instructions with the abort's error: the counter holds every pass
// that ended, and the stack what the cut pass had pushed.
TEST_F(VmRunTest, AnEndlessLoopStopsAtTheUserBreakBetweenTwoInstructions) {
  keys.breaks = {kBreakNone, kBreakStop};
  Run(Lines({".stack 3000", "PUSH2 0", "STABS 2, 2500", "loop: LDABS 2, 2500", "PUSH2 1", "ADDI", "STABS 2, 2500",
             "JMP loop"}));
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(LastInfo(), "{1228} 0");
  EXPECT_EQ(keys.checks, 2);
  // 2 instructions before the loop, 5 a pass; the cut pass had run LDABS alone.
  const std::int64_t executed = 2 * kVmBreakPollStretch;
  std::uint16_t counter = 0;
  VmReadMemory(&counter, 2500, 2);
  EXPECT_EQ(counter, (executed - 2) / 5 % 65536);
  ASSERT_EQ((executed - 2) % 5, 1);
  EXPECT_EQ(Depth(), 2);
}

}  // namespace
}  // namespace kv
