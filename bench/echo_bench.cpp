// Pointer moves per second over a 640 x 480 window through VEZUR32 while the rubber band drags
// 1,000 entities (echo 101): each move takes the dragged copies away at the old point and draws them
// at the new one, with the crosshair.
#include <benchmark/benchmark.h>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "engine/feedback/cursor.h"
#include "engine/input/event_layer.h"
#include "engine/ports/display.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

constexpr int kDraggedEntities = 1000;

void BM_MovesDraggingEntities(benchmark::State& state) {
  testing::TDrawingFixture drawing{1};
  testing::THeadlessDisplay display(640, 480, false);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  for (int i = 0; i < kDraggedEntities; ++i) {
    const float x = static_cast<float>((i * 37) % 200), y = static_cast<float>((i * 101) % 150);
    TEntityRecord r;
    if (i % 2 == 0) {
      r = testing::TDrawingFixture::Line(x, y);
      r.pt2 = {x + 15, y + 7, 0};
    } else {
      r.type = TEntityType::arc;
      r.Center = {x, y, 0};
      r.Radius = 8;
      r.Startang = 0;
      r.Endang = 2.5f;
    }
    r.color = static_cast<std::int16_t>(1 + i % 15);
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0])) state.SkipWithError("the store is full");
  }
  if (!StartEventLayer(nullptr)) state.SkipWithError("no event layer");
  EventLayer()->wait.cursorOn = 1;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetEchoDragEntities(filter, TVec3{100, 75, 0});
  TScreenCursorPort& cursor = ScreenCursorPort();
  cursor.ShowCursor();
  int i = 0;
  for (auto _ : state) {
    cursor.MoveCursor(200 + (i * 7) % 300, 150 + (i * 3) % 200);
    ++i;
  }
  cursor.HideCursor();
  state.SetItemsProcessed(state.iterations());
  StopEventLayer();
}
BENCHMARK(BM_MovesDraggingEntities)->Unit(benchmark::kMillisecond);

}  // namespace
