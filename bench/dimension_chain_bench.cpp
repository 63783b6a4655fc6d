// Dimensions per second in a continuous chain of 1,000 linear dimensions given point by point
// through the engine's linear dimensioning command (mode 301) on the annotation harness: each point
// checked against the chain, the dimension built, laid out, stored as one entity in its undo step
// and drawn. Goal: 2,000 dimensions per second in a release build.
#include <benchmark/benchmark.h>

#include "annotation/dimensions/dimension_commands.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "foundation/modes/function_keys.h"

namespace {

using namespace kv;

constexpr int kDimensions = 1000;
constexpr float kStep = 4;  // drawing units between the chain's points, a few pixels apart

void BM_ContinuousDimensionChain(benchmark::State& state) {
  std::size_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TAnnotationHarness h(4400, 480, 1);
      testing::UseNewDrawingSettings();
      InitUndoJournals();
      ClearUndoJournals();
      TDrawingSettings& d = DrawingSettings();
      d.SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
      d.SetShort(settings_at::kDimDirection, 0);
      d.SetFlag(settings_at::kDimBaselineAuto, false);
      d.SetFlag(settings_at::kDimAsEntity, true);
      d.SetReal(settings_at::kDimChainTolerance, 0.5f);
      d.SetReal(settings_at::kDimTextSize, 10);  // the first text fits: no placement by hand
      ZoomTable().SetOrigin(0, 0);
      ZoomTable().SetCurrentFactor(1);
      UpdateViewWindow();
      h.Point(10, 100);
      h.Point(210, 100);
      h.Point(110, 300);
      h.Key(FunctionKeyCode(10));
      for (int i = 1; i < kDimensions; ++i) h.Point(210 + kStep * static_cast<float>(i), 100);
      h.Key(FunctionKeyCode(20));
      h.Key(FunctionKeyCode(20));
      state.ResumeTiming();
      h.Run(kLinearDimensionMode);
      state.PauseTiming();
      stored = h.Chain(d.CurrentLayer()).size();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  if (stored != kDimensions) state.SkipWithError("not every point became a dimension");
  state.counters["dimensions/s"] = benchmark::Counter(
      static_cast<double>(kDimensions) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousDimensionChain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
