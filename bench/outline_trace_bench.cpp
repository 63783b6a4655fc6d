// Room outlines traced along walls: a plan of rooms, each four walls joined at mitre corners, and
// the outline of every room traced from a point inside it and dropped again. In rooms per second
// in a plan of 1,000 walls; the goal is 1,000 rooms a second.
#include <benchmark/benchmark.h>

#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_joins.h"
#include "walls/core/wall_references.h"
#include "walls/outline/outline_trace.h"
#include "walls/testing/wall_fixture.h"

namespace {

using namespace kv;

constexpr int kWallsPerRoom = 4;
constexpr float kRoomSide = 300;
constexpr float kRoomPitch = 400;
constexpr float kWallWidth = 20;

bool AddWall(testing::TWallFixture& drawing, TVec3 from, TVec3 to, TEntityRecord& wall) {
  TWallAxis axis = InitAxis();
  to.z = 250;
  MakeLineAxis(axis, from, to);
  axis.width = kWallWidth;
  wall = drawing.AddWall(axis);
  return !IsNilAddress(wall.addr);
}

bool AddRoom(testing::TWallFixture& drawing, float x, float y) {
  const TVec3 c[4] = {{x, y, 0}, {x + kRoomSide, y, 0}, {x + kRoomSide, y + kRoomSide, 0}, {x, y + kRoomSide, 0}};
  TEntityRecord sides[4];
  for (int i = 0; i < 4; ++i) {
    if (!AddWall(drawing, c[i], c[(i + 1) % 4], sides[i])) return false;
  }
  for (int i = 0; i < 4; ++i) {
    TEntityRecord& a = sides[i];
    TEntityRecord& b = sides[(i + 1) % 4];
    RereadWall(a);
    RereadWall(b);
    if (!JoinWallsAtCorner(a, b, c[(i + 1) % 4], false, false)) return false;
  }
  return true;
}

void BM_TraceRooms(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0)) / kWallsPerRoom;
  testing::TWallFixture drawing;
  testing::TWallPicking picking(20);
  const int perRow = 25;
  {
    TReferenceIndexScope index;
    for (int r = 0; r < rooms; ++r) {
      if (!AddRoom(drawing, float(r % perRow) * kRoomPitch, float(r / perRow) * kRoomPitch)) {
        state.SkipWithError("a room cannot be built");
        return;
      }
    }
  }
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  std::int64_t traced = 0;
  for (auto _ : state) {
    for (int r = 0; r < rooms; ++r) {
      // Just inside the room's first wall, whose inner side lies 10 above its axis.
      const TVec3 point{float(r % perRow) * kRoomPitch + kRoomSide / 2, float(r / perRow) * kRoomPitch + 20, 0};
      float length = 0, area = 0;
      TEntityRecord outline;
      if (!CreateOutline(kOutlineByWalls, point, filter, length, area, drawing.layers[1], outline, 0, 250)) {
        state.SkipWithError("a room's outline cannot be traced");
        return;
      }
      DeleteEntity(outline);
      ++traced;
    }
  }
  state.SetItemsProcessed(traced);
}
BENCHMARK(BM_TraceRooms)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
