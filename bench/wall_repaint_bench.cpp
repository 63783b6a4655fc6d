// Repaints of walls and solids through the display's own generators: milliseconds per repaint of
// 10,000 walls with two openings each, in plan (the aim is under 100 ms on one core) and in a
// parallel view, and entities per second for 100,000 slabs and cones.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/mixed_drawing.h"
#include "bench/wall_grid.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "walls/wall_services.h"

namespace {

// ---- Walls ----------------------------------------------------------------------------------

// The wall grid in a 1000 x 800 window through VEZUR32, in the view kind given: 0 plan (the sides
// broken at the openings), 1 a parallel view (the sides whole, the openings over them).
void RepaintWallGrid(benchmark::State& state, std::int16_t viewKind) {
  using namespace kv;
  testing::TDrawingFixture drawing{1, bench::kPages};
  testing::THeadlessDisplay display(1000, 800, false);
  InstallWallServices();
  ViewState().SetViewKind(viewKind);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.8f);
  std::vector<TEntityRecord> walls;
  if (!bench::FillWallGrid(drawing.layers[0], walls)) state.SkipWithError("the store is full");
  for (auto _ : state) RepaintDrawing(1);
  state.SetItemsProcessed(state.iterations() * bench::kGridWalls);
}

void BM_RepaintWallsInPlan(benchmark::State& state) { RepaintWallGrid(state, 0); }
BENCHMARK(BM_RepaintWallsInPlan)->Unit(benchmark::kMillisecond);

void BM_RepaintWallsInAView(benchmark::State& state) { RepaintWallGrid(state, 1); }
BENCHMARK(BM_RepaintWallsInAView)->Unit(benchmark::kMillisecond);

// ---- Slabs and cones ------------------------------------------------------------------------



}  // namespace
