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

TEST(PolygonOrientation, PointInPolygonCountsCrossingsOfTheRay) {
  // An L (counter-clockwise from its lowest vertex) and a polygon with a notch whose vertex
  // (40, 20) only touches the ray at y = 20. Points closer than a drawing unit count as one.
  const std::vector<TVec3> ell = {{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {20, 20, 0}, {20, 40, 0}, {0, 40, 0}};
  const std::vector<TVec3> notch = {{0, 0, 0}, {60, 0, 0}, {60, 40, 0}, {40, 20, 0}, {20, 40, 0}, {0, 40, 0}};
  struct Case {
    const std::vector<TVec3>* polygon;
    TVec3 point;
    int expected;
  };
  const Case cases[] = {
      {&ell, {10, 10, 0}, kPointInside},
      {&ell, {30, 30, 0}, kPointOutside},  // in the L's corner
      {&ell, {0, 20, 0}, kPointOutside},   // on an edge, but on the box's border
      {&ell, {30, 20, 0}, kPointOnEdge},   // on the edge the ray runs along
      {&ell, {30, 10, 0}, kPointInside},
      {&ell, {10, 20, 0}, kPointInside},   // the ray runs along an edge and passes through (20, 20)
      {&ell, {20, 30, 0}, kPointOnEdge},
      {&notch, {10, 20, 0}, kPointInside},  // touching (40, 20) is no crossing
      {&notch, {50, 10, 0}, kPointInside},
      {&notch, {40, 30, 0}, kPointOutside},
  };
  for (const Case& c : cases) {
    TVec3 min, max;
    GetPolygonBounds(c.polygon->data(), static_cast<int>(c.polygon->size()), min, max);
    EXPECT_EQ(PointInPolygon(c.point, c.polygon->data(), static_cast<int>(c.polygon->size()), min, max), c.expected)
        << c.point.x << " " << c.point.y;
  }
}

}  // namespace
}  // namespace kv
