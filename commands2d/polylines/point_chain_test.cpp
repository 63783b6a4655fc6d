/*
 * Builds small vertex chains in the drawing store and checks them against values that can be
 * worked out by hand. The fixture holds one head and tail, which Add extends and Vertices reads
 * back by walking the store, so the expectations are about stored segments and not about the
 * calls' results alone. The store's count of used pieces, taken before the first vertex, shows
 * whether a chain was given back completely. Tests that build several chains clear the old one
 * first, because appending goes on from whatever head and tail hold.
 */
#include "commands2d/polylines/point_chain.h"

#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "geometry/constants.h"

namespace kv {
namespace {

// Kind and bulge belong to the segment that leaves the vertex, so an arc is found at its start and
// the last vertex shows the closing segment.
struct TVertexSeen {
  float x, y;
  int kind;
  float bulge;
};

class PointChainTest : public testing::TConstructionFixture {
 protected:
  PointChainTest() {
    Fresh();
    // Read after Fresh, so that what a new drawing itself uses is not counted against the chain.
    usedAtStart = DrawingStore().UsedTotal;
  }
  // ASSERT_TRUE returns from the function it stands in, which must therefore be void. A refused
  // point ends Add alone: the test is marked as failed but runs on with a shorter chain.
  void Add(std::initializer_list<TVec3> points) {
    for (const TVec3& p : points) ASSERT_TRUE(AppendChainPoint(head, tail, p, echo));
  }
  std::vector<TVertexSeen> Vertices() {
    std::vector<TVertexSeen> out;
    WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
      out.push_back({c.pnt.x, c.pnt.y, c.kind, c.bulge});
      return true;
    });
    return out;
  }
  TEntityAddress head, tail;
  TChainEcho echo;
  std::int32_t usedAtStart = 0;
};

TEST_F(PointChainTest, PointsAndArcsBecomeSegmentsOfTheLastVertex) {
  Add({{10, 0, 0}});
  // About the origin to the direction of (-10, 0): the half circle above or below, as asked or as
  // the third point lies.
  ASSERT_TRUE(AppendChainArc(head, tail, {0, 0, 0}, {-10, 0, 0}, {0, 10, 0}, kChainArcByThirdPoint, echo));
  ASSERT_TRUE(AppendChainArc(head, tail, {0, 0, 0}, {10, 0, 0}, {}, kChainArcCounterclockwise, echo));
  ASSERT_TRUE(AppendChainArc(head, tail, {0, 0, 0}, {-10, 0, 0}, {0, -10, 0}, kChainArcByThirdPoint, echo));
  Add({{-10, 20, 0}});
  const std::vector<TVertexSeen> v = Vertices();
  ASSERT_EQ(v.size(), 5U);
  // A half circle has bulge 1 when counter-clockwise and -1 when clockwise. The turn (10, 0),
  // (-10, 0), (0, 10) is clockwise, so the first arc runs counter-clockwise over the top; with (0,
  // -10) the turn is counter-clockwise and the third arc runs clockwise below.
  const float bulges[] = {1, 1, -1, 0, 0};
  const float xs[] = {10, -10, 10, -10, -10};
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(v[i].x, xs[i], 1e-4) << i;
    EXPECT_NEAR(v[i].bulge, bulges[i], 1e-5) << i;
    EXPECT_EQ(v[i].kind, i < 3 ? kSegmentArc : kSegmentStraight) << i;
  }
  TVec3 first{}, last{};
  ASSERT_TRUE(ChainFirstPoint(head, first) && ChainLastPoint(head, tail, last));
  EXPECT_EQ(first.x, 10);
  EXPECT_EQ(last.y, 20);
  // An arc about a centre on the last point, or ending where it starts, is refused.
  EXPECT_FALSE(AppendChainArc(head, tail, {-10, 20, 0}, {0, 0, 0}, {}, kChainArcClockwise, echo));
  // The last vertex (-10, 20) and the direction point (-10, 30) both lie straight above the
  // centre, so the arc would have no length.
  EXPECT_FALSE(AppendChainArc(head, tail, {-10, 10, 0}, {-10, 30, 0}, {}, kChainArcClockwise, echo));
  EXPECT_EQ(Vertices().size(), 5U);
}

TEST_F(PointChainTest, TakingBackAndClearingLeaveTheStoreAsItWas) {
  Add({{0, 0, 0}, {10, 0, 0}});
  ASSERT_TRUE(AppendChainArc(head, tail, {10, 5, 0}, {10, 10, 0}, {}, kChainArcCounterclockwise, echo));
  ASSERT_TRUE(RemoveChainTail(head, tail, echo));
  ASSERT_EQ(Vertices().size(), 2U);
  Add({{20, 0, 0}});
  ClearChain(head, tail);
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  EXPECT_FALSE(RemoveChainTail(head, tail, echo));
  EXPECT_EQ(DrawingStore().UsedTotal, usedAtStart);
}

TEST_F(PointChainTest, TheNewestSegmentMayNotCrossTheChain) {
  struct Case {
    const char* name;
    std::vector<TVec3> points;
    bool crossing;
  };
  // Each row is judged once, by its last segment. In the second row the line from (10, 10) to (5,
  // -5) meets the first side near (6.67, 0). Ending on the head is allowed, but ending on (10, 0)
  // in the last row is not.
  const Case cases[] = {
      {"a corner touches its neighbour", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false},
      {"back across the first side", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, -5, 0}}, true},
      {"closed at the first point", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, false},
      {"back along the last side", {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}}, true},
      {"onto an older vertex", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {10, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    ClearChain(head, tail);
    for (const TVec3& p : c.points) ASSERT_TRUE(AppendChainPoint(head, tail, p, echo));
    EXPECT_EQ(SegmentsIntersectPath(head, tail), c.crossing) << c.name;
  }
  // An arc and lines: the lower half circle from (0, 0) to (10, 0), a line away from its end, and
  // one down through it.
  ClearChain(head, tail);
  Add({{0, 0, 0}});
  ASSERT_TRUE(AppendChainArc(head, tail, {5, 0, 0}, {10, 0, 0}, {}, kChainArcCounterclockwise, echo));
  Add({{5, 5, 0}});
  EXPECT_FALSE(SegmentsIntersectPath(head, tail));
  // From (5, 5) downwards the line passes the lowest point of the arc, (5, -5).
  Add({{5, -10, 0}});
  EXPECT_TRUE(SegmentsIntersectPath(head, tail));
  // An arc crossing an older line: clockwise about (4, 6) from (10, 10) round to 240 degrees, down
  // through the first side at (8, 0).
  ClearChain(head, tail);
  Add({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // The direction point is only 1 from the centre; the radius, about 7.21, comes from the last
  // vertex, so the arc ends near (0.39, -0.25), just below the first side.
  ASSERT_TRUE(AppendChainArc(head, tail, {4, 6, 0}, {3.5f, 5.134f, 0}, {}, kChainArcClockwise, echo));
  EXPECT_TRUE(SegmentsIntersectPath(head, tail));
  ClearChain(head, tail);
}

TEST_F(PointChainTest, ATangentArcContinuesTheLastSegment) {
  Add({{0, 0, 0}, {10, 0, 0}});
  float direction = 0;
  ASSERT_TRUE(ChainEndDirection(head, tail, direction));
  EXPECT_NEAR(direction, 0, 1e-6);
  for (const bool left : {true, false}) {
    TEntityRecord arc;
    bool ccw = false;
    const TVec3 end = {20, left ? 10.f : -10.f, 0};
    ASSERT_TRUE(TangentArcFrom({10, 0, 0}, direction, end, arc, ccw));
    EXPECT_EQ(ccw, left);
    // The start's normal is the line x = 10, and the point on it equally far from (10, 0) and (20,
    // 10) is (10, 10).
    EXPECT_NEAR(arc.Center.x, 10, 1e-4);
    EXPECT_NEAR(arc.Center.y, left ? 10 : -10, 1e-4);
    EXPECT_NEAR(arc.Radius, 10, 1e-4);
  }
  TEntityRecord arc;
  bool ccw = false;
  ASSERT_TRUE(TangentArcFrom({10, 0, 0}, direction, {20, 10, 0}, arc, ccw));
  ASSERT_TRUE(AppendChainArc(head, tail, arc.Center, {20, 10, 0}, {}, ccw ? 1 : 0, echo));
  ASSERT_TRUE(ChainEndDirection(head, tail, direction));
  EXPECT_NEAR(direction, HalfPi, 1e-5) << "a quarter turn to the left";
  // Straight on, the rays never meet.
  EXPECT_FALSE(TangentArcFrom({20, 10, 0}, direction, {20, 30, 0}, arc, ccw));
  ClearChain(head, tail);
}

}  // namespace
}  // namespace kv
