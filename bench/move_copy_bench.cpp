// Moving a selection: 10,000 and 100,000 lines moved by one displacement in one undo step, in
// entities per second (every entity is journalled and rewritten, so the time per entity must not
// grow with the selection); and one frame of the selection-first move's rubber band over 1,000
// selected entities drawn as themselves through VEZUR32.
#include <benchmark/benchmark.h>

#include "commands2d/transform/move_copy.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "engine/selection/selection_modes.h"

namespace {

using namespace kv;

constexpr int kEchoedEntities = 1000;

// n lines on the first layer, every one of them in set `set`; false when the store or the set
// refused one.
bool FillSelection(testing::TDrawingFixture& drawing, int n, int set) {
  ClearSelectionSet(set);
  for (int i = 0; i < n; ++i) {
    const TEntityAddress a = drawing.AddLine(drawing.layers[0], float(i % 1000), float(i / 1000));
    TEntityRecord r;
    if (!ReadEntity(r, a) || !AddToSelectionSet(set, r)) return false;
  }
  return true;
}

void BM_MoveLinesInOneStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      if (!FillSelection(drawing, n, kSelectionResultSet)) state.SkipWithError("the store or the set is full");
      state.ResumeTiming();
      MoveSelectionSet(MakeVec(10, 5, 0), kSelectionResultSet);
      state.PauseTiming();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MoveLinesInOneStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveEchoFrame(benchmark::State& state) {
  testing::TDrawingFixture drawing{1};
  testing::THeadlessDisplay display(640, 480, false);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  if (!FillSelection(drawing, kEchoedEntities, kMoveSelectionSet)) state.SkipWithError("the store is full");
  SetEchoEntityLimit(kEchoedEntities);
  TMoveEcho echo;
  echo.EchoBase = MakeVec(100, 75, 0);
  PrepareMoveEcho(echo);
  int i = 0;
  for (auto _ : state) {
    DrawMoveEcho(MakeVec(float(200 + (i * 7) % 300), float(150 + (i * 3) % 200), 0));
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kEchoedEntities);
}
BENCHMARK(BM_MoveEchoFrame)->Unit(benchmark::kMillisecond);

}  // namespace
