/*
 * Checks arc building and the collinearity test on points with known answers. The arcs all lie on
 * a circle of radius 10 about the origin, so one set of expectations serves each case that builds,
 * and only the angles differ.
 */
#include "geometry/arc_construction.h"

#include <cmath>
#include <gtest/gtest.h>

#include "foundation/testing/fresh_context.h"
#include "geometry/angles.h"

namespace kv {
namespace {

class ArcConstruction : public ::testing::Test {
 protected:
  kv::testing::FreshContext context;
};

TEST_F(ArcConstruction, TheArcRunsFromOneEndToTheOtherThroughTheThirdPoint) {
  const float kHalf = 1.5707964f, kPi = 3.1415927f;
  const struct {
    const char* name;
    TVec3 a, b, p;
    bool built;
    float start, end;  // as directions -pi..pi
  } cases[] = {
      {"upper half, counter-clockwise from a", {10, 0, 0}, {-10, 0, 0}, {0, 10, 0}, true, 0, kPi},
      {"lower half: from b to a", {10, 0, 0}, {-10, 0, 0}, {0, -10, 0}, true, kPi, 0},
      {"quarter given clockwise", {0, 10, 0}, {10, 0, 0}, {7.0710678f, 7.0710678f, 0}, true, 0, kHalf},
      {"three quarters", {0, 10, 0}, {10, 0, 0}, {-10, 0, 0}, true, kHalf, 0},
      {"collinear", {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, false, 0, 0},
      {"third point equals an end", {10, 0, 0}, {-10, 0, 0}, {-10, 0, 0}, false, 0, 0},
      {"two ends equal", {10, 0, 0}, {10, 0, 0}, {0, 10, 0}, false, 0, 0},
  };
  for (const auto& c : cases) {
    // Start values that no built case expects, so an output left unwritten shows up as a failure.
    TVec3 centre{9, 9, 9};
    float radius = -1, start = -9, end = -9;
    const bool built = ArcThroughThreePoints(c.a, c.b, c.p, centre, radius, start, end);
    ASSERT_EQ(built, c.built) << c.name;
    // A refused arc may still have written the centre, so its outputs are not compared.
    if (!built) continue;
    EXPECT_NEAR(centre.x, 0, 1e-4) << c.name;
    EXPECT_NEAR(centre.y, 0, 1e-4) << c.name;
    EXPECT_NEAR(radius, 10, 1e-4) << c.name;
    // The remainder makes angles a whole turn apart equal: -pi against pi differs by -2pi, which
    // leaves 0.
    EXPECT_NEAR(std::fabs(std::remainder(double(start) - c.start, 2 * M_PI)), 0, 1e-5) << c.name;
    EXPECT_NEAR(std::fabs(std::remainder(double(end) - c.end, 2 * M_PI)), 0, 1e-5) << c.name;
    // The third point lies on the counter-clockwise sweep from start to end.
    const float aP = std::atan2(c.p.y - centre.y, c.p.x - centre.x);
    // The angles go in unnormalised, as they were returned: for the lower half, pi to 0 is taken
    // as pi to 2pi, and -pi/2 as 3pi/2.
    EXPECT_TRUE(AngleInSweep(aP, start, end)) << c.name;
  }
}

TEST_F(ArcConstruction, CollinearityLooksAtEveryComponentOfTheNormal) {
  EXPECT_TRUE(PointsCollinear({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
  // Two equal points span no triangle, so the normal is zero wherever the third one lies.
  EXPECT_TRUE(PointsCollinear({0, 0, 0}, {0, 0, 0}, {5, 3, 0}));
  EXPECT_FALSE(PointsCollinear({0, 0, 0}, {1, 0, 0}, {1, 0.001f, 0}));
  // In line in the plan but not in space: the normal has x and y components.
  EXPECT_FALSE(PointsCollinear({0, 0, 0}, {1, 0, 5}, {2, 0, 0}));
}

}  // namespace
}  // namespace kv
