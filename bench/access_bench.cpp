// Entity and layer access: walking a drawing of 100,000 lines on ten layers along the layer
// chains, by links only and reading every entity, and adding the lines through AddEntity, in
// entities per second, with the default page cache and with the smallest one (4 pages).
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"

namespace {

using namespace kv;

constexpr int kEntities = 100000;
constexpr int kLayers = 10;

// Adds the lines, spread over the layers in turn; false when the store is full.
bool AddLines(const testing::TDrawingFixture& drawing) {
  for (int i = 0; i < kEntities; ++i) {
    TEntityRecord r = testing::TDrawingFixture::Line(float(i), 0);
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[i % kLayers])) return false;
  }
  return true;
}

// Every entity of every layer, by the layers' chains: the count walked.
template <bool kRead>
int WalkLayers() {
  TRecordStore& store = DrawingStore();
  int count = 0;
  TLayerRecord layer;
  for (TEntityAddress l = DrawingState().firstLayer; !IsNilAddress(l) && ReadLayer(l, layer); l = layer.next) {
    for (TEntityAddress at = layer.first; !IsNilAddress(at); ++count) {
      if constexpr (kRead) {
        TEntityRecord r;
        if (!ReadEntity(r, at)) break;
        at = r.next;
      } else {
        at = GetStoredNext(store, at);
      }
    }
  }
  return count;
}

template <bool kRead>
void WalkByLayerChain(benchmark::State& state) {
  testing::TDrawingFixture drawing(kLayers, static_cast<int>(state.range(0)));
  if (!AddLines(drawing)) state.SkipWithError("the store is full");
  for (auto _ : state) {
    const int walked = WalkLayers<kRead>();
    if (walked != kEntities) state.SkipWithError("the walk missed entities");
    benchmark::DoNotOptimize(walked);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK_TEMPLATE(WalkByLayerChain, false)
    ->Arg(kDefaultCachePages)
    ->Arg(kMinCachePages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(WalkByLayerChain, true)
    ->Arg(kDefaultCachePages)
    ->Arg(kMinCachePages)
    ->Unit(benchmark::kMillisecond);

void AddEntities(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(kLayers, static_cast<int>(state.range(0)));
      state.ResumeTiming();
      if (!AddLines(drawing)) state.SkipWithError("the store is full");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(AddEntities)->Arg(kDefaultCachePages)->Arg(kMinCachePages)->Unit(benchmark::kMillisecond);

}  // namespace
