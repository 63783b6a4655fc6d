#include "geometry/arc_frames.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::MatNear;
using kv::testing::VecNear;

TMat4 Identity() {
  TMat4 m;
  SetIdentity(m);
  return m;
}

TVec3 OnCircle(const TVec3& c, const TVec3& u, const TVec3& v, float r, double a) {
  return {Single(c.x + r * (std::cos(a) * u.x + std::sin(a) * v.x)),
          Single(c.y + r * (std::cos(a) * u.y + std::sin(a) * v.y)),
          Single(c.z + r * (std::cos(a) * u.z + std::sin(a) * v.z))};
}

TVec3 FrameRow(const TMat4& m, int row) { return {m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]}; }

TEST(ArcFrames, ArcThroughThreePointsRefusesCollinearPoints) {
  const struct {
    TVec3 p1, p2, p3;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {{0, 0, 0}, {1, 0, 0}, {2, 1e-7f, 0}},  // nearly on a line
      {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}},      // p1 = p3
      {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    TMat4 frame = MakeScale(7, 7, 7);
    float end = 9, start = 9, radius = 9;
    TVec3 centre{9, 9, 9};
    EXPECT_FALSE(ArcThroughThreePoints(c.p1, c.p2, c.p3, frame, end, start, radius, centre))
        << c.p3.x;
    EXPECT_THAT(frame, MatNear(MakeScale(7, 7, 7), 0));
    EXPECT_EQ(radius, 9);
  }
}

// Points generated on known circles: the centre and radius come back, the frame is orthonormal
// with its z on the plane normal, and the arc from start counter-clockwise to end runs from p3
// through p2 to p1 over the expected sweep.
TEST(ArcFrames, ArcThroughThreePointsRecoversTheCircle) {
  const float r2 = std::sqrt(0.5f);
  const struct {
    TVec3 c, u, v;
    float r;
    double a1, a2, a3, sweep;
    bool horizontal;
  } cases[] = {
      {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, 1, 0, Pi / 2, Pi, Pi, true},
      {{0, 0, 5}, {1, 0, 0}, {0, -1, 0}, 1, 0.5, 1.0, 2.5, 2.0, true},  // clockwise in world x-y
      {{3, 2, 0}, {0, 1, 0}, {0, 0, 1}, 2, 0.1, 3.0, 5.9, 5.8, false},  // more than half a turn
      {{1, 2, 3}, {r2, 0, r2}, {0, 1, 0}, 5, 4.0, 2.0, 0.3, 3.7, false},
      {{10000, -20000, 300}, {1, 0, 0}, {0, 1, 0}, 250, 0, 0.2, 0.4, 0.4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a1);
    const TVec3 p1 = OnCircle(c.c, c.u, c.v, c.r, c.a1), p2 = OnCircle(c.c, c.u, c.v, c.r, c.a2),
                p3 = OnCircle(c.c, c.u, c.v, c.r, c.a3);
    TMat4 frame;
    float end = 0, start = 0, radius = 0;
    TVec3 centre{};
    ASSERT_TRUE(ArcThroughThreePoints(p1, p2, p3, frame, end, start, radius, centre));
    const float tol = 2e-6f * (c.r + std::fabs(c.c.x) + std::fabs(c.c.y) + std::fabs(c.c.z));
    EXPECT_THAT(centre, VecNear(c.c, tol));
    EXPECT_NEAR(radius, c.r, tol);
    EXPECT_THAT(FrameRow(frame, 3), VecNear(c.c, tol));
    const TVec3 x = FrameRow(frame, 0), y = FrameRow(frame, 1), z = FrameRow(frame, 2);
    EXPECT_NEAR(DotVec(x, x), 1, 1e-6);
    EXPECT_NEAR(DotVec(y, y), 1, 1e-6);
    EXPECT_NEAR(DotVec(x, y), 0, 1e-6);
    EXPECT_THAT(CrossVec(x, y), VecNear(z, 1e-6f));
    EXPECT_NEAR(DotVec(z, c.u), 0, 1e-6);
    EXPECT_NEAR(DotVec(z, c.v), 0, 1e-6);
    if (c.horizontal) {
      EXPECT_NEAR(z.x, 0, 1e-6);
      EXPECT_NEAR(z.y, 0, 1e-6);
      EXPECT_NEAR(std::fabs(z.z), 1, 1e-6);
    }
    EXPECT_GE(start, 0);
    EXPECT_LT(start, TwoPi);
    EXPECT_NEAR(end - start, c.sweep, 1e-6 + tol / c.r);
    EXPECT_THAT(ArcPoint(frame, radius, start), VecNear(p3, tol));
    EXPECT_THAT(ArcPoint(frame, radius, end), VecNear(p1, tol));
    // p2 lies inside the sweep.
    const TVec3 d = SubVec(p2, centre);
    double a2 = std::atan2(DotVec(d, y), DotVec(d, x));
    while (a2 < start) a2 += 2 * Pi;
    EXPECT_LT(a2, end);
    EXPECT_THAT(ArcPoint(frame, radius, Single(a2)), VecNear(p2, tol));
  }
}

TEST(ArcFrames, ArcPolygonTable) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    int kind, n;
    float angleA, angleB;
    int count;
    int stepsPerTurn;   // the n the points were made with
    double firstAngle;  // of the first computed point
  } cases[] = {
      {5, 2, 0, 0, 4, 4, 0},  // n raised to 4
      {5, 8, 1, 2, 8, 8, 0},  // a circle ignores the angles
      {5, 60, 0, 0, 36, 36, 0},
      {4, 8, 1.5f, 0.5f, 4, 8, 0.5 + (1.0 - Pi / 4) / 2},
      {4, 8, 0.5f, 1.5f, 4, 8, 1.5 + (1.0 - Pi / 4) / 2},  // always onwards from angleB
      {4, 34, TwoPi, 0, 36, 34, Pi / 34},
      {4, 60, TwoPi, 0, 36, 34, Pi / 34},  // lowered until the points fit
      {4, 1000000, 1, 0, 36, 213, (1.0 - 33 * 2 * Pi / 213) / 2},
      {4, 8, 0.5f, 0.5f, 2, 8, 0},         // no span: the two ends
      {4, 8, 1e6f, 0, 0, 0, 0},            // too long even for quarter steps
      {4, 8, inf, 0, 0, 0, 0},
      {4, 8, nan, 0, 0, 0, 0},
      {3, 8, 1, 0, 0, 0, 0},
      {6, 8, 1, 0, 0, 0, 0},
  };
  const TVec3 centre{10, 20, 3};
  const float radius = 2;
  TMat4 frame = MakeTranslation(centre.x, centre.y, centre.z);
  const TVec3 first{100, 0, 0}, second{200, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " n " << c.n << " A " << c.angleA);
    TVec3 points[kArcPolygonPoints]{};
    points[0] = first;
    points[1] = second;
    std::int16_t count = -1;
    ArcPolygon(c.kind, points, count, frame, c.n, c.angleA, c.angleB, radius);
    ASSERT_EQ(count, c.count);
    if (count == 0) continue;
    std::vector<TVec3> computed(points, points + count);
    if (c.kind == 4) {
      EXPECT_EQ(points[0], second);
      EXPECT_EQ(points[count - 1], first);
      computed = std::vector<TVec3>(points + 1, points + count - 1);
    }
    for (std::size_t i = 0; i < computed.size(); ++i) {
      const TVec3 d = SubVec(computed[i], centre);
      EXPECT_NEAR(VecLength(d), radius, 1e-5) << i;
      EXPECT_EQ(d.z, 0) << i;
      const double a = c.firstAngle + i * 2 * Pi / c.stepsPerTurn;
      EXPECT_THAT(d, VecNear(MakeVec(Single(radius * std::cos(a)), Single(radius * std::sin(a)), 0),
                             2e-5f))
          << i;
    }
  }
}

TEST(ArcFrames, PolygonPlaceholderThrowsGMset) {
  TVec3 points[kArcPolygonPoints]{};
  for (std::int16_t count : {3, 36, 99, -1}) {
    try {
      PolygonPlaceholder(points, count);
      ADD_FAILURE() << "no exception for " << count;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "GMset");
    }
  }
}

TEST(ArcFrames, PlaneTextureMatrixRefusesCollinearPoints) {
  const struct {
    TVec3 origin, a, b;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {{1, 2, 3}, {5, 5, 5}, {1, 2, 3}},  // B on the origin
      {{1, 2, 3}, {1, 2, 3}, {4, 0, 0}},  // A on the origin
  };
  for (const auto& c : cases) {
    TMat4 matrix = MakeScale(3, 3, 3);
    EXPECT_FALSE(PlaneTextureMatrix({0, 0, 0}, {10, 10, 10}, {5, 5, 0}, c.origin, matrix, c.a,
                                    c.b, 0xff));
    EXPECT_THAT(matrix, MatNear(Identity(), 0));
  }
}

// With origin (1, 2, 3), B one edge of 4 along +x and A 3 above the origin: u = +x, the normal
// n = -y and v = n x u = +z; a picture point (x, y, z) goes to origin + x' v + y' n + z' u.
TEST(ArcFrames, PlaneTextureMatrixPlacesPicturePoints) {
  const TVec3 a{1, 2, 6}, b{5, 2, 3};
  const struct {
    const char* name;
    std::uint8_t flags;
    TVec3 p1, p2, offset, point, expected;
    TVec3 o = {1, 2, 3}, pa = {1, 2, 6}, pb = {5, 2, 3};
  } cases[] = {
      {"plain", 0, {0, 0, 0}, {10, 20, 2}, {0, 0, 0}, {1, 2, 3}, {4, 0, 4}},
      {"z fits the edge", 1, {0, 0, 0}, {10, 20, 2}, {0, 0, 0}, {0, 0, 2}, b},
      {"y fits the edge", 3, {0, 0, 0}, {10, 20, 2}, {0, 0, 0}, {0, 20, 0}, b},
      {"z on the normal", 2, {0, 0, 0}, {10, 20, 2}, {0, 0, 0}, {0, 0, 1}, {1, 1, 3}},
      {"x fits A", 4, {0, 0, 0}, {10, 20, 2}, {0, 0, 0}, {10, 0, 0}, a},
      {"offset", 0, {0, 0, 0}, {10, 20, 2}, {2, 1, 0}, {3, 1, 0}, {1, 2, 4}},
      {"offset after the scales", 5, {0, 0, 0}, {10, 20, 2}, {3, 0, 0}, {10, 0, 2}, b},
      // A picture without extent along the fitted axis: the scale is left out.
      {"flat in z", 1, {0, 0, 0}, {10, 20, 0}, {0, 0, 0}, {0, 0, 1}, {2, 2, 3}},
      {"flat in y", 3, {0, 5, 0}, {10, 5, 2}, {0, 0, 0}, {0, 1, 0}, {2, 2, 3}},
      {"flat in x", 4, {5, 0, 0}, {5, 20, 2}, {0, 0, 0}, {1, 0, 0}, {1, 2, 4}},
      // A tilted plane: edge (0, 3, 4), A one along +x, so v = +x and u = (0, .6, .8).
      {"tilted", 5, {0, 0, 0}, {2, 7, 10}, {0, 0, 0}, {2, 0, 10}, {2, 4, 5},
       {1, 1, 1}, {2, 1, 1}, {1, 4, 5}},
  };
  for (const auto& c : cases) {
    TMat4 matrix;
    ASSERT_TRUE(PlaneTextureMatrix(c.p1, c.p2, c.offset, c.o, matrix, c.pa, c.pb, c.flags))
        << c.name;
    EXPECT_THAT(TransformPoint(c.point, matrix), VecNear(c.expected, 2e-6f)) << c.name;
  }
}

TEST(ArcFrames, PolygonToPolygonMatrixCarriesTheFirstVertices) {
  const struct {
    const char* name;
    TVec3 s[3], t[3];
    TVec3 shift;  // placement = translation by shift; the source is fed before it
    std::uint8_t flags;
    bool keepTarget;
  } cases[] = {
      {"flat", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{10, 20, 0}, {12, 20, 7}, {10, 23, -4}},
       {0, 0, 0}, 0, true},
      {"vertical source", {{1, 1, 1}, {1, 3, 1}, {1, 1, 4}}, {{0, 0, 5}, {4, 0, 5}, {0, 2, 5}},
       {0, 0, 0}, 0, true},
      {"placed source", {{1, 1, 1}, {1, 3, 1}, {1, 1, 4}}, {{0, 0, 5}, {4, 0, 5}, {0, 2, 5}},
       {-3, 2, 7}, 0, true},
      {"no target move", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{10, 20, 0}, {12, 20, 7}, {10, 23, -4}},
       {0, 0, 0}, kTextureNoTargetMove, false},
      {"other bits", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{10, 20, 0}, {12, 20, 7}, {10, 23, -4}},
       {0, 0, 0}, 0x07, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMat4 matrix;
    ASSERT_TRUE(PolygonToPolygonMatrix(c.s, c.t, MakeTranslation(c.shift.x, c.shift.y, c.shift.z),
                                       matrix, c.flags));
    // The vertices and a fourth point of the source plane (s1 + s2 - s0).
    const TVec3 s3 = SubVec(AddVec(c.s[1], c.s[2]), c.s[0]);
    const TVec3 t3 = SubVec(AddVec(c.t[1], c.t[2]), c.t[0]);
    const TVec3 from[] = {c.s[0], c.s[1], c.s[2], s3}, to[] = {c.t[0], c.t[1], c.t[2], t3};
    for (int i = 0; i < 4; ++i) {
      const TVec3 move = c.keepTarget ? MakeVec(0, 0, c.t[0].z) : MakeVec(-c.t[0].x, -c.t[0].y, 0);
      const TVec3 expected = AddVec(MakeVec(to[i].x, to[i].y, 0), move);
      EXPECT_THAT(TransformPoint(SubVec(from[i], c.shift), matrix), VecNear(expected, 1e-5f)) << i;
    }
  }
}

TEST(ArcFrames, PolygonToPolygonMatrixRefusesASingularSource) {
  const TVec3 target[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const TVec3 collinear[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  const TVec3 repeated[] = {{4, 4, 4}, {4, 4, 4}, {0, 1, 0}};
  for (std::span<const TVec3> source :
       {std::span<const TVec3>(collinear), std::span<const TVec3>(repeated),
        std::span<const TVec3>(target).first(2)}) {
    TMat4 matrix = MakeScale(2, 2, 2);
    EXPECT_FALSE(PolygonToPolygonMatrix(source, target, Identity(), matrix, 0));
    EXPECT_THAT(matrix, MatNear(Identity(), 0));
  }
}

}  // namespace
}  // namespace kv
