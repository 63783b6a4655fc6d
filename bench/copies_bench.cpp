// Copying a selection: lines copied once by a displacement in one undo step, the break asked
// before every entity (entities per second; the move reaches about a million); and rectangular
// arrays of a selection, each copy placed, journalled and numbered (copies per second). A drawing
// store holds about 170,000 lines, so the copy takes 50,000 lines (100,000 with their copies) and
// the arrays stay near 100,000 copies: 100 x 100 items of 10 entities and 100 x 20 items of 50.
#include <benchmark/benchmark.h>

#include <string>

#include "commands2d/transform/array_copies.h"
#include "commands2d/transform/copy_by_vector.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"

namespace {

using namespace kv;

// n lines on the first layer, every one of them in set 8; false when the store or the set refused one.
bool FillSelection(testing::TDrawingFixture& drawing, int n) {
  ClearSelectionSet(kSelectionResultSet);
  for (int i = 0; i < n; ++i) {
    const TEntityAddress a = drawing.AddLine(drawing.layers[0], float(i % 1000), float(i / 1000));
    TEntityRecord r;
    if (!ReadEntity(r, a) || !AddToSelectionSet(kSelectionResultSet, r)) return false;
  }
  return true;
}

void BM_CopyLinesOnce(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      if (!FillSelection(drawing, n)) {
        state.SkipWithError("the store or the set is full");
        break;
      }
      state.ResumeTiming();
      const std::int32_t copied = RunCopyByVector(MakeVec(10, 5, 0), 1);
      state.PauseTiming();
      CloseUndoJournals();
      if (copied != n) {
        state.SkipWithError(("copied " + std::to_string(copied) + " of " + std::to_string(n)).c_str());
        break;
      }
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CopyLinesOnce)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RectangularArray(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  const int n = static_cast<int>(state.range(2));
  const std::int64_t copies = std::int64_t(side) * rows * n - n;
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      if (!FillSelection(drawing, n)) {
        state.SkipWithError("the store or the set is full");
        break;
      }
      TEntityFilter filter;
      InitEntityFilter(filter);
      SetFilterSelectionSet(filter, kSelectionResultSet);
      TRectangularArray array;
      array.countX = static_cast<std::int32_t>(side);
      array.countY = static_cast<std::int32_t>(rows);
      array.spacingX = 2000;
      array.spacingY = 2000;
      state.ResumeTiming();
      const std::int32_t placed = RunRectangularArray(filter, array);
      state.PauseTiming();
      CloseUndoJournals();
      if (placed != copies) {
        state.SkipWithError(("placed " + std::to_string(placed) + " of " + std::to_string(copies)).c_str());
        break;
      }
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * copies);
}
BENCHMARK(BM_RectangularArray)->Args({100, 100, 10})->Args({100, 20, 50})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
