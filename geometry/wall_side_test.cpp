#include "geometry/wall_side.h"

#include <gtest/gtest.h>
#include <limits>

#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using testing::VecNear;

TEST(WallSide, ReadingAngleTurnsUpsideDownTexts) {
  struct Case {
    float degrees;
    float expected;
  };
  const Case cases[] = {{90, 90}, {91, 91}, {92, 272}, {180, 360}, {200, 380},
                        {271, 451}, {272, 272}, {-90, 450}, {400, 40}, {0, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(RadToDeg(NormaliseReadingAngle(DegToRad(c.degrees))), c.expected, 1e-3) << c.degrees;
  }
  // Reduced first rather than looped over; what is not finite counts as 0.
  const float huge = NormaliseReadingAngle(1e30f);
  EXPECT_TRUE(huge >= 0 && huge < TwoPi + Pi) << huge;
  EXPECT_EQ(NormaliseReadingAngle(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(WallSide, OffsetsByAngle) {
  TVec3 q;
  PolarOffsetPoint({1, 2, 3}, q, 2, HalfPi);
  EXPECT_THAT(q, VecNear(TVec3{1, 4, 3}, 1e-6f));
  TVec3 p{1, 1, 5};
  AddRotatedOffset(p, {2, 1, 9}, HalfPi);
  EXPECT_THAT(p, VecNear(TVec3{0, 3, 5}, 1e-6f));
}

TEST(WallSide, StraightWall) {
  // Along +x from the origin, 2 wide: the side line lies at y = -1, at y = +1 with hinge bit 0.
  TWallAxis wall = InitAxis();
  MakeLineAxis(wall, {0, 0, 0}, {10, 0, 0});
  wall.width = 2;
  wall.base = 7;
  TVec3 p;
  GetWallSidePoint(wall, p, 5);
  EXPECT_THAT(p, VecNear(TVec3{5, -1, 7}, 1e-5f));
  GetWallSidePointShifted(wall, p, 2, 5);
  EXPECT_THAT(p, VecNear(TVec3{5, -3, 7}, 1e-5f));
  GetWallSidePointAcross(wall, p, 2, 5);
  EXPECT_THAT(p, VecNear(TVec3{5, -3, 7}, 1e-5f));
  EXPECT_NEAR(GetWallSideAngle(wall, 0, 5), 0, 1e-6);
  EXPECT_NEAR(GetWallSideLength(wall, 2, 7), 5, 1e-5);
  wall.hinge = 1;
  GetWallSidePoint(wall, p, 5);
  EXPECT_THAT(p, VecNear(TVec3{5, 1, 7}, 1e-5f));
}

TEST(WallSide, CurvedWall) {
  // A quarter circle of radius 10 about the origin, 2 wide: the side line has radius 11.
  TWallAxis wall = InitAxis();
  MakeArcAxis(wall, {0, 0, 0}, 10, 0, HalfPi);
  wall.width = 2;
  TVec3 p;
  GetWallSidePoint(wall, p, wall.front);
  EXPECT_THAT(p, VecNear(TVec3{0, 11, 0}, 1e-4f));
  GetWallSidePointAcross(wall, p, 1, wall.back);
  EXPECT_THAT(p, VecNear(TVec3{12, 0, 0}, 1e-4f));
  GetWallSidePointShifted(wall, p, 1, wall.back);
  EXPECT_THAT(p, VecNear(TVec3{12, 0, 0}, 1e-4f));
  EXPECT_NEAR(GetWallSideAngle(wall, 11, wall.back), HalfPi, 1e-6);
  EXPECT_NEAR(GetWallSideLength(wall, wall.back, wall.front), 11 * HalfPi, 1e-4);
  wall.dis = 0;  // a damaged arc
  EXPECT_EQ(GetWallSideLength(wall, 0, 1), 0);
}

}  // namespace
}  // namespace kv
