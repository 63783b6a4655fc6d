// One repaint of a drawing of 100,000 lines, arcs and polylines into a 1920 x 1080 window through
// VEZUR32, walked entity by entity (the null display list) or replayed from VUVEZU32's recording:
// milliseconds per frame.
#include <benchmark/benchmark.h>


#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "display/devices/display_list_driver.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kEntities = 100000;
constexpr int kPages = 4096;

struct TScreen {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display;
  explicit TScreen(bool displayList) : display(kWidth, kHeight, displayList) {
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
  }
  // A third each of lines, arcs and four-vertex polylines with one arc edge, spread over the window.
  bool Fill() {
    for (int i = 0; i < kEntities; ++i) {
      const float x = static_cast<float>((i * 37) % (kWidth - 40) + 20);
      const float y = static_cast<float>((i * 101) % (kHeight - 40) + 20);
      TEntityRecord r;
      switch (i % 3) {
        case 0:
          r = testing::TDrawingFixture::Line(x, y);
          r.pt2 = {x + 15, y + 7, 0};
          break;
        case 1:
          r.type = TEntityType::arc;
          r.Center = {x, y, 0};
          r.Radius = 8;
          r.Startang = 0;
          r.Endang = 2.5f;
          break;
        default: {
          const testing::TPathChain path =
              testing::BuildPath({{x, y}, {x + 12, y, 0.3f}, {x + 12, y + 9}, {x, y + 9}});
          r.type = TEntityType::polyline;
          r.firstVertex = path.head;
          r.lastVertex = path.tail;
          r.pclos = true;
          break;
        }
      }
      r.color = static_cast<std::int16_t>(1 + i % 15);
      if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0])) return false;
    }
    return true;
  }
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
