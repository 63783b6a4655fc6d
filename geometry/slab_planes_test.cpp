/*
 * Checks the slab geometry helpers, from scalar comparisons to plane fitting, outline tests and
 * fingerprints, against inputs small enough to work by hand. Tests that depend on the point
 * tolerance run on a parameterised fixture, which writes a pixel size into the geometry state
 * before the body starts. Those bodies read the tolerance back through Tau() or PointToleranceSq()
 * and build their offsets from it, so one table of cases fits both sizes. The remaining tests use
 * the plain fixture. Offsets mostly stay well away from a limit, so that rounding does not decide
 * a result.
 */
#include "geometry/slab_planes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using kv::testing::VecNear;

constexpr double kPi = 3.14159265358979323846;

class SlabPlanes : public ::testing::Test {
 protected:
  kv::testing::FreshContext context;
};

// The tolerance-dependent tables run with one drawing unit per pixel and with a fine view.
class SlabPlanesAtPixel : public ::testing::TestWithParam<float> {
 protected:
  // The context member is constructed before SetUp runs, so the pixel size is written after the
  // fixture's context exists. Test bodies must not read the tolerance any earlier than this.
  void SetUp() override { GeometryState().WorldPixelSize = GetParam(); }
  // PointToleranceSq gives a squared length; the root turns it back into drawing units: 1 for a
  // pixel of 1, about 0.01 for a pixel of 0.01.
  float Tau() const { return std::sqrt(PointToleranceSq()); }
  kv::testing::FreshContext context;
};

// At 1 the tolerance and its square are the same number, so code that mixes them up would still
// pass; at 0.01 they are 0.01 and 0.0001, and the mistake shows.
INSTANTIATE_TEST_SUITE_P(PixelSizes, SlabPlanesAtPixel, ::testing::Values(1.0f, 0.01f));

TEST_F(SlabPlanes, Scalars) {
  EXPECT_EQ(GetHugeValue(), 1e15);
  // The difference is exactly 0.5, so this also fixes the bound as inclusive.
  EXPECT_TRUE(NearlyEqual(1.0, 1.5, -0.5));  // the tolerance's sign does not matter
  EXPECT_FALSE(NearlyEqual(1.0, 1.6, 0.5));
  // 0.017 radians is about 0.97 degrees and 0.018 about 1.03, so the pairs enclose a limit near
  // one degree around both vertical directions.
  const struct {
    double angle;
    bool vertical;
  } angles[] = {
      {kPi / 2 + 0.017, true}, {kPi / 2 + 0.018, false}, {kPi / 2 - 0.017, true},
      {3 * kPi / 2 - 0.017, true}, {3 * kPi / 2 + 0.018, false}, {0, false},
  };
  for (const auto& c : angles) EXPECT_EQ(IsNearlyVertical(c.angle), c.vertical) << c.angle;
  EXPECT_EQ(SignedSqrt(-9), -3);
  EXPECT_EQ(SignedSqrt(16), 4);
  EXPECT_EQ(SignedSqrt(0), 0);
  TVec3 a{1, 2, 3}, b{4, 5, 6};
  SwapVec(a, b);
  EXPECT_EQ(a, (TVec3{4, 5, 6}));
  EXPECT_EQ(b, (TVec3{1, 2, 3}));
  // The plan length of (3, 4) is 5, so x and y double to reach 10. The z of 7 is neither measured
  // nor kept.
  EXPECT_THAT(SetLength2D({3, 4, 7}, 10), VecNear(TVec3{6, 8, 0}, 1e-5f));
  // With no length in plan there is nothing to scale; the result is zero, not a division by zero.
  EXPECT_EQ(SetLength2D({0, 0, 7}, 10), (TVec3{0, 0, 0}));
  EXPECT_EQ(SlabVecLength({3, 4, 12}), 13);
  // Left turn at q from p to r: (p - q) x (r - q) >= 0 counts as counter-clockwise.
  EXPECT_TRUE(TurnMatches({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, true));
  // Here p - q is (1, 0) and r - q is (0, 1), so the cross product is +1 and the clockwise
  // question fails. Swapping p and r below makes it -1.
  EXPECT_FALSE(TurnMatches({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, false));
  EXPECT_TRUE(TurnMatches({0, 1, 0}, {0, 0, 0}, {1, 0, 0}, false));
  EXPECT_TRUE(TurnMatches({1, 0, 0}, {0, 0, 0}, {2, 0, 0}, true));  // collinear: c = 0
}

TEST_F(SlabPlanes, WorldLimitAndConstructors) {
  const double limit = 400.0 * 1e6 * UnitsPerMetre;
  // Staying 0.1 percent inside the limit is far more than single-precision rounding can shift, so
  // the sign and the magnitude decide, not the last bit.
  EXPECT_TRUE(IsWithinWorld(limit * 0.999));
  EXPECT_TRUE(IsWithinWorld(-limit * 0.999));
  EXPECT_FALSE(IsWithinWorld(1e12));
  // One component out of range is enough to reject the vector, and z counts as much as x and y.
  EXPECT_FALSE(IsWithinWorldVec({0, 0, -1e12f}));
  EXPECT_TRUE(IsWithinWorldVec({1e9f, -1e9f, 0}));
  EXPECT_EQ(MakeVec3(1, 2, 3), (TVec3{1, 2, 3}));
  const TPlane plane = MakePlane(1, 2, 3, 4);
  const TPlane copy = CopyPlane(plane);
  EXPECT_EQ(copy.a, 1);
  EXPECT_EQ(copy.d, 4);
}

TEST_P(SlabPlanesAtPixel, DirectionPredicates) {
  const float tau = Tau();
  const float small = tau * 0.5f;  // shorter than the point tolerance
  // ParallelXY: two plan-vertical vectors agree, a plan-vertical and a sloping one do not.
  EXPECT_TRUE(ParallelXY({0, 0, 5}, {small, 0, 1}));
  EXPECT_FALSE(ParallelXY({0, 0, 5}, {10, 0, 0}));
  // The z of 7 is ignored and opposite directions count as parallel.
  EXPECT_TRUE(ParallelXY({10, 20, 0}, {-1, -2, 7}));
  // The plan cross product is 10 * 2.01 - 20 * 1 = 0.1; over the product of the lengths, about
  // 50.2, that is a sine near 0.002, already too much.
  EXPECT_FALSE(ParallelXY({10, 20, 0}, {1, 2.01f, 0}));
  EXPECT_TRUE(IsVerticalVector({small, 0, 100}));
  // In the fine view this is an offset of 0.02 over a height of 100 and still not vertical: the
  // plan length is held against the point tolerance, not the slope against a fixed angle.
  EXPECT_FALSE(IsVerticalVector({tau * 2, 0, 100}));

  const struct {
    TVec3 a, b;
    bool same;
  } same[] = {
      {{10, 0, 0}, {5, 0, 0}, true},
      {{10, 0, 0}, {-5, 0, 0}, false},          // opposite
      {{10, 0, 0}, {10, 0.01f, 0}, false},      // 1/1000 off: not parallel
      {{10, 0, 0}, {10, 0.00001f, 0}, true},    // 1e-6 off
      {{10, 0, 0}, {small, 0, 0}, false},       // too short to have a direction
  };
  for (const auto& c : same) EXPECT_EQ(SameDirection3D(c.a, c.b), c.same) << c.b.y;

  // The result is 1 for the same direction, -1 for the opposite one and 0 for neither; the
  // differing lengths play no part.
  EXPECT_EQ(DirectionRelation({0, 0, 1}, {0, 0, 3}, 0.001f), 1);
  EXPECT_EQ(DirectionRelation({0, 0, 1}, {0, 0, -3}, 0.001f), -1);
  EXPECT_EQ(DirectionRelation({0, 0, 1}, {0, 1, 1}, 0.001f), 0);

  // Axes count from 1, so 3 is z. A vector is perpendicular to an axis when its component along
  // that axis vanishes.
  EXPECT_TRUE(PerpendicularToAxis({5, 7, 0}, 3));
  EXPECT_FALSE(PerpendicularToAxis({5, 7, 0}, 1));
  EXPECT_TRUE(PerpendicularToAxis({0, 7, 9}, 1));
  EXPECT_FALSE(PerpendicularToAxis({0, 0, small}, 1));  // too short
}

TEST_F(SlabPlanes, PlaneConstruction) {
  TPlane plane{};
  // (p1 - p2) x (p3 - p2): x cross y points up.
  ASSERT_TRUE(PlaneFrom3Points({10, 0, 5}, {0, 0, 5}, {0, 10, 5}, plane));
  EXPECT_FLOAT_EQ(plane.c, 1);
  EXPECT_FLOAT_EQ(plane.d, -5);  // through the centroid at z = 5
  ASSERT_TRUE(PlaneFrom3Points({0, 10, 5}, {0, 0, 5}, {10, 0, 5}, plane));
  EXPECT_FLOAT_EQ(plane.c, -1);
  EXPECT_FALSE(PlaneFrom3Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, plane));
  EXPECT_EQ(plane.a, 0);
  // The call before left d at 5, so this zero shows that a failure clears the plane instead of
  // keeping the old one.
  EXPECT_EQ(plane.d, 0);

  TPlane p = MakePlane(0, 0, -2, -4);
  // Dividing all four coefficients by -2 turns the normal upwards and makes it unit length. The
  // plane stays at z = -2, because d is divided by the same factor.
  ASSERT_TRUE(NormalisePlane(p));
  EXPECT_EQ(p.a, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(p.c, 1);
  EXPECT_EQ(p.d, 2);
  TPlane zero = MakePlane(0, 0, 0, 3);
  EXPECT_FALSE(NormalisePlane(zero));
  // Unlike PlaneFrom3Points, a failed normalisation leaves its argument as it was.
  EXPECT_EQ(zero.d, 3);

  // Both equations describe z = 2, although their normals differ in length and sign. In the next
  // line the planes are z = 2 and z = 4.
  EXPECT_TRUE(SamePlane(MakePlane(0, 0, 2, -4), MakePlane(0, 0, -1, 2)));
  EXPECT_FALSE(SamePlane(MakePlane(0, 0, 2, -4), MakePlane(0, 0, 1, -4)));
  EXPECT_FALSE(SamePlane(MakePlane(0, 0, 1, 0), MakePlane(0, 1, 0, 0)));
  // Through the origin either normal names the same plane.
  EXPECT_TRUE(SamePlane(MakePlane(0, 0, 1, 0), MakePlane(0, 0, -3, 0)));
  // A zero normal describes no plane, so it does not even match itself.
  EXPECT_FALSE(SamePlane(MakePlane(0, 0, 0, 0), MakePlane(0, 0, 0, 0)));

  EXPECT_EQ(PlaneNormalOf(MakePlane(1, 2, 3, 4)), (TVec3{1, 2, 3}));
  EXPECT_THAT(PlaneUnitNormal(MakePlane(0, 3, 4, 9)), VecNear(TVec3{0, 0.6f, 0.8f}, 1e-6f));
  EXPECT_EQ(PlaneUnitNormal(MakePlane(0, 0, 0, 9)), ZeroVec);

  // Magnitudes are compared, so -4 beats 2 and -5 beats 1; on a tie the lower axis number wins.
  const struct {
    TPlane plane;
    int axis;
  } axes[] = {
      {{3, -2, 1, 0}, 1}, {{1, -4, 2, 0}, 2}, {{1, 1, -5, 0}, 3},
      {{2, -2, 1, 0}, 1},  // tie between x and y: the first
      {{0, 2, -2, 0}, 2},  // tie between y and z
  };
  for (const auto& c : axes) EXPECT_EQ(DominantAxis(c.plane), c.axis) << c.plane.a;

  const TPlane roof = MakePlane(0, 0, 1, 0);
  EXPECT_TRUE(PlaneFlatterThan(roof, 0.5));
  // This normal leans 45 degrees from the vertical, while that of the roof does not lean at all.
  EXPECT_FALSE(PlaneFlatterThan(MakePlane(1, 0, 1, 0), 0.5));
  EXPECT_TRUE(NormalElevationBelow(MakePlane(1, 0, 0, 0), 0.1));
  EXPECT_FALSE(NormalElevationBelow(MakePlane(0, 0, -1, 0), 1.5));  // the magnitude counts
  // A zero normal has no elevation and fails even under a generous limit.
  EXPECT_FALSE(NormalElevationBelow(MakePlane(0, 0, 0, 0), 10));
}

TEST_P(SlabPlanesAtPixel, PointsAgainstPlanes) {
  const float tau = Tau();
  // The normal has length 2, so the plane equation yields twice the distance. A helper that forgot
  // to divide would misplace the projected points below.
  const TPlane floor = MakePlane(0, 0, 2, -20);  // z = 10, not unit
  // The plane's band is wider than the point tolerance: 1.5 tau still counts as on it, 3 tau does
  // not. The sign follows the normal, positive above this floor.
  const struct {
    float z;
    int side;
  } points[] = {
      {10, 0}, {10 + 1.5f * tau, 0}, {10 - 1.5f * tau, 0}, {10 + 3 * tau, 1}, {10 - 3 * tau, -1},
  };
  for (const auto& c : points) EXPECT_EQ(ClassifyPointPlane({7, -3, c.z}, floor), c.side) << c.z;
  EXPECT_FALSE(PointOnPlane({0, 0, 0}, MakePlane(0, 0, 0, 0)));
  EXPECT_TRUE(SegmentOnPlane({0, 0, 10}, {100, 50, 10}, floor));
  EXPECT_FALSE(SegmentOnPlane({0, 0, 10}, {100, 50, 10 + 3 * tau}, floor));
  // At z = 25 the equation gives 30, which over the normal's length of 2 is a distance of 15, so
  // the foot lies at z = 10.
  EXPECT_THAT(ProjectPointToPlane({3, 4, 25}, floor), VecNear(TVec3{3, 4, 10}, 1e-5f));
  EXPECT_EQ(ProjectPointToPlane({3, 4, 25}, MakePlane(0, 0, 0, 1)), (TVec3{3, 4, 25}));

  // The segment ends at z = 4, yet the answer is at z = 10: the line is extended beyond its ends.
  EXPECT_THAT(SegmentPlanePoint({1, 2, 0}, {1, 2, 4}, floor), VecNear(TVec3{1, 2, 10}, 1e-4f));
  TVec3 hit{};
  ASSERT_TRUE(IntersectSegmentPlane({0, 0, 0}, {10, 0, 20}, floor, hit));
  EXPECT_THAT(hit, VecNear(TVec3{5, 0, 10}, 1e-4f));
  // Parallel to the plane, and too short to have a direction.
  const TVec3 p{1, 2, 3};
  // With no usable crossing SegmentPlanePoint returns its first point, whereas
  // IntersectSegmentPlane reports false and clears the hit left by the call above.
  EXPECT_EQ(SegmentPlanePoint(p, {50, 2, 3}, floor), p);
  EXPECT_FALSE(IntersectSegmentPlane(p, {50, 2, 3}, floor, hit));
  EXPECT_EQ(hit, ZeroVec);
  EXPECT_EQ(SegmentPlanePoint(p, {1, 2, 3 + tau * 0.5f}, floor), p);
  EXPECT_FALSE(IntersectSegmentPlane(p, {1, 2, 3 + tau * 0.5f}, floor, hit));
}

TEST_P(SlabPlanesAtPixel, SegmentsInPlanAndSpace) {
  const float tau = Tau();
  const TVec3 a{0, 0, 0}, b{100, 0, 50};
  EXPECT_TRUE(SameSegment3D(a, b, b, a, tau));
  EXPECT_TRUE(SameSegment3D(a, b, {tau * 0.5f, 0, 0}, b, tau));
  // At a pixel of 1 these ends are exactly tau apart, so a distance equal to the tolerance no
  // longer counts as the same point.
  EXPECT_FALSE(SameSegment3D(a, b, a, {100, 0, 51}, tau));
  EXPECT_TRUE(SameSegment3D(a, a, a, a, tau));
  // The plain comparison accepts two equal points as a segment; this variant demands a real
  // length.
  EXPECT_FALSE(SameSegmentNonDegenerate(a, a, a, a, tau));
  EXPECT_TRUE(SameSegmentNonDegenerate(a, b, b, a, tau));

  // The second case separates plan from space: the nearest point of the 3D line to (50, 0, 0) is
  // (40, 0, 20), about 22.4 away, though in plan the point lies on the line.
  const struct {
    TVec3 p;
    bool onLine, onSegment, inside3D;
  } cases[] = {
      {{50, 0, 25}, true, true, true},
      {{50, 0, 0}, true, true, false},           // on the plan line, below the 3D segment
      {{50, tau * 0.5f, 25}, true, true, true},  // within the tolerance beside it
      {{50, tau * 2, 25}, false, false, false},
      {{150, 0, 75}, true, false, false},        // beyond b
      {{0, 0, 0}, true, true, false},            // an end is not inside
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointOnLineXY(a, b, c.p), c.onLine) << c.p.x << "," << c.p.y;
    // Both line tests must agree as long as the segment has a length in plan; they part on the
    // vertical segment below.
    EXPECT_EQ(PointOnLineXYFlat(a, b, c.p), c.onLine) << c.p.x << "," << c.p.y;
    EXPECT_EQ(PointOnSegmentXY(a, b, c.p), c.onSegment) << c.p.x << "," << c.p.y;
    EXPECT_EQ(PointInsideSegment3D(a, b, c.p), c.inside3D) << c.p.x << "," << c.p.y;
  }
  // A vertical segment is a line in space but a point in plan.
  const TVec3 top{0, 0, 50};
  EXPECT_TRUE(PointOnLineXY(a, top, {0, 0, 20}));
  EXPECT_FALSE(PointOnLineXYFlat(a, top, {0, 0, 20}));
  EXPECT_TRUE(PointInsideSegment3D(a, top, {0, 0, 20}));
  EXPECT_FALSE(PointInsideSegment3D(a, a, a));
}

TEST_P(SlabPlanesAtPixel, LocateOnSegment3D) {
  const float tau = Tau();
  const TVec3 a{0, 0, 0}, b{0, 0, 100};
  // Codes 1 and 2 mean the foot is within tau of the first or second end, 0 that it lies between
  // them, -1 and -2 that it falls beyond the first or second end.
  const struct {
    TVec3 p;
    int code;
  } cases[] = {
      {{0, 0, 50}, 0},
      {{0, 0, 150}, -2},
      {{0, 0, -5}, -1},
      {{30, 40, 0}, 1},          // level with a, off to the side: only the foot counts
      {{0, 0, 100 - tau / 2}, 2},
      {{0, 0, tau / 2}, 1},
      {{0, 0, 2 * tau}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LocateOnSegment3D(a, b, c.p, tau), c.code) << c.p.z;
  // A segment without length gives 0 for a point that coincides with it and -3 for one that does
  // not.
  EXPECT_EQ(LocateOnSegment3D(a, a, a, tau), 0);
  EXPECT_EQ(LocateOnSegment3D(a, a, b, tau), -3);
}

TEST_F(SlabPlanes, InteriorAngle) {
  const TVec3 up{0, 0, 1}, down{0, 0, -1};
  const TVec3 a{0, 0, 0}, b{10, 0, 0};
  const double turn30 = kPi / 6;
  const float cos30 = static_cast<float>(10 * std::cos(turn30));
  const float sin30 = static_cast<float>(10 * std::sin(turn30));
  // The angle at b is pi minus the left turn from the first leg to the second, as seen against the
  // normal. A left turn of 150 degrees gives 30, a right turn of 150 gives 330, and reversing the
  // normal swaps left and right.
  const struct {
    TVec3 c, normal;
    double angle;
  } cases[] = {
      {{20, 0, 0}, up, kPi},                                     // straight on
      {{10, 10, 0}, up, kPi / 2},                                // left by 90 degrees
      {{10, 10, 0}, down, 3 * kPi / 2},
      {{10, -10, 0}, up, 3 * kPi / 2},                           // right by 90 degrees
      {{0, 0, 0}, up, 2 * kPi},                                  // doubles back
      {{10 + cos30, sin30, 0}, up, kPi - turn30},
      {{10 - cos30, sin30, 0}, up, turn30},  // left by 150
      {{10 - cos30, -sin30, 0}, up, 2 * kPi - turn30},
      {{10, 0, 0}, up, 2 * kPi},                                 // no second leg
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(InteriorAngle(a, b, c.c, c.normal), c.angle, 1e-5) << c.c.x << "," << c.c.y;
  }
}

struct FitCase {
  const char* name;
  std::vector<TVec3> points;
  float liftInTolSq;  // added to the z of point 2, in units of PointToleranceSq
  int code;
};

TEST_P(SlabPlanesAtPixel, FitPlaneCodes) {
  const float tolSq = PointToleranceSq();
  // Lifting one corner by h moves each vertex about h/4 off the fitted plane.
  const std::vector<TVec3> square{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  // The lifts leave vertices about 1.25 and 15 times PointToleranceSq off the plane, so the
  // planarity limit lies between these and follows the pixel size.
  const FitCase cases[] = {
      {"square", square, 0, kPlaneFitPlanar},
      {"lifted a little", square, 5, kPlaneFitPlanar},
      {"lifted", square, 60, kPlaneFitNotPlanar},
      {"collinear", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, 0, kPlaneFitNoNormal},
      {"all one point", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 0, kPlaneFitNoNormal},
      {"two points", {{0, 0, 0}, {10, 0, 0}}, 0, kPlaneFitTooFewPoints},
  };
  for (const FitCase& c : cases) {
    std::vector<TVec3> points = c.points;
    // The condition also keeps the two-point case from touching points[2], which it does not have.
    if (c.liftInTolSq != 0) points[2].z += c.liftInTolSq * tolSq;
    // Nonzero coefficients on entry make it visible that a fit without a plane writes zeros.
    TPlane plane{1, 1, 1, 1};
    EXPECT_EQ(FitPlaneToPoints(points.data(), static_cast<int>(points.size()), plane), c.code)
        << c.name;
    // This relies on the codes for planar and not planar being the lowest: both deliver a plane,
    // the higher codes do not.
    if (c.code <= kPlaneFitNotPlanar) {
      // At a pixel of 1 the lift of 60 over 1000 tilts the plane by a slope of 0.03 in x and in y,
      // which lowers c to about 0.9991.
      EXPECT_NEAR(plane.c, 1, 1e-3) << c.name;  // counter-clockwise from above
      EXPECT_NEAR(std::hypot(plane.a, plane.b, plane.c), 1, 1e-6) << c.name;
    } else {
      EXPECT_EQ(plane.c, 0) << c.name;
      EXPECT_EQ(plane.d, 0) << c.name;
    }
  }
  // A sloping rectangle with a repeated vertex: the short edge is skipped, the plane holds.
  const TVec3 slope[] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 100}, {0, 100, 100}};
  TPlane plane{};
  ASSERT_EQ(FitPlaneToPoints(slope, 5, plane), kPlaneFitPlanar);
  // The edges (100, 0, 0) and (0, 100, 100) have the cross product (0, -10000, 10000), hence equal
  // parts of -y and +z; the plane passes through the origin, so d is 0.
  EXPECT_NEAR(plane.b, -std::sqrt(0.5), 1e-5);
  EXPECT_NEAR(plane.c, std::sqrt(0.5), 1e-5);
  EXPECT_NEAR(plane.d, 0, 1e-3);
}

TEST_P(SlabPlanesAtPixel, PointInOutline) {
  const float tau = Tau();
  const TVec3 square[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  // An L-shape (concave), clockwise.
  const TVec3 ell[] = {{0, 0, 0}, {0, 100, 0}, {50, 100, 0}, {50, 50, 0}, {100, 50, 0}, {100, 0, 0}};
  // The result is 1 inside, 0 on the border and -1 outside. The square runs counter-clockwise and
  // the L clockwise, so the answer must not depend on the winding.
  const struct {
    const TVec3* points;
    int count;
    TVec3 p;
    int result;
  } cases[] = {
      {square, 4, {50, 50, 0}, 1},
      {square, 4, {50, 0, 0}, 0},                 // on an edge
      {square, 4, {100, 100, 0}, 0},              // a vertex
      {square, 4, {100 + tau / 2, 50, 0}, 0},     // within the tolerance of an edge
      {square, 4, {100 + 2 * tau, 50, 0}, -1},
      {square, 4, {150, 50, 0}, -1},
      {square, 4, {150, 0, 0}, -1},               // on the edge's line beyond it
      {ell, 6, {25, 75, 0}, 1},
      {ell, 6, {75, 75, 0}, -1},                  // in the notch
      {ell, 6, {75, 50, 0}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyPointInOutline(c.points, c.count, c.p, kProjectDropZ), c.result)
        << c.p.x << "," << c.p.y;
  }
  // A wall face in the x-z plane, seen along y.
  const TVec3 wall[] = {{0, 7, 0}, {100, 7, 0}, {100, 7, 300}, {0, 7, 300}};
  // The y of -40 is far from the wall but is dropped by the projection, so the point still counts
  // as inside.
  EXPECT_EQ(ClassifyPointInOutline(wall, 4, {50, -40, 150}, kProjectDropY), 1);
  EXPECT_EQ(ClassifyPointInOutline(wall, 4, {50, 7, 350}, kProjectDropY), -1);
  // Dropping z folds the wall into the line y = 7, and the point falls on that line, which is
  // border.
  EXPECT_EQ(ClassifyPointInOutline(wall, 4, {50, 7, 150}, kProjectDropZ), 0);  // flat in plan
  EXPECT_EQ(ProjectToAxisPlane({1, 2, 3}, 1), (TVec3{2, 3, 0}));
  EXPECT_EQ(ProjectToAxisPlane({1, 2, 3}, 2), (TVec3{1, 3, 0}));
  EXPECT_EQ(ProjectToAxisPlane({1, 2, 3}, 3), (TVec3{1, 2, 0}));
  // The two remaining coordinates keep their order, and an axis outside 1 to 3 is treated like 3.
  EXPECT_EQ(ProjectToAxisPlane({1, 2, 3}, 9), (TVec3{1, 2, 0}));
}

TEST_P(SlabPlanesAtPixel, FingerprintIgnoresOrderAndRepeats) {
  const float tau = Tau();
  const TVec3 face[] = {{0, 0, 4}, {100, 0, 9}, {100, 100, 16}, {0, 100, -25}};
  const TVec3 rotated[] = {{100, 100, 16}, {0, 100, -25}, {0, 0, 4}, {100, 0, 9}};
  const TVec3 reversed[] = {{0, 100, -25}, {100, 100, 16}, {100, 0, 9}, {0, 0, 4}};
  // The second (100, 0, 9) repeats its neighbour, and the last point lies tau / 20 from the first,
  // so the closing pair is compared too. Counting either would change the z sum by 3 or 2.
  const TVec3 repeated[] = {{0, 0, 4}, {100, 0, 9}, {100, 0, 9}, {100, 100, 16},
                            {0, 100, -25}, {tau / 20, 0, 4}};
  const TVec3 print = PointsFingerprint(face, 4);
  // Each component is the sum of signed square roots: x gives 0 + 10 + 10 + 0, and the z of -25
  // contributes -5.
  EXPECT_THAT(print, VecNear(TVec3{20, 20, 2 + 3 + 4 - 5}, 1e-5f));
  // Exact equality is possible because these roots are whole numbers, so the order of adding them
  // causes no rounding.
  EXPECT_EQ(PointsFingerprint(rotated, 4), print);
  EXPECT_EQ(PointsFingerprint(reversed, 4), print);
  EXPECT_THAT(PointsFingerprint(repeated, 6), VecNear(print, 1e-4f));
  const TVec3 shifted[] = {{0, 0, 4}, {100, 0, 9}, {100, 100, 16}, {0, 101, -25}};
  // Moving one y from 100 to 101 raises the y sum from 20 to about 20.05.
  EXPECT_NE(PointsFingerprint(shifted, 4), print);
  EXPECT_EQ(PointsFingerprint(face, 0), ZeroVec);
}

}  // namespace
}  // namespace kv
