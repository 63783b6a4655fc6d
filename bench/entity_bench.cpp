// Entity records through the record store: reading every entity of a full drawing store (16 MB of
// lines) and adding lines, with the default page cache and with the smallest one (4 pages), in
// entities per second.
#include <benchmark/benchmark.h>
#include <vector>

#include "database/records/entity_io.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"

namespace {

using namespace kv;

TEntityRecord Line(int i) {
  TEntityRecord r;
  r.type = TEntityType::line;
  r.color = 1;
  r.linetype = 1;
  r.width = 1;
  r.factor = 384;
  r.pt1 = {float(i), 0, 0};
  r.pt2 = {float(i), 100, 0};
  r.index = i + 1;
  return r;
}

// Adds a line in a fresh chain; false when the store is full.
bool AddLine(TRecordStore& store, int i, TEntityAddress& address) {
  TEntityRecord r = Line(i);
  if (!AllocRecordChain(store, address, TEntityPieceCount(r), true)) return false;
  r.addr = address;
  r.store = &store;
  return WriteEntityRecord(r);
}

void ReadFullStore(benchmark::State& state) {
  testing::TStoreFixture fixture(static_cast<int>(state.range(0)));
  std::vector<TEntityAddress> lines;
  TEntityAddress address;
  while (AddLine(fixture.Store(), static_cast<int>(lines.size()), address)) lines.push_back(address);
  if (fixture.Reopen() != 0) state.SkipWithError("the store cannot be opened again");
  for (auto _ : state) {
    for (const TEntityAddress& a : lines) {
      TEntityRecord r;
      benchmark::DoNotOptimize(ReadEntityFrom(r, a, fixture.Store()));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  state.counters["entities"] = static_cast<double>(lines.size());
}
BENCHMARK(ReadFullStore)->Arg(kDefaultCachePages)->Arg(kMinCachePages)->Unit(benchmark::kMillisecond);

void AddLines(benchmark::State& state) {
  constexpr int kLines = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TStoreFixture fixture(static_cast<int>(state.range(0)));
      state.ResumeTiming();
      TEntityAddress address;
      for (int i = 0; i < kLines; ++i) {
        if (!AddLine(fixture.Store(), i, address)) state.SkipWithError("the store is full");
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(AddLines)->Arg(kDefaultCachePages)->Arg(kMinCachePages)->Unit(benchmark::kMillisecond);

}  // namespace
