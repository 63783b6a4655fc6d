// Opens one input as a store file, the way a damaged drawing file would be opened, through a page
// cache of four pages so that blocks are evicted, written back and read again all the time. Every
// used slot is read and the chain from it walked; strings, byte runs, point pairs and matrices are
// read from it; then chains are resized, freed and allocated in the damaged store. What must hold
// for any input: no crash, no undefined behaviour, no walk longer than the store's slot count,
// and the counts of the store consistent with what it says.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target record_store_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/record_store_fuzz -max_total_time=3600 <copy> fuzz/corpus/record_store.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "fuzz/store_input.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

// Walks cost at most this many steps per input in all, so that one long chain read from every
// slot of it cannot make an input run for minutes; each walk is still bounded by the store.
constexpr long kStepBudget = 2'000'000;

// The pieces of the chain from a, counted as a reader walks them.
int WalkChain(TRecordStore& store, TEntityAddress a, long& budget) {
  const int limit = store.BlockCount * kSlotsPerBlock;
  int steps = 0;
  for (TEntityAddress at = a; !IsNilAddress(at) && steps < limit && budget > 0; --budget) {
    const std::uint8_t* piece = RecordPointer(store, at, false);
    if (!piece) break;
    at = LoadAddress(piece);
    ++steps;
  }
  Check(steps <= limit);
  return steps;
}

void ReadFrom(TRecordStore& store, TEntityAddress a, long& budget) {
  const int pieces = WalkChain(store, a, budget);
  TEntityAddress last, next;
  TShortString text;
  if (ReadShortStringChain(store, a, text, kShortStringMax, last, next)) {
    const std::uint8_t* first = RecordPointer(store, a, false);
    Check(first && first[4] == text.len);
  }
  // A run as long as the chain said it was, at most a few pieces.
  std::uint8_t bytes[8 * kPieceDataBytes];
  const int n = std::min<int>(pieces, 8) * kPieceDataBytes - 1;
  if (n >= 0) ReadBytesChain(store, a, bytes, last, next, n);
  TEntityAddress at = a;
  TVec3 p, q;
  bool flagA = false, flagB = false;
  ReadPointPair(store, at, p, q, flagA, flagB);
  at = a;
  TMat4 m;
  if (ReadMatrixPieces(store, at, m, true)) {
    for (const float element : m.m) Check(element == element);  // never a NaN
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetupStoreInput("kv_store_fuzz");
  Check(ready);
  WriteInput(data, size);
  TRecordStore& store = AuxiliaryStore();
  const std::int16_t opened = OpenRecordStore(InputFileName(), store);
  Check(opened == 0 || opened == -2);
  if (opened == 0) {
    Check(store.BlockCount >= 1 && store.BlockCount <= kMaxBlockCount);
    Check(static_cast<std::int64_t>(store.BlockCount) * kBlockSize == static_cast<std::int64_t>(size));
    std::int32_t used = 0;
    for (int b = 0; b < store.BlockCount; ++b) {
      const int count = BlockUsedCount(store, b);
      Check(count >= 1 && count <= kSlotsPerBlock);
      used += count;
    }
    Check(used == store.UsedTotal);

    long budget = kStepBudget;
    TEntityAddress firstUsed;
    SetNilAddress(firstUsed);
    for (int b = 0; b < store.BlockCount; ++b) {
      for (int slot = 1; slot < kSlotsPerBlock; ++slot) {
        const TEntityAddress a{static_cast<std::int16_t>(b), static_cast<std::int16_t>(slot * kSlotSize)};
        if (!IsSlotUsed(store, a)) continue;
        if (IsNilAddress(firstUsed)) firstUsed = a;
        ReadFrom(store, a, budget);
      }
    }

    // Writing into the damaged store: a chain resized, one freed, a new one made and read back.
    if (!IsNilAddress(firstUsed)) {
      ResizeRecordChain(store, firstUsed, 3);
      FreeRecordChain(store, firstUsed);
    }
    TEntityAddress head;
    if (AllocRecordChain(store, head, 4, true)) {
      Check(WalkChain(store, head, budget) >= 1);
      TEntityAddress last, next;
      const TShortString text("fuzz");
      if (WriteShortStringChain(store, head, text, last, next)) {
        TShortString back;
        Check(ReadShortStringChain(store, head, back, kShortStringMax, last, next) && back == text);
      }
      FreeRecordChain(store, head);
    }
    Check(store.UsedTotal >= store.BlockCount);
  }
  CloseRecordStoreEx(store, false, false);
  return 0;
}
