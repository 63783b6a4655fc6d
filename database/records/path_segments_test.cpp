/*
 * Checks the segment geometry against values worked out by hand: arcs from bulges and back,
 * segments as entity records and back, distances, the nearest segment of a polyline and arcs
 * chosen by a side point. Most cases use half and quarter circles of radius 1, where centre,
 * angles and bulge are known exactly. Bulges that make no arc are fed through the same functions
 * to see them fall back to the straight segment. Only the polyline test builds a stored chain; the
 * others work on cursors and records in memory.
 */
#include "database/records/path_segments.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "database/records/entity_record.h"
#include "database/testing/path_builder.h"
#include "database/testing/store_fixture.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TStoreFixture;

constexpr float kTol = 2e-6f;

void ExpectVec(const TVec3& a, const TVec3& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A cursor made by hand with no addresses, as the segment geometry reads only kind, points and
// bulge. The kind defaults to arc, so that a bulge of 0 is turned away by the bulge check and not
// by the kind.
TPathCursor Segment(TVec3 p, TVec3 q, float bulge, std::int16_t kind = kSegmentArc) {
  TPathCursor c;
  c.kind = kind;
  c.pnt = p;
  c.nextPnt = q;
  c.bulge = bulge;
  return c;
}

TEST(PathSegments, ArcsFromBulgesAndBack) {
  const float quarter = std::tan(Pi / 8);
  const struct {
    TVec3 p0, p1;
    float bulge;
    TVec3 centre;
    float radius, start, end;
    bool ccw;
  } cases[] = {
      {{0, 0, 3}, {2, 0, 0}, 1, {1, 0, 3}, 1, Pi, TwoPi, true},          // half circle below
      {{0, 0, 3}, {2, 0, 0}, -1, {1, 0, 3}, 1, Pi, TwoPi, false},        // half circle above
      {{1, 0, 0}, {0, 1, 0}, quarter, {0, 0, 0}, 1, 0, HalfPi, true},    // a quarter
      {{1, 0, 0}, {0, 1, 0}, -1 / quarter, {0, 0, 0}, 1, 0, HalfPi, false},  // three quarters clockwise
  };
  for (const auto& c : cases) {
    TArcOfBulge arc;
    ASSERT_TRUE(ArcFromBulge(c.p0, c.p1, c.bulge, arc)) << c.bulge;
    ExpectVec(arc.centre, c.centre);
    EXPECT_NEAR(arc.radius, c.radius, kTol);
    EXPECT_NEAR(arc.startAngle, c.start, kTol) << c.bulge;
    EXPECT_NEAR(arc.endAngle, c.end, kTol) << c.bulge;
    // The quarter and its clockwise complement share centre, radius and angles; only this flag
    // sets them apart.
    EXPECT_EQ(arc.ccw, c.ccw);
    // And back: the same end points and bulge.
    TVec3 p0, p1;
    float bulge;
    BulgeFromArc(arc.centre, arc.ccw, arc.startAngle, arc.endAngle, arc.radius, p0, p1, bulge);
    // An arc keeps the z of its start point only, so both points come back at that height: in the
    // half circles p1 goes in at 0 and returns at 3.
    ExpectVec(p0, {c.p0.x, c.p0.y, c.centre.z});
    ExpectVec(p1, {c.p1.x, c.p1.y, c.centre.z});
    EXPECT_NEAR(bulge, c.bulge, 1e-5f);
  }
}

TEST(PathSegments, BulgesThatMakeNoArc) {
  for (const float b : {0.0f, 1e-12f, -1e-12f, 5e-7f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    TArcOfBulge arc;
    EXPECT_FALSE(ArcFromBulge({0, 0, 0}, {2, 0, 0}, b, arc)) << b;
    EXPECT_FALSE(IsArcBulge(b)) << b;
    EXPECT_EQ(arc.centre, (TVec3{1, 0, 0}));
  }
  // Equal angles clockwise: the complement of a full turn, a bulge that makes no arc.
  TVec3 p0, p1;
  float bulge;
  BulgeFromArc({5, 5, 0}, false, 1, 1, 2, p0, p1, bulge);
  EXPECT_TRUE(std::isfinite(bulge));
  EXPECT_FALSE(IsArcBulge(bulge));
}

TEST(PathSegments, SegmentsAsEntitiesAndBack) {
  TStoreFixture f;
  TEntityRecord r;
  // A clockwise half circle becomes the counter-clockwise arc over the same points.
  PathSegmentToEntity(Segment({0, 0, 3}, {2, 0, 5}, -1), r);
  // ArcFromBulge gives the angles pi and 2pi; swapped and normalised they are 0 and pi, the upper
  // half.
  ASSERT_EQ(r.type, TEntityType::arc);
  ExpectVec(r.Center, {1, 0, 3});
  EXPECT_NEAR(r.Radius, 1, kTol);
  EXPECT_NEAR(r.Startang, 0, kTol);
  EXPECT_NEAR(r.Endang, Pi, kTol);
  EXPECT_EQ(r.base, 5);
  EXPECT_EQ(r.hite, 5);
  // An arc vertex without a usable bulge is the line between its points.
  PathSegmentToEntity(Segment({0, 0, 3}, {2, 0, 5}, std::numeric_limits<float>::quiet_NaN()), r);
  ASSERT_EQ(r.type, TEntityType::line);
  EXPECT_EQ(r.pt1, (TVec3{0, 0, 3}));
  EXPECT_EQ(r.pt2, (TVec3{2, 0, 5}));

  TEntityRecord arc;
  arc.type = TEntityType::arc;
  arc.Center = {0, 0, 0};
  arc.Radius = 1;
  arc.Startang = 0;
  arc.Endang = HalfPi;
  // Differs from the centre's z of 0, so the points checked below show that their z comes from the
  // base.
  arc.base = 7;
  TPathCursor c;
  InitPathCursor(c);
  EntityToPathSegment(arc, c, false);
  EXPECT_EQ(c.kind, kSegmentArc);
  // Run clockwise, the quarter from 0 to pi / 2 becomes its three-quarter complement, with a bulge
  // of about -2.4142.
  EXPECT_NEAR(c.bulge, -1 / std::tan(Pi / 8), 1e-5f);
  ExpectVec(c.pnt, {1, 0, 7});
  ExpectVec(c.nextPnt, {0, 1, 7});
  TEntityRecord point;
  point.type = TEntityType::pt;
  point.mrkpnt = {4, 5, 6};
  // The cursor still holds the arc, so this also shows that kind and bulge are reset.
  EntityToPathSegment(point, c, true);
  EXPECT_EQ(c.kind, kSegmentStraight);
  EXPECT_EQ(c.bulge, 0);
  EXPECT_EQ(c.pnt, (TVec3{4, 5, 6}));
  EXPECT_TRUE(c.last);
  TEntityRecord other;
  other.type = TEntityType::circle;
  const TPathCursor kept = c;
  EntityToPathSegment(other, c, true);
  EXPECT_EQ(c.pnt, kept.pnt);
}

TEST(PathSegments, DistancesToSegments) {
  const TVec3 a{0, 0, 0}, b{2, 0, 0};
  const struct {
    float bulge;
    TVec3 p;
    float expected;
  } cases[] = {
      {1, {1, -3, 0}, 4},    // below the lower half circle
      {1, {1, 3, 0}, 10},    // above it: the nearer end
      {-1, {1, 3, 0}, 4},    // the upper half circle
      {std::numeric_limits<float>::quiet_NaN(), {1, 3, 0}, 9},  // the straight segment
      {0, {3, 0, 0}, 1},
  };
  // The expected values are squares. The lower half circle has centre (1, 0) and radius 1, so (1,
  // -3) is 2 away, giving 4, while (1, 3) is nearest to the ends, giving 1 + 9 = 10.
  for (const auto& c : cases) EXPECT_NEAR(PathSegmentDistance(Segment(a, b, c.bulge), c.p), c.expected, 1e-5f);
}

TEST(PathSegments, NearestSegmentOfAPolyline) {
  TStoreFixture f;
  const testing::TPathChain square = BuildPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  polyline.firstVertex = square.head;
  polyline.lastVertex = square.tail;
  TPathCursor c;
  std::int16_t index = 0;
  float distance = 0;
  // Open: the closing segment does not count, and of the two equal ones the first wins.
  ASSERT_TRUE(NearestPolylineSegment(polyline, {-1, 5, 0}, c, index, distance));
  // Segments 1 and 3 are both nearest at a corner, (0, 0) and (0, 10), giving 1 + 25 = 26; segment
  // 2 gives 121.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(distance, 26);
  EXPECT_EQ(c.pnt, (TVec3{0, 0, 0}));
  polyline.pclos = true;
  ASSERT_TRUE(NearestPolylineSegment(polyline, {-1, 5, 0}, c, index, distance));
  // The closing segment leaves the last vertex and so carries its number, 4; it runs along x = 0,
  // at a distance of 1.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(distance, 1);
  EXPECT_TRUE(c.last);
  EXPECT_EQ(PathChainDistance(f.Store(), square.head, {-1, 5, 0}, false), 26);
  EXPECT_EQ(PathChainDistance(f.Store(), square.head, {-1, 5, 0}, true), 1);
  EXPECT_EQ(PathChainDistance(f.Store(), TEntityAddress{}, {-1, 5, 0}, true), 2147483648.0f);
  polyline.type = TEntityType::line;
  EXPECT_FALSE(NearestPolylineSegment(polyline, {-1, 5, 0}, c, index, distance));
}

TEST(PathSegments, AnArcTowardsTheSideOfAPoint) {
  TStoreFixture f;
  for (const float side : {1.0f, -1.0f}) {
    TPathCursor c;
    // The chord runs from right to left, so a point above it lies to the right of travel and asks
    // for the counter-clockwise half, bulge 1; a point below asks for bulge -1.
    ArcSegmentTowards({0, 0, 0}, {0, 3 * side, 0}, {1, 0, 0}, c, 1, {-1, 0, 0});
    EXPECT_EQ(c.kind, kSegmentArc);
    EXPECT_EQ(c.pnt, (TVec3{1, 0, 0}));
    EXPECT_EQ(c.nextPnt, (TVec3{-1, 0, 0}));
    EXPECT_NEAR(c.bulge, side, 1e-6f);
    // This is the middle of the expected half circle; from the other half the nearest point would
    // be an end, at a squared distance of 2.
    EXPECT_NEAR(PathSegmentDistance(c, {0, side, 0}), 0, 1e-6f);
  }
}

}  // namespace
}  // namespace kv
