// The junction upkeep after a move: a plan of rooms, each four walls joined at mitre corners and
// a partition joined to two of them as tees, every wall moved by one displacement (its items
// with it, as the move command moves them), then UpdateAllWallJunctions over the set of all the
// walls. In walls per second at 1,000 and 10,000 walls; the goal is 50,000 walls a second at
// either size, and the time per wall at 10,000 within 1.5 times that at 1,000 (each junction's
// partner is found by its reference, so nothing may walk the layer or the drawing per wall).
#include <benchmark/benchmark.h>

#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_joins.h"
#include "walls/core/wall_references.h"

namespace {

using namespace kv;

constexpr int kWallsPerRoom = 5;
constexpr int kJunctionsPerRoom = 12;  // four corners and two tees, two halves each
constexpr float kRoomSide = 300;
constexpr float kRoomPitch = 400;
constexpr float kWallWidth = 20;
constexpr std::int16_t kWallSet = 8;

bool AddWall(testing::TDrawingFixture& drawing, TVec3 from, TVec3 to, std::vector<TEntityAddress>& walls,
             TEntityRecord& wall) {
  wall = TEntityRecord();
  wall.type = TEntityType::wall;
  wall.Bound = InitAxis();
  to.z = 250;
  MakeLineAxis(wall.Bound, from, to);
  wall.Bound.width = kWallWidth;
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  if (!AddEntity(wall, CurrentEntityStyle(), drawing.layers[0])) return false;
  walls.push_back(wall.addr);
  return true;
}

// One room with its lower left corner at (x, y): false when a wall cannot be stored or a join fails.
bool AddRoom(testing::TDrawingFixture& drawing, float x, float y, std::vector<TEntityAddress>& walls) {
  const TVec3 c[4] = {{x, y, 0}, {x + kRoomSide, y, 0}, {x + kRoomSide, y + kRoomSide, 0}, {x, y + kRoomSide, 0}};
  TEntityRecord sides[4];
  for (int i = 0; i < 4; ++i) {
    if (!AddWall(drawing, c[i], c[(i + 1) % 4], walls, sides[i])) return false;
  }
  for (int i = 0; i < 4; ++i) {
    TEntityRecord& a = sides[i];
    TEntityRecord& b = sides[(i + 1) % 4];
    RereadWall(a);
    RereadWall(b);
    if (!JoinWallsAtCorner(a, b, c[(i + 1) % 4], false, false)) return false;
  }
  const TVec3 bottom{x + kRoomSide / 2, y, 0}, top{x + kRoomSide / 2, y + kRoomSide, 0};
  TEntityRecord partition;
  if (!AddWall(drawing, bottom, top, walls, partition)) return false;
  for (const auto& [side, at] : {std::pair{0, bottom}, std::pair{2, top}}) {
    RereadWall(partition);
    RereadWall(sides[side]);
    if (!JoinWallToWallSide(partition, sides[side], at, false, false)) return false;
  }
  return true;
}

int CountJunctions(const std::vector<TEntityAddress>& walls) {
  int count = 0;
  for (TEntityAddress a : walls) {
    TEntityRecord wall;
    if (ReadEntity(wall, a)) count += static_cast<int>(WallItemsOf(wall, TEntityType::walljunc).size());
  }
  return count;
}

void BM_UpdateJunctionsAfterMove(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0)) / kWallsPerRoom;
  testing::TDrawingFixture drawing(1);
  std::vector<TEntityAddress> walls;
  {
    // Joins look their partners up by reference as well; the plan is not what is measured.
    TReferenceIndexScope index;
    const int perRow = 50;
    for (int r = 0; r < rooms; ++r) {
      if (!AddRoom(drawing, float(r % perRow) * kRoomPitch, float(r / perRow) * kRoomPitch, walls)) {
        state.SkipWithError("a room cannot be built");
        return;
      }
    }
  }
  ClearSelectionSet(kWallSet);
  for (TEntityAddress a : walls) {
    TEntityRecord wall;
    if (!ReadEntity(wall, a) || !AddToSelectionSet(kWallSet, wall)) {
      state.SkipWithError("the set is full");
      return;
    }
  }
  const int junctions = CountJunctions(walls);
  if (junctions != rooms * kJunctionsPerRoom) state.SkipWithError("the plan is not joined as designed");
  for (auto _ : state) {
    state.PauseTiming();
    for (TEntityAddress a : walls) {
      TEntityRecord wall;
      if (!ReadEntity(wall, a) || !MoveEntity(wall, MakeVec(10, 5, 0)) || !UpdateEntity(wall)) {
        state.SkipWithError("a wall cannot be moved");
      }
    }
    state.ResumeTiming();
    UpdateAllWallJunctions(kWallSet);
  }
  if (CountJunctions(walls) != junctions) state.SkipWithError("the upkeep changed the junctions");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(walls.size()));
}
BENCHMARK(BM_UpdateJunctionsAfterMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
