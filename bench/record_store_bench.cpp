// The record store filled to its last slot and read back, through the default page cache and
// through the smallest one (4 pages): every new piece is allocated and written as a record of
// three pieces would be, and reading resolves every used slot in address order.
// Run a release build: build/release/bin/record_store_bench
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace {

constexpr int kRecordPieces = 3;

// Fills the drawing store with chains of three pieces until it is full; the pieces written.
std::int64_t FillStore(TRecordStore& store) {
  std::uint8_t data[3 * kPieceDataBytes - 1];
  for (std::size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  std::int64_t pieces = 0;
  for (;;) {
    TEntityAddress head, last, next;
    if (!AllocRecordChain(store, head, kRecordPieces, true)) break;
    WriteBytesChain(store, head, data, last, next, sizeof data);
    pieces += kRecordPieces;
  }
  return pieces;
}

void BM_FillStore(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  std::int64_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TStoreFixture f(pages);
      state.ResumeTiming();
      pieces += FillStore(f.Store());
      benchmark::DoNotOptimize(FlushRecordStores());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(pieces);
}
BENCHMARK(BM_FillStore)->Arg(kDefaultCachePages)->Arg(kMinCachePages)->Unit(benchmark::kMillisecond);

void BM_ReadFullStore(benchmark::State& state) {
  testing::TStoreFixture f(static_cast<int>(state.range(0)));
  TRecordStore& store = f.Store();
  FillStore(store);
  std::int64_t read = 0;
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (int b = 0; b < store.BlockCount; ++b) {
      for (int slot = 1; slot < kSlotsPerBlock; ++slot) {
        const TEntityAddress a{static_cast<std::int16_t>(b), static_cast<std::int16_t>(slot * kSlotSize)};
        const std::uint8_t* p = RecordPointer(store, a, false);
        sum += p[4];
        ++read;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(read);
}
BENCHMARK(BM_ReadFullStore)->Arg(kDefaultCachePages)->Arg(kMinCachePages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
