#include "geometry/polygon_orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

TEST(PolygonOrientation, TurnsDecideOrientationAndConvexity) {
  struct Case {
    std::vector<TVec3> points;
    int orientation;
    bool convex;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, kPolygonClockwise, true},
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kPolygonCounterClockwise, true},
      {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, kPolygonDegenerate, true},
      // An L: five left turns and one right turn.
      {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, kPolygonCounterClockwise, false},
  };
  for (const Case& c : cases) {
    bool convex = false;
    int orientation = 9;
    GetPolygonOrientation(c.points.data(), static_cast<int>(c.points.size()), convex, orientation);
    EXPECT_EQ(orientation, c.orientation) << c.points.size();
    EXPECT_EQ(convex, c.convex) << c.points.size();
  }
}

TEST(PolygonOrientation, NormalFormIsCounterClockwiseFromTheLowestVertex) {
  // Clockwise, starting top right, with z on the first point.
  std::vector<TVec3> square = {{4, 3, 7}, {4, 1, 0}, {2, 1, 0}, {2, 3, 0}};
  TVec3 min, max;
  NormalisePolygon(square.data(), 4, min, max);
  const std::vector<TVec3> expected = {{2, 1, 0}, {4, 1, 0}, {4, 3, 7}, {2, 3, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(square[i].x, expected[i].x) << i;
    EXPECT_EQ(square[i].y, expected[i].y) << i;
  }
  EXPECT_EQ(min.x, 2);
  EXPECT_EQ(min.y, 1);
  EXPECT_EQ(max.x, 4);
  EXPECT_EQ(max.y, 3);
  EXPECT_EQ(min.z, 0);  // the new first point's z
  EXPECT_EQ(max.z, 0);
  // Two vertices at the lowest y: the one with the smaller x comes first.
  std::vector<TVec3> triangle = {{1, 0, 0}, {3, 4, 0}, {5, 0, 0}};
  bool convex;
  int orientation;
  GetPolygonOrientation(triangle.data(), 3, convex, orientation);
  ASSERT_EQ(orientation, kPolygonClockwise);
  NormalisePolygon(triangle.data(), 3, min, max);
  EXPECT_EQ(triangle[0].x, 1);
  EXPECT_EQ(triangle[1].x, 5);
  EXPECT_EQ(triangle[2].x, 3);
}

}  // namespace
}  // namespace kv
