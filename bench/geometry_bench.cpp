// The innermost geometry of display and hit testing: the point transform and the squared
// distance of a point from a segment. Run a release build: build/release/bin/geometry_bench
#include <benchmark/benchmark.h>
#include <vector>

#include "geometry/distances.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

std::vector<TVec3> SamplePoints(int n) {
  std::vector<TVec3> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    points.push_back({static_cast<float>(i % 97) * 31.5f, static_cast<float>(i % 89) * -17.25f,
                      static_cast<float>(i % 13)});
  return points;
}

void BM_TransformPoint(benchmark::State& state) {
  const std::vector<TVec3> points = SamplePoints(1024);
  TMat4 m = MakeScale(1.5f, 1.5f, 1.0f);
  RotateMatrix(m, 2, 0.7f);
  TranslateMatrix(m, 1000.0f, -250.0f, 30.0f);
  for (auto _ : state) {
    for (const TVec3& p : points) benchmark::DoNotOptimize(TransformPoint(p, m));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_TransformPoint);

void BM_DistSqPointSegment(benchmark::State& state) {
  const std::vector<TVec3> points = SamplePoints(1024);
  const TVec3 a{-100.0f, 20.0f, 0.0f}, b{2500.0f, -900.0f, 0.0f};
  for (auto _ : state) {
    for (const TVec3& p : points) benchmark::DoNotOptimize(DistSqPointSegment(a, b, p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_DistSqPointSegment);

}  // namespace
}  // namespace kv
