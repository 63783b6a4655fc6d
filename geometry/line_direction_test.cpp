/*
 * Measures each line in both directions and expects one angle, including a vertical line, where
 * the two raw directions sit at opposite ends of the folded range, and a line that has no extent
 * in x and y.
 */
#include "geometry/line_direction.h"

#include <gtest/gtest.h>
#include <numbers>

namespace kv {
namespace {

constexpr double kLinePi = std::numbers::pi;

TEST(LineDirection, EitherWayRoundTheSameAngle) {
  const struct {
    TVec3 a, b;
    double angle;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 0},
      {{0, 0, 0}, {10, 10, 0}, kLinePi / 4},
      {{0, 0, 0}, {-10, 10, 0}, -kLinePi / 4},
      {{0, 0, 0}, {0, 10, 0}, kLinePi / 2},
      {{5, 5, 0}, {5, 5, 9}, 0},  // no extent in the plan
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(LineDirectionAngle(c.a, c.b), c.angle, 1e-12) << c.b.x << "," << c.b.y;
    EXPECT_NEAR(LineDirectionAngle(c.b, c.a), c.angle, 1e-12) << c.b.x << "," << c.b.y;
  }
}

}  // namespace
}  // namespace kv
