#include "geometry/arc_distance.h"

#include <gtest/gtest.h>

#include "geometry/constants.h"

namespace kv {
namespace {

// The upper half of the unit circle about (10, 0).
TEST(ArcDistance, InsideTheSweepTheCircleCountsOutsideItTheNearerEnd) {
  const TVec3 c{10, 0, 0};
  const struct {
    TVec3 p;
    float expected;
  } cases[] = {
      {{10, 3, 7}, 4},                   // above: 2 from the circle; z does not count
      {{10, 0.5f, 0}, 0.25f},            // inside the circle, in the sweep
      {{10, -1, 0}, 2},                  // on the circle but outside the sweep: the end (11, 0) or (9, 0)
      {{12, -1, 0}, 2},                  // below the start end (11, 0)
      {{7, -4, 0}, 4 + 16},              // below the end end (9, 0)
  };
  for (const auto& t : cases) EXPECT_NEAR(ArcDistanceSq(c, t.p, Pi, 0, 1), t.expected, 1e-5f) << t.p.x << "," << t.p.y;
}

TEST(ArcDistance, TheSweepWrapsAndEqualEndsAreTheFullCircle) {
  const TVec3 c{0, 0, 0};
  // From 3pi/2 to pi/2 through 0: the right half.
  EXPECT_NEAR(ArcDistanceSq(c, {3, 0, 0}, HalfPi, ThreeHalfPi, 1), 4, 1e-5f);
  EXPECT_NEAR(ArcDistanceSq(c, {-3, 0, 0}, HalfPi, ThreeHalfPi, 1), 10, 1e-5f);
  EXPECT_NEAR(ArcDistanceSq(c, {-3, 0, 0}, 1, 1, 1), 4, 1e-5f);
}

}  // namespace
}  // namespace kv
