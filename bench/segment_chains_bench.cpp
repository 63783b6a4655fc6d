// Intersecting two closed outlines kept as segment chains: 1,000 segments each, every other one an
// arc, wavy rings that cross about 40 times. One IntersectChains per iteration on fresh copies (the
// call splits the chains it is given); building and freeing them is not timed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

#include "database/records/path_chains.h"
#include "database/regions/segment_chains.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"

namespace {

using kv::testing::TPathPoint;

std::vector<TPathPoint> WavyRing(double phase) {
  std::vector<TPathPoint> points;
  for (int i = 0; i < 1000; ++i) {
    const double t = 2 * std::numbers::pi * i / 1000;
    const double r = 5000 + 300 * std::sin(20 * t + phase);
    points.push_back({float(r * std::cos(t)), float(r * std::sin(t)), i % 2 ? 0.05f : 0.0f});
  }
  return points;
}

kv::TEntityRecord ChainOf(const std::vector<TPathPoint>& points) {
  const kv::testing::TPathChain path = kv::testing::BuildPath(points);
  kv::TEntityRecord r;
  r.type = kv::TEntityType::polyline;
  r.pclos = true;
  r.firstVertex = path.head;
  r.lastVertex = path.tail;
  return r;
}

void BM_IntersectChains(benchmark::State& state) {
  kv::testing::TDrawingFixture drawing(1);
  const std::vector<TPathPoint> a = WavyRing(0), b = WavyRing(std::numbers::pi);
  std::int64_t crossings = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kv::TEntityRecord ra = ChainOf(a), rb = ChainOf(b);
    state.ResumeTiming();
    benchmark::DoNotOptimize(kv::IntersectChains(ra, rb));
    state.PauseTiming();
    crossings = kv::LastChainCrossingCount();
    kv::FreePathChain(kv::DrawingStore(), ra.firstVertex, ra.lastVertex);
    kv::FreePathChain(kv::DrawingStore(), rb.firstVertex, rb.lastVertex);
    state.ResumeTiming();
  }
  state.counters["crossings"] = static_cast<double>(crossings);
}
BENCHMARK(BM_IntersectChains)->Unit(benchmark::kMillisecond);

}  // namespace
