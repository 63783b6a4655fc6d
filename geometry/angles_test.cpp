#include "geometry/angles.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "foundation/testing/test_values.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

using testing::kInf;
using testing::kNaN;

TEST(Angles, NormaliseArcAngles) {
  const struct {
    float start, end, wantStart, wantEnd;
  } cases[] = {
      {Pi, Pi, Pi, 3 * Pi},                       // equal angles: a full turn
      {-HalfPi, HalfPi, ThreeHalfPi, 5 * HalfPi},  // the start wraps, the end is raised past it
      {1, 0.5f, 1, 0.5f + TwoPi},
      {TwoPi, TwoPi, 0, TwoPi},  // the start leaves 2pi, the end may stay there
      {7, 8, 7 - TwoPi, 8 - TwoPi},
  };
  for (const auto& c : cases) {
    float start = c.start, end = c.end;
    NormaliseArcAngles(start, end);
    EXPECT_NEAR(start, c.wantStart, 2e-6) << c.start << " " << c.end;
    EXPECT_NEAR(end, c.wantEnd, 2e-6) << c.start << " " << c.end;
    double startD = c.start, endD = c.end;
    NormaliseArcAnglesD(startD, endD);
    EXPECT_NEAR(startD, c.wantStart, 2e-6);
    EXPECT_NEAR(endD, c.wantEnd, 2e-6);
  }
}

TEST(Angles, FixFullCircleBeforeNormalising) {
  float start = Pi, end = Pi + 1e-7f;
  FixFullCircle(start, end);
  EXPECT_EQ(start, 0.0f);
  EXPECT_EQ(end, TwoPi);
  NormaliseArcAngles(start, end);
  EXPECT_EQ(start, 0.0f);
  EXPECT_EQ(end, TwoPi);
  start = 1;
  end = 1.1f;
  FixFullCircle(start, end);
  EXPECT_EQ(end, 1.1f);
}

TEST(Angles, WrapAngleKeepsBothEnds) {
  float a = TwoPi;
  WrapAngle(a);
  EXPECT_EQ(a, TwoPi);
  a = -0.1f;
  WrapAngle(a);
  EXPECT_EQ(a, -0.1f + TwoPi);
  a = 0;
  WrapAngle(a);
  EXPECT_EQ(a, 0.0f);
}

// Up to some hundred turns the angle is stepped by TwoPi in Single, as stored angles always were,
// rounding and all.
TEST(Angles, ModerateAnglesWrapStepByStep) {
  for (float start : {-50.3f, 123.456f, -999.0f, 999.0f}) {
    float expected = start;
    while (expected < 0) expected += TwoPi;
    while (expected > TwoPi) expected -= TwoPi;
    float a = start;
    WrapAngle(a);
    EXPECT_EQ(a, expected) << start;
  }
}

// Angles read from a file can be anything: every angle function ends, infinite and NaN angles
// count as 0, and huge ones land in range.
TEST(Angles, AbsurdAnglesEnd) {
  const float absurd[] = {1e30f, -1e30f, kInf, -kInf, kNaN, 3e9f, -7.5e7f};
  for (float x : absurd) {
    float a = x;
    WrapAngle(a);
    EXPECT_TRUE(a >= 0 && a <= TwoPi) << x;
    if (!std::isfinite(x)) {
      EXPECT_EQ(a, 0.0f) << x;
    }

    float start = x, end = x;
    NormaliseArcAngles(start, end);
    EXPECT_TRUE(start >= 0 && start < TwoPi && end > start && end <= start + TwoPi) << x;
    start = 1;
    end = x;
    NormaliseArcAngles(start, end);
    EXPECT_TRUE(end > start && end <= start + TwoPi) << x;

    double startD = x, endD = 2;
    NormaliseArcAnglesD(startD, endD);
    EXPECT_TRUE(startD >= 0 && startD < TwoPi) << x;
    startD = 1e300;
    endD = -std::numeric_limits<double>::infinity();
    NormaliseArcAnglesD(startD, endD);
    EXPECT_TRUE(startD >= 0 && endD > startD) << x;

    AngleInRange(x, x, 1, 0.0001f);
    AngleInRange(1, 0, x, 0.0001f);
    AngleInSweep(x, 1, 2);
    AngleInSweep(1, x, x);
  }
  // fmod keeps the direction of a huge angle.
  float a = 1000 * TwoPi + 1.0f;
  WrapAngle(a);
  EXPECT_NEAR(a, std::fmod(double{1000 * TwoPi + 1.0f}, double{TwoPi}), 1e-6);
}

TEST(Angles, AngleInRangeIsWidenedByTheTolerance) {
  const struct {
    float angle, start, end;
    bool inside;
  } cases[] = {
      {0.49995f, 0.5f, 1.0f, true},  {1.00005f, 0.5f, 1.0f, true},
      {0.4998f, 0.5f, 1.0f, false},  {1.0002f, 0.5f, 1.0f, false},
      {0.75f, 0.5f, 1.0f, true},     {4.0f, 2.0f, 2.0f, true},  // start = end: the full circle
      {0.1f, 6.0f, 0.5f, true},      {3.0f, 6.0f, 0.5f, false},  // through 0
      {-0.1f, 6.0f, 0.5f, true},     {0.5f + 2 * TwoPi, 0.4f, 0.6f, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AngleInRange(c.angle, c.start, c.end, 0.0001f), c.inside)
        << c.angle << " in " << c.start << ".." << c.end;
}

TEST(Angles, AngleInSweepHasNoWidening) {
  const struct {
    float angle, start, end;
    bool inside;
  } cases[] = {
      {0.5f, 0.5f, 1.0f, true},   {1.0f, 0.5f, 1.0f, true},    {0.49995f, 0.5f, 1.0f, false},
      {1.00005f, 0.5f, 1.0f, false}, {3.0f, 2.0f, 2.000001f, true},  // ends within 2e-6: full circle
      {0.0f, HalfPi * 3, HalfPi, true}, {Pi, HalfPi * 3, HalfPi, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AngleInSweep(c.angle, c.start, c.end), c.inside)
        << c.angle << " in " << c.start << ".." << c.end;
}

TEST(Angles, InverseFunctionsClamp) {
  EXPECT_EQ(ArcSin(1.5), HalfPi);
  EXPECT_EQ(ArcSin(-1), -HalfPi);
  EXPECT_EQ(ArcCos(2), 0.0f);
  EXPECT_EQ(ArcCos(-2), Pi);
  EXPECT_NEAR(ArcSin(0.5), Pi / 6, 1e-7);
  EXPECT_NEAR(ArcCos(0.5), Pi / 3, 1e-6);
  EXPECT_NEAR(RadToDeg(HalfPi), 90.0f, 1e-5);
  EXPECT_NEAR(DegToRad(180), Pi, 1e-7);
}

TEST(Angles, CoordinateConversions) {
  float r, azimuth, elevation;
  // The elevation comes from the horizontal distance: points below the x-y plane give it
  // positive too.
  XYZToSpherical(3, 4, -5, r, azimuth, elevation);
  EXPECT_NEAR(r, std::sqrt(50.0f), 1e-5);
  EXPECT_NEAR(azimuth, std::atan2(4.0f, 3.0f), 1e-7);
  EXPECT_NEAR(elevation, Pi / 4, 1e-6);
  // On the z axis: r = z, azimuth 0, elevation HalfPi.
  XYZToSpherical(0, 0, -7, r, azimuth, elevation);
  EXPECT_EQ(r, -7.0f);
  EXPECT_EQ(azimuth, 0.0f);
  EXPECT_EQ(elevation, HalfPi);

  float x, y, z;
  SphericalToXYZ(2, HalfPi, Pi / 6, x, y, z);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, std::sqrt(3.0f), 1e-6);
  EXPECT_NEAR(z, 1, 1e-6);
  XYZToCylindrical(0, -2, 9, r, azimuth, z);
  EXPECT_EQ(r, 2.0f);
  EXPECT_NEAR(azimuth, -HalfPi, 1e-7);
  EXPECT_EQ(z, 9.0f);
  TVec3 p{1, 1, 0};
  AddPolar(p, 2, Pi, p.x, p.y);  // the output may be the point's own coordinates
  EXPECT_NEAR(p.x, -1, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  EXPECT_NEAR(DirectionAngle({1, 1, 0}, {0, 2, 0}), 3 * Pi / 4, 1e-6);
}

TEST(Angles, RotateTowardsTurnsTheShortWay) {
  // b counter-clockwise of v: turn counter-clockwise; clockwise of it: turn clockwise.
  EXPECT_THAT(RotateTowards2D({1, 0, 5}, {1, 1, 0}, HalfPi), VecNear(TVec3{0, 1, 5}, 1e-7f));
  EXPECT_THAT(RotateTowards2D({1, 0, 5}, {1, -1, 0}, HalfPi), VecNear(TVec3{0, -1, 5}, 1e-7f));
  // On v's line counts as counter-clockwise.
  EXPECT_THAT(RotateTowards2D({1, 0, 0}, {-3, 0, 0}, HalfPi), VecNear(TVec3{0, 1, 0}, 1e-7f));
}

TEST(Angles, NormaliseAngleFromBringsTheAngleIntoOneTurnFromTheStart) {
  const struct {
    float angle, start, end, want;
  } cases[] = {
      {0.5f, 1, 2, 0.5f + 2 * Pi},       // below the start: one turn up
      {1, 1, 2, 1},                      // the start itself stays
      {1 + 2 * Pi, 1, 2, 1},             // a whole turn above: back to the start
      {-3 * Pi, -Pi, 0, -Pi},            // several turns below
      {7 + 4 * Pi, 6, 7, 7},             // past the end but inside the turn
  };
  for (const auto& c : cases) {
    float a = c.angle;
    EXPECT_TRUE(NormaliseAngleFrom(a, c.end, c.start)) << c.angle;
    EXPECT_NEAR(a, c.want, 1e-5) << c.angle;
    EXPECT_GE(a, c.start);
    EXPECT_LT(a, c.start + 2 * Pi);
  }
  float a = 0.25f;
  EXPECT_FALSE(NormaliseAngleFrom(a, 1, 1)) << "no arc from a start not below its end";
  EXPECT_FALSE(NormaliseAngleFrom(a, 1, 2));
  EXPECT_EQ(a, 0.25f);
}

}  // namespace
}  // namespace kv
