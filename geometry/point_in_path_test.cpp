#include "geometry/point_in_path.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "geometry/polygon_orientation.h"

namespace kv {
namespace {
namespace point_in_path_test {

struct TCase {
  const char* what;
  std::vector<TVec3> ring;
  TVec3 point;
  int want;
};

std::uint8_t Classify(const std::vector<TVec3>& ring, const TVec3& p, int* tests = nullptr) {
  TVec3 lo{}, hi{};
  GetPolygonBounds(ring.data(), static_cast<int>(ring.size()), lo, hi);
  TPathTolerances tol;
  tol.point = 0.01f;
  return ClassifyPointInPath(p, ring.data(), static_cast<int>(ring.size()), lo, hi, tol, tests);
}

const std::vector<TVec3> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
// A convex hexagon with vertices level with the test points at y = 5 (left and right).
const std::vector<TVec3> kHexagon = {{3, 0, 0}, {7, 0, 0}, {10, 5, 0}, {7, 10, 0}, {3, 10, 0}, {0, 5, 0}};
// The same ring started at its right vertex, which the ray from (5, 5) meets.
const std::vector<TVec3> kHexagonFromRay = {{10, 5, 0}, {7, 10, 0}, {3, 10, 0}, {0, 5, 0}, {3, 0, 0}, {7, 0, 0}};
// A notch from the right whose floor runs along y = 4: a ray at that height slides along it.
const std::vector<TVec3> kNotched = {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {6, 4, 0}, {6, 6, 0}, {10, 6, 0},
                                     {10, 10, 0}, {0, 10, 0}};
// A bottom edge that rises by less than a float's breath: not level, yet the point lies on it.
const std::vector<TVec3> kAlmostLevel = {{0, 0, 0}, {1000, 5.7e-14f, 0}, {1000, 1000, 0}, {0, 1000, 0}};
// A spike whose tip (8, 5) only touches the ray from (2, 5).
const std::vector<TVec3> kTouching = {{0, 0, 0}, {10, 0, 0}, {8, 5, 0}, {10, 10, 0}, {0, 10, 0}};

TEST(PointInPath, Table) {
  const TCase cases[] = {
      {"centre of a square", kSquare, {5, 5, 0}, kPathInside},
      {"on an edge of a square", kSquare, {10, 5, 0}, kPathOnContour},
      {"on the bottom edge", kSquare, {5, 0, 0}, kPathOnContour},
      {"on a vertex", kSquare, {10, 10, 0}, kPathOnContour},
      {"through a convex vertex", kHexagon, {5, 5, 0}, kPathInside},
      {"through the first vertex", kHexagonFromRay, {5, 5, 0}, kPathInside},
      {"in a cut-off corner", kHexagon, {0.5f, 0.5f, 0}, kPathOutside},
      {"on a hexagon edge", kHexagon, {8.5f, 2.5f, 0}, kPathOnContour},
      {"ray along a horizontal edge", kNotched, {2, 4, 0}, kPathInside},
      {"on that edge", kNotched, {8, 4, 0}, kPathOnContour},
      {"inside the notch", kNotched, {8, 5, 0}, kPathOutside},
      {"ray along the notch's top", kNotched, {3, 6, 0}, kPathInside},
      {"on an almost level edge", kAlmostLevel, {500, 0, 0}, kPathOnContour},
      {"touching vertex", kTouching, {2, 5, 0}, kPathInside},
      {"right of the touching vertex", kTouching, {9, 5, 0}, kPathOutside},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Classify(c.ring, c.point), c.want) << c.what;
    // Every vertex a start: the answer does not depend on where the ring begins.
    std::vector<TVec3> turned = c.ring;
    for (std::size_t i = 1; i < turned.size(); ++i) {
      std::rotate(turned.begin(), turned.begin() + 1, turned.end());
      EXPECT_EQ(Classify(turned, c.point), c.want) << c.what << ", started at vertex " << i;
    }
  }
}

TEST(PointInPath, BeyondTheExtentsNoSegmentIsTested) {
  int tests = -1;
  EXPECT_EQ(Classify(kSquare, {11, 5, 0}, &tests), kPathOutside);
  EXPECT_EQ(tests, 0);
  EXPECT_EQ(Classify(kSquare, {5, 5, 0}, &tests), kPathInside);
  EXPECT_EQ(tests, 4);
}

}  // namespace point_in_path_test
}  // namespace
}  // namespace kv
