#include "geometry/planes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

float OnPlane(const TPlane& e, const TVec3& p) { return e.a * p.x + e.b * p.y + e.c * p.z + e.d; }

TEST(Planes, PlaneThroughPoints) {
  const TVec3 p1{1, 0, 2}, p2{3, 1, 2}, p3{0, 4, 2};
  const TPlane e = PlaneThroughPoints(p1, p2, p3);
  // The normal is (p2 - p1) x (p3 - p1), not normalised: (0, 0, 9).
  EXPECT_EQ(e.a, 0.0f);
  EXPECT_EQ(e.b, 0.0f);
  EXPECT_EQ(e.c, 9.0f);
  for (const TVec3& p : {p1, p2, p3}) EXPECT_EQ(OnPlane(e, p), 0.0f);
  const TPlane tilted = PlaneThroughPoints({1, 2, 3}, {-2, 5, 1}, {4, 0, -3});
  for (const TVec3& p : {TVec3{1, 2, 3}, TVec3{-2, 5, 1}, TVec3{4, 0, -3}})
    EXPECT_NEAR(OnPlane(tilted, p), 0.0f, 1e-4);
}

TEST(Planes, PolygonNormalByTheRightHandRule) {
  const TVec3 ccw[] = {{0, 0, 5}, {4, 0, 5}, {4, 3, 5}, {0, 3, 5}};
  const TVec3 cw[] = {{0, 3, 5}, {4, 3, 5}, {4, 0, 5}, {0, 0, 5}};
  EXPECT_EQ(PolygonNormal(ccw, 4), (TVec3{0, 0, 1}));
  EXPECT_EQ(PolygonNormal(cw, 4), (TVec3{0, 0, -1}));
  EXPECT_EQ(PolygonNormal(ccw, 2), ZeroVec);
  const TVec3 line[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  EXPECT_EQ(PolygonNormal(line, 3), ZeroVec);
  // Twice the area: 24 for the 4 x 3 rectangle.
  EXPECT_EQ(PolygonAreaVector(ccw, 4), (TVec3{0, 0, 24}));
  EXPECT_EQ(PolygonAreaVector(ccw, 2), ZeroVec);
  const TPlane e = PolygonPlane(ccw, 4);
  EXPECT_EQ(e.c, 1.0f);
  EXPECT_EQ(e.d, -5.0f);
  // A vertical L-shape, not convex, counter-clockwise seen from +x.
  const TVec3 wall[] = {{0, 2, 0}, {0, 2, 10}, {0, 0, 10}, {0, 0, 4}, {0, 1, 4}, {0, 1, 0}};
  EXPECT_EQ(PolygonNormal(wall, 6), (TVec3{1, 0, 0}));
}

TEST(Planes, PlaneBasisSwitchesAtPointTwelve) {
  // The comparison is with 0.12 in double: 0.12f lies below it and still takes the first rule.
  const struct {
    TVec3 n;
    TVec3 v;
  } cases[] = {
      {{0.12f, 0.6f, 0.8f}, {0, -0.8f, 0.6f}},
      {{std::nextafter(0.12f, 1.0f), 0.1f, 0.8f}, {-0.8f, 0, std::nextafter(0.12f, 1.0f)}},
      {{0.6f, 0.6f, 0.1f}, {-0.6f, 0.6f, 0}},
      {{0.6f, 0.6f, 0.5f}, {1, 1, -2.4f}},
  };
  const TVec3 p{10, 20, 30};
  for (const auto& c : cases) {
    TVec3 origin, u, v;
    MakePlaneBasis(c.n, p, origin, u, v);
    EXPECT_EQ(origin, p);
    EXPECT_THAT(SubVec(v, p), VecNear(c.v, 2e-6f)) << c.n.x;
    // Both directions lie in the plane, and u = n x v.
    EXPECT_NEAR(DotVec(c.n, SubVec(v, p)), 0, 2e-6);
    EXPECT_THAT(SubVec(u, p), VecNear(CrossVec(c.n, SubVec(v, p)), 2e-6f));
  }
}

TEST(Planes, LineThroughPointsMeetsPlane) {
  const TPlane floor{0, 0, 2, -4};  // z = 2
  TVec3 point;
  ASSERT_TRUE(IntersectPointsLinePlane({1, 1, 0}, {1, 1, 10}, floor, 0.001f, point));
  EXPECT_EQ(point, (TVec3{1, 1, 2}));
  ASSERT_TRUE(IntersectPointsLinePlane({0, 0, 4}, {2, 0, 3}, floor, 0.001f, point));
  EXPECT_EQ(point, (TVec3{4, 0, 2}));  // beyond q: the line, not the segment
  // Parallel within SmallTolerance, or p and q the same: false and p.
  EXPECT_FALSE(IntersectPointsLinePlane({0, 0, 5}, {100, 0, 5.001f}, floor, 0.001f, point));
  EXPECT_EQ(point, (TVec3{0, 0, 5}));
  EXPECT_FALSE(IntersectPointsLinePlane({0, 0, 5}, {0, 0, 5.0005f}, floor, 0.001f, point));
  EXPECT_EQ(point, (TVec3{0, 0, 5}));
}

TEST(Planes, PointAlongDirectionOntoPlane) {
  const TPlane wall{1, 0, 0, -3};  // x = 3
  TVec3 p{0, 1e-7f, 7};
  ASSERT_TRUE(IntersectLinePlane(wall, p, {1, 0, 0}));
  EXPECT_EQ(p, (TVec3{3, 0, 7}));  // tiny components snapped to 0
  TVec3 q{0, 5, 5};
  EXPECT_FALSE(IntersectLinePlane(wall, q, {0, 1, 0}));
  EXPECT_EQ(q, (TVec3{0, 5, 5}));
}

// The line runs on beyond its segment; a direction that meets the normal at 1e-6 or less counts as
// parallel even where the relative test of IntersectLinePlane would find a point.
TEST(Planes, LineWithPlaneOnTheInfiniteLine) {
  const TPlane floor{0, 0, 2, -10};  // z = 5
  TVec3 x{};
  ASSERT_TRUE(IntersectLineWithPlane({1, 2, 0}, {1, 3, 1}, floor, x));
  EXPECT_THAT(x, VecNear(TVec3{1, 7, 5}, 1e-5f));
  ASSERT_TRUE(IntersectLineWithPlane({0, 0, 9}, {2, 0, 7}, floor, x));
  EXPECT_THAT(x, VecNear(TVec3{4, 0, 5}, 1e-5f));
  x = {7, 7, 7};
  EXPECT_FALSE(IntersectLineWithPlane({0, 0, 1}, {5, 5, 1}, floor, x));
  EXPECT_THAT(x, VecNear(TVec3{7, 7, 7}, 0.0f));
  const TPlane tiny{0, 0, 1e-4f, 0};
  EXPECT_FALSE(IntersectLineWithPlane({0, 0, 1}, {0, 0, 1.005f}, tiny, x));
  TVec3 dir{0, 0, 0.005f}, at{0, 0, 1};
  EXPECT_TRUE(IntersectLinePlane(tiny, at, dir));
}

// The outline's plane: the Newell sums reversed and halved, through the first point. Each outline
// is checked against the sums written out, the plane passing through every vertex, and the
// magnitude being the area.
TEST(Planes, OutlinePlaneByReversedNewellSums) {
  const std::vector<std::vector<TVec3>> outlines = {
      {{0, 0, 0}, {4, 0, 2}, {4, 3, 2}, {0, 3, 0}},                          // a tilted quad
      {{0, 0, 1}, {6, 0, 1}, {6, 4, 1}, {4, 4, 1}, {3, 1, 1}, {2, 4, 1}},  // a concave hexagon, counter-clockwise
      {{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}},                          // clockwise seen from above
  };
  for (const std::vector<TVec3>& o : outlines) {
    const int n = static_cast<int>(o.size());
    double a = 0, b = 0, c = 0;
    for (int i = 0; i < n; ++i) {
      const TVec3& p = o[i];
      const TVec3& q = o[(i + 1) % n];
      a += 0.5 * (p.z + q.z) * (q.y - p.y);
      b += 0.5 * (p.x + q.x) * (q.z - p.z);
      c += 0.5 * (p.y + q.y) * (q.x - p.x);
    }
    const TPlane e = OutlinePlane(o.data(), n);
    EXPECT_NEAR(e.a, a, 1e-4);
    EXPECT_NEAR(e.b, b, 1e-4);
    EXPECT_NEAR(e.c, c, 1e-4);
    EXPECT_NEAR(e.d, -(a * o[0].x + b * o[0].y + c * o[0].z), 1e-4);
    for (const TVec3& p : o) EXPECT_NEAR(OnPlane(e, p), 0, 1e-4);
  }
  // The quad spans (4, 0, 2) and (0, 3, 0); its normal points below, for it runs
  // counter-clockwise.
  const TPlane quad = OutlinePlane(outlines[0].data(), 4);
  EXPECT_NEAR(std::sqrt(quad.a * quad.a + quad.b * quad.b + quad.c * quad.c), std::sqrt(180.0), 1e-4);
  EXPECT_LT(quad.c, 0);
  EXPECT_GT(OutlinePlane(outlines[2].data(), 4).c, 0);
  EXPECT_NEAR(OutlinePlane(outlines[1].data(), 6).c, -17, 1e-4);
}

}  // namespace
}  // namespace kv
