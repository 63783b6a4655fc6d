// One repaint of a drawing of 100,000 lines, arcs and polylines into a 1920 x 1080 window through
// VEZUR32, walked entity by entity (the null display list) or replayed from VUVEZU32's recording:
// milliseconds per frame.
#include <benchmark/benchmark.h>


#include "bench/mixed_drawing.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/devices/display_list_driver.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

using bench::kEntities;
using bench::kHeight;
using bench::kPages;
using bench::kWidth;

struct TScreen {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display;
  explicit TScreen(bool displayList) : display(kWidth, kHeight, displayList) {
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
  }
  // A third each of lines, arcs and four-vertex polylines with one arc edge, spread over the window.
  bool Fill() { return bench::FillMixedDrawing(drawing.layers[0], kEntities, kWidth, kHeight); }
};

void BM_RepaintDrawing(benchmark::State& state) {
  TScreen screen(false);
  if (!screen.Fill()) state.SkipWithError("the store is full");
  for (auto _ : state) RepaintDrawing(1);
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RepaintDrawing)->Unit(benchmark::kMillisecond);

void BM_RepaintRecordingTheDisplayList(benchmark::State& state) {
  TScreen screen(true);
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  if (!screen.Fill()) state.SkipWithError("the store is full");
  for (auto _ : state) RepaintDrawing(1);
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RepaintRecordingTheDisplayList)->Unit(benchmark::kMillisecond);

void BM_ReplayDisplayList(benchmark::State& state) {
  TScreen screen(true);
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  if (!screen.Fill()) state.SkipWithError("the store is full");
  RepaintDrawing(1);
  for (auto _ : state) RedrawDrawingWindow();
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_ReplayDisplayList)->Unit(benchmark::kMillisecond);

}  // namespace
