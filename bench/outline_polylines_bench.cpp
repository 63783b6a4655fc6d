// Walls as closed polylines for 2D generation: 10,000 straight walls in a grid, each with a door
// and a window, turned into their outline polylines with the openings as holes (polylines per
// second; the goal is 20,000).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/mixed_drawing.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/outline_polylines.h"

namespace {

using namespace kv;

constexpr int kColumns = 100;
constexpr int kRows = 100;
constexpr int kWalls = kColumns * kRows;
constexpr float kPitch = 10;

bool AddBenchOpening(TEntityRecord& wall, std::int16_t kind, float back) {
  TEntityRecord o;
  o.type = TEntityType::wallOpen;
  o.Kind = kind;
  o.Bound = wall.Bound;
  o.Bound.back = back;
  o.Bound.front = back + 2;
  o.Depth = wall.Bound.width;
  return AddWallItem(o, wall) && StoreEntity(wall, false, false, true);
}

// The walls, row by row on the drawing's first layer, 9 long and 2 wide, each with a door and a
// window. Shared by the benchmarks of this file.
bool FillWallsWithOpenings(testing::TDrawingFixture& drawing, std::vector<TEntityRecord>& walls) {
  walls.reserve(kWalls);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const float x = column * kPitch, y = row * kPitch + 5;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, {x, y, 0}, {x + 9, y, 250});
      wall.Bound.width = 2;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      if (!AddEntity(wall, CurrentEntityStyle(), drawing.layers[0])) return false;
      const float back = wall.Bound.back;
      if (!AddBenchOpening(wall, 1, back + 1) || !AddBenchOpening(wall, 3, back + 5)) return false;
      walls.push_back(wall);
    }
  }
  return true;
}

void BM_WallOutlinePolylines(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  std::vector<TEntityRecord> walls;
  if (!FillWallsWithOpenings(drawing, walls)) state.SkipWithError("the store is full");
  std::vector<TEntityAddress> made;
  made.reserve(kWalls);
  std::int64_t polylines = 0;
  for (auto _ : state) {
    for (const TEntityRecord& wall : walls) {
      TWallOutlineState outline;
      BeginWallOutline(wall, outline);
      TEntityAddress address;
      if (!MakeWallOutlinePolyline(wall, outline, address)) {
        state.SkipWithError("an outline polyline was not made");
        break;
      }
      made.push_back(address);
    }
    polylines += static_cast<std::int64_t>(made.size());
    // The store would fill up over the iterations: the polylines go again, untimed.
    state.PauseTiming();
    for (const TEntityAddress& address : made) {
      TEntityRecord polyline;
      if (ReadEntity(polyline, address)) DeleteEntity(polyline);
    }
    made.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(polylines);
}
BENCHMARK(BM_WallOutlinePolylines)->Unit(benchmark::kMillisecond);

}  // namespace
