// The run loop's speed-ups change only time: every macro runs alike whether the loop is threaded or
// switched and whether fused instructions run. Each case runs in the four ways from a fresh load and
// compares what the machine leaves: the memory the store holds (the bytes above the stack's top
// too), the pages noted for the close, the registers, the result word and what the info line showed.
#include "macro/vm/vm_fused.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/testing/source_dir.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "macro/vm/vm_opcodes.h"

namespace kv {
namespace {

// What a run leaves that a macro, a built-in or the close could see.
struct TRunImage {
  std::vector<std::uint8_t> memory;
  std::vector<std::uint8_t> noted;
  std::int32_t storePages = 0, highestPage = 0;
  std::int32_t ip = 0, stackTop = 0, fp = 0;
  std::int16_t sourceLine = 0, result = 0;
  std::uint8_t state = 0;
  bool arithmetic = false;
  std::vector<std::string> infos;
  bool operator==(const TRunImage&) const = default;
};

std::string Describe(const TRunImage& r) {
  return "ip " + std::to_string(r.ip) + " sp " + std::to_string(r.stackTop) + " fp " + std::to_string(r.fp) +
         " state " + std::to_string(r.state) + " result " + std::to_string(r.result) + " pages " +
         std::to_string(r.storePages) + (r.infos.empty() ? "" : " info " + r.infos.back());
}

class VmFusedTest : public testing::VmFixture {
 protected:
  ~VmFusedTest() override {
    VmThreadedDispatch() = threadedBefore_;
    VmFusingEnabled() = true;
  }

  // The image loaded as the machine loads a macro, run in one of the four ways: entered again after
  // each yield, at most `budget` instructions each time (0: no bound).
  TRunImage RunImage(const std::vector<std::uint8_t>& image, bool threaded, bool fused, std::int64_t budget,
                     int entries) {
    VmThreadedDispatch() = threaded;
    VmFusingEnabled() = fused;
    testing::TVxxAssembler::Write(MacroFile(), testing::TVxxAssembler::FileOf(image));
    EXPECT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    vm.sourceLine = vm.sourceUnit = 0;
    status.calls.clear();
    TRunImage r;
    try {
      for (int i = 0; i < entries; ++i) {
        TVmRun run;
        VmRun(run, budget);
        r.result = run.result;
        if (vm.state != kVmRunning) break;
      }
    } catch (const EVmArithmetic&) {
      r.arithmetic = true;
    }
    const TVmMemory& m = VmMemory();
    r.memory.assign(m.image, m.image + static_cast<std::size_t>(m.storePages) * kVmPageData);
    r.noted.assign(m.noted, m.noted + m.storePages);
    r.storePages = m.storePages;
    r.highestPage = m.highestPage;
    r.ip = vm.ip;
    r.stackTop = vm.stackTop;
    r.fp = vm.fp;
    r.sourceLine = vm.sourceLine;
    r.state = vm.state;
    r.infos = Infos();
    VmDiscardMemory();
    return r;
  }

  // Runs the image in the four ways and expects one outcome; that outcome.
  TRunImage ExpectAlike(const std::vector<std::uint8_t>& image, std::int64_t budget = 100000, int entries = 8) {
    const TRunImage plain = RunImage(image, false, false, budget, entries);
    for (const bool threaded : {false, true}) {
      for (const bool fused : {false, true}) {
        if (!threaded && !fused) continue;
        SCOPED_TRACE(std::string(threaded ? "threaded" : "switched") + (fused ? ", fused" : ""));
        const TRunImage other = RunImage(image, threaded, fused, budget, entries);
        EXPECT_TRUE(other == plain) << Describe(other) << "\nagainst plain " << Describe(plain);
      }
    }
    return plain;
  }
  TRunImage ExpectAlike(const std::string& source, std::int64_t budget = 100000) {
    return ExpectAlike(testing::TVxxAssembler().Image(source), budget);
  }

  // The shapes the loader fuses in the image, by address.
  std::vector<std::pair<std::int32_t, std::uint8_t>> Shapes(const std::vector<std::uint8_t>& image) {
    testing::TVxxAssembler::Write(MacroFile(), testing::TVxxAssembler::FileOf(image));
    EXPECT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
    std::vector<std::pair<std::int32_t, std::uint8_t>> found;
    const TVmMemory& m = VmMemory();
    for (std::int32_t x = 0; x < m.decodedEnd; ++x)
      if (m.decoded[static_cast<std::size_t>(x)] >= kOpFusedFirst) found.emplace_back(x, m.decoded[static_cast<std::size_t>(x)]);
    VmDiscardMemory();
    return found;
  }

 private:
  bool threadedBefore_ = VmThreadedDispatch();
};

// A frame with an int16 local at FP+4 (5) and a real local at FP+8 (2.5), two reals on the stack,
// then a jump to `entry` bytes into the shape at 3000; whatever runs ends at "out".
std::string InShape(const std::string& shape, int entry) {
  return ".stack 8000\nmain: CALL body, 0\nHALT\nbody: ADJSP 8\nPUSH2 5\nSTLOC 2, 0, 4\nPUSH4R 2.5\nSTLOC 4, 0, 8\n"
         "PUSH4R 1.25\nPUSH4R 3.0\nPUSH4 " + std::to_string(3000 + entry) + "\nJMPS\n.org 3000\n" + shape +
         "\nRET 0\n.org 3100\nout: RET 0\n";
}

TEST_F(VmFusedTest, EachShapeIsFusedAndRunsAsItsPlainInstructionsFromEveryByteItCanBeEnteredAt) {
  struct Shape {
    const char* code;
    std::uint8_t fused;
  } const shapes[] = {
      {"LDLOC 2, 0, 4\nPUSH2 5\nGTI\nJF out", kOpFusedGtIJf},
      {"LDLOC 2, 0, 4\nPUSH2 9\nLTI\nJF out", kOpFusedLtIJf},
      {"LDLOC 2, 0, 4\nPUSH2 5\nGEI\nJF out", kOpFusedGeIJf},
      {"LDLOC 2, 0, 4\nPUSH2 4\nLEI\nJF out", kOpFusedLeIJf},
      {"LDLOC 2, 0, 4\nPUSH2 1\nADDI\nSTLOC 2, 0, 4", kOpFusedIncI},
      {"LDLOC 2, 0, 4\nPUSH2 -3\nADDI\nSTLOC 2, 0, 4\nJMP out", kOpFusedIncIJmp},
      {"LDLOC 2, 0, 4\nI2R", kOpFusedLdIR},
      {"LDLOC 4, 0, 8", kOpFusedLdLoc4},
      {"PUSH4R 0.5\nMULR", kOpFusedMulRK},
      {"PUSH4R 0.5\nADDR", kOpFusedAddRK},
      {"ADDR\nSTLOC 4, 0, 8", kOpFusedAddRSt},
      {"LDLOC 4, 0, 8\nLDLOC 2, 0, 4\nI2R\nPUSH4R 0.5\nMULR\nADDR\nSTLOC 4, 0, 8", kOpFusedAddMulIRK},
      // An entity walk's shapes, on a record and a filter no drawing holds: nil answers.
      {"PUSH4 7000\nLDABS 4, 7700\nENTREAD\nJF out", kOpFusedEntReadJf},
      {"PUSH4A 7000\nLDABS 4, 7700\nENTREAD\nJF out", kOpFusedEntReadJf},
      {"LDABS 2, 7700\nPUSH2 -3\nADDI\nSTABS 2, 7700", kOpFusedIncAbs},
      {"PUSH4 7000\nPUSH4 7600\nFILTERNEXT\nSTABS 4, 7700", kOpFusedFilterNextSt},
      {"PUSH4 7000\nPUSH4A 7600\nFILTERNEXT\nSTABS 4, 7700\nJMP out", kOpFusedFilterNextStJmp},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.code);
    const std::vector<std::uint8_t> whole = testing::TVxxAssembler().Image(InShape(s.code, 0));
    const auto found = Shapes(whole);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(std::int32_t{3000}, s.fused)), found.end());
    for (int entry = 0; entry < VmFusedSpan(s.fused); ++entry) {
      SCOPED_TRACE("entered at byte " + std::to_string(entry));
      ExpectAlike(InShape(s.code, entry), 2000);
    }
  }
}

// Code that differs from a walk's shape in one place is not fused there, and runs as it is.
TEST_F(VmFusedTest, CodeNearAWalksShapeIsNotFused) {
  const char* const near[] = {
      "PUSH4 7000\nLDABS 2, 7700\nENTREAD\nJF out",          // a 2-byte address
      "PUSH4 7000\nLDABS 4, 7700\nENTREAD\nJT out",          // the other test
      "PUSH2 7\nLDABS 4, 7700\nENTREAD\nJF out",             // no address pushed
      "LDABS 2, 7700\nPUSH2 1\nADDI\nSTABS 2, 7702",         // stored elsewhere
      "LDABS 2, 7700\nPUSH2 1\nSUBI\nSTABS 2, 7700",         // another operation
      "LDABS 4, 7700\nPUSH2 1\nADDI\nSTABS 2, 7700",         // another width
      "PUSH4 7000\nPUSH4 7600\nFILTERNEXT\nSTABS 2, 7700",   // a 2-byte store
      "PUSH4 7000\nPUSH4 7600\nFILTERFIRST\nSTABS 4, 7700",  // another row
  };
  for (const char* code : near) {
    SCOPED_TRACE(code);
    const auto found = Shapes(testing::TVxxAssembler().Image(InShape(code, 0)));
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const auto& f) { return f.first == 3000; }), 0);
    ExpectAlike(InShape(code, 0), 2000);
  }
}

// The compiler's for loop (the benchmark's), cut by every budget from 1 to 60 instructions at a time
// and run whole: the counts of instructions, and so the points where a stretch ends, are the
// plain ones.
TEST_F(VmFusedTest, ALoopRunsAlikeWhereverTheBudgetCutsIt) {
  const std::string loop =
      ".stack 8000\nmain: CALL body, 0\nHALT\nbody: ADJSP 8\nPUSH4R 0.0\nSTLOC 4, 0, 8\nPUSH2 1\nSTLOC 2, 0, 4\n"
      "outer: LDLOC 2, 0, 4\nPUSH2 30\nLEI\nJF done\nPUSH2 1\nSTLOC 2, 0, 6\n"
      "inner: LDLOC 2, 0, 6\nPUSH2 40\nLEI\nJF next\nLDLOC 4, 0, 8\nLDLOC 2, 0, 6\nI2R\nPUSH4R 0.5\nMULR\nADDR\n"
      "STLOC 4, 0, 8\nLDLOC 2, 0, 6\nPUSH2 1\nADDI\nSTLOC 2, 0, 6\nJMP inner\n"
      "next: LDLOC 2, 0, 4\nPUSH2 1\nADDI\nSTLOC 2, 0, 4\nJMP outer\ndone: LDLOC 4, 0, 8\nSTABS 4, 7000\nRET 0\n"
      ".entry main\n";
  const std::vector<std::uint8_t> image = testing::TVxxAssembler().Image(loop);
  EXPECT_GE(Shapes(image).size(), 6u);
  for (std::int64_t budget = 1; budget <= 60; ++budget) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    ExpectAlike(image, budget, 3);
  }
  const TRunImage whole = ExpectAlike(image, 0, 1);
  EXPECT_EQ(whole.state, kVmHalted);
  float sum = 0;
  std::memcpy(&sum, whole.memory.data() + 7000, 4);
  EXPECT_FLOAT_EQ(sum, 30 * 410.0f);
}

// The for loop whose body is one fused `s := s + j * k` on its own counter runs its iterations within
// the step: every test and direction of the counter, a counter that wraps, a body reading another
// local, a sum overlapping the counter or lying in the stack's way, cut by budgets and run whole.
TEST_F(VmFusedTest, AWholeLoopOfOneFusedBodyRunsAsItsPlainIterations) {
  struct Loop {
    int sum, counter, read, from, bound;
    const char* test;
    int step;
    bool ends;
  } const loops[] = {
      {8, 4, 4, 1, 50, "LEI", 1, true},       {8, 4, 4, 50, 1, "GEI", -1, true},
      {8, 4, 4, 0, 37, "LTI", 2, true},       {8, 4, 4, 40, 3, "GTI", -3, true},
      {8, 4, 6, 1, 30, "LEI", 1, true},       {8, 10, 10, 1, 30, "LEI", 1, true},
      {12, 4, 4, 1, 30, "LEI", 1, true},      {14, 4, 4, 1, 30, "LEI", 1, true},
      {8, 4, 4, 1, 30000, "LEI", 1, true},    {8, 4, 4, 32760, 32767, "LEI", 1, false},
  };
  for (const Loop& l : loops) {
    const std::string source =
        ".stack 8000\nmain: CALL body, 0\nHALT\nbody: ADJSP 8\nPUSH4R 1.5\nSTLOC 4, 0, " + std::to_string(l.sum) +
        "\nPUSH2 " + std::to_string(l.from) + "\nSTLOC 2, 0, " + std::to_string(l.counter) + "\ntest: LDLOC 2, 0, " +
        std::to_string(l.counter) + "\nPUSH2 " + std::to_string(l.bound) + "\n" + l.test + "\nJF done\nLDLOC 4, 0, " +
        std::to_string(l.sum) + "\nLDLOC 2, 0, " + std::to_string(l.read) + "\nI2R\nPUSH4R 0.75\nMULR\nADDR\nSTLOC 4, 0, " +
        std::to_string(l.sum) + "\nLDLOC 2, 0, " + std::to_string(l.counter) + "\nPUSH2 " + std::to_string(l.step) +
        "\nADDI\nSTLOC 2, 0, " + std::to_string(l.counter) + "\nJMP test\ndone: LDLOC 4, 0, " + std::to_string(l.sum) +
        "\nSTABS 4, 7000\nRET 0\n.entry main\n";
    SCOPED_TRACE(source);
    const std::vector<std::uint8_t> image = testing::TVxxAssembler().Image(source);
    for (const std::int64_t budget : {17, 33, 100, 3001}) {
      SCOPED_TRACE("budget " + std::to_string(budget));
      ExpectAlike(image, budget, 4);
    }
    if (l.ends) {
      EXPECT_EQ(ExpectAlike(image, 0, 1).state, kVmHalted);
    }
    if (HasFailure()) return;
  }
  const TRunImage first = ExpectAlike(testing::TVxxAssembler().Image(
      ".stack 8000\nmain: CALL body, 0\nHALT\nbody: ADJSP 8\nPUSH4R 1.5\nSTLOC 4, 0, 8\nPUSH2 1\nSTLOC 2, 0, 4\n"
      "test: LDLOC 2, 0, 4\nPUSH2 50\nLEI\nJF done\nLDLOC 4, 0, 8\nLDLOC 2, 0, 4\nI2R\nPUSH4R 0.75\nMULR\nADDR\n"
      "STLOC 4, 0, 8\nLDLOC 2, 0, 4\nPUSH2 1\nADDI\nSTLOC 2, 0, 4\nJMP test\ndone: LDLOC 4, 0, 8\nSTABS 4, 7000\n"
      "RET 0\n.entry main\n"), 0, 1);
  float sum = 0;
  std::memcpy(&sum, first.memory.data() + 7000, 4);
  EXPECT_FLOAT_EQ(sum, 1.5f + 0.75f * 1275);
}

// Shapes at the edges: a stack at its base, a local outside the space, and shapes whose bytes the
// macro changes before they run. Each gives the plain machine's errors and values.
TEST_F(VmFusedTest, AtTheEdgesAndOverWrittenCodeTheFusedShapesGiveThePlainOutcome) {
  const std::string cases[] = {
      // A real operation on an empty stack: underflow.
      ".stack 8000\nPUSH4R 2.0\nMULR\nHALT",
      ".stack 8000\nPUSH4R 1.0\nADDR\nSTLOC 4, 0, 8\nHALT",
      // A local below address 0 (FP is 0).
      ".stack 8000\nLDLOC 2, 0, -4\nPUSH2 1\nGTI\nJF 0\nHALT",
      ".stack 8000\nLDLOC 4, 0, -2\nHALT",
      // The macro changes the constant of a compare shape (at 3008) and the local of the stepping
      // shape's store (at 3042): a test against 2, and a step that no longer steps.
      ".stack 8000\nmain: CALL body, 0\nHALT\nbody: ADJSP 8\nPUSH2 0\nSTLOC 2, 0, 4\nPUSH2 2\nSTABS 2, 3008\n"
      "JMP test\n.org 3000\ntest: LDLOC 2, 0, 4\nPUSH2 9\nLTI\nJF out\nPUSH2 6\nSTABS 2, 3042\n"
      "step: LDLOC 2, 0, 4\nPUSH2 1\nADDI\nSTLOC 2, 0, 4\nJMP test\nout: LDLOC 2, 0, 4\nSTABS 2, 7000\nRET 0\n",
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    ExpectAlike(c, 5000);
  }
  // The shapes of the last case were fused before the macro changed them.
  const auto found = Shapes(testing::TVxxAssembler().Image(cases[std::size(cases) - 1]));
  EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(std::int32_t{3000}, std::uint8_t{kOpFusedLtIJf})), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), std::make_pair(std::int32_t{3026}, std::uint8_t{kOpFusedIncIJmp})), found.end());
}

// Random programs of the shapes and what disturbs them (locals in and out of the frame, the stack
// moved, code overwritten, jumps into the middle of shapes), from a fixed seed.
TEST_F(VmFusedTest, RandomProgramsOfShapesRunAlike) {
  std::mt19937 rng(12345);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* const tests[] = {"GTI", "LTI", "GEI", "LEI"};
  int fused = 0;
  for (int program = 0; program < 150; ++program) {
    const int n = pick(3, 14);
    std::string s = ".stack " + std::to_string(pick(0, 3) == 0 ? 4060 : 8000) + "\nmain: CALL body, 0\nHALT\nbody: ADJSP " +
                    std::to_string(pick(-4, 16)) + "\n";
    for (int i = 0; i < n; ++i) {
      const std::string o = std::to_string(pick(0, 6) == 0 ? pick(-12, 20) : 4 * pick(1, 3));
      const std::string to = "L" + std::to_string(pick(0, n));
      s += "L" + std::to_string(i) + ": ";
      switch (pick(0, 15)) {
        case 0: s += "LDLOC 2, 0, " + o + "\nPUSH2 " + std::to_string(pick(-3, 12)) + "\n" + tests[pick(0, 3)] + "\nJF " + to; break;
        case 1: s += "LDLOC 2, 0, " + o + "\nPUSH2 " + std::to_string(pick(-2, 3)) + "\nADDI\nSTLOC 2, 0, " + o; break;
        case 2: s += "LDLOC 2, 0, " + o + "\nPUSH2 1\nADDI\nSTLOC 2, 0, " + o + "\nJMP " + to; break;
        case 3: s += "LDLOC 2, 0, " + o + "\nI2R"; break;
        case 4: s += "LDLOC 4, 0, " + o; break;
        case 5: s += "PUSH4R 0.5\nMULR"; break;
        case 6: s += "PUSH4R 1.5\nADDR"; break;
        case 7: s += "ADDR\nSTLOC 4, 0, " + o; break;
        case 8:
          s += "LDLOC 4, 0, " + o + "\nLDLOC 2, 0, " + std::to_string(4 * pick(1, 3)) +
               "\nI2R\nPUSH4R 0.25\nMULR\nADDR\nSTLOC 4, 0, " + o;
          break;
        case 9: s += "PUSH2 " + std::to_string(pick(-5, 5)); break;
        case 10: s += "ADJSP " + std::to_string(pick(-12, 12)); break;
        case 11: s += "JMP " + to; break;
        case 12: s += "PUSH2 " + std::to_string(pick(0, 255)) + "\nSTABS 1, " + std::to_string(pick(100, 400)); break;
        case 13: s += "PUSH4 " + std::to_string(pick(100, 400)) + "\nJMPS"; break;
        case 14: s += "STLOC 2, 0, " + o; break;
        default: s += "LDLOC 2, 0, " + o + "\nSTABS 2, " + std::to_string(pick(100, 400)); break;
      }
      s += "\n";
    }
    s += "L" + std::to_string(n) + ": RET 0\n.entry main\n";
    SCOPED_TRACE(s);
    const std::vector<std::uint8_t> image = testing::TVxxAssembler().Image(s);
    if (!Shapes(image).empty()) ++fused;
    ExpectAlike(image, 3000, 4);
    if (HasFailure()) return;
  }
  EXPECT_GT(fused, 50);
}

// The fuzzer's seeds, with every instruction that reaches outside the machine (built-ins, rows,
// files, system variables, keys, delays) made a no-operation, so that each of the four runs starts
// from the same world.
TEST_F(VmFusedTest, TheFuzzSeedsRunAlike) {
  const std::filesystem::path folder = std::filesystem::path(testing::SourceDir()) / "fuzz/corpus/macro_vm";
  int seeds = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(file.path().filename().string());
    std::ifstream in(file.path(), std::ios::binary);
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image.resize(std::min<std::size_t>(std::max<std::size_t>(image.size(), 12), 4 * 4064), 0);
    for (std::size_t i = 12; i < image.size(); ++i) {
      std::uint8_t& b = image[i];
      if (b == kOpLdSv || b == kOpStSv || b == kOpStuffKeys || (b >= 126 && b <= 228)) b = 7;
    }
    ExpectAlike(image, 20000);
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
}

}  // namespace
}  // namespace kv
