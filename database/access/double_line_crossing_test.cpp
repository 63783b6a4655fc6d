/*
 * Checks both functions with tables of named cases, each table run through one loop, so a new case
 * is one more row. Points are compared within 1e-4, while the return value, z and the candidate
 * indexes must match exactly.
 */
#include "database/access/double_line_crossing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kv {
namespace {

// The defaults pass the type and user0 filter, so a row overrides just the argument whose
// rejection it tests.
TEntityRecord GroupLine(TVec3 a, TVec3 b, std::int16_t user0 = 100, TEntityType type = TEntityType::line) {
  TEntityRecord r;
  r.type = type;
  r.user0 = user0;
  r.pt1 = a;
  r.pt2 = b;
  return r;
}

TEST(CarrierCrossingTest, CrossesUnlessParallelOrWithoutLength) {
  struct TCase {
    std::string name;
    TVec3 p1, p2, q1, q2;
    bool meets;
    TVec3 at;
  };
  // In the nearly parallel row the second line rises about 1.2e-7 over 1e6, so the determinant is
  // about 0.12 and passes its limit; the sine test is what refuses it.
  const std::vector<TCase> cases = {
      {"right angle", {0, 0, 5}, {10, 0, 5}, {4, -3, 0}, {4, 7, 0}, true, {4, 0, 0}},
      {"beyond both segments", {0, 0, 0}, {1, 1, 0}, {10, 0, 0}, {11, -1, 0}, true, {5, 5, 0}},
      {"parallel", {0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {20, 5, 0}, false, {}},
      {"collinear", {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, false, {}},
      {"nearly parallel within the sine", {0, 0, 0}, {1e6f, 0, 0}, {0, 1, 0}, {1e6f, 1.0000001f, 0}, false, {}},
      {"a point is no line", {3, 3, 0}, {3, 3, 0}, {0, 0, 0}, {0, 10, 0}, false, {}},
  };
  for (const TCase& c : cases) {
    // Starts away from 0 so that the z check proves the function wrote it.
    TVec3 x{-1, -1, -1};
    EXPECT_EQ(CarrierCrossing(c.p1, c.p2, c.q1, c.q2, x), c.meets) << c.name;
    if (!c.meets) continue;
    EXPECT_NEAR(x.x, c.at.x, 1e-4) << c.name;
    EXPECT_NEAR(x.y, c.at.y, 1e-4) << c.name;
    EXPECT_EQ(x.z, 0) << c.name;
  }
}

// A new line from (0, 0) ends at (0, 100); the square around its end has half-side 5.
TEST(FindDoubleLineCrossingTest, NearestToTheOtherEndAndNearestInsideTheSquare) {
  const TVec3 other{0, 0, 0}, end{0, 100, 0};
  struct TCase {
    std::string name;
    std::vector<TEntityRecord> lines;
    int nearest, inside;
  };
  // The square covers x -5 to 5 and y 95 to 105. In the last row the first line crosses x = 0 at y
  // = 88, nearer to the other end but outside, and the second at y = 101, inside, hence 0 and 1.
  const std::vector<TCase> cases = {
      {"one wall line across the end", {GroupLine({-50, 102, 0}, {50, 102, 0})}, 0, 0},
      {"the near and the far side of a wall", {GroupLine({-50, 104, 0}, {50, 104, 0}), GroupLine({-50, 98, 0}, {50, 98, 0})}, 1, 1},
      // Its extents reach the square, its crossing lies outside it.
      {"crossing outside the square", {GroupLine({-50, 80, 0}, {50, 100, 0})}, 0, -1},
      {"not a group's line", {GroupLine({-50, 102, 0}, {50, 102, 0}, 0)}, -1, -1},
      {"a 3D line", {GroupLine({-50, 102, 0}, {50, 102, 0}, 100, TEntityType::line3)}, -1, -1},
      {"extents miss the square", {GroupLine({-50, 60, 0}, {50, 60, 0})}, -1, -1},
      {"the carrier misses the segment", {GroupLine({3, 102, 0}, {50, 102, 0})}, -1, -1},
      {"the segment's end is on the carrier", {GroupLine({0, 103, 0}, {50, 103, 0})}, 0, 0},
      {"parallel to the new line", {GroupLine({2, 90, 0}, {2, 110, 0})}, -1, -1},
      {"nearer outside, farther inside",
       {GroupLine({-50, 96, 0}, {50, 80, 0}), GroupLine({-50, 101, 0}, {50, 101, 0})}, 0, 1},
  };
  for (const TCase& c : cases) {
    const TDoubleLineCrossing found = FindDoubleLineCrossing(c.lines, end, other, 5);
    EXPECT_EQ(found.nearest, c.nearest) << c.name;
    EXPECT_EQ(found.inside, c.inside) << c.name;
    if (found.InSquare()) {
      EXPECT_NEAR(found.insidePoint.x, 0, 1e-4) << c.name;
    }
  }
}

}  // namespace
}  // namespace kv
