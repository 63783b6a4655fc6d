// Walls as closed polylines for 2D generation: 10,000 straight walls in a grid, each with a door
// and a window, turned into their outline polylines with the openings as holes (polylines per
// second; the goal is 20,000), and the take-off of their faces: one full evaluation of every side
// and end face of each, piece by piece (pieces per second). The walls are the shared grid of
// bench/wall_grid.h.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/mixed_drawing.h"
#include "bench/wall_grid.h"
#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "walls/outline/box_outline.h"
#include "walls/measure/wall_evaluation.h"
#include "walls/outline/outline_polylines.h"

namespace {

using namespace kv;

void BM_WallOutlinePolylines(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  std::vector<TEntityRecord> walls;
  if (!bench::FillWallGrid(drawing.layers[0], walls)) state.SkipWithError("the store is full");
  std::vector<TEntityAddress> made;
  made.reserve(walls.size());
  std::int64_t polylines = 0;
  for (auto _ : state) {
    for (const TEntityRecord& wall : walls) {
      TWallOutlineState outline;
      BeginWallOutline(wall, outline);
      TEntityAddress address;
      if (!MakeWallOutlinePolyline(wall, outline, address)) {
        state.SkipWithError("an outline polyline was not made");
        break;
      }
      made.push_back(address);
    }
    polylines += static_cast<std::int64_t>(made.size());
    // The store would fill up over the iterations: the polylines go again, untimed.
    state.PauseTiming();
    for (const TEntityAddress& address : made) {
      TEntityRecord polyline;
      if (ReadEntity(polyline, address)) DeleteEntity(polyline);
    }
    made.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(polylines);
}
BENCHMARK(BM_WallOutlinePolylines)->Unit(benchmark::kMillisecond);

void BM_WallEvaluation(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  std::vector<TEntityRecord> walls;
  if (!bench::FillWallGrid(drawing.layers[0], walls)) state.SkipWithError("the store is full");
  std::int32_t handle = 0;
  TWallEvaluationResult result;
  WallEvaluation(kEvaluationCreate, handle, walls.front(), 0, result);
  std::int64_t pieces = 0;
  for (auto _ : state) {
    for (const TEntityRecord& wall : walls) {
      WallEvaluation(kEvaluationBegin, handle, wall, 0, result);
      for (std::int16_t side = 0; side < 4; ++side) {
        WallEvaluation(kEvaluationSide, handle, wall, side, result);
        while (result.status == 0) {
          WallEvaluation(kEvaluationNext, handle, wall, side, result);
          if (result.status >= 0) ++pieces;
        }
      }
    }
  }
  WallEvaluation(kEvaluationFree, handle, walls.front(), 0, result);
  state.SetItemsProcessed(pieces);
  state.counters["pieces per wall"] =
      static_cast<double>(pieces) / (static_cast<double>(state.iterations()) * bench::kGridWalls);
}
BENCHMARK(BM_WallEvaluation)->Unit(benchmark::kMillisecond);

}  // namespace
