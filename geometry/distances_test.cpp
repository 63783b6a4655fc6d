#include "geometry/distances.h"

#include <gtest/gtest.h>

#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

class Distances : public ::testing::Test {
 protected:
  kv::testing::FreshContext context;
};

TEST_F(Distances, PointToleranceFollowsThePixelSize) {
  EXPECT_EQ(PointToleranceSq(), 1.0f);  // no view yet: one drawing unit
  GeometryState().WorldPixelSize = 2.0f;
  EXPECT_EQ(PointToleranceSq(), 1.0f);
  GeometryState().WorldPixelSize = 0.5f;
  EXPECT_EQ(PointToleranceSq(), 0.25f);
  EXPECT_EQ(SmallTolerance(), 0.0001f);
}

TEST_F(Distances, PointFromSegmentAndLine) {
  const TVec3 a{0, 0, 0}, b{10, 0, 0};
  const struct {
    TVec3 p;
    float segment, line;
  } cases[] = {
      {{5, 3, 99}, 9, 9},      // above the middle; z does not count
      {{-3, 4, 0}, 25, 16},    // before a
      {{13, 4, 0}, 25, 16},    // beyond b
      {{10, 0, 0}, 0, 0},      // at b
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DistSqPointSegment(a, b, c.p), c.segment) << c.p.x;
    EXPECT_EQ(DistSqPointLine(a, b, c.p), c.line) << c.p.x;
  }
  // A segment without length measures from a.
  EXPECT_EQ(DistSqPointSegment({1, 1, 0}, {1, 1, 5}, {4, 5, 0}), 25.0f);
  EXPECT_EQ(DistSqPointLine({1, 1, 0}, {1, 1, 5}, {4, 5, 0}), 25.0f);
  EXPECT_EQ(DistSq3D({1, 2, 3}, {2, 4, 6}), 14.0f);
}

TEST_F(Distances, PointFromLineInSpace) {
  EXPECT_FLOAT_EQ(DistPointLine3D({0, 0, 0}, {0, 0, 10}, {3, 4, 50}, 0.001f), 5.0f);
  // a and b within tol: the distance from a.
  EXPECT_FLOAT_EQ(DistPointLine3D({1, 0, 0}, {1, 0, 0.0005f}, {1, 3, 4}, 0.001f), 5.0f);
}

TEST_F(Distances, SamePointIsStrict) {
  EXPECT_TRUE(SamePoint2D({0, 0, 0}, {0.09f, -0.09f, 50}, 0.1f));
  EXPECT_FALSE(SamePoint2D({0, 0, 0}, {0.5f, 0, 0}, 0.5f));
  EXPECT_FALSE(SamePoint3D({0, 0, 0}, {0, 0, 0.2f}, 0.1f));
}

TEST_F(Distances, PolygonHasEdge) {
  const TVec3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_TRUE(PolygonHasEdge({1, 0, 0}, {1, 1, 0}, square, 4, 0.01f));
  EXPECT_TRUE(PolygonHasEdge({1, 1, 0}, {1, 0, 0}, square, 4, 0.01f));  // either direction
  EXPECT_TRUE(PolygonHasEdge({0, 0, 0}, {0, 1.005f, 0}, square, 4, 0.01f));  // the closing edge
  EXPECT_FALSE(PolygonHasEdge({0, 0, 0}, {1, 1, 0}, square, 4, 0.01f));      // a diagonal
  EXPECT_FALSE(PolygonHasEdge({0, 0, 0}, {1, 0, 0}, square, 0, 0.01f));
}

TEST_F(Distances, PointOnCircleOrArc) {
  const TVec3 centre{10, 10, 0};
  // Within the point tolerance (one unit until a view exists) of the circle.
  EXPECT_TRUE(PointOnCircleOrArc(centre, 5, 0, 0, {15.9f, 10, 0}, true));
  EXPECT_FALSE(PointOnCircleOrArc(centre, 5, 0, 0, {16.1f, 10, 0}, true));
  // An arc over the first quadrant.
  EXPECT_TRUE(PointOnCircleOrArc(centre, 5, 0, HalfPi, {10, 15, 0}, false));
  EXPECT_FALSE(PointOnCircleOrArc(centre, 5, 0, HalfPi, {5, 10, 0}, false));
  EXPECT_TRUE(PointOnCircleOrArc(centre, 5, 0, HalfPi, {5, 10, 0}, true));
  GeometryState().WorldPixelSize = 0.01f;
  EXPECT_FALSE(PointOnCircleOrArc(centre, 5, 0, 0, {15.9f, 10, 0}, true));
}

TEST_F(Distances, NearestOfFourPointsTakesTheFirstOnATie) {
  const TVec3 start{0, 0, 0}, end{10, 0, 0}, a{0, 10, 0}, b{10, 10, 0};
  const struct {
    TVec3 reference;
    int want;
  } cases[] = {
      {{1, 1, 0}, 1}, {{9, 1, 0}, 2}, {{1, 9, 0}, 3}, {{9, 9, 99}, 4},  // z is not looked at
      {{5, 5, 0}, 1},                                                   // all four equally far
      {{10, 5, 0}, 2},                                                  // the end before b
      {{5, 10, 0}, 3},                                                  // a before b
  };
  for (const auto& c : cases)
    EXPECT_EQ(NearestOfFourPoints(start, end, a, b, c.reference), c.want) << c.reference.x << "," << c.reference.y;
}

}  // namespace
}  // namespace kv
