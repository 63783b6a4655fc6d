// Dimensions per second in a continuous chain of 1,000 linear dimensions given point by point
// through the engine's linear dimensioning command (mode 301) on the annotation harness: each point
// checked against the chain, the dimension built, laid out, stored as one entity in its undo step
// and drawn. Goal: 2,000 dimensions per second in a release build.
//
// Then the same chain edited point by point (mode 318): milliseconds to pick it by its middle
// dimension (every one of the 1,000 followed and highlighted), and to insert a point into that
// middle dimension (split in one undo step). Goal: under 100 ms per pick in a release build; no
// other program edits dimension chains point by point, so the goal is absolute.
#include <benchmark/benchmark.h>

#include "annotation/dimensions/chain_point_edit.h"
#include "annotation/dimensions/dimension_commands.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"

namespace {

using namespace kv;

constexpr int kDimensions = 1000;
constexpr float kStep = 4;  // drawing units between the chain's points, a few pixels apart

// The chain on a new harness, made through mode 301 as the first benchmark makes it.
void BuildChain(testing::TAnnotationHarness& h) {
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
}

void BM_ContinuousDimensionChain(benchmark::State& state) {
  std::size_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TAnnotationHarness h(4400, 480, 1);
      BuildChain(h);
      state.ResumeTiming();
      h.Run(kLinearDimensionMode);
      state.PauseTiming();
      stored = h.Chain(DrawingSettings().CurrentLayer()).size();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  if (stored != kDimensions) state.SkipWithError("not every point became a dimension");
  state.counters["dimensions/s"] = benchmark::Counter(
      static_cast<double>(kDimensions) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousDimensionChain)->Unit(benchmark::kMillisecond)->Iterations(3);

// The middle dimension of the chain spans 2206 .. 2210 (its line at y 300).
constexpr float kMiddleX = 210 + kStep * (kDimensions / 2) - kStep / 2;

// arg 0: the pick of the chain by its middle dimension; arg 1: a point inserted into it.
void BM_ChainPointEdit(benchmark::State& state) {
  const bool insert = state.range(0) == 1;
  std::int32_t highlighted = 0;
  std::size_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TAnnotationHarness h(4400, 480, 1);
      BuildChain(h);
      h.Run(kLinearDimensionMode);
      h.Key(FunctionKeyCode(1));
      h.Point(kMiddleX, 300);
      if (insert) {
        h.Run(kChainPointEditMode);
        h.Point(kMiddleX, 100);
        state.ResumeTiming();
        h.Run();
      } else {
        state.ResumeTiming();
        h.Run(kChainPointEditMode);
      }
      state.PauseTiming();
      highlighted = SelectionSetCount(kHighlightSelectionSet);
      stored = h.Chain(DrawingSettings().CurrentLayer()).size();
      h.Keys({FunctionKeyCode(20), FunctionKeyCode(20), FunctionKeyCode(20)});
      h.Run();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  const int chain = insert ? kDimensions + 1 : kDimensions;
  if (highlighted != chain || stored != static_cast<std::size_t>(chain)) state.SkipWithError("the chain was not picked whole");
}
BENCHMARK(BM_ChainPointEdit)->ArgName("insert")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
