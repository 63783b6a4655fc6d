// The binding's cost: the macro's roof row (B231) on a 10,000 x 8,000 rectangle against the direct
// call of GenerateRoof on the same outline, each in a new drawing. Goal: the row within 5 % of the
// direct call (µs per roof).
// Run a release build: build/release/bin/roof_rows_bench
// Measured when it was written (debug build with sanitizers, loaded machine): direct 5.0 ms, the row
// 5.2 ms, 3 % over.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/undo_fixture.h"
#include "geometry/testing/pixel_size.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/roof_rows.h"
#include "macro/records/entity_image.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

constexpr std::int32_t kImageAt = 20000;

const std::vector<testing::TPathPoint> kRectangle = {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}};

void BM_RoofDirect(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<testing::TUndoFixture> drawing(std::in_place, 3);
    testing::TPixelSizeScope pixel(0.1f);
    TEntityRecord outline;
    testing::AddRoofOutline(outline, kRectangle, drawing->layers[0]);
    state.ResumeTiming();
    // As the row does: the roof in an undo step of its own.
    BeginUndoStep();
    benchmark::DoNotOptimize(GenerateRoof(outline, drawing->layers[1], drawing->layers[2], false));
    EndUndoStep(Msg(1849));
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RoofDirect)->Unit(benchmark::kMicrosecond);

void BM_RoofRow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<testing::TUndoFixture> drawing(std::in_place, 3);
    testing::TPixelSizeScope pixel(0.1f);
    TEntityRecord outline;
    testing::AddRoofOutline(outline, kRectangle, drawing->layers[0]);
    RegisterRoofRows();  // the tables live in the drawing's context
    const std::string file = drawing->Folder().Path("ROOF.VXX");
    testing::TVxxAssembler::Write(
        file, testing::TVxxAssembler().File("PUSH4 " + std::to_string(kImageAt) + "\nPUSH4 " +
                                            std::to_string(VmAddressValue(drawing->layers[1])) + "\nPUSH4 " +
                                            std::to_string(VmAddressValue(drawing->layers[2])) +
                                            "\nPUSH1 0\nCALLB 231\nHALT\n.stack 30000\n"));
    if (VmLoadMemory(file) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    TEntityImageBytes image;
    EncodeEntityImage(outline, image);
    VmWriteMemory(image, kImageAt, kEntityImageSize);
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    vm.loaded = 1;
    TVmRun run;
    state.ResumeTiming();
    VmRun(run);
    state.PauseTiming();
    if (vm.state != kVmHalted) {
      state.SkipWithError(("the macro did not halt: " + (drawing->Infos().empty() ? std::string() : drawing->Infos().back())).c_str());
      return;
    }
    VmDiscardMemory();
    drawing.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RoofRow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
