// Moving a selection: 10,000 and 100,000 lines moved by one displacement in one undo step, in
// entities per second (every entity is journalled and rewritten, so the time per entity must not
// grow with the selection); and one frame of the selection-first move's rubber band over 1,000
// selected entities drawn as themselves through VEZUR32. The 3D move of 100,000 mixed spatial
// entities (3D lines, points, skew boxes) in one step, in entities per second, whose goal is at
// least half the 2D move's rate; and a 10 x 10 x 10 copy array of 100 entities, in copies per
// second.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "commands2d/transform/move_copy.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "database/records/entity_init.h"
#include "engine/selection/selection_modes.h"
#include "geometry/matrices.h"
#include "model3d/commands/transform_run.h"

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

// n spatial entities of three kinds on the first layer, all in set `set`.
bool FillSpatialSelection(testing::TDrawingFixture& drawing, int n, int set) {
  ClearSelectionSet(set);
  for (int i = 0; i < n; ++i) {
    const float x = float(i % 1000), y = float(i / 1000);
    TEntityRecord r;
    switch (i % 3) {
      case 0:
        InitEntityRecord(r, TEntityType::line3);
        r.pt1 = MakeVec(x, y, 0);
        r.pt2 = MakeVec(x + 1, y, 5);
        break;
      case 1:
        InitEntityRecord(r, TEntityType::pt);
        r.mrkpnt = MakeVec(x, y, 3);
        break;
      default:
        InitEntityRecord(r, TEntityType::skewbox);
        r.spnt1 = MakeVec(x, y, 0);
        r.spnt2 = MakeVec(x + 1, y, 0);
        r.spnt3 = MakeVec(x, y + 1, 0);
        r.spnt4 = MakeVec(x, y, 2);
        break;
    }
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0]) || !AddToSelectionSet(set, r)) return false;
  }
  return true;
}

void Run3D(int set, std::vector<TMat4> matrices, TTransform3DKind kind) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  TTransform3DRun job;
  job.kind = kind;
  job.matrices = std::move(matrices);
  Run3DTransform(filter, job);
}

void BM_Move3DMixedInOneStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      if (!FillSpatialSelection(drawing, n, kSelectionResultSet)) state.SkipWithError("the store or the set is full");
      state.ResumeTiming();
      Run3D(kSelectionResultSet, {MakeTranslation(10, 5, 3)}, TTransform3DKind::move);
      state.PauseTiming();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Move3DMixedInOneStep)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Copy3DArray(benchmark::State& state) {
  constexpr int kSources = 100, kSide = 10;
  const std::vector<TMat4> matrices = ArrayMatrices(MakeVec(2000, 2000, 500), kSide, kSide, kSide, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      if (!FillSpatialSelection(drawing, kSources, kSelectionResultSet)) state.SkipWithError("the store is full");
      state.ResumeTiming();
      Run3D(kSelectionResultSet, matrices, TTransform3DKind::copy);
      state.PauseTiming();
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSources * static_cast<std::int64_t>(matrices.size()));
}
BENCHMARK(BM_Copy3DArray)->Unit(benchmark::kMillisecond)->Iterations(3);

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
