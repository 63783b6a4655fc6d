// Rotating a selection: 100,000 lines turned about one centre in one undo step, and the undo of
// that step, in entities per second (every entity is journalled whole before it turns, so neither
// the turn nor its undo may grow faster than the selection).
#include <benchmark/benchmark.h>

#include "commands2d/transform/rotate.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"

namespace {

using namespace kv;

constexpr float kQuarterTurn = 1.5707963f;

// n lines on the first layer, every one in set 8; false when the store or the set refused one.
bool FillRotateSelection(testing::TDrawingFixture& drawing, int n) {
  ClearSelectionSet(kSelectionResultSet);
  for (int i = 0; i < n; ++i) {
    const TEntityAddress a = drawing.AddLine(drawing.layers[0], float(i % 1000), float(i / 1000));
    TEntityRecord r;
    if (!ReadEntity(r, a) || !AddToSelectionSet(kSelectionResultSet, r)) return false;
  }
  return true;
}

// One rotation of n lines and its undo in a new drawing: the turn timed, or else the undo.
void RotateLinesAndUndo(benchmark::State& state, int n, bool timeTurn) {
  state.PauseTiming();
  {
    testing::TDrawingFixture drawing(1);
    if (!InitUndoJournals()) state.SkipWithError("no undo journal");
    ClearUndoJournals();
    if (!FillRotateSelection(drawing, n)) state.SkipWithError("the store or the set is full");
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kSelectionResultSet);
    if (timeTurn) state.ResumeTiming();
    if (RotateSelection(filter, kQuarterTurn, MakeVec(500, 50, 0), false) != n)
      state.SkipWithError("not every line turned");
    if (timeTurn) {
      state.PauseTiming();
    } else {
      state.ResumeTiming();
      Undo();
      state.PauseTiming();
    }
    CloseUndoJournals();
  }
  state.ResumeTiming();
}

void BM_RotateLinesInOneStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) RotateLinesAndUndo(state, n, true);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RotateLinesInOneStep)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoRotationOfLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) RotateLinesAndUndo(state, n, false);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UndoRotationOfLines)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
