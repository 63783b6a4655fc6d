// The path rows' cost. A201 from a macro against the direct ReadPathVertex (µs per read), and the
// roof macro's attribute pass (its own code, taken from tools/macros/strecha.vxa) writing the
// edge attributes of a 199-edge outline (goal: under 20 ms per outline).
// Run a release build: build/release/bin/path_rows_bench
// Measured when it was written (debug build with sanitizers, loaded machine): ReadPathVertex 0.42 µs,
// A201 from a macro 3.1 µs (the row's checks and the image copy); the attribute pass 78 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "building/testing/roof_outline.h"
#include "database/records/path_chains.h"
#include "database/testing/undo_fixture.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/entity_rows.h"
#include "macro/builtins/path_rows.h"
#include "macro/records/entity_image.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "platform/text/codepages.h"
#include "platform/testing/source_dir.h"

namespace kv {
namespace {

constexpr int kReads = 1000;

bool StartMacro(const std::string& file) {
  if (VmLoadMemory(file) != kVmLoadOk) return false;
  std::int32_t entry = 0, stack = 0;
  VmReadInt32(kVmEntryAddressAt, entry);
  VmReadInt32(kVmFirstFreeAt, stack);
  TVmRegisters& vm = Sys().vm;
  vm.ip = entry;
  vm.stackBase = vm.stackTop = stack;
  vm.stackLimit = kVmStackLimit;
  vm.fp = 0;
  vm.loaded = 1;
  return true;
}

void BM_PathReadDirect(benchmark::State& state) {
  testing::TUndoFixture drawing(1);
  const testing::TPathChain chain = testing::BuildPath({{0, 0}, {10, 0}, {10, 10}});
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      TPathCursor c;
      benchmark::DoNotOptimize(ReadPathVertex(c, chain.tail, chain.head));
    }
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_PathReadDirect)->Unit(benchmark::kMicrosecond);

void BM_PathReadRow(benchmark::State& state) {
  testing::TUndoFixture drawing(1);
  RegisterPathRows();
  const testing::TPathChain chain = testing::BuildPath({{0, 0}, {10, 0}, {10, 10}});
  std::string source;
  const std::string call = "PUSH4 59000\nPUSH4 " + std::to_string(VmAddressValue(chain.tail)) + "\nPUSH4 " +
                           std::to_string(VmAddressValue(chain.head)) + "\nPUSH4 0\nCALLA 201\nADJSP -1\n";
  for (int i = 0; i < kReads; ++i) source += call;
  const std::string file = drawing.Folder().Path("READ.VXX");
  testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source + "HALT\n.stack 60000\n"));
  for (auto _ : state) {
    state.PauseTiming();
    if (!StartMacro(file)) {
      state.SkipWithError("the macro does not load");
      return;
    }
    TVmRun run;
    state.ResumeTiming();
    VmRun(run);
    state.PauseTiming();
    if (Sys().vm.state != kVmHalted) {
      state.SkipWithError("the macro did not halt");
      return;
    }
    VmDiscardMemory();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_PathReadRow)->Unit(benchmark::kMicrosecond);

// The attribute pass of the shipped roof macro: its walk over the outline ("every" up to the edge
// prompt) and its attribute subroutine, started with edge 0 and the outline's first vertex.
std::string AttributePassSource() {
  std::ifstream in(testing::FindSourceDir() + "/tools/macros/strecha.vxa", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  const auto cut = [&](const std::string& from, const std::string& to) {
    const auto a = s.find(from), b = s.find(to, a);
    return a == std::string::npos || b == std::string::npos ? std::string() : s.substr(a, b - a);
  };
  return "start: PUSH2 0\nSTABS 2, 6008\nLDABS 4, 5086\nSTABS 4, 6012\nJMP every\n" +
         cut("every:", "; Edges that slope otherwise") + "edges: HALT\n" + cut("setattr:", "prompt:") +
         ".org 5900\n.string \"~00000\", 12\n.org 5920\n.byte 13\n.stack 8000\n.entry start\n";
}

void BM_StrechaAttributePass(benchmark::State& state) {
  const std::string source = platform::Utf8ToOem(AttributePassSource());
  std::vector<testing::TPathPoint> ring;
  for (int i = 0; i < 199; ++i) {
    const double a = 2 * std::numbers::pi * i / 199;
    ring.push_back({static_cast<float>(10000 * std::cos(a)), static_cast<float>(10000 * std::sin(a))});
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<testing::TUndoFixture> drawing(std::in_place, 1);
    RegisterEntityRows();
    RegisterPathRows();
    TEntityRecord outline;
    testing::AddRoofOutline(outline, ring, drawing->layers[0]);
    const std::string file = drawing->Folder().Path("PASS.VXX");
    testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(source));
    if (!StartMacro(file)) {
      state.SkipWithError("the macro does not load");
      return;
    }
    TEntityImageBytes image;
    EncodeEntityImage(outline, image);
    VmWriteMemory(image, 5000, kEntityImageSize);
    VmWriteReal(6004, 0.5f);
    TVmRun run;
    state.ResumeTiming();
    VmRun(run);
    state.PauseTiming();
    std::int16_t edges = 0;
    VmReadInt16(6008, edges);
    if (Sys().vm.state != kVmHalted || edges != 199) {
      state.SkipWithError("the pass did not write every edge");
      return;
    }
    VmDiscardMemory();
    drawing.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StrechaAttributePass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
