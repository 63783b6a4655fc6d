#include "walls/core/wall_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/constants.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

constexpr double kPi = std::numbers::pi;

// Straight walls measure length x thickness; an arc wall its ring sector, also when it is so thick
// for its radius that a wrong sum of its sides would pass the plausibility clamp, and whichever way
// it runs; a wall all round the ring between its two side circles.
TEST(WallQueries, AreaIsTheFootprintOfStraightCurvedAndRoundWalls) {
  TWallFixture d;
  const float half = Pi / 2;
  const struct {
    const char* name;
    TWallAxis axis;
    double area;
  } cases[] = {
      {"straight", TWallFixture::AlongX(0, 100, 20), 2000},
      {"straight, drawn the other way", TWallFixture::AlongX(100, 0, 20), 2000},
      {"thick counter-clockwise arc", TWallFixture::Arc(100, 0, half, 100), (150.0 * 150 - 50.0 * 50) * kPi / 4},
      {"thick clockwise arc", TWallFixture::Arc(100, half, 0, 100), (150.0 * 150 - 50.0 * 50) * kPi / 4},
      {"all round", TWallFixture::Arc(100, 0, 2 * Pi, 20), (110.0 * 110 - 90.0 * 90) * kPi},
  };
  for (const auto& c : cases) {
    float area = -1;
    EXPECT_TRUE(ComputeWallArea(d.AddWall(c.axis), area)) << c.name;
    EXPECT_NEAR(area, c.area, c.area * 1e-4) << c.name;
  }
}

// An outline whose area is more than twice or less than half of length x thickness is broken: the
// product stands for it. Here a butt corner moves the wall's end to 20, 300 and 80 along its
// 100 x 20.
TEST(WallQueries, AnImplausibleAreaIsReplacedByLengthTimesThickness) {
  const struct {
    float end;
    float area;
  } cases[] = {{20, 2000}, {300, 2000}, {80, 1600}, {51, 1020}, {199, 3980}};
  for (const auto& c : cases) {
    TWallFixture d;
    TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
    d.AddItem(wall, TWallFixture::Junction(wall, 2, 2, c.end - 10, c.end));
    float area = 0;
    EXPECT_TRUE(ComputeWallArea(wall, area)) << c.end;
    EXPECT_NEAR(area, c.area, 0.01) << c.end;
  }
}

TEST(WallQueries, MeanLengthIsTheAreaOverTheThicknessAndAThinWallHasNone) {
  TWallFixture d;
  float length = -1, area = -1;
  EXPECT_TRUE(GetWallMeanLength(d.AddWall(TWallFixture::AlongX(0, 100, 20)), length));
  EXPECT_NEAR(length, 100, 1e-3);
  const TEntityRecord thin = d.AddWall(TWallFixture::AlongX(0, 100, 0));
  EXPECT_TRUE(ComputeWallArea(thin, area));
  EXPECT_EQ(area, 0);
  EXPECT_FALSE(GetWallMeanLength(thin, length));
  EXPECT_EQ(length, 0);
}

// Without roof cuts the volume is footprint x height; a roof cut over the first half lowers that
// half to its plane, and a strip across the wall sees both heights.
TEST(WallQueries, VolumeAndStripAreaFollowTheRoofCuts) {
  TWallFixture d;
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  float volume = 0, area = 0, maxHeight = 0;
  bool roofed = true;
  EXPECT_TRUE(ComputeWallVolume(wall, volume));
  EXPECT_NEAR(volume, 2000.0 * 250, 1);
  EXPECT_TRUE(ComputeWallStripArea(wall, roofed, area, 0, 100, maxHeight));
  EXPECT_FALSE(roofed);
  EXPECT_NEAR(area, 100.0 * 250, 0.1);

  d.AddItem(wall, TWallFixture::LevelRoofCut(wall, 0, 50, 100));
  EXPECT_TRUE(ComputeWallVolume(wall, volume));
  EXPECT_NEAR(volume, 50.0 * 20 * 100 + 50.0 * 20 * 250, 1);
  EXPECT_TRUE(ComputeWallStripArea(wall, roofed, area, 0, 100, maxHeight));
  EXPECT_TRUE(roofed);
  EXPECT_NEAR(area, 50.0 * 100 + 50.0 * 250, 0.1);
  EXPECT_EQ(maxHeight, 250);
  EXPECT_TRUE(ComputeWallStripArea(wall, roofed, area, 10, 40, maxHeight));
  EXPECT_NEAR(area, 30.0 * 100, 0.1);
  EXPECT_EQ(maxHeight, 100);
}

TEST(WallQueries, RoofCutHeightIsAboveTheBaseAndNeverNegative) {
  TEntityRecord cut;
  cut.type = TEntityType::wallRoof;
  cut.plane1 = 1;  // x + z = 300
  cut.plane3 = 1;
  cut.plane4 = -300;
  float h = -1;
  EXPECT_TRUE(RoofCutHeightAt(cut, {100, 0, 0}, 50, h));
  EXPECT_EQ(h, 150);
  EXPECT_TRUE(RoofCutHeightAt(cut, {400, 0, 0}, 50, h));
  EXPECT_EQ(h, 0);
  cut.plane3 = 0;
  EXPECT_FALSE(RoofCutHeightAt(cut, {100, 0, 0}, 50, h));
}

TEST(WallQueries, SampleCountIsOneStripIn20UnitsBetween100And1000) {
  const struct {
    float length;
    int count;
  } cases[] = {{0, 100},    {1989, 100},  {1990, 100},    {2010, 100},   {2030, 102},
               {5000, 250}, {19990, 1000}, {20000, 1000}, {1e9f, 1000}};
  for (const auto& c : cases) EXPECT_EQ(WallSampleCount(c.length), c.count) << c.length;
}

// The direction of a straight wall lies in [0, pi): a wall and its reverse share it. Radius and
// direction each belong to one kind of wall, and no query answers for another type.
TEST(WallQueries, DirectionAndRadiusAnswerForTheirKindOfWallOnly) {
  TWallFixture d;
  const struct {
    TVec3 to;
    double angle;
  } cases[] = {{{100, 0, 0}, 0}, {{-100, 0, 0}, 0}, {{0, 100, 0}, kPi / 2}, {{0, -100, 0}, kPi / 2},
               {{-100, -100, 0}, kPi / 4}};
  for (const auto& c : cases) {
    TWallAxis axis = InitAxis();
    MakeLineAxis(axis, {0, 0, 0}, c.to);
    float angle = -1, radius = -1;
    const TEntityRecord wall = d.AddWall(axis);
    EXPECT_TRUE(GetWallDirectionAngle(wall, angle));
    EXPECT_NEAR(angle, c.angle, 1e-6) << c.to.x << "," << c.to.y;
    EXPECT_FALSE(GetWallRadius(wall, radius));
    EXPECT_EQ(radius, 0);
  }
  const TEntityRecord arc = d.AddWall(TWallFixture::Arc(120, Pi / 2, 0, 20));
  float radius = 0, angle = -1;
  EXPECT_TRUE(GetWallRadius(arc, radius));
  EXPECT_EQ(radius, 120);
  EXPECT_FALSE(GetWallDirectionAngle(arc, angle));
  EXPECT_EQ(angle, 0);

  TEntityRecord line;
  line.type = TEntityType::line;
  line.Bound = TWallFixture::Arc(120, 0, 1, 20);
  float value = -1;
  bool roofed = true;
  EXPECT_FALSE(GetWallRadius(line, value));
  EXPECT_FALSE(ComputeWallArea(line, value));
  EXPECT_FALSE(ComputeWallVolume(line, value));
  EXPECT_FALSE(GetWallMeanLength(line, value));
  EXPECT_FALSE(ComputeWallStripArea(line, roofed, value, 0, 1, value));
  EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace kv
