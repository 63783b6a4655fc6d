// The macro machine against Lua 5.4 on one loop:
//   for i := 1 to 1,000 do for j := 1 to 10,000 do s := s + j * 0.5
// with 16-bit counters in locals and a real sum, in the compare-and-jump shape the macro compiler
// gives a for loop, and the same loop with locals in Lua. Each reports ms per run (the benchmark's
// time) and ns per inner iteration (the counter "ns_per_iteration").
// A second pair walks a drawing of 100,000 lines on ten layers: a macro that steps through it with
// FILTERNEXT and reads each entity with ENTREAD (each row taking its images in and checking the
// addresses they carry), beside the same walk with the C++ filter; both in entities per second.
// The C++ read walk along the layer chains (access_bench) measured 11.5 M/s; the goal for the
// macro is a quarter of it or more. Measured when it was written (release, a machine loaded with
// other builds, load 15 on 8 cores): the macro 2.3 M/s, the C++ filter walk 17 M/s, and
// access_bench's read walk beside them 5.3 M/s. The macro reads each entity once, as the C++ walk
// does; what it adds is the images (578 + 158 bytes each way a step) and 14 instructions.
// Run a release build: build/release/bin/macro_vm_bench
// Measured when it was written (release, one loaded 2-core machine): the machine 450 ms a run, 44 ns an
// iteration (20 instructions); Lua 52 ms, 5.2 ns: 8.6 times. Half of the gap is the one shared dispatch
// jump and the instruction count; fused instructions or top-of-stack caching are what is left.
// The goal: the machine within twice Lua's time an iteration, the macro walk at half the C++ filter
// walk's entities per second or more. With the threaded loop and the fused shapes (release, minimum of
// 5, both sides in one run, a machine loaded 20 on 8 cores): 11.5 ns an iteration against Lua's 5.1 ns,
// 2.3 times (before: 49.7 ns against 5.0 ns, 9.9 times); the loop runs as two fused instructions an
// iteration. The walk was where it was, 2.7 M/s against 9.8 to 17.6 M/s: its time is in the rows (the
// images encoded, compared and copied, the filter taken in and written back), not in the loop. With
// the rows comparing the images where they stand in VM memory, the walk's filter changed in place,
// the record encoded over the last image and the filter image written without a clearing pass (the
// same machine, loaded 8 to 12, five rounds interleaved): best 4.15 M/s against 2.90 M/s before
// (2.4-4.15 against 1.7-2.9 M/s round by round), the C++ filter walk beside them 9.7-17.7 M/s; the
// rest is two store reads a step, the record's encoding and the 14 instructions. Counted by callgrind
// on the run loop (deterministic, unlike the loaded machine's clock): 4,020 instructions a step, the
// C++ walk 720. With the generation an inline load, the checked slots keeping their layer's answer,
// two noted pages in the loop, a filter step that moves nothing its image shows only noting the write
// and the header encoded at fixed places: 2,460; best of three interleaved rounds (loaded 14 to 17),
// 5.38 against 3.42 M/s, the C++ walk 13.7-14.9 M/s beside them: 0.37 of it, the goal not yet met. The
// break poll of the run loop (every 16,384 instructions) costs nothing measurable here: 436 against
// 465 ms a run, the minimum of three interleaved rounds of 5 each way. With the rows' state reached
// from the memory the loop holds, a filter step that moves nothing setting only the walk's place and
// one look-up for the trace check: 2,323 instructions a step against the C++ walk's 680 (it shares the
// trace check), 0.29 of it by count; on the clock of a machine loaded 20 to 25 about 0.34 (best of
// three interleaved rounds, 5.36 against 4.72 M/s before, the C++ walk 15.7 M/s): the goal is not met.
// Fewer instructions in the loop itself (a plain-fetch table, the page notes as macros: 2,277 a step,
// 229 an inner iteration) made the nested loop slower on the clock and were left out.
// The for loop whose body is one fused `s := s + j * k` on its own counter (the nested loop's inner
// loop) now runs its iterations inside the counter's step, as long as the stretch holds a whole one
// (16 instructions): callgrind 236 -> 23.8 instructions an inner iteration; on the clock (release,
// minimum of 5, three interleaved rounds, loaded 18 to 30) 1.87-3.1 ns against Lua's 11.1-11.8 ns
// beside it (the old build 25.6-41 ns in the same rounds): the goal is met for this loop's shape.
// A loop with any other body still runs as its fused instructions, about 2.3 times Lua as above.
// The walk, unchanged by this, gave 1.36-2.12 M/s against the C++ walk's 3.3-5.5 M/s on the same
// loaded machine: about 0.39 at best, the goal still not met.
// Those inner iterations then moved into a function of their own (GCC had kept their values in
// memory inside the loop's function): 23.8 -> 13.9 instructions an inner iteration; the clock, bound
// by the addition's latency, stays about 1 ns (0.97-1.13 against 0.96-1.41 ns, Lua 5.3-8.4 ns; six
// interleaved rounds, minimum of 5, loaded 16 to 44). The walk's rows now know the images they wrote unchanged by a watch on their
// ranges, which every write into VM memory ends (no comparison, and the record encoded straight into
// memory over its last encoding, no copy); the entity check reads a cached block's slot bitmap in
// place; the decoded copy grows over the code the loop fetches. callgrind: 2,351 -> 2,102
// instructions a step (the old build measured beside it), the C++ walk 680: 0.32 by count. The clock
// of a machine loaded 16 to 31 does not separate the builds (the macro walk gives about 3.4 or about
// 5.5 M/s from one run to the next with either; the last three interleaved rounds, loaded 42 to 45:
// 5.40-5.89 against 5.06-5.78 M/s, the C++ walk 13.7-16.3 M/s beside them): 0.34-0.37 of it (the old
// build 0.33-0.42), the goal not met. What is
// left: the loop, about 800 a step (13 instructions), and the rows' own part beyond the store read
// and the filter's step the C++ walk shares.
// The walk's instructions and rows then moved into a loop of their own (VmRunLean) with the loop's
// state in registers and one window check on the stack's top for each instruction's pops and
// pushes (and the write note's page a multiplication, where GCC had kept a division): callgrind
// 2,102 -> 1,869 instructions a step (the loop's part 798 -> about 575), the nested loop unchanged at
// 13.9. Clock (minimum of 5, nine interleaved rounds, loaded 8 to 22): 3.52-7.00 against the old
// build's 2.97-4.77 M/s, the C++ walk 10.5-16.9 M/s: 0.33-0.45 of it (the old build 0.18-0.31), the
// goal not met. Both walks run in two modes about 1.5 apart that switch
// within one process and follow the machine's load (the C++ walk 10-11 or 15.5-16.5 M/s): within a
// mode the macro walk is at 0.41-0.44 of it.
// FILTERNEXT checking the record ENTREAD wrote in the slot used last without a call, and the entity
// check finding the store once a write generation: callgrind 1,869 -> 1,791 a step (0.38 of the C++
// walk by count); clock (minimum of 5, three interleaved rounds, loaded 20 to 24) best 7.85 against
// 7.04 M/s, the C++ walk 16.0-17.0 M/s: 0.47 against 0.41 at best. The goal is not met.
// The walk's three fixed shapes (the read and its test, the counter stepped, the filter's step with
// its store and jump back) fused when the macro is loaded and run by the lean loop as one instruction
// each, FILTERNEXT taking its watched filter without a call and the cursor's epoch without the
// selection look-up: callgrind 1,791 -> 1,471 a step (the lean loop 574 -> 312), 0.46 of the C++
// walk by count; the nested loop unchanged at 139.0M. Clock (minimum of 5 taken as the best rate,
// ten interleaved rounds with the old build and four runs alone, loaded 5 to 9): the macro walk at
// half the C++ walk beside it or more in 13 of 14 runs (0.515-0.82; once 0.39, the macro walk in its
// slow mode for all five repetitions and the C++ walk not), the old build below half in eight of ten
// (0.41-0.78); with both walks in their fast mode 10.42 and 10.25 M/s against 17.0 and 17.3 M/s, 0.61
// and 0.59 (the old build 8.5 against 16.4-18.0 M/s, 0.47-0.52). The goal is met on this machine.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <string>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/store_fixture.h"
#include "database/records/attributes.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/screen_areas.h"
#include "display/testing/headless_display.h"
#include "macro/builtins/core_row_access.h"
#include "macro/builtins/vector_rows.h"
#include "macro/builtins/entity_rows.h"
#include "macro/builtins/view_rows.h"
#include "macro/records/entity_image.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

constexpr double kIterations = 1000.0 * 10000.0;

// Runs the loaded macro from its entry until it has counted `total` down in the 16-bit counter at
// `counterAt`: 32,000 a round and the rest. False (the benchmark skipped, the memory let go) when
// a round does not halt.
bool RunCountedRounds(benchmark::State& state, std::int32_t entry, std::int32_t stack, std::int32_t counterAt,
                      int total) {
  for (int done = 0; done < total;) {
    const int n = std::min(32000, total - done);
    VmWriteInt16(counterAt, static_cast<std::int16_t>(n));
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    vm.state = kVmRunning;
    TVmRun run;
    VmRun(run);
    if (vm.state != kVmHalted) {
      state.SkipWithError("the macro did not halt");
      VmDiscardMemory();
      return false;
    }
    done += n;
  }
  return true;
}

const char* const kLoop = R"(
.stack 8000
main: CALL body, 0
      HALT
body: ADJSP 8                 ; i at FP+4, j at FP+6, s at FP+8
      PUSH4R 0.0
      STLOC 4, 0, 8
      PUSH2 1
      STLOC 2, 0, 4
outer: LDLOC 2, 0, 4
      PUSH2 1000
      LEI
      JF done
      PUSH2 1
      STLOC 2, 0, 6
inner: LDLOC 2, 0, 6
      PUSH2 10000
      LEI
      JF next
      LDLOC 4, 0, 8
      LDLOC 2, 0, 6
      I2R
      PUSH4R 0.5
      MULR
      ADDR
      STLOC 4, 0, 8
      LDLOC 2, 0, 6
      PUSH2 1
      ADDI
      STLOC 2, 0, 6
      JMP inner
next: LDLOC 2, 0, 4
      PUSH2 1
      ADDI
      STLOC 2, 0, 4
      JMP outer
done: LDLOC 4, 0, 8
      STABS 4, 7000
      RET 0
.entry main
)";

void BM_MacroVm(benchmark::State& state) {
  testing::TStoreFixture f(16);
  const std::string file = f.Folder().Path("LOOP.VXX");
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(kLoop));
  float sum = 0;
  for (auto _ : state) {
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    TVmRun run;
    VmRun(run);
    VmReadReal(7000, sum);
    VmDiscardMemory();
    if (vm.state != kVmHalted) {
      state.SkipWithError("the macro did not halt");
      return;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns_per_iteration"] =
      benchmark::Counter(kIterations * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MacroVm)->Unit(benchmark::kMillisecond);

void BM_Lua54(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  const char* const chunk = R"(
    local s = 0.0
    for i = 1, 1000 do
      for j = 1, 10000 do
        s = s + j * 0.5
      end
    end
    return s)";
  if (luaL_loadstring(lua, chunk) != LUA_OK) {
    state.SkipWithError("the chunk does not load");
    lua_close(lua);
    return;
  }
  const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
  double sum = 0;
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
    lua_call(lua, 0, 1);
    sum = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns_per_iteration"] =
      benchmark::Counter(kIterations * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  lua_close(lua);
}
BENCHMARK(BM_Lua54)->Unit(benchmark::kMillisecond);

constexpr int kWalkEntities = 100000;
constexpr int kWalkLayers = 10;

// The record at 30000, the filter at 32000, the address at 33100, the count (16 bits, so it wraps) at
// 33200.
const char* const kEntityWalk = R"(
.stack 40000
      PUSH4 32000
      FILTERINITALL
      PUSH4 32000
      FILTERFIRST
      STABS 4, 33100
      PUSH2 0
      STABS 2, 33200
loop: PUSH4 30000
      LDABS 4, 33100
      ENTREAD
      JF done
      LDABS 2, 33200
      PUSH2 1
      ADDI
      STABS 2, 33200
      PUSH4 30000
      PUSH4 32000
      FILTERNEXT
      STABS 4, 33100
      JMP loop
done: HALT
)";

// The lines spread over the layers in turn; every layer counts for the walks.
bool FillWalkDrawing(testing::TDrawingFixture& drawing) {
  SetCommandsOnAllLayers(true);
  for (int i = 0; i < kWalkEntities; ++i) {
    TEntityRecord r = testing::TDrawingFixture::Line(float(i), 0);
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[i % kWalkLayers])) return false;
  }
  return true;
}

void BM_MacroEntityWalk(benchmark::State& state) {
  testing::TDrawingFixture drawing(kWalkLayers, kDefaultCachePages);
  if (!FillWalkDrawing(drawing)) {
    state.SkipWithError("the store is full");
    return;
  }
  const std::string file = drawing.Folder().Path("WALK.VXX");
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(kEntityWalk));
  for (auto _ : state) {
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    TVmRun run;
    VmRun(run);
    std::int16_t low = 0;
    VmReadInt16(33200, low);
    VmDiscardMemory();
    if (vm.state != kVmHalted || static_cast<std::uint16_t>(low) != kWalkEntities % 65536) {
      state.SkipWithError("the macro did not walk every entity");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWalkEntities);
}
BENCHMARK(BM_MacroEntityWalk)->Unit(benchmark::kMillisecond);

void BM_FilterEntityWalk(benchmark::State& state) {
  testing::TDrawingFixture drawing(kWalkLayers, kDefaultCachePages);
  if (!FillWalkDrawing(drawing)) {
    state.SkipWithError("the store is full");
    return;
  }
  for (auto _ : state) {
    TEntityFilter f;
    InitEntityFilterAllLayers(f);
    TEntityRecord r;
    int count = 0;
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) ++count;
    if (count != kWalkEntities) state.SkipWithError("the walk missed entities");
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kWalkEntities);
}
BENCHMARK(BM_FilterEntityWalk)->Unit(benchmark::kMillisecond);

// A third pair: EntityGetAttr (row B42) from a macro against the direct FindAttribute, both finding
// the last of 50 attributes on a line; µs per look-up. What the row adds is the binding: the
// entity image taken in and its address checked, the name read, the attribute image written back.
// The aim is that the binding stays within 10 % of the look-up itself. Measured when it was written
// (debug build with sanitizers, a loaded machine): 47 µs from the macro, 41 µs direct.
constexpr int kAttributeLookups = 10000;
constexpr std::int32_t kAttrRecord = 20000, kAttrOut = 21000, kAttrCount = 21400;

void AttributeLine(testing::TDrawingFixture& d, TEntityAddress& line) {
  line = d.AddLine(d.layers[0], 0);
  TEntityRecord r;
  ReadEntity(r, line);
  for (int i = 0; i < 50; ++i) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString("A" + std::to_string(i));
    a.Int = static_cast<std::int16_t>(i);
    AddAttribute(a, r.attrHead, r.attrTail);
  }
  WriteEntityHeader(r);
}

void BM_MacroEntityGetAttr(benchmark::State& state) {
  testing::TDrawingFixture d(1, 64);
  RegisterEntityRows();
  TEntityAddress line;
  AttributeLine(d, line);
  const std::string file = d.Folder().Path("ATTR.VXX");
  const std::string source = "loop: LDABS 2, " + std::to_string(kAttrCount) + "\nPUSH2 0\nGTI\nJF done\nPUSH4 " +
                             std::to_string(kAttrRecord) + "\nPUSH2 12\nPUSH2 0\nPUSH4 name\nPUSH4 " +
                             std::to_string(kAttrOut) + "\nCALLB 42\nJF done\nLDABS 2, " + std::to_string(kAttrCount) +
                             "\nPUSH2 1\nSUBI\nSTABS 2, " + std::to_string(kAttrCount) +
                             "\nJMP loop\ndone: HALT\nname: .string \"a49\", 12\n.stack 30000\n";
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source));
  TEntityRecord r;
  ReadEntity(r, line);
  TEntityImageBytes image;
  EncodeEntityImage(r, image);
  for (auto _ : state) {
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    VmWriteMemory(image, kAttrRecord, kEntityImageSize);
    VmWriteInt16(kAttrCount, kAttributeLookups);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    TVmRun run;
    VmRun(run);
    std::int16_t left = -1;
    VmReadInt16(kAttrCount, left);
    VmDiscardMemory();
    if (vm.state != kVmHalted || left != 0) {
      state.SkipWithError("the macro did not find the attribute every time");
      return;
    }
  }
  state.counters["us_per_lookup"] = benchmark::Counter(kAttributeLookups * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_MacroEntityGetAttr)->Unit(benchmark::kMillisecond);

void BM_DirectFindAttribute(benchmark::State& state) {
  testing::TDrawingFixture d(1, 64);
  TEntityAddress line;
  AttributeLine(d, line);
  for (auto _ : state) {
    for (int i = 0; i < kAttributeLookups; ++i) {
      TEntityRecord r;
      ReadEntity(r, line);
      TAttributeRecord a;
      if (!FindAttribute(r.attrHead, "a49", a)) {
        state.SkipWithError("not found");
        return;
      }
      benchmark::DoNotOptimize(a);
    }
  }
  state.counters["us_per_lookup"] = benchmark::Counter(kAttributeLookups * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectFindAttribute)->Unit(benchmark::kMillisecond);

// Pixels written by a macro through DevicePutPixel (C124) against the direct DevicePutBits of one
// pixel each on the same headless device: the binding's cost a pixel (goal: within 15 %). Both in
// pixels per second; the macro's loop adds its counter's five instructions a pixel.
// Measured when it was written, only in a debug build with the sanitizers on a machine loaded 16 on
// 8 cores: the macro 0.24 M pixels/s, the direct call 1.67 M/s; the macro's time there is mostly its
// loop's twelve instructions a pixel, so the goal is to be judged in a release build.
constexpr int kPixelsPerRun = 30000;
constexpr std::int32_t kPixelCount = 20000;

void BM_MacroPutPixel(benchmark::State& state) {
  testing::TDrawingFixture d(1, 16);
  testing::THeadlessDisplay display(640, 480, false);
  RegisterViewRows();
  const TRect16& w = Sys().screenAreas[kAreaDrawingWindow];
  const std::string file = d.Folder().Path("PIXELS.VXX");
  const std::string source = "loop: LDABS 2, " + std::to_string(kPixelCount) + "\nPUSH2 0\nGTI\nJF done\nPUSH2 " +
                             std::to_string(w.left + 50) + "\nPUSH2 " + std::to_string(w.top + 50) +
                             "\nPUSH2 7\nCALLC 124\nLDABS 2, " + std::to_string(kPixelCount) +
                             "\nPUSH2 1\nSUBI\nSTABS 2, " + std::to_string(kPixelCount) +
                             "\nJMP loop\ndone: HALT\n.stack 30000\n";
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source));
  for (auto _ : state) {
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    VmWriteInt16(kPixelCount, static_cast<std::int16_t>(kPixelsPerRun));
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    TVmRun run;
    VmRun(run);
    VmDiscardMemory();
    if (vm.state != kVmHalted) {
      state.SkipWithError("the macro did not halt");
      return;
    }
  }
  state.counters["pixels_per_s"] = benchmark::Counter(kPixelsPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MacroPutPixel)->Unit(benchmark::kMillisecond);

void BM_DirectPutBits(benchmark::State& state) {
  testing::TDrawingFixture d(1, 16);
  testing::THeadlessDisplay display(640, 480, false);
  const TRect16& w = Sys().screenAreas[kAreaDrawingWindow];
  const auto x = static_cast<std::int16_t>(w.left + 50), y = static_cast<std::int16_t>(w.top + 50);
  for (auto _ : state) {
    for (int i = 0; i < kPixelsPerRun; ++i) {
      std::uint8_t pixel = 7;
      DevicePutBits(x, y, x, y, std::span<std::uint8_t>(&pixel, 1));
    }
  }
  state.counters["pixels_per_s"] = benchmark::Counter(kPixelsPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DirectPutBits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A fourth pair: the bit test of row A52 called from a macro loop against the same test in Lua 5.4
// (`(i >> 3) & 1`), both counting the set bits over a million values; ns per call. What the row
// costs is the call through the table and its two pops and one push. The goal: the macro faster
// than Lua's bit test, which is inline in its loop. Not yet measured on a quiet machine.
constexpr int kBitTests = 1000000;
constexpr std::int32_t kBitCounter = 21400, kBitCount = 21402;

void BM_MacroBitTest(benchmark::State& state) {
  testing::TStoreFixture f(16);
  RegisterCoreRows();
  const std::string file = f.Folder().Path("BITS.VXX");
  const std::string counter = std::to_string(kBitCounter), count = std::to_string(kBitCount);
  const std::string source = "loop: LDABS 2, " + counter + "\nPUSH2 0\nGTI\nJF done\nLDABS 2, " + counter +
                             "\nPUSH2 3\nCALLA 52\nJF skip\nLDABS 2, " + count + "\nPUSH2 1\nADDI\nSTABS 2, " + count +
                             "\nskip: LDABS 2, " + counter + "\nPUSH2 1\nSUBI\nSTABS 2, " + counter +
                             "\nJMP loop\ndone: HALT\n.stack 30000\n";
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source));
  for (auto _ : state) {
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    std::int16_t bits = 0;
    if (!RunCountedRounds(state, entry, stack, kBitCounter, kBitTests)) return;
    VmReadInt16(kBitCount, bits);
    benchmark::DoNotOptimize(bits);
    VmDiscardMemory();
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(kBitTests * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MacroBitTest)->Unit(benchmark::kMillisecond);

void BM_LuaBitTest(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  const std::string chunk = "local n = 0\nfor i = " + std::to_string(kBitTests) +
                            ", 1, -1 do\n  if (i >> 3) & 1 == 1 then n = n + 1 end\nend\nreturn n";
  if (luaL_loadstring(lua, chunk.c_str()) != LUA_OK) {
    state.SkipWithError("the chunk does not load");
    lua_close(lua);
    return;
  }
  const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
  double n = 0;
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
    lua_call(lua, 0, 1);
    n = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
  }
  benchmark::DoNotOptimize(n);
  state.counters["ns_per_call"] =
      benchmark::Counter(kBitTests * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  lua_close(lua);
}
BENCHMARK(BM_LuaBitTest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A fifth pair: a matrix product (row A38) and a point transformed by it (row A39) called from a
// macro loop, against the same product and transform written in Lua 5.4 over tables of 16 and 3
// numbers; ns per product and transform. The goal: the macro faster than Lua. Measured when it was
// written (release, 5 repetitions, a machine loaded 34 on 8 cores): the macro 839 ns a step (mean CPU),
// Lua 6,443 ns: 7.7 times faster, the goal met.
constexpr int kMatSteps = 1000000;
constexpr std::int32_t kMatA = 21000, kMatB = 21100, kMatC = 21200, kMatP = 21300, kMatQ = 21320,
                       kMatCounter = 21400;

void PutMatrix(std::int32_t at, const float (&m)[16]) {
  for (int i = 0; i < 16; ++i) VmWriteReal(at + 4 * i, m[i]);
}

// A turn about z with a shift, and a scale: the product stays bounded however often it is taken.
constexpr float kTurnShift[16] = {0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
constexpr float kScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};

void BM_MacroMatTransform(benchmark::State& state) {
  testing::TStoreFixture f(16);
  RegisterVectorRows();
  const std::string file = f.Folder().Path("MATS.VXX");
  const auto n = [](std::int32_t v) { return std::to_string(v); };
  const std::string source = "loop: LDABS 2, " + n(kMatCounter) + "\nPUSH2 0\nGTI\nJF done\nPUSH4 " + n(kMatA) +
                             "\nPUSH4 " + n(kMatB) + "\nPUSH4 " + n(kMatC) + "\nCALLA 38\nPUSH4 " + n(kMatP) +
                             "\nPUSH4 " + n(kMatC) + "\nPUSH4 " + n(kMatQ) + "\nCALLA 39\nLDABS 2, " + n(kMatCounter) +
                             "\nPUSH2 1\nSUBI\nSTABS 2, " + n(kMatCounter) + "\nJMP loop\ndone: HALT\n.stack 30000\n";
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source));
  float x = 0;
  for (auto _ : state) {
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    PutMatrix(kMatA, kTurnShift);
    PutMatrix(kMatB, kScale);
    VmWriteReal(kMatP, 1);
    VmWriteReal(kMatP + 4, 2);
    VmWriteReal(kMatP + 8, 3);
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    if (!RunCountedRounds(state, entry, stack, kMatCounter, kMatSteps)) return;
    VmReadReal(kMatQ, x);
    benchmark::DoNotOptimize(x);
    VmDiscardMemory();
  }
  state.counters["ns_per_step"] =
      benchmark::Counter(kMatSteps * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MacroMatTransform)->Unit(benchmark::kMillisecond);

void BM_LuaMatTransform(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  const std::string chunk = R"(
local function mul(a, b, c)
  for i = 0, 3 do
    for j = 1, 4 do
      c[i * 4 + j] = a[i * 4 + 1] * b[j] + a[i * 4 + 2] * b[4 + j] + a[i * 4 + 3] * b[8 + j] + a[i * 4 + 4] * b[12 + j]
    end
  end
end
local function transform(p, m, q)
  local x, y, z = p[1], p[2], p[3]
  q[1] = x * m[1] + y * m[5] + z * m[9] + m[13]
  q[2] = x * m[2] + y * m[6] + z * m[10] + m[14]
  q[3] = x * m[3] + y * m[7] + z * m[11] + m[15]
end
local a = {0.6, 0.8, 0, 0, -0.8, 0.6, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}
local b = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}
local c, p, q = {}, {1, 2, 3}, {0, 0, 0}
for i = )" + std::to_string(kMatSteps) + R"(, 1, -1 do
  mul(a, b, c)
  transform(p, c, q)
end
return q[1]
)";
  if (luaL_loadstring(lua, chunk.c_str()) != LUA_OK) {
    state.SkipWithError("the chunk does not load");
    lua_close(lua);
    return;
  }
  const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
  double x = 0;
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
    lua_call(lua, 0, 1);
    x = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
  }
  benchmark::DoNotOptimize(x);
  state.counters["ns_per_step"] =
      benchmark::Counter(kMatSteps * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  lua_close(lua);
}
BENCHMARK(BM_LuaMatTransform)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
