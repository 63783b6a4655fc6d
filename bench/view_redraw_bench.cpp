// One zoom step or pan key with its redraw, over a drawing of 100,000 lines in a 1000 x 800 window
// through VEZUR32: milliseconds per step, with the null display list (every step walks the drawing
// again) and with VUVEZU32's list (every step replays the recording).
//
// The lines cover the area the list records around the wider of the two zoom levels (the view
// enlarged by a margin of 1, twice its size each way), so the recording holds every line and the
// wider view shows about a quarter of them. Zoom steps alternate between that level and the one
// closer, pan keys between left and right by a quarter of the window, so the view stays where it
// began and, with the list, inside what was recorded: the list variants stop with an error if a
// step would leave it, as that step would measure a regeneration instead.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "display/views/zoom_pan.h"
#include "foundation/core/system_variables.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"

namespace {

using namespace kv;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kEntities = 100000;
constexpr int kPages = 4096;
constexpr int kWideStep = 9;  // 1:200 in the default table; a step of -1 reaches 1:100
constexpr int kRecordingMarginAt = 1016;  // i16 of the drawing settings, as the view window reads it
constexpr float kPanFraction = 0.25f;

struct TViewScreen {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display;

  explicit TViewScreen(bool displayList) : display(kWidth, kHeight, displayList) {
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(kZoomSteps));
    DrawingSettings().SetPanFraction(kPanFraction);
    DrawingSettings().SetShort(kRecordingMarginAt, 1);
    ZoomPanValues().locked = false;
    ZoomTable().SetStep(kWideStep);
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(kWideStep));
    ZoomTable().SetOrigin(0, 0);
    UpdateViewWindow();
  }

  // Short lines of every direction, scattered evenly (a low-discrepancy walk) over the view
  // enlarged `spread` times about its centre (twice: by half its size on each side).
  float height = 0;  // of every line (a line with a height is drawn as an upright face)

  bool Fill(double spread = 2) {
    const TViewWindow& v = ViewWindow();
    const double w = std::fabs(double{v.xmax} - v.xmin), h = std::fabs(double{v.ymax} - v.ymin);
    const double x0 = std::min(v.xmin, v.xmax) - w * (spread - 1) / 2;
    const double y0 = std::min(v.ymin, v.ymax) - h * (spread - 1) / 2;
    const double length = w / 200;
    for (int i = 0; i < kEntities; ++i) {
      const double fx = std::fmod(i * 0.6180339887498949, 1.0), fy = std::fmod(i * 0.7548776662466927, 1.0);
      const double angle = std::fmod(i * 0.5698402909980532, 1.0) * 6.283185307179586;
      const auto x = static_cast<float>(x0 + fx * spread * w), y = static_cast<float>(y0 + fy * spread * h);
      TEntityRecord r = testing::TDrawingFixture::Line(x, y);
      r.pt2 = {static_cast<float>(x + length * std::cos(angle)), static_cast<float>(y + length * std::sin(angle)),
               height};
      r.color = static_cast<std::int16_t>(1 + i % 15);
      if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0])) return false;
    }
    return true;
  }

  // The first full drawing; with the list it is the recording that the steps replay.
  bool Prepare(benchmark::State& state, bool displayList, double spread = 2) {
    if (displayList && Sys().displayListMode != 2) {
      state.SkipWithError("no display list");
      return false;
    }
    if (!Fill(spread)) {
      state.SkipWithError("the store is full");
      return false;
    }
    RepaintDrawing(1);
    return true;
  }
};

// Full regeneration: each step sets the new scale and walks every line of the drawing, clipping
// to the window.
void BM_ZoomStepRegenerate(benchmark::State& state) {
  TViewScreen screen(false);
  if (!screen.Prepare(state, false)) return;
  int steps = -1;
  for (auto _ : state) {
    ZoomStepRedraw(steps);
    steps = -steps;
  }
}
BENCHMARK(BM_ZoomStepRegenerate)->Unit(benchmark::kMillisecond);

// Full regeneration of a small part of a large drawing: the lines spread over ten times the wider
// view each way, so that view shows about 1% of them (the closer one a quarter of that).
void BM_ZoomStepRegenerateOnePercentShown(benchmark::State& state) {
  TViewScreen screen(false);
  if (!screen.Prepare(state, false, 10)) return;
  int steps = -1;
  for (auto _ : state) {
    ZoomStepRedraw(steps);
    steps = -steps;
  }
}
BENCHMARK(BM_ZoomStepRegenerateOnePercentShown)->Unit(benchmark::kMillisecond);

// Replay: the list was recorded around the wider view with its margin, so both levels lie inside
// it and each step only replays the recording at the new scale, without reading the drawing.
void BM_ZoomStepReplay(benchmark::State& state) {
  TViewScreen screen(true);
  if (!screen.Prepare(state, true)) return;
  int steps = -1, leaving = 0;
  for (auto _ : state) {
    leaving += ZoomLeavesDisplayList(steps) ? 1 : 0;
    ZoomStepRedraw(steps);
    steps = -steps;
  }
  if (leaving != 0) state.SkipWithError("a zoom step left the display list");
}
BENCHMARK(BM_ZoomStepReplay)->Unit(benchmark::kMillisecond);

// Full regeneration at the wider level: each key moves the origin a quarter of the window and
// walks every line again.
void BM_PanRegenerate(benchmark::State& state) {
  TViewScreen screen(false);
  if (!screen.Prepare(state, false)) return;
  std::int16_t key = kPanLeftKey;
  for (auto _ : state) {
    PanViewRedraw(key);
    key = key == kPanLeftKey ? kPanRightKey : kPanLeftKey;
  }
}
BENCHMARK(BM_PanRegenerate)->Unit(benchmark::kMillisecond);

// Replay: a quarter of the window stays inside the half window of margin recorded on each side,
// so each key replays the recording at the shifted origin.
void BM_PanReplay(benchmark::State& state) {
  TViewScreen screen(true);
  if (!screen.Prepare(state, true)) return;
  std::int16_t key = kPanLeftKey;
  int leaving = 0;
  for (auto _ : state) {
    leaving += PanLeavesDisplayList(key) ? 1 : 0;
    PanViewRedraw(key);
    key = key == kPanLeftKey ? kPanRightKey : kPanLeftKey;
  }
  if (leaving != 0) state.SkipWithError("a pan left the display list");
}
BENCHMARK(BM_PanReplay)->Unit(benchmark::kMillisecond);

// A whole redraw of 100,000 lines with heights, all of them in the window: in the plan, and in the
// isometric view, where every line goes through the view's model matrix (goal: within 1.5 times the
// plan's time).
void RedrawLinesWithHeights(benchmark::State& state, bool isometric) {
  TViewScreen screen(false);
  screen.height = 3072;
  InstallRenderServices();
  if (!screen.Prepare(state, false, 1)) return;
  if (isometric) SetIsometricView();
  for (auto _ : state) RepaintDrawing(1);
}
void BM_RedrawPlan(benchmark::State& state) { RedrawLinesWithHeights(state, false); }
void BM_RedrawIsometric(benchmark::State& state) { RedrawLinesWithHeights(state, true); }
BENCHMARK(BM_RedrawPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawIsometric)->Unit(benchmark::kMillisecond);

}  // namespace
