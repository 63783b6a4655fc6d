// Opens one input as the drawing's store, the way a damaged drawing file would be checked, and runs
// the integrity check over it: once from the layer list, scratch layer, views and selection sets
// that its block 0 names (taken as they stand, unchecked), once more with the first used slots
// taken for the layer list and the scratch layer, and on every readable record as a single entity.
// The cache has four pages, so blocks are evicted and read again all the time. What must hold for
// any input: no crash, no undefined behaviour, no walk without end, and a result that is a code of
// the check.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target integrity_check_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/integrity_check_fuzz -max_total_time=3600 <copy> fuzz/corpus/record_store fuzz/corpus/integrity_check.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "fuzz/store_input.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

// Records looked at one by one, at most, per input.
constexpr int kRecordBudget = 256;

// The drawing's state as block 0 of the input gives it, every value as it stands.
void LoadState(const std::uint8_t* data, std::size_t size) {
  TDrawingState& state = DrawingState();
  state = TDrawingState{};
  ResetSelectionSets();
  if (size < kBlockSize) return;
  state.firstLayer = LoadAddress(data + 224);
  state.lastLayer = LoadAddress(data + 228);
  state.layerCount = LoadInt16(data + 232);
  state.scratchLayer = LoadAddress(data + 236);
  std::memcpy(state.viewState.bytes, data + 1696, kViewStateSize);
  std::uint8_t sets[kSelectionSetsImageSize];
  std::memcpy(sets, data + 2496, sizeof sets);
  DecodeSelectionSets(sets);
}

bool IsCheckResult(int result) { return result >= kCheckInterrupted && result <= MaxCheckCode(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetupStoreInput("kv_check_fuzz");
  Check(ready);
  WriteInput(data, size);
  TRecordStore& store = DrawingStore();
  const std::int16_t opened = OpenRecordStore(InputFileName(), store);
  Check(opened == 0 || opened == -2);
  if (opened == 0) {
    LoadState(data, size);
    Check(IsCheckResult(CheckDrawingStore()));

    std::vector<TEntityAddress> used;
    for (int b = 0; b < store.BlockCount && static_cast<int>(used.size()) < kRecordBudget; ++b) {
      for (int slot = 1; slot < kSlotsPerBlock && static_cast<int>(used.size()) < kRecordBudget; ++slot) {
        const TEntityAddress a{static_cast<std::int16_t>(b), static_cast<std::int16_t>(slot * kSlotSize)};
        if (IsSlotUsed(store, a)) used.push_back(a);
      }
    }
    if (!used.empty()) {
      DrawingState().firstLayer = used.front();
      DrawingState().lastLayer = used.back();
      DrawingState().scratchLayer = used[used.size() / 2];
      Check(IsCheckResult(CheckDrawingStore()));
    }
    for (const TEntityAddress a : used) {
      TEntityRecord record;
      if (ReadEntityFrom(record, a, store)) Check(IsCheckResult(CheckEntityRecord(record)));
    }
  }
  CloseRecordStoreEx(store, false, false);
  return 0;
}
