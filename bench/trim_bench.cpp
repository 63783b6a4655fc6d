// The cut to a cutting line and the trim between cutting edges: one cut run over 100,000 selected
// lines that all cross the cutting line (entities per second; every one is journalled, cut and
// written), and one trim of a line against 1,000 edges of set 15 (each edge is intersected once).
#include <benchmark/benchmark.h>

#include "commands2d/trim/cut_to_line.h"
#include "commands2d/trim/trim_between.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"

namespace {

using namespace kv;

// n lines of the first layer from (0, y) to (100, y), each into set `set`; false when refused.
bool FillLines(testing::TDrawingFixture& drawing, int n, int set, float x0, float y0, float dx, float dy) {
  ClearSelectionSet(set);
  for (int i = 0; i < n; ++i) {
    TEntityRecord r;
    const TEntityAddress a = drawing.AddLine(drawing.layers[0], 0, 0);
    if (!ReadEntity(r, a)) return false;
    r.pt1 = MakeVec(x0 + i * dx, y0 + i * dy, 0);
    r.pt2 = MakeVec(x0 + i * dx + (dy != 0 ? 100 : 0), y0 + i * dy + (dx != 0 ? 100 : 0), 0);
    if (!UpdateEntity(r) || !AddToSelectionSet(set, r)) return false;
  }
  return true;
}

void BM_CutLinesToALine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      if (!FillLines(drawing, n, kSelectionResultSet, 0, 0, 0, 0.01f)) state.SkipWithError("the store is full");
      TEntityFilter filter;
      InitEntityFilter(filter);
      SetFilterSelectionSet(filter, kSelectionResultSet);
      TEntityRecord cutter;
      MakeCuttingLine(cutter, MakeVec(50, -10, 0), MakeVec(50, 2000, 0));
      state.ResumeTiming();
      if (CutSelection(filter, cutter, MakeVec(100, 0, 0), MakeVec(0, 0, 0)) != n)
        state.SkipWithError("not every line was cut");
      state.PauseTiming();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CutLinesToALine)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TrimALineBetweenEdges(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      // Upright edges 1 apart, and the line across them all, also in set 15.
      if (!FillLines(drawing, n, kTrimEdgeSet, 0.5f, -50, 1, 0)) state.SkipWithError("the store is full");
      TEntityRecord line;
      if (!ReadEntity(line, drawing.AddLine(drawing.layers[0], 0, 0))) state.SkipWithError("no line");
      line.pt1 = MakeVec(0, 0, 0);
      line.pt2 = MakeVec(float(n), 0, 0);
      UpdateEntity(line);
      AddToSelectionSet(kTrimEdgeSet, line);
      state.ResumeTiming();
      if (!TrimBetweenEdges(MakeVec(float(n) / 2 + 0.25f, 0, 0))) state.SkipWithError("nothing picked");
      state.PauseTiming();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TrimALineBetweenEdges)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
