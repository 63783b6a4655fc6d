#pragma once
// Zone "A" from base 0 to top 3000, its construction layer current, with four walls of the width
// on the axes of the rectangle 0..x by 0..y, joined at the corners: the room the building parts'
// command tests trace.
#include <vector>

#include <gtest/gtest.h>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/zone_layers.h"
#include "database/testing/layer_records.h"
#include "walls/core/wall_joins.h"
#include "walls/testing/wall_fixture.h"

namespace kv::testing {

inline void AddZoneWithFourWalls(float x = 400, float y = 400, float width = 20) {
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
  ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
  const TVec3 corners[] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0}};
  std::vector<TEntityRecord> walls;
  for (int i = 0; i < 4; ++i) {
    TWallAxis a = InitAxis();
    const TVec3 q = corners[(i + 1) % 4];
    MakeLineAxis(a, corners[i], {q.x, q.y, 250});
    a.width = width;
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = a;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    walls.push_back(wall);
  }
  for (int i = 0; i < 4; ++i) {
    TEntityRecord a = Fresh(walls[i]), b = Fresh(walls[(i + 1) % 4]);
    ASSERT_TRUE(JoinWallsAtCorner(a, b, corners[(i + 1) % 4], false, false)) << i;
  }
}

// The entities of a layer kind of zone "A", of the type when one is given (-1 for any).
inline std::vector<TEntityRecord> ZoneEntities(std::string_view kind, int type = -1) {
  std::vector<TEntityRecord> out;
  TLayerRecord layer;
  if (!FindZoneLayer(layer, "A", kind, false)) return out;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  if (type >= 0) FilterAllowType(filter, type);
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    out.push_back(r);
  }
  return out;
}

}  // namespace kv::testing
