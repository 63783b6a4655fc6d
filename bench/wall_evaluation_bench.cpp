// The walls' take-off: one full evaluation of the sides of 10,000 straight walls with a door and a
// window each, every side and end face walked piece by piece (pieces per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/mixed_drawing.h"
#include "database/access/entity_access.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "walls/measure/wall_evaluation.h"

namespace {

using namespace kv;

constexpr int kColumns = 100;
constexpr int kRows = 100;
constexpr int kWalls = kColumns * kRows;
// With walls 400 long and 20 thick, this leaves 100 between neighbours in a row and 480 between
// the rows.
constexpr float kPitch = 500;

// The opening copies the wall's axis and narrows it to the stretch from back to back + length; its
// depth is the wall's full thickness. The wall is stored again once the item has been added.
bool AddOpening(TEntityRecord& wall, std::int16_t kind, float back, float length) {
  TEntityRecord o;
  o.type = TEntityType::wallOpen;
  o.Kind = kind;
  o.Bound = wall.Bound;
  o.Bound.back = back;
  o.Bound.front = back + length;
  o.Depth = wall.Bound.width;
  return AddWallItem(o, wall) && StoreEntity(wall, false, false, true);
}

// The walls, row by row, 400 long and 20 thick, each with a door and a window.
bool FillWalls(testing::TDrawingFixture& drawing, std::vector<TEntityRecord>& walls) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const float x = column * kPitch, y = row * kPitch;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, {x, y, 0}, {x + 400, y, 250});
      wall.Bound.width = 20;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      if (!AddEntity(wall, CurrentEntityStyle(), drawing.layers[0])) return false;
      // In column 2, x is 1000: the wall runs from 1000 to 1400, the door from 1050 to 1140 and
      // the window from 1250 to 1350.
      if (!AddOpening(wall, 1, x + 50, 90) || !AddOpening(wall, 3, x + 250, 100)) return false;
      walls.push_back(wall);
    }
  }
  return true;
}

void BM_WallEvaluation(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  std::vector<TEntityRecord> walls;
  if (!FillWalls(drawing, walls)) state.SkipWithError("the store is full");
  std::int32_t handle = 0;
  TWallEvaluationResult result;
  // One handle serves all walls and iterations; creating it here and freeing it after the loop
  // keeps both out of the timing.
  WallEvaluation(kEvaluationCreate, handle, walls.front(), 0, result);
  std::int64_t pieces = 0;
  for (auto _ : state) {
    for (const TEntityRecord& wall : walls) {
      WallEvaluation(kEvaluationBegin, handle, wall, 0, result);
      for (std::int16_t side = 0; side < 4; ++side) {
        WallEvaluation(kEvaluationSide, handle, wall, side, result);
        // Only status 0 keeps the loop going. A positive status from the next call still counts a
        // piece but is the last, a negative one ends the side uncounted: 0, 0, 1 gives three
        // pieces, 0, -1 gives one. A side that opens with a status other than 0 adds none.
        while (result.status == 0) {
          WallEvaluation(kEvaluationNext, handle, wall, side, result);
          if (result.status >= 0) ++pieces;
        }
      }
    }
  }
  WallEvaluation(kEvaluationFree, handle, walls.front(), 0, result);
  state.SetItemsProcessed(pieces);
  state.counters["pieces per wall"] = static_cast<double>(pieces) / (double(state.iterations()) * kWalls);
}
BENCHMARK(BM_WallEvaluation)->Unit(benchmark::kMillisecond);

}  // namespace
