// The change command's colour given to 100,000 selected lines in one undo step, and the undo of
// that step, in entities per second (goal: 200,000 a second each way).
#include <benchmark/benchmark.h>

#include "commands2d/change/change_2d.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"

namespace {

using namespace kv;

// n lines on the first layer, every one in set 8; false when the store or the set refused one.
bool FillChangeSelection(testing::TDrawingFixture& drawing, int n) {
  ClearSelectionSet(kSelectionResultSet);
  for (int i = 0; i < n; ++i) {
    const TEntityAddress a = drawing.AddLine(drawing.layers[0], float(i % 1000), float(i / 1000));
    TEntityRecord r;
    if (!ReadEntity(r, a) || !AddToSelectionSet(kSelectionResultSet, r)) return false;
  }
  return true;
}

// One change of colour of n lines and its undo in a new drawing: the change timed, or else the undo.
void ChangeColourAndUndo(benchmark::State& state, int n, bool timeChange) {
  state.PauseTiming();
  {
    testing::TDrawingFixture drawing(1);
    if (!InitUndoJournals()) state.SkipWithError("no undo journal");
    ClearUndoJournals();
    if (!FillChangeSelection(drawing, n)) state.SkipWithError("the store or the set is full");
    static TChange2DState s;
    s = TChange2DState{};
    InitEntityFilter(s.filter);
    SetFilterSelectionSet(s.filter, kSelectionResultSet);
    s.toggles[kToggleC] = 1;
    s.colour = 3;
    if (timeChange) state.ResumeTiming();
    if (ChangeSelectedEntities(s, false) != n) state.SkipWithError("not every line changed");
    if (timeChange) {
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

void BM_ChangeColourInOneStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) ChangeColourAndUndo(state, n, true);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ChangeColourInOneStep)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoColourChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) ChangeColourAndUndo(state, n, false);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UndoColourChange)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
