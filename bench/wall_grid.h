#pragma once
// The walls the wall benchmarks share: 100 rows of 100 straight walls, 9 long and 2 wide on a
// pitch of 10, each with a door and a window 2 long.
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/wall_items.h"
#include "geometry/wall_axis.h"

namespace kv::bench {

inline constexpr int kWallColumns = 100;
inline constexpr int kWallRows = 100;
inline constexpr int kGridWalls = kWallColumns * kWallRows;
inline constexpr float kWallPitch = 10;

inline bool AddGridOpening(TEntityRecord& wall, std::int16_t kind, float back) {
  TEntityRecord o;
  o.type = TEntityType::wallOpen;
  o.Kind = kind;
  o.Bound = wall.Bound;
  o.Bound.back = back;
  o.Bound.front = back + 2;
  o.Depth = wall.Bound.width;
  return AddWallItem(o, wall) && StoreEntity(wall, false, false, true);
}

// The walls, row by row on the layer, as stored; false when the store is full.
inline bool FillWallGrid(TEntityAddress layer, std::vector<TEntityRecord>& walls) {
  walls.reserve(kGridWalls);
  for (int row = 0; row < kWallRows; ++row) {
    for (int column = 0; column < kWallColumns; ++column) {
      const float x = column * kWallPitch, y = row * kWallPitch + 5;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, {x, y, 0}, {x + 9, y, 250});
      wall.Bound.width = 2;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      if (!AddEntity(wall, CurrentEntityStyle(), layer)) return false;
      if (!AddGridOpening(wall, 1, x + 1) || !AddGridOpening(wall, 3, x + 5)) return false;
      walls.push_back(wall);
    }
  }
  return true;
}

}  // namespace kv::bench
