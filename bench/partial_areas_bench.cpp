// Automatic splits of orthogonal outlines into partial areas: a histogram of columns of varying
// height, 100, 500 and 2000 vertices. Each call makes both trial splits and keeps one; deleting
// the pieces again is not timed.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

#include "building/roofgeometry/partial_areas.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"

namespace {

// 2 k + 2 vertices: the base, then k columns from right to left, each 10 wide.
std::vector<kv::testing::TPathPoint> Histogram(int vertices) {
  const int k = (vertices - 2) / 2;
  std::vector<kv::testing::TPathPoint> points{{0, 0}, {10.0f * k, 0}};
  std::uint32_t seed = 178;
  int previous = 0;
  for (int i = k - 1; i >= 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    int h = 30 + static_cast<int>((seed >> 8) % 170);
    if (h == previous) ++h;
    points.push_back({10.0f * (i + 1), float(h)});
    points.push_back({10.0f * i, float(h)});
    previous = h;
  }
  return points;
}

void ClearLayer(kv::TEntityAddress layer) {
  kv::TEntityFilter f;
  kv::InitEntityFilter(f);
  kv::SetFilterLayer(f, layer);
  std::vector<kv::TEntityAddress> found;
  for (kv::TEntityAddress at = kv::FirstFilteredEntity(f); !kv::IsNilAddress(at);) {
    kv::TEntityRecord r;
    if (!kv::ReadEntity(r, at)) break;
    found.push_back(at);
    at = kv::NextFilteredEntity(r, f);
  }
  for (const kv::TEntityAddress& at : found) {
    kv::TEntityRecord r;
    if (kv::ReadEntity(r, at)) kv::DeleteEntity(r);
  }
}

void BM_PartialAreasOrthogonal(benchmark::State& state) {
  kv::testing::TDrawingFixture drawing(2);
  kv::TEntityRecord outline;
  kv::testing::AddRoofOutline(outline, Histogram(static_cast<int>(state.range(0))), drawing.layers[0]);
  bool result = false;
  for (auto _ : state) {
    kv::TEntityAddress target = drawing.layers[1];
    result = kv::PartialAreas(outline, {}, target, true);
    state.PauseTiming();
    ClearLayer(drawing.layers[1]);
    state.ResumeTiming();
  }
  state.counters["result"] = result;
}
BENCHMARK(BM_PartialAreasOrthogonal)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
