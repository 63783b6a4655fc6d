#pragma once
// Roof and slab bodies for tests: planar faces given by their 3D vertices, stored on a layer and
// gathered in a numbered selection set, and axis-parallel boxes as six outward-facing quads.
//
//   TFaceBodyBuilder body(d.layers[0], 1);
//   body.Box({0, 0, 0}, {10, 10, 10});
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "geometry/vectors.h"

namespace kv::testing {

class TFaceBodyBuilder {
 public:
  TFaceBodyBuilder(TEntityAddress layer, int set) : layer_(layer), set_(set) {}

  TEntityRecord Face(const std::vector<TVec3>& points, TEntityType type = TEntityType::polygon) {
    TEntityRecord r;
    r.type = type;
    r.slab = type == TEntityType::slab3d;
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      r.poly[i] = points[i];
      r.isln[i] = true;
    }
    if (type == TEntityType::slab3d) r.thick = {points[0].x, points[0].y, points[0].z - 5};
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer_));
    EXPECT_TRUE(AddToSelectionSet(set_, r));
    EXPECT_TRUE(ReadEntity(r, r.addr));
    return r;
  }

  // The six faces of the box from lo to hi, each counter-clockwise seen from outside.
  void Box(const TVec3& lo, const TVec3& hi) {
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    Face({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}});  // bottom
    Face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}});  // top
    Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}});  // front (y0)
    Face({{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}});  // back (y1)
    Face({{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}});  // left (x0)
    Face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}});  // right (x1)
  }

 private:
  TEntityAddress layer_;
  int set_;
};

}  // namespace kv::testing
