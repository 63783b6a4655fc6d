// Pointer moves per second over a 640 x 480 window through VEZUR32 while a dimension input drags
// its preview: the linear dimension through the cursor (with the line put at the baseline
// increment) and the outline of a dimension text. Goal: 20,000 moves per second in a release build.
#include <benchmark/benchmark.h>

#include "annotation/dimensions/dimension_inputs.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "engine/feedback/cursor.h"
#include "engine/input/event_layer.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

void Moves(benchmark::State& state, std::int16_t echoKind) {
  testing::TDrawingFixture drawing{1};
  testing::THeadlessDisplay display(640, 480, false);
  DefaultDrawingSettings(DrawingSettings());
  DrawingSettings().SetReal(settings_at::kDimBaselineIncrement, 40);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  if (!StartEventLayer(nullptr)) state.SkipWithError("no event layer");
  RegisterDimensionInputModes();
  TDimensionEchoData& echo = DimensionEchoData();
  echo.p1 = MakeVec(100, 100, 0);
  echo.p2 = MakeVec(400, 180, 0);
  echo.width = 200;
  echo.angle = 0.3f;
  EventLayer()->wait.cursorOn = 1;
  Sys().echoKind = echoKind;
  TScreenCursorPort& cursor = ScreenCursorPort();
  cursor.ShowCursor();
  int i = 0;
  for (auto _ : state) {
    cursor.MoveCursor(200 + (i * 7) % 300, 150 + (i * 3) % 200);
    ++i;
  }
  cursor.HideCursor();
  Sys().echoKind = 0;
  state.SetItemsProcessed(state.iterations());
  StopEventLayer();
}

void BM_MovesDraggingALinearDimension(benchmark::State& state) { Moves(state, kEchoLinearDimension); }
void BM_MovesDraggingATextBox(benchmark::State& state) { Moves(state, kEchoTextBox); }
BENCHMARK(BM_MovesDraggingALinearDimension);
BENCHMARK(BM_MovesDraggingATextBox);

}  // namespace
