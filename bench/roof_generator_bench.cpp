// The roof generator on a rectangle, an L, a 50-gon and a 199-point star, each edge with 1, 3 or 9
// slope steps (a "%" group of rising, flattening steps), the roof written to two layers of a new
// drawing each time. Goal: under 1 ms for the rectangle and under 250 ms for the star with 9 steps.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/tolerance.h"

namespace {

using namespace kv;

std::vector<testing::TPathPoint> Shape(int which) {
  switch (which) {
    case 0: return {{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}};
    case 1: return {{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}};
    default: {
      const int n = which == 2 ? 50 : 199;
      std::vector<testing::TPathPoint> pts;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double r = which == 2 ? 1000 : (i % 2 ? 600 : 1000);
        pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
      }
      return pts;
    }
  }
}

// Every edge names group G; G's k steps rise from 50 degrees down to 20, 100 units apart.
void Steps(TEntityRecord& outline, int edges, int k) {
  std::vector<std::pair<float, float>> steps;
  for (int m = 0; m < k; ++m)
    steps.emplace_back(static_cast<float>((50 - 30.0 * m / 9) * std::numbers::pi / 180), static_cast<float>(100 * m));
  testing::AddRoofString(outline, "%G", testing::RoofStepList(static_cast<std::int16_t>(k), steps));
  for (int e = 1; e <= edges; ++e)
    testing::AddRoofString(outline, testing::RoofEdgeName(e), testing::RoofGroupRef("G"));
}

void BM_Roof(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0)), steps = static_cast<int>(state.range(1));
  const std::vector<testing::TPathPoint> pts = Shape(shape);
  for (auto _ : state) {
    state.PauseTiming();
    testing::TDrawingFixture drawing(3);
    GeometryState().WorldPixelSize = 0.1f;
    TEntityRecord outline;
    testing::AddRoofOutline(outline, pts, drawing.layers[0]);
    Steps(outline, static_cast<int>(pts.size()), steps);
    state.ResumeTiming();
    benchmark::DoNotOptimize(GenerateRoof(outline, drawing.layers[1], drawing.layers[2], false));
    state.PauseTiming();
    GeometryState().WorldPixelSize = 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Roof)
    ->ArgNames({"shape", "steps"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 3, 9}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
