/*
 * Tests the overlay of closed polylines in a test drawing, at two pixel sizes. The main path
 * stores two outlines, has IntersectChains put numbered crossings into both vertex chains, has
 * SignChainTags turn the numbers into entering and leaving signs, and has WalkIntersectionLoop
 * follow A and B from the positive tags to give the loops of the common region. The order matters,
 * because each step reads the tags that the one before it left. The other tests check what
 * surrounds this path: containment, point classes, reversal, polygon conversion and height planes.
 * The tests share the global pixel size, which the fixture sets and restores.
 */
#include "database/regions/segment_chains.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/constants.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::ReadPath;
using testing::TDrawingFixture;
using testing::TPathChain;
using testing::TPathPoint;
using testing::UsedPieces;

// The tables run at a pixel of one drawing unit and of a hundredth, where the point tolerance
// differs a hundredfold. The outlines are drawn in units of kS so that the point tolerance of a
// one-unit pixel stays well below their features.
constexpr float kS = 100;

// Takes the points by value, so a case table keeps its small outline. Only x and y grow: a bulge
// is the tangent of a quarter of the arc's sweep and does not change with size, and a tag is a
// number, not a length.
std::vector<TPathPoint> Scaled(std::vector<TPathPoint> points) {
  for (TPathPoint& p : points) {
    p.x *= kS;
    p.y *= kS;
  }
  return points;
}

TVec3 At(float x, float y) { return {x * kS, y * kS, 0}; }
class SegmentChainTest : public ::testing::TestWithParam<float> {
 protected:
  // The drawing fixture is a member and so is built before the pixel size under test is set. The
  // size is global, so the destructor has to put back 1. TearDown runs before the destructor, so
  // its integrity check still sees the size under test.
  SegmentChainTest() : d(1) { GeometryState().WorldPixelSize = GetParam(); }
  // Whatever a test did, the drawing it leaves passes the integrity check.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }
  ~SegmentChainTest() override { GeometryState().WorldPixelSize = 1; }

  // A closed polyline of the points, stored on the first layer.
  TEntityRecord Stored(const std::vector<TPathPoint>& points) {
    const TPathChain path = BuildPath(Scaled(points));
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.pclos = true;
    // The record reaches its vertices only through these two addresses, so an operation that
    // changes an end of the chain has to update them too.
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.base = 1;
    r.hite = 3;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    return r;
  }

  static std::vector<int> Tags(const TEntityRecord& r) {
    std::vector<int> tags;
    for (const TPathCursor& c : ReadPath(r.firstVertex)) tags.push_back(c.tag);
    return tags;
  }

  // Walks a loop from every vertex of A whose tag is still positive; the loops' areas.
  static std::vector<float> Loops(const TEntityRecord& a, const TEntityRecord& b) {
    std::vector<float> areas;
    // The chain is read anew in each round, because a walk clears the tags it passes and so
    // decides where the next one starts. The bound of 100 ends the test if a walk leaves its start
    // tag in place; without it the same loop would be walked forever.
    for (int guard = 0; guard < 100; ++guard) {
      TPathCursor start;
      bool found = false;
      for (const TPathCursor& c : ReadPath(a.firstVertex))
        if (c.tag > 0) {
          start = c;
          found = true;
          break;
        }
      if (!found) break;
      TEntityRecord loop;
      EXPECT_TRUE(WalkIntersectionLoop(a, b, start, loop));
      EXPECT_TRUE(loop.pclos);
      EXPECT_EQ(loop.base, a.base);
      float area = 0;
      PathArea(loop.firstVertex, area);
      areas.push_back(area);
      // The loop's chain takes room in the store but hangs on no stored entity here, so it is
      // freed once its area is known.
      FreePathChain(DrawingStore(), loop.firstVertex, loop.lastVertex);
    }
    return areas;
  }

  TDrawingFixture d;
};

INSTANTIATE_TEST_SUITE_P(PixelSizes, SegmentChainTest, ::testing::Values(1.0f, 0.01f));

// Counter-clockwise, so its signed area is positive: 16 in square units of kS.
const std::vector<TPathPoint> kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};

// Intersect, sign, walk: numbered crossings on both chains, opposite signs, and loops whose area is
// that of the common region.
TEST_P(SegmentChainTest, CrossingOutlinesGiveTheCommonRegion) {
  // pi * 2 * 2 / 4 = pi: the circle is centred on the corner (4, 4), and one quarter of it lies in
  // the square.
  const float quarterCircle = Pi;  // radius 2 about the square's corner
  const struct {
    const char* name;
    std::vector<TPathPoint> a, b;
    // An outline gains one vertex for each crossing that is not already a vertex of it. The two
    // squares cross at (4, 2) and (2, 4), so both go from 4 to 6. In the comb, two teeth cut the
    // strip's bottom and top with two sides each, 2 * 2 * 2 = 8 crossings, which gives 4 + 8 = 12
    // and 8 + 8 = 16.
    int crossings, verticesA, verticesB;
    // At the shared vertex the common region is the triangle (2, 3), (4, 4), (10/3, 4), because
    // B's side from (6, 6) to (2, 3) meets y = 4 at x = 2 + 4/3. Its base is 2/3 and its height 1,
    // so the area is 1/3.
    std::vector<float> loops;  // in square units of kS
  } cases[] = {
      {"two squares", kSquare, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, 2, 6, 6, {4}},
      // The crossing at (2, 4) is a vertex of the circle: the circle's vertex is tagged, not split.
      {"square and circle", kSquare, {{6, 4, 1}, {2, 4, 1}}, 2, 6, 3, {quarterCircle}},
      // (4, 4) is a vertex of both: found once, both vertices tagged, neither split.
      {"crossing at a shared vertex", kSquare, {{4, 4}, {6, 6}, {2, 3}}, 2, 5, 4, {1.0f / 3}},
      // Two separate pieces of overlap.
      {"comb", {{0, 0}, {10, 0}, {10, 1}, {0, 1}}, {{2, -1}, {3, -1}, {3, 2}, {6, 2}, {6, -1}, {7, -1}, {7, 3},
                                                        {2, 3}},
       8, 12, 16, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord a = Stored(c.a), b = Stored(c.b);
    ASSERT_TRUE(IntersectChains(a, b));
    const int crossings = c.crossings;
    EXPECT_EQ(LastChainCrossingCount(), crossings);
    EXPECT_EQ(CountPathVertices(a.firstVertex), c.verticesA);
    EXPECT_EQ(CountPathVertices(b.firstVertex), c.verticesB);
    // Both stored records carry the grown chains.
    TEntityRecord readA;
    ASSERT_TRUE(ReadEntity(readA, a.addr));
    EXPECT_TRUE(SameAddress(readA.lastVertex, a.lastVertex));
    ASSERT_TRUE(SignChainTags(a, b));
    // Every number 1..n once on each chain, with opposite signs.
    std::vector<int> onA(crossings + 1, 0), onB(crossings + 1, 0);
    // Indexed by the number without its sign. at() throws for a number past the count, so a stray
    // tag cannot pass unnoticed.
    for (int t : Tags(a))
      if (t != 0) onA.at(std::abs(t)) = t;
    for (int t : Tags(b))
      if (t != 0) onB.at(std::abs(t)) = t;
    for (int n = 1; n <= crossings; ++n) {
      EXPECT_NE(onA[n], 0) << n;
      EXPECT_EQ(onA[n], -onB[n]) << n;
    }
    const std::vector<float> areas = Loops(a, b);
    // Fatal, because the next loop uses the index of a walked area to read the expected one.
    ASSERT_EQ(areas.size(), c.loops.size());
    for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.loops[i] * kS * kS, 1e-4f * kS * kS);
    // The walks clear every tag they pass.
    for (int t : Tags(a)) EXPECT_LE(t, 0);
  }
}

TEST_P(SegmentChainTest, TouchingRegionsHaveNoLoop) {
  // A triangle whose tip touches the square's corner.
  TEntityRecord a = Stored(kSquare), b = Stored({{4, 4}, {8, 5}, {5, 8}});
  ASSERT_TRUE(IntersectChains(a, b));
  EXPECT_EQ(LastChainCrossingCount(), 1);
  ASSERT_TRUE(SignChainTags(a, b));
  // The shared corner counts as a crossing in the search, but B stays outside A on both sides of
  // it, so signing sets its number back to 0. The lengths 4 and 3 also show that no vertex was
  // added.
  EXPECT_EQ(Tags(a), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Tags(b), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(Loops(a, b).empty());
  int relation = -1;
  EXPECT_FALSE(ClosedPolylineRelation(a, b, relation));
  EXPECT_EQ(relation, 0);
}

TEST_P(SegmentChainTest, ArcCrossedTwiceByALineBecomesThreeArcs) {
  // A circle of radius 2 in two halves; the triangle's base y = 1 cuts the upper half at
  // x = +-sqrt 3, its other sides stay off the circle.
  TEntityRecord a = Stored({{2, 0, 1}, {-2, 0, 1}}), b = Stored({{-3, 1}, {3, 1}, {0, 5}});
  ASSERT_TRUE(IntersectChains(a, b));
  const std::vector<TPathCursor> path = ReadPath(a.firstVertex);
  ASSERT_EQ(path.size(), 4u);
  const float r3 = std::sqrt(3.0f);
  // Height 1 on a radius of 2 is reached at 30 degrees, since sin 30 = 1/2, and again at 150,
  // which cuts the upper half into sweeps of 30, 120 and 30. The triangle's base runs from left to
  // right, against the arc, so the new vertices have to be ordered along A and not in the order in
  // which B meets them.
  const struct {
    float x, y, sweepDegrees;
  } parts[] = {{2, 0, 30}, {r3, 1, 120}, {-r3, 1, 30}, {-2, 0, 180}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(path[i].pnt.x, parts[i].x * kS, 1e-4f * kS);
    EXPECT_NEAR(path[i].pnt.y, parts[i].y * kS, 1e-4f * kS);
    EXPECT_EQ(path[i].kind, kSegmentArc);
    // The bulge is tan(sweep / 4): tan 30 = 0.577 for the middle piece and tan 45 = 1 for the half
    // circle that was not cut.
    EXPECT_NEAR(path[i].bulge, std::tan(parts[i].sweepDegrees * Pi / 180 / 4), 1e-4f);
  }
  EXPECT_EQ(path[1].tag != 0, true);
  EXPECT_EQ(path[2].tag != 0, true);
  EXPECT_NE(path[1].tag, path[2].tag);
  // Splitting must not change the shape: the four arcs still enclose the full circle, pi * 2 * 2.
  float area = 0;
  PathArea(a.firstVertex, area);
  EXPECT_NEAR(area, 4 * Pi * kS * kS, 1e-4f * kS * kS);
}

TEST_P(SegmentChainTest, HitsOnASegmentAreOrderedFromItsStart) {
  const TVec3 start = At(0, 0), end = At(10, 0);
  const struct {
    TVec3 hit1, hit2;
    bool exchanged;
  } cases[] = {
      {At(2, 0), At(7, 0), false},
      {At(7, 0), At(2, 0), true},
      {At(6, 0), At(8, 0), false},  // both in the second half
      {At(8, 0), At(6, 0), true},
  };
  for (const auto& c : cases) {
    TVec3 h1 = c.hit1, h2 = c.hit2;
    // The numbers travel with their points: when the hits are exchanged, t1 has to come out as 2
    // together with the second point. The hits at 6 and 8 lie past the middle of the segment at 5,
    // nearer to its end, and still have to be ordered by their distance from the start.
    std::int16_t t1 = 1, t2 = 2;
    OrderHitsOnSegment(start, h1, h2, end, t1, t2);
    EXPECT_EQ(t1, c.exchanged ? 2 : 1);
    EXPECT_EQ(h1, c.exchanged ? c.hit2 : c.hit1);
  }
}

// The crossing numbers live in 16-bit tags: a pair that would number past 32,767 inserts nothing.
TEST_P(SegmentChainTest, CrossingNumbersStopAtTheTagRange) {
  const struct {
    std::int32_t counter;
    bool ok;
  } cases[] = {{kChainMaxCrossings - 1, true}, {kChainMaxCrossings, false}};
  for (const auto& c : cases) {
    // The two head segments cross at (2, 0), inside both. With the counter one below the limit,
    // the crossing takes the last number and becomes the second vertex of pa, 3 + 1 = 4. With the
    // counter at the limit the call fails and pa keeps its 3 vertices.
    TPathChain pa = BuildPath(Scaled({{0, 0}, {4, 0}, {4, 4}}));
    TPathChain pb = BuildPath(Scaled({{2, -2}, {2, 2}, {-1, 2}}));
    TPathCursor ca, cb;
    ASSERT_TRUE(ReadPathVertex(ca, pa.head, pa.head));
    ASSERT_TRUE(ReadPathVertex(cb, pb.head, pb.head));
    std::int32_t counter = c.counter;
    EXPECT_EQ(IntersectSegmentPair(ca, pa.head, pa.tail, counter, pb.head, pb.tail, cb), c.ok);
    EXPECT_EQ(CountPathVertices(pa.head), c.ok ? 4 : 3);
    if (c.ok) {
      EXPECT_EQ(ReadPath(pa.head)[1].tag, kChainMaxCrossings);
    }
  }
}

// Two outlines of two segments each allow a limit of 2 * 2 + 1 crossings; the arcs below cross at
// eight points. Split into more vertices the same outline stays under its limit.
TEST_P(SegmentChainTest, TheSearchFailsWhenItReachesItsLimit) {
  const float lens = 0.2f;                          // sagitta 1 over a chord of 10
  // lens is tan(sweep / 4), so an arc of half the sweep has tan(atan(lens) / 2). The outline of
  // four vertices cuts the two arcs at their middles, (5, -1) and (5, 1), and keeps the shape.
  const float halfLens = std::tan(std::atan(lens) / 2);
  auto polar = [](float cx, float cy, float r, float degrees) {
    return TVec3{cx + r * std::cos(degrees * Pi / 180), cy + r * std::sin(degrees * Pi / 180), 0};
  };
  // B consists of two nearly full turns joined at p100 and p80: 340 degrees counter-clockwise
  // about (5, 0), then clockwise about (5, 0.5). Each turn crosses the lower and the upper arc of
  // the lens on the left and on the right, 2 * 4 = 8 crossings.
  const TVec3 p100 = polar(5, 0, 3, 100), p80 = polar(5, 0, 3, 80);
  // The second arc leaves p80 clockwise, below the lens, round a centre at (5, 0.5).
  const float back = std::atan2(p80.y - 0.5f, p80.x - 5) - std::atan2(p100.y - 0.5f, p100.x - 5);
  // Seen from (5, 0.5), p80 lies about 24 degrees clockwise of p100, so back is negative. Going on
  // clockwise from p80 to p100 takes the other 336 degrees, which is -TwoPi - back; the negative
  // bulge carries the clockwise sense.
  const std::vector<TPathPoint> b = {{p100.x, p100.y, std::tan(340 * Pi / 180 / 4)},
                                     {p80.x, p80.y, std::tan((-TwoPi - back) / 4)}};
  const struct {
    const char* name;
    std::vector<TPathPoint> a;
    bool ok;
  } cases[] = {
      {"two vertices", {{0, 0, lens}, {10, 0, lens}}, false},
      {"four vertices", {{0, 0, halfLens}, {5, -1, halfLens}, {10, 0, halfLens}, {5, 1, halfLens}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord ra = Stored(c.a), rb = Stored(b);
    EXPECT_EQ(IntersectChains(ra, rb), c.ok);
    // By the same rule four segments against two allow 4 * 2 + 1 = 9, more than the 8 crossings. A
    // failed search still reports the crossings it found, at least the 5 of its limit.
    if (c.ok) EXPECT_EQ(LastChainCrossingCount(), 8);
    else EXPECT_GE(LastChainCrossingCount(), 5);
  }
}

TEST_P(SegmentChainTest, AWalkThatCannotCloseLeavesNothing) {
  // A leaves B at its third vertex; B has no vertex where it leaves A again.
  const struct {
    const char* name;
    std::vector<TPathPoint> b;
  } cases[] = {
      {"the walk circles B", {{10, 0}, {14, 0, 0, 0, 2}, {14, 4}, {10, 4}}},
      {"B lacks the crossing", {{10, 0}, {14, 0}, {14, 4}, {10, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tags are set by hand instead of by IntersectChains. The walk starts at tag 1, follows A
    // to -2 and needs number 2 on B. In the first case that vertex exists, but no later tag on B
    // leads back to A; in the second there is no such vertex.
    TEntityRecord a = Stored({{0, 0, 0, 0, 1}, {4, 0}, {4, 4, 0, 0, -2}, {0, 4}}), b = Stored(c.b);
    // Counted after both outlines are stored, so an equal count at the end means that the failed
    // walk gave back whatever it had built.
    const std::int32_t used = UsedPieces(DrawingStore());
    TPathCursor start;
    ASSERT_TRUE(FindTaggedVertex(start, 1, a.firstVertex));
    TEntityRecord loop;
    EXPECT_FALSE(WalkIntersectionLoop(a, b, start, loop));
    EXPECT_TRUE(IsNilAddress(loop.firstVertex));
    EXPECT_EQ(UsedPieces(DrawingStore()), used);
  }
}

TEST_P(SegmentChainTest, ContainmentOfClosedPolylines) {
  const std::vector<TPathPoint> inner = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  const struct {
    const char* name;
    std::vector<TPathPoint> a, b;
    bool ok;
    int relation;
  } cases[] = {
      {"A inside B", inner, kSquare, true, 1},
      {"B inside A", kSquare, inner, true, 2},
      {"equal", kSquare, kSquare, true, 1},
      {"apart", kSquare, {{10, 10}, {11, 10}, {11, 11}}, false, 0},
      {"circle inside its square", {{3, 2, 1}, {1, 2, 1}}, kSquare, true, 1},
  };
  for (const auto& c : cases) {
    // Starts at a value that is no result, so the 0 for outlines that lie apart must have been set
    // by the call. Equal outlines lie in each other, and the answer is then 1, A inside B, rather
    // than 2.
    int relation = -1;
    EXPECT_EQ(ClosedPolylineRelation(Stored(c.a), Stored(c.b), relation), c.ok) << c.name;
    EXPECT_EQ(relation, c.relation) << c.name;
  }
}

TEST_P(SegmentChainTest, PointsAgainstAPolylineWithASubContour) {
  // A square of 10 whose top side is a half circle bulging up (centre (5, 10), radius 5), with a
  // void of 2 x 2 at (4, 4).
  TEntityRecord r = Stored({{0, 0}, {10, 0}, {10, 10, 1}, {0, 10}});
  TEntityRecord sub;
  ASSERT_TRUE(AddSubContour(r, sub));
  const TPathChain hole = BuildPath(Scaled({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
  // These assignments change only the local record. WriteSubContour has to follow, so that the
  // void can be found from r through the store.
  sub.firstVertex = hole.head;
  sub.lastVertex = hole.tail;
  ASSERT_TRUE(WriteSubContour(sub));
  // At 45 degrees the arc is 5 / sqrt 2 = 3.5355 from its centre in both x and y. Subtracted
  // instead of added, this gives (1.4645, 6.4645), a point of the full circle but not of the upper
  // half that bounds the outline, so it has to count as inside and not as border.
  const float onArc = 5 / std::sqrt(2.0f);
  const struct {
    const char* name;
    TVec3 point;
    int checked, unchecked;
  } cases[] = {
      {"inside", {2, 2, 0}, 1, 1},
      {"inside the arc's bulge", {5, 14, 0}, 1, 1},
      {"on the arc", {5 + onArc, 10 + onArc, 0}, 0, 0},
      {"beyond the arc", {5, 15.5f, 0}, -1, -1},
      {"on the arc's circle below it", {1.4645f, 6.4645f, 0}, 1, 1},
      {"on a side", {10, 5, 0}, 0, 0},
      {"outside", {-1, 5, 0}, -1, -1},
      {"in the sub-contour", {5, 5.5f, 0}, -1, 1},
      {"on the sub-contour", {6, 5, 0}, 0, 1},
  };
  for (const auto& c : cases) {
    const TVec3 p = At(c.point.x, c.point.y);
    EXPECT_EQ(ClassifyPointInPolyline(r, p, true), c.checked) << c.name;
    EXPECT_EQ(ClassifyPointInPolyline(r, p, false), c.unchecked) << c.name;
  }
  // Only the copy is opened; the stored entity stays closed. An open polyline has no inside, so
  // the result is -2, apart from the classes -1, 0 and 1.
  TEntityRecord open = r;
  open.pclos = false;
  EXPECT_EQ(ClassifyPointInPolyline(open, At(2, 2), true), -2);
}

TEST_P(SegmentChainTest, ReversingKeepsTheSegments) {
  const std::vector<TPathPoint> clockwise = {{0, 0, -0.5f}, {0, 4}, {4, 4}, {4, 0, 0.3f}};
  TEntityRecord r = Stored(clockwise);
  float before = 0, after = 0, length = 0, lengthAfter = 0;
  PathArea(r.firstVertex, before);
  PathLength(r.firstVertex, length);
  ASSERT_LT(before, 0);
  ASSERT_TRUE(MakePolylineCounterClockwise(r));
  PathArea(r.firstVertex, after);
  PathLength(r.firstVertex, lengthAfter);
  // The area changes its sign and keeps its size only if each bulge is negated and moves to the
  // vertex where its segment now starts. The length alone would not show a bulge with the wrong
  // sign.
  EXPECT_NEAR(after, -before, 1e-5f * kS * kS);
  EXPECT_NEAR(lengthAfter, length, 1e-5f * kS);
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, r.addr));
  EXPECT_TRUE(SameAddress(stored.firstVertex, r.firstVertex));
  // Counter-clockwise already: left alone.
  ASSERT_TRUE(MakePolylineCounterClockwise(r));
  PathArea(r.firstVertex, after);
  EXPECT_GT(after, 0);
  // Twice reversed is the original chain.
  ASSERT_TRUE(ReversePathChain(r.firstVertex, r.lastVertex));
  // ReversePathChain is given two addresses and not the entity, so the record is written here.
  // MakePolylineCounterClockwise is expected to do that itself, as the read through r.addr above
  // checks.
  ASSERT_TRUE(UpdateEntity(r));
  const std::vector<TPathCursor> path = ReadPath(r.firstVertex);
  ASSERT_EQ(path.size(), clockwise.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    EXPECT_NEAR(path[i].pnt.x, clockwise[i].x * kS, 1e-5f * kS);
    EXPECT_NEAR(path[i].pnt.y, clockwise[i].y * kS, 1e-5f * kS);
    EXPECT_FLOAT_EQ(path[i].bulge, clockwise[i].bulge);
  }
}

TEST_P(SegmentChainTest, CrossingsAreClassifiedByTheTangents) {
  // A runs up x = 0 through the origin; B's segments before and after the origin.
  auto segment = [](TVec3 from, TVec3 to) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = from;
    c.nextPnt = to;
    return c;
  };
  // A counter-clockwise outline has its inside on the left. When B runs in +x its inside is above,
  // so A, going up, enters (1); when B runs in -x its inside is below, so A leaves (-1). Where B
  // turns back on the same side, A does not change sides and the result is 0.
  const TPathCursor aBefore = segment({0, -1, 0}, {0, 0, 0}), aAfter = segment({0, 0, 0}, {0, 1, 0});
  const struct {
    const char* name;
    TVec3 bFrom, bTo;
    int result;
  } cases[] = {
      {"B crosses left to right: A enters", {-1, 0, 0}, {1, 0, 0}, 1},
      {"B crosses right to left: A leaves", {1, 0, 0}, {-1, 0, 0}, -1},
      {"B touches from the right", {1, -1, 0}, {1, 1, 0}, 0},
      {"B touches from the left", {-1, 1, 0}, {-1, -1, 0}, 0},
  };
  for (const auto& c : cases) {
    const TPathCursor bBefore = segment(c.bFrom, {0, 0, 0}), bAfter = segment({0, 0, 0}, c.bTo);
    EXPECT_EQ(ClassifyCrossing(aBefore, aAfter, bBefore, bAfter), c.result) << c.name;
  }
  // An arc's tangent follows its sense.
  TPathCursor arc = segment({1, 0, 0}, {-1, 0, 0});
  arc.kind = kSegmentArc;
  // Bulge 1 is a counter-clockwise half turn, so the arc leaves (1, 0) upward. With -1 it leaves
  // downward and its middle is (0, -1).
  arc.bulge = 1;
  const TVec3 up = SegmentTangentAt({1, 0, 0}, arc);
  EXPECT_GT(up.y, 0);
  arc.bulge = -1;
  EXPECT_LT(SegmentTangentAt({1, 0, 0}, arc).y, 0);
  TVec3 mid;
  SegmentMidPoint(arc, mid);
  EXPECT_NEAR(mid.y, -1, 1e-5f);
}

TEST_P(SegmentChainTest, PolygonsBecomePolylines) {
  TEntityRecord polygon = TDrawingFixture::Polygon(5, 0);
  polygon.poly[0] = {0, 0, 2};
  polygon.poly[1] = {0, 0, 2};  // repeated: dropped
  polygon.poly[2] = {4 * kS, 0, 2};
  polygon.poly[3] = {4 * kS, 4 * kS, 2};
  polygon.poly[4] = {0, 4 * kS, 2};
  TEntityRecord polyline;
  ASSERT_TRUE(PolylineFromPolygon(polygon, polyline));
  EXPECT_TRUE(polyline.pclos);
  EXPECT_EQ(CountPathVertices(polyline.firstVertex), 4);
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, polyline.addr));
  EXPECT_EQ(stored.type, TEntityType::polyline);
  float area = 0;
  ASSERT_TRUE(PolylineArea(stored, area, false));
  EXPECT_FLOAT_EQ(area, 16 * kS * kS);
  // The polygon lies at height 2 and the polyline's vertex at 0: the conversion does not carry the
  // height over.
  EXPECT_EQ(ReadPath(stored.firstVertex)[0].pnt.z, 0);

  const std::int32_t used = UsedPieces(DrawingStore());
  TEntityRecord thin = TDrawingFixture::Polygon(4, 0);
  // Four vertices but only two distinct points: once repeats are dropped, too few are left for an
  // outline. The refusal must leave no vertices behind in the store.
  thin.poly[0] = thin.poly[1] = {0, 0, 0};
  thin.poly[2] = thin.poly[3] = {kS, 0, 0};
  TEntityRecord none;
  EXPECT_FALSE(PolylineFromPolygon(thin, none));
  EXPECT_EQ(UsedPieces(DrawingStore()), used);
  EXPECT_FALSE(PolylineFromPolygon(TDrawingFixture::Line(0, 0), none));
}

TEST_P(SegmentChainTest, HeightPlanesOfPolygons) {
  auto polygon = [](std::vector<TVec3> points) {
    TEntityRecord r = TDrawingFixture::Polygon(static_cast<int>(points.size()), 0);
    for (std::size_t i = 0; i < points.size(); ++i) r.poly[i] = {points[i].x * kS, points[i].y * kS, points[i].z};
    return r;
  };
  // The plane is tested in the form z = a * x + b * y + c. The polygon's x and y are scaled by kS
  // and its z is not, so the slopes shrink to 0.5 / 100 = 0.005 and 0.25 / 100 = 0.0025, while c
  // stays 1.
  auto z = [](float x, float y) { return 0.5f * x + 0.25f * y + 1; };
  const TEntityRecord tilted = polygon({{0, 0, z(0, 0)}, {4, 0, z(4, 0)}, {4, 4, z(4, 4)}, {0, 4, z(0, 4)}});
  TPlane plane;
  ASSERT_TRUE(PolygonHeightPlane(tilted, plane));
  EXPECT_NEAR(plane.a, 0.5f / kS, 1e-5f);
  EXPECT_NEAR(plane.b, 0.25f / kS, 1e-5f);
  EXPECT_NEAR(plane.c, 1, 1e-5f);
  EXPECT_FALSE(PolygonHeightPlane(polygon({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}}), plane)) << "vertical";
  EXPECT_FALSE(PolygonHeightPlane(polygon({{0, 0, 0}, {4, 0, 0}}), plane)) << "two vertices";

  const struct {
    const char* name;
    TVec3 point;
    int result;
  } cases[] = {{"inside", {1, 3, 0}, 1}, {"on an edge", {4, 2, 0}, 0}, {"at a vertex", {4, 4, 0}, 0},
               {"outside", {5, 2, 0}, -1}};
  for (const auto& c : cases) {
    TVec3 out;
    EXPECT_EQ(ClassifyPointInPolygonPlane(tilted, At(c.point.x, c.point.y), out), c.result) << c.name;
    // The height is set for a point outside the outline as well: at (5, 2) it is 2.5 + 0.5 + 1 =
    // 4.
    EXPECT_NEAR(out.z, z(c.point.x, c.point.y), 1e-4f) << c.name;
  }
  TVec3 out;
  EXPECT_EQ(ClassifyPointInPolygonPlane(polygon({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}}), At(1, 0), out), -2);
}

TEST_P(SegmentChainTest, ChainWalkingHelpers) {
  TEntityRecord r = Stored({{0, 0}, {1, 0, 0, 0, -3}, {1, 1}});
  TPathCursor tagged, previous, next;
  // The search ignores the sign, so 3 finds the vertex tagged -3. 0 finds nothing although two
  // vertices carry it, because it marks a vertex without a number.
  ASSERT_TRUE(FindTaggedVertex(tagged, 3, r.firstVertex));
  EXPECT_EQ(tagged.pnt.x, kS);
  EXPECT_FALSE(FindTaggedVertex(tagged, 0, r.firstVertex));
  EXPECT_FALSE(FindTaggedVertex(tagged, 4, r.firstVertex));
  TPathCursor head;
  ASSERT_TRUE(ReadPathVertex(head, r.firstVertex, r.firstVertex));
  // The chain is treated as a ring: before the head comes the tail, and after the tail comes the
  // head again.
  ASSERT_TRUE(ReadPreviousVertex(previous, head, r.firstVertex, r.lastVertex));
  EXPECT_TRUE(SameAddress(previous.addr, r.lastVertex));
  ASSERT_TRUE(ReadNextVertexCyclic(next, previous, r.firstVertex));
  EXPECT_TRUE(SameAddress(next.addr, r.firstVertex));
  // The result matches the three vertices of the chain, though only one of them carried a tag.
  EXPECT_EQ(ClearChainTags(r.firstVertex), 3);
  EXPECT_EQ(Tags(r), (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace kv
