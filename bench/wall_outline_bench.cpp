// The walls' full plan outline: 10,000 straight walls in a grid, each with a door and a window,
// walked record by record (segments per second), and one repaint of them into a 1000 x 800 window
// through VEZUR32 with the wall generator in outline mode (milliseconds per frame; the goal is 60 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/mixed_drawing.h"
#include "bench/wall_grid.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "database/drawing/view_state.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "walls/outline/wall_outline.h"
#include "walls/wall_services.h"

namespace {

using namespace kv;

constexpr int kWalls = bench::kGridWalls;
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 800;

void BM_FullWallOutline(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  std::vector<TEntityRecord> walls;
  if (!bench::FillWallGrid(drawing.layers[0], walls)) state.SkipWithError("the store is full");
  std::int64_t segments = 0;
  for (auto _ : state) {
    for (const TEntityRecord& wall : walls) {
      TWallOutlineState outline;
      BeginWallOutline(wall, outline);
      TEntityRecord record;
      while (NextWallOutlineSegment(wall, outline, record, 0)) ++segments;
    }
  }
  state.SetItemsProcessed(segments);
  state.counters["segments per wall"] = static_cast<double>(segments) / (double(state.iterations()) * kWalls);
}
BENCHMARK(BM_FullWallOutline)->Unit(benchmark::kMillisecond);

void BM_RepaintWalls(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  testing::THeadlessDisplay display(kWindowWidth, kWindowHeight, false);
  InstallWallServices();
  ViewState().SetWord(view_at::kWallFlags, kWallFlagOutlineMode);  // the walls' outline walk draws
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.8f);
  std::vector<TEntityRecord> walls;
  if (!bench::FillWallGrid(drawing.layers[0], walls)) state.SkipWithError("the store is full");
  for (auto _ : state) RepaintDrawing(1);
  state.SetItemsProcessed(state.iterations() * kWalls);
}
BENCHMARK(BM_RepaintWalls)->Unit(benchmark::kMillisecond);

}  // namespace
