// Runs one input as a compiled macro: the bytes are the VM image from address 0 (the header's entry
// address and first free address included), written as a ".VXX" and loaded as the machine loads
// one, then run for a bounded number of instructions and closed, which writes it back. It runs on
// a fresh drawing of two layers holding a few entities, so that the rows on the system variables,
// the layers, the entity records, the filters, the selection sets, the attributes and the symbol
// definitions reach one. What must hold for any input: no crash, no undefined behaviour, no access outside the
// image, no hang, and a drawing store the integrity check finds sound.
//
// To fuzz for longer, build with clang and -DKV_FUZZ=ON (see record_store_fuzz.cpp), then
// build/fuzz/bin/macro_vm_fuzz -max_total_time=3600 <copy> fuzz/corpus/macro_vm.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "fuzz/store_input.h"
#include "macro/builtins/entity_rows.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

constexpr std::int64_t kInstructionBudget = 200'000;
// Inputs stay a few pages long: what the fuzzer varies is code, not bulk.
constexpr std::size_t kMaxImage = 4 * 4064;

// Lines on both layers, a polygon, a circle and a wall with an opening, the first line in
// selection set 1.
void FillDrawing(testing::TDrawingFixture& drawing) {
  for (int i = 0; i < 3; ++i) {
    drawing.AddLine(drawing.layers[0], static_cast<float>(10 * i));
    drawing.AddLine(drawing.layers[1], static_cast<float>(10 * i), 50);
  }
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(5, 3);
  AddEntity(polygon, CurrentEntityStyle(), drawing.layers[0]);
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {1, 1, 0};
  circle.Radius = 4;
  AddEntity(circle, CurrentEntityStyle(), drawing.layers[1]);
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 200);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  if (AddEntity(wall, CurrentEntityStyle(), drawing.layers[1])) {
    TEntityRecord opening;
    opening.type = TEntityType::wallOpen;
    opening.Bound = testing::TDrawingFixture::StraightAxis(50, 40);
    SetNilAddress(opening.ownerWall);
    AddWallItem(opening, wall);
  }
  TEntityRecord first;
  if (ReadEntity(first, drawing.Layer(drawing.layers[0]).first)) AddToSelectionSet(1, first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TDrawingFixture drawing(2, 16);
  FillDrawing(drawing);
  RegisterEntityRows();
  std::vector<std::uint8_t> image(data, data + std::min(size, kMaxImage));
  image.resize(std::max<std::size_t>(image.size(), 12), 0);
  // A macro's DELAY waits as long as it asks until a break key, which no one presses here; GDOPEN
  // would start the screen's driver, which is not what is fuzzed.
  for (std::uint8_t& b : image) {
    if (b == 148) b = 149;
    if (b == 133) b = 135;
  }
  const std::string path = drawing.Folder().Path("FUZZ.VXX");
  kv::testing::TVxxAssembler::Write(path, kv::testing::TVxxAssembler::FileOf(image));
  Check(VmLoadMemory(path) == kVmLoadOk);
  std::int32_t entry = 0, stack = 0;
  Check(VmReadInt32(kVmEntryAddressAt, entry) && VmReadInt32(kVmFirstFreeAt, stack));
  TVmRegisters& vm = Sys().vm;
  vm.ip = entry;
  vm.stackBase = vm.stackTop = stack;
  vm.stackLimit = kVmStackLimit;
  vm.fp = 0;
  vm.sourceLine = vm.sourceUnit = 0;
  try {
    // Yields hand a mode number to the engine; here the machine is simply entered again.
    for (int entries = 0; entries < 64; ++entries) {
      TVmRun run;
      VmRun(run, kInstructionBudget / 64);
      if (vm.state != kVmRunning) break;
    }
  } catch (const EVmArithmetic&) {
  }
  EndMacroEntityRows();
  VmCloseMemory();
  Check(CheckDrawingStore() == kCheckSound);
  return 0;
}
