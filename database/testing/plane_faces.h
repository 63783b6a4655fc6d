#pragma once
// Polygons and slabs for the tests of cuts and sections: an outline given in x and y is lifted
// onto the plane z = a x + b y + c, its holes likewise, slabs get their extrusion vector, and the
// face is stored on a layer and read back.
//
//   const TFacePlane slope{0.1f, 0.2f, 5};
//   TEntityRecord slab = AddPlaneFace(square, TEntityType::slab3d, slope, {0, 0, 3}, d.layers[1]);
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/records/holes.h"
#include "geometry/vectors.h"

namespace kv::testing {

struct TFacePlane {
  float a = 0, b = 0, c = 0;
  float At(float x, float y) const { return a * x + b * y + c; }
};

// everyOtherEdge draws only the edges from the even vertices, for tests that the results draw
// every edge whatever the source did.
inline TEntityRecord AddPlaneFace(const std::vector<TVec3>& outline, TEntityType type, const TFacePlane& plane,
                                  const TVec3& extrusion, TEntityAddress layer,
                                  const std::vector<std::vector<TVec3>>& holes = {}, bool everyOtherEdge = false) {
  TEntityRecord r;
  r.type = type;
  r.slab = type == TEntityType::slab3d;
  r.npnts = static_cast<std::int16_t>(outline.size());
  for (std::size_t i = 0; i < outline.size(); ++i) {
    r.poly[i] = {outline[i].x, outline[i].y, plane.At(outline[i].x, outline[i].y)};
    r.isln[i] = !everyOtherEdge || i % 2 == 0;
  }
  r.thick = AddVec(r.poly[0], extrusion);
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
  for (const std::vector<TVec3>& h : holes) {
    TEntityRecord hole;
    hole.npnts = static_cast<std::int16_t>(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) hole.poly[i] = {h[i].x, h[i].y, plane.At(h[i].x, h[i].y)};
    EXPECT_TRUE(AddHoleRecord(r, hole));
  }
  EXPECT_TRUE(ReadEntity(r, r.addr));
  return r;
}

}  // namespace kv::testing
