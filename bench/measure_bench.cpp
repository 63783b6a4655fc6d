// The measuring commands' two long computations: the filtered totals walking 100,000 mixed lines,
// arcs and polylines (entities per second; the goal is 2 million), and the area of an entered
// contour of 10,000 vertices (the goal is 2 ms).
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "bench/mixed_drawing.h"
#include "commands2d/measure/length_totals.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"

namespace {

using namespace kv;

// Holds the drawing that the totals are summed over; the constructor body can fill it because the
// fixture member is already built by then.
struct TMixed {
  TMixed() : d(1, bench::kPages) {
    DrawingSettings().SetCurrentLayer(d.layers[0]);
    bench::FillMixedDrawing(d.layers[0], bench::kEntities, bench::kWidth, bench::kHeight);
  }
  testing::TDrawingFixture d;
};

void FilteredTotals(benchmark::State& state) {
  // Static, so the 100,000 entities are built on the first call only and shared by both arguments
  // and every repeated run, outside the timed loop.
  static TMixed drawing;
  TTotalsCriteria criteria;
  criteria.byColour = state.range(0) != 0;
  // The fill colours entity i with 1 + i % 15, so colour 3 falls on i = 2, 17, 32 and so on: 6,667
  // entities, all polylines because i % 3 is 2 there too.
  criteria.colour = 3;
  for (auto _ : state) benchmark::DoNotOptimize(SumLengthTotals(criteria));
  state.SetItemsProcessed(state.iterations() * bench::kEntities);
}
BENCHMARK(FilteredTotals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ContourArea(benchmark::State& state) {
  testing::TDrawingFixture d(1, bench::kPages);
  constexpr int kVertices = 10000;
  std::vector<testing::TPathPoint> points;
  points.reserve(kVertices);
  for (int i = 0; i < kVertices; ++i) {
    const double a = 2 * 3.141592653589793 * i / kVertices;
    // Even vertices lie at 1000 and odd ones at 900, giving a star-like contour that never crosses
    // itself.
    const float r = i % 2 ? 900.0f : 1000.0f;
    points.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  const testing::TPathChain chain = testing::BuildPath(points);
  // One iteration covers area, length and centroid together, so the reported time is their sum.
  for (auto _ : state) {
    float area = 0, length = 0;
    PathArea(chain.head, area);
    PathLength(chain.head, length);
    float centroidArea = 0;
    TVec3 centroid{}, moments{};
    PathCentroid(chain.head, centroidArea, true, true, centroid, moments);
    benchmark::DoNotOptimize(centroid);
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(ContourArea)->Unit(benchmark::kMillisecond);

}  // namespace
