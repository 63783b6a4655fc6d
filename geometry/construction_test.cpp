/*
 * Checks the plane intersections against figures that can be worked out by hand, mostly as tables
 * of cases run in a loop with a trace naming the case. The tolerances come from the pixel size in
 * GeometryState, so a test sets WorldPixelSize before its first call or relies on the starting
 * value of one drawing unit. Outputs are often preset to odd values, which shows whether a failing
 * call wrote to them. The z values of some inputs differ from 0 to show that results do not take
 * them over.
 */
#include "geometry/construction.h"

#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <utility>

#include "foundation/testing/fresh_context.h"
#include "foundation/testing/test_values.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using kv::testing::VecNear;

using testing::kNaN;

// googletest builds a new fixture object for each test, and with it a new context. The tests that
// expect the starting pixel size depend on this, since others change it.
class Construction : public ::testing::Test {
 protected:
  kv::testing::FreshContext context;
};

TEST_F(Construction, LineAndCircle) {
  GeometryState().WorldPixelSize = 0.001f;  // the tolerance is one millionth of the radius
  const TVec3 c{2, 3, 9};
  const TVec3 unset{99, 99, 99};
  const struct {
    const char* name;
    float r;
    TVec3 p, q;
    bool segmentOnly;
    int count;
    TVec3 first, second;  // checked while the count reaches them
  } cases[] = {
      {"through the centre", 5, {-10, 3, 1}, {10, 3, 1}, false, 2, {7, 3, 0}, {-3, 3, 0}},
      {"the other way", 5, {10, 3, 0}, {-10, 3, 0}, false, 2, {-3, 3, 0}, {7, 3, 0}},
      {"tangent within the tolerance", 5, {0, 8.0005f, 0}, {1, 8.0005f, 0}, false, 1,
       {2, 8.0005f, 0}, unset},
      {"missing", 5, {0, 8.01f, 0}, {1, 8.01f, 0}, false, 0, ZeroVec, ZeroVec},
      {"a point circle", 0, {-10, 3, 0}, {10, 3, 0}, false, 0, ZeroVec, ZeroVec},
      {"no line", 5, {1, 3, 0}, {1, 3, 0}, false, 0, ZeroVec, ZeroVec},
      {"segment over both", 5, {-10, 3, 0}, {10, 3, 0}, true, 2, {7, 3, 0}, {-3, 3, 0}},
      {"segment ending inside", 5, {2, 3, 0}, {10, 3, 0}, true, 1, {7, 3, 0}, unset},
      // The crossing on the segment was computed second; it is moved to first.
      {"segment ending inside, reversed", 5, {10, 3, 0}, {2, 3, 0}, true, 1, {7, 3, 0}, unset},
      {"segment inside", 5, {1, 3, 0}, {3, 3, 0}, true, 0, unset, unset},
      {"tangent beside the segment", 5, {10, 8, 0}, {20, 8, 0}, true, 0, unset, unset},
      {"tangent on the segment", 5, {0, 8, 0}, {20, 8, 0}, true, 1, {2, 8, 0}, unset},
      {"a large circle tolerates more", 1e6f, {0, 3 + 1e6f + 0.5f, 0}, {1, 3 + 1e6f + 0.5f, 0},
       false, 1, {2, 3 + 1e6f + 0.5f, 0}, unset},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    TVec3 first = unset, second = unset;
    const int count = IntersectLineCircle(c, t.r, t.p, t.q, t.segmentOnly, first, second);
    ASSERT_EQ(count, t.count);
    // An expected value of unset means that the output is not looked at. A count of 0 caused by
    // segmentOnly needs this, because the crossings computed for the whole line stay in the
    // outputs.
    if (!(t.first == unset)) {
      EXPECT_THAT(first, VecNear(t.first, 1e-5f));
    }
    if (!(t.second == unset)) {
      EXPECT_THAT(second, VecNear(t.second, 1e-5f));
    }
  }
}

// Tangency is judged in pixels: before any view exists a pixel is one drawing unit.
TEST_F(Construction, TangentToleranceFollowsThePixel) {
  TVec3 first, second;
  // The line passes 0.5 outside the circle: within a tolerance of 1, but beyond the 0.01 set
  // below.
  EXPECT_EQ(IntersectLineCircle({0, 0, 0}, 5, {0, 5.5f, 0}, {9, 5.5f, 0}, false, first, second),
            1);
  EXPECT_EQ(first, (TVec3{0, 5.5f, 0}));
  GeometryState().WorldPixelSize = 0.01f;
  EXPECT_EQ(IntersectLineCircle({0, 0, 0}, 5, {0, 5.5f, 0}, {9, 5.5f, 0}, false, first, second),
            0);
}

TEST_F(Construction, TwoCircles) {
  GeometryState().WorldPixelSize = 0.001f;
  const TVec3 unset{99, 99, 99};
  // The point circle of radius 0 lies exactly on the other one: the distance 3 equals the
  // difference of the radii, so without the check on small radii it would count as touching. Of
  // the two circles touching inside, the smaller one decides the side: radii 1 and 3 meet at x =
  // -1, radii 3 and 1 at x = 3.
  const struct {
    const char* name;
    TVec3 c1;
    float r1;
    TVec3 c2;
    float r2;
    int count;
    TVec3 first, second;
  } cases[] = {
      // first lies to the left of c1 -> c2
      {"crossing", {0, 0, 4}, 5, {6, 0, 4}, 5, 2, {3, 4, 0}, {3, -4, 0}},
      {"crossing the other way", {6, 0, 0}, 5, {0, 0, 0}, 5, 2, {3, -4, 0}, {3, 4, 0}},
      {"touching outside", {0, 0, 0}, 2, {5, 0, 0}, 3, 1, {2, 0, 0}, unset},
      {"touching inside, the first smaller", {0, 0, 0}, 1, {2, 0, 0}, 3, 1, {-1, 0, 0}, unset},
      {"touching inside, the first larger", {0, 0, 0}, 3, {2, 0, 0}, 1, 1, {3, 0, 0}, unset},
      {"concentric", {1, 1, 0}, 3, {1, 1, 0}, 3, 0, ZeroVec, ZeroVec},
      {"one inside the other", {0, 0, 0}, 5, {1, 0, 0}, 2, 0, ZeroVec, ZeroVec},
      {"apart", {0, 0, 0}, 2, {10, 0, 0}, 3, 0, ZeroVec, ZeroVec},
      {"radius 0", {0, 0, 0}, 0, {0, 3, 0}, 3, 0, ZeroVec, ZeroVec},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    TVec3 first = unset, second = unset;
    ASSERT_EQ(IntersectCircles(t.c1, t.r1, t.c2, t.r2, first, second), t.count);
    // first is compared in every case, since a count of 0 leaves it at ZeroVec.
    EXPECT_THAT(first, VecNear(t.first, 1e-5f));
    if (!(t.second == unset)) {
      EXPECT_THAT(second, VecNear(t.second, 1e-5f));
    }
  }
}

TEST_F(Construction, RestrictingToArcs) {
  GeometryState().WorldPixelSize = 0.001f;
  const TVec3 o{0, 0, 0};
  TVec3 first, second;
  // The upper half circle; the crossings at its ends count.
  EXPECT_EQ(IntersectLineArc(o, 5, 0, Pi, {-10, 0, 0}, {10, 0, 0}, false, first, second), 2);
  // Going up, the line has (3, 4) as its first crossing and only (3, -4) is dropped. Going down,
  // the order is reversed and the survivor has to change places.
  EXPECT_EQ(IntersectLineArc(o, 5, 0, Pi, {3, -10, 0}, {3, 10, 0}, false, first, second), 1);
  EXPECT_THAT(first, VecNear(TVec3{3, 4, 0}, 1e-5f));
  // The surviving crossing is moved into first.
  EXPECT_EQ(IntersectLineArc(o, 5, 0, Pi, {3, 10, 0}, {3, -10, 0}, false, first, second), 1);
  EXPECT_THAT(first, VecNear(TVec3{3, 4, 0}, 1e-5f));
  // Both crossings, (4, -3) and (-4, -3), lie below the arc.
  EXPECT_EQ(IntersectLineArc(o, 5, 0, Pi, {-10, -3, 0}, {10, -3, 0}, false, first, second), 0);

  // On the arc from 1 to pi, points within 0.001 radians beyond an end still count.
  const struct {
    float angle1, angle2;
    int count;
    // When neither point survives, first is left as it was, hence a 1 beside the count of 0.
    int firstFrom;  // which point ends in first
  } cases[] = {
      {1.5f, 2, 2, 1},       {1.5f, 0.9995f, 2, 1}, {0.9995f, 0.99f, 1, 1},
      {0.99f, 1.5f, 1, 2},   {0.99f, -0.5f, 0, 1},  {Pi + 0.0009f, 4, 1, 1},
      {Pi + 0.002f, 1, 1, 2},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.angle1 << ", " << t.angle2);
    // FilterByArc is given no radius and judges the direction from o alone, so the 5 has no
    // bearing on the outcome.
    const TVec3 p1{5 * std::cos(t.angle1), 5 * std::sin(t.angle1), 0};
    const TVec3 p2{5 * std::cos(t.angle2), 5 * std::sin(t.angle2), 0};
    first = p1;
    second = p2;
    int count = 2;
    FilterByArc(o, count, first, second, 1, Pi);
    EXPECT_EQ(count, t.count);
    // Exact equality holds because surviving points are copied, never recomputed.
    EXPECT_EQ(first, t.firstFrom == 1 ? p1 : p2);
  }

  // Two arcs keep the crossings on both; a full circle and an arc those on the arc.
  const TVec3 c2{6, 0, 0};
  // The circles cross at (3, 4) and (3, -4). Seen from o the upper point is in the first quadrant,
  // seen from c2 in the second, so both arcs contain it.
  EXPECT_EQ(IntersectArcs(o, 5, 0, HalfPi, c2, 5, HalfPi, Pi, first, second), 1);
  EXPECT_THAT(first, VecNear(TVec3{3, 4, 0}, 1e-5f));
  // The first arc now holds only (3, -4) and the second only (3, 4), so no point is on both.
  EXPECT_EQ(IntersectArcs(o, 5, 3 * HalfPi, TwoPi, c2, 5, HalfPi, Pi, first, second), 0);
  EXPECT_EQ(IntersectCircleArc(o, 5, c2, 5, Pi, 3 * HalfPi, first, second), 1);
  EXPECT_THAT(first, VecNear(TVec3{3, -4, 0}, 1e-5f));
  EXPECT_EQ(IntersectCircleArc(o, 5, c2, 5, HalfPi, 3 * HalfPi, first, second), 2);
}

TEST_F(Construction, AngleAtArcEnd) {
  // A start of -2pi + 0.5 wraps to 0.5 and so matches the angle 0.5. An angle of -0.0005 wraps to
  // just under 2pi, far from the start at 0, although the two directions nearly agree.
  const struct {
    float angle, start, end;
    bool atEnd;
  } cases[] = {
      {0.0005f, 0, 1, true},
      {1.0009f, 0, 1, true},
      {1.002f, 0, 1, false},
      {TwoPi - 0.0005f, 0, 1, false},  // wrapped apart from the start
      {-0.0005f, 0, 1, false},
      {TwoPi + 0.0005f, 0, 1, true},
      {0.5f, -TwoPi + 0.5f, 3, true},
      {kNaN, 0, 1, true},  // a broken angle counts as 0
      {std::numeric_limits<float>::infinity(), 2, 3, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.angle << " in " << t.start << " .. " << t.end);
    EXPECT_EQ(AngleAtArcEnd(t.angle, t.start, t.end), t.atEnd);
  }
}

TEST_F(Construction, CircleThrough3Points) {
  // The half circle is also given in reverse order, which turns the signed area from 50 / 2 to -50
  // / 2; centre and radius must not change with it.
  const struct {
    const char* name;
    TVec3 p1, p2, p3;
    bool found;
    TVec3 centre;
    float radius;
  } cases[] = {
      {"right angle", {0, 0, 5}, {2, 0, 5}, {0, 2, 5}, true, {1, 1, 0}, std::sqrt(2.0f)},
      {"half circle", {5, 0, 0}, {0, 5, 0}, {-5, 0, 0}, true, {0, 0, 0}, 5},
      {"clockwise", {-5, 0, 0}, {0, 5, 0}, {5, 0, 0}, true, {0, 0, 0}, 5},
      {"off the origin", {1007, 2003, 0}, {1000, 2010, 0}, {993, 2003, 0}, true, {1000, 2003, 0},
       7},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    TVec3 centre{-1, -1, -1};
    float radius = -1;
    ASSERT_EQ(CircleThrough3Points(t.p1, t.p2, t.p3, centre, radius), t.found);
    EXPECT_THAT(centre, VecNear(t.centre, 2e-4f));
    EXPECT_NEAR(radius, t.radius, 2e-5f);
  }
  // Collinear or nearly coinciding points: nothing is written.
  const TVec3 triples[][3] = {
      {{0, 0, 0}, {2, 2, 0}, {4, 4, 0}},
      {{0, 0, 0}, {1e-7f, 0, 0}, {0, 1e-7f, 0}},
  };
  // The second triple is a proper right triangle, but twice its area is 1e-14, far below the limit
  // of 1e-5.
  for (const auto& p : triples) {
    TVec3 centre{-1, -1, -1};
    float radius = -1;
    EXPECT_FALSE(CircleThrough3Points(p[0], p[1], p[2], centre, radius));
    EXPECT_EQ(centre, (TVec3{-1, -1, -1}));
    EXPECT_EQ(radius, -1);
  }
  // A radius of 1e8 and more fails, but the centre has been written.
  TVec3 centre{-1, -1, -1};
  float radius = -1;
  // The base of 1e5 and the height of 1e-4 make twice the area 10, so the points do not count as
  // collinear. The centre lies near y = -(5e4)^2 / 2e-4 = -1.25e13, and the radius is about as
  // large.
  EXPECT_FALSE(CircleThrough3Points({0, 0, 0}, {1e5f, 0, 0}, {5e4f, 1e-4f, 0}, centre, radius));
  EXPECT_NEAR(centre.x, 5e4f, 1);
  EXPECT_LT(centre.y, -1e12f);
  EXPECT_EQ(radius, -1);
  // A centre beyond the Single range is not written at all.
  centre = {-1, -1, -1};
  // With half the base at 5e17 the centre would lie near y = -1.25e39, past the largest float of
  // about 3.4e38.
  EXPECT_FALSE(CircleThrough3Points({0, 0, 0}, {1e18f, 0, 0}, {5e17f, 1e-4f, 0}, centre, radius));
  EXPECT_EQ(centre, (TVec3{-1, -1, -1}));
}

TEST_F(Construction, Rays) {
  // The third pair crosses behind p1, about 1.4 back from its start, and is still expected to be
  // found. In the last pair both starting points fit a float, but the crossing, near x = -6e38,
  // does not.
  const struct {
    TVec3 p1;
    float a1;
    TVec3 p2;
    float a2;
    bool found;
  } cases[] = {
      {{0, 0, 3}, 0, {5, -5, 3}, HalfPi, true},
      {{1, 2, 0}, 0.5f, {10, 0, 0}, 2.0f, true},
      {{1, 2, 0}, -3, {-4, 7, 0}, 2.5f, true},
      {{0, 0, 0}, 0, {0, 1, 0}, 0.011f, true},
      {{0, 0, 0}, 0, {0, 1, 0}, 0.005f, false},  // within 0.57 degrees of parallel
      {{0, 0, 0}, 1, {0, 1, 0}, 1 + Pi, false},  // opposite
      {{0, 0, 0}, kNaN, {0, 1, 0}, 1, false},
      {{-3e38f, 0, 0}, 0, {3e38f, 1e37f, 0}, 0.011f, false},  // beyond the Single range
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.a1 << ", " << t.a2);
    TVec3 point{9, 9, 9};
    ASSERT_EQ(IntersectRays(t.p1, t.a1, t.p2, t.a2, point), t.found);
    if (!t.found) {
      EXPECT_EQ(point, ZeroVec);
      continue;
    }
    EXPECT_EQ(point.z, 0);
    // The point lies on both lines.
    for (const auto& [p, a] : {std::pair{t.p1, t.a1}, std::pair{t.p2, t.a2}}) {
      // This is the signed distance of the point from the line through p in direction a. It is 0
      // ahead of p and behind it alike.
      const float cross = (point.x - p.x) * std::sin(a) - (point.y - p.y) * std::cos(a);
      EXPECT_NEAR(cross, 0, 1e-4f);
    }
  }
  TVec3 point;
  ASSERT_TRUE(IntersectRays({0, 0, 3}, 0, {5, -5, 3}, HalfPi, point));
  EXPECT_THAT(point, VecNear(TVec3{5, 0, 0}, 1e-6f));
}

TEST_F(Construction, LineLineAndTolerances) {
  TVec3 p{0, 0, 0};
  ASSERT_TRUE(IntersectLineLine(p, {4, 0, 0}, {2, -1, 0}, {2, 1, 0}, p));  // p is also the result
  EXPECT_EQ(p, (TVec3{2, 0, 0}));
  // Parallel lines, one unit apart, have no crossing.
  EXPECT_FALSE(IntersectLineLine({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, p));

  float value = -1;
  GetPointToleranceSq(value);
  // This holds only while the pixel size still has its starting value of one drawing unit.
  EXPECT_EQ(value, 1);
  GeometryState().WorldPixelSize = 0.01f;
  GetPointToleranceSq(value);
  EXPECT_FLOAT_EQ(value, 1e-4f);
  // This tolerance is a length, whereas the 1e-4 before it is the square of the pixel size 0.01.
  GetFixedTolerance(value);
  EXPECT_EQ(value, 0.0001f);

  // Both ends of the range occur as results: 2pi stays 2pi, while -2pi becomes 0. NaN and infinity
  // become 0.
  const struct {
    float angle, reduced;
  } cases[] = {
      {1, 1}, {-0.5f, TwoPi - 0.5f}, {7, 7 - TwoPi}, {TwoPi, TwoPi}, {-TwoPi, 0},
      {kNaN, 0}, {std::numeric_limits<float>::infinity(), 0},
  };
  for (const auto& t : cases) {
    float a = t.angle;
    ReduceAngle(a);
    EXPECT_NEAR(a, t.reduced, 1e-6f) << t.angle;
  }
  // Neighbouring floats of this size are much more than 2pi apart, so subtracting 2pi step by step
  // would change nothing and never finish. The wrapped value carries no meaning either, so only
  // its range is checked.
  for (float huge : {1e30f, -1e30f, 3e38f}) {
    float a = huge;
    ReduceAngle(a);  // ends, and in range
    EXPECT_GE(a, 0);
    EXPECT_LE(a, TwoPi);
  }
}

}  // namespace
}  // namespace kv
