// Laying picked points into a polygon's plane, the edge-on test and the crossing test around a vertex.
#include "geometry/polygon_vertex_edit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "geometry/matrices.h"

namespace kv {
namespace {

TMat4 Identity() {
  TMat4 m;
  SetIdentity(m);
  return m;
}

TEST(PolygonVertexEdit, EdgeOnBelowATenthOfTheCosine) {
  const std::vector<TVec3> flat = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  const std::vector<TVec3> upright = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
  EXPECT_NEAR(ViewFacingCosine(flat.data(), 4, Identity()), 1, 1e-6);
  EXPECT_FALSE(IsSeenEdgeOn(flat.data(), 4, Identity()));
  EXPECT_TRUE(IsSeenEdgeOn(upright.data(), 4, Identity()));
  // Tilted about x: cos 0.09 is edge-on, cos 0.11 is not.
  for (const auto& [cosine, edgeOn] : {std::pair{0.09, true}, std::pair{0.11, false}}) {
    const TMat4 view = MakeRotation(0, static_cast<float>(std::acos(cosine)));
    EXPECT_EQ(IsSeenEdgeOn(flat.data(), 4, view), edgeOn) << cosine;
  }
  // No plane at all (collinear points) counts as edge-on.
  const std::vector<TVec3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(ViewFacingCosine(line.data(), 3, Identity()), 0);
}

TEST(PolygonVertexEdit, APickedPointLandsInThePlaneUnderTheCursor) {
  // A face tilted up along y, seen through a view turned about x.
  const std::vector<TVec3> face = {{0, 0, 0}, {100, 0, 0}, {100, 100, 50}, {0, 100, 50}};
  TMat4 view = MakeRotation(0, 0.4f);
  TranslateMatrix(view, 10, 20, -30);
  const TVec3 cursor = MakeVec(40, 30, 0);
  TVec3 placed{};
  ASSERT_TRUE(PlaceOnPolygonPlane(face.data(), 4, view, cursor, placed));
  const TVec3 seen = TransformPoint(placed, view);
  EXPECT_NEAR(seen.x, cursor.x, 1e-3);
  EXPECT_NEAR(seen.y, cursor.y, 1e-3);
  EXPECT_NEAR(placed.z, placed.y / 2, 1e-3) << "in the plane";
  // Seen exactly edge-on the line runs in the plane: nothing placed.
  const std::vector<TVec3> upright = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
  TVec3 untouched = MakeVec(7, 7, 7);
  EXPECT_FALSE(PlaceOnPolygonPlane(upright.data(), 4, Identity(), cursor, untouched));
  EXPECT_EQ(untouched.x, 7);
}

TEST(PolygonVertexEdit, CrossingsAroundAVertexAsTheViewShowsThem) {
  struct TCase {
    const char* name;
    std::vector<TVec3> points;
    int vertex;
    bool crossing;
  };
  const TCase cases[] = {
      {"square", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, 0, false},
      {"first vertex pulled across", {{50, 150, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, 0, true},
      {"bow tie", {{0, 0, 0}, {100, 100, 0}, {100, 0, 0}, {0, 100, 0}}, 1, true},
      {"a crossing away from the vertex is not looked at",
       {{0, 0, 0}, {100, 100, 0}, {100, 0, 0}, {0, 100, 0}, {-50, 50, 0}}, 4, false},
      {"flat triangle", {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, 1, true},
      {"triangle", {{0, 0, 0}, {50, 0, 0}, {100, 1, 0}}, 1, false},
      {"two points", {{0, 0, 0}, {50, 0, 0}}, 0, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsPolygonSelfIntersecting(c.points.data(), static_cast<int>(c.points.size()), c.vertex, Identity()),
              c.crossing)
        << c.name;
  }
  // An outline that crosses in plan does not as an elevation shows it (z taken as the screen's y).
  const std::vector<TVec3> raised = {{0, 0, 0}, {100, 100, 10}, {100, 0, 20}, {0, 100, 30}};
  const TMat4 front{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
  EXPECT_TRUE(IsPolygonSelfIntersecting(raised.data(), 4, 1, Identity()));
  EXPECT_FALSE(IsPolygonSelfIntersecting(raised.data(), 4, 1, front));
}

}  // namespace
}  // namespace kv
