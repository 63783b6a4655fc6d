/*
 * Checks how faces are cut by the plane z = 5 and how the cut pieces chain into closed loops. The
 * first test hands vertex lists straight to the segment step; the others build faces into a stored
 * body and ask for loops, either the first one only or one per call. A TSectionLoops object
 * carries the walk from call to call, so a new walk needs a new object. The pixel size is shared
 * geometry state, which the fixture sets and puts back.
 */
#include "building/roofgeometry/face_set_sections.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "building/testing/face_bodies.h"
#include "database/testing/drawing_fixture.h"
#include "geometry/distances.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// The coefficients of ax + by + cz + d = 0, hence the -5 for a height of 5.
constexpr TPlane kAtFive{0, 0, 1, -5};  // z = 5

class FaceSetSections : public ::testing::Test {
 protected:
  FaceSetSections() : d(1), body(d.layers[0], 1) { GeometryState().WorldPixelSize = 0.01f; }
  ~FaceSetSections() override { GeometryState().WorldPixelSize = 1; }
  std::vector<TFaceSectionSegment> Segments() {
    std::vector<TFaceSectionSegment> s;
    EXPECT_TRUE(GatherFaceSetSegments(kAtFive, 1, s));
    return s;
  }
  // An upright prism of n sides around (cx, cy) from z 0 to 10: n quads.
  void Prism(float cx, float cy, float radius, int n) {
    // Neighbouring sides compute their common edge from the same angle, so their cut points meet;
    // the last side ends at a full turn and meets the first but for rounding.
    for (int i = 0; i < n; ++i) {
      const double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
      const float x0 = cx + radius * float(std::cos(a0)), y0 = cy + radius * float(std::sin(a0));
      const float x1 = cx + radius * float(std::cos(a1)), y1 = cy + radius * float(std::sin(a1));
      body.Face({{x0, y0, 0}, {x1, y1, 0}, {x1, y1, 10}, {x0, y0, 10}});
    }
  }
  // Must stay declared before the builder, whose constructor takes a layer from it.
  testing::TDrawingFixture d;
  testing::TFaceBodyBuilder body;
};

bool Near(const TVec3& p, const TVec3& q) { return SamePoint3D(p, q, 1e-3f); }

TEST_F(FaceSetSections, OneFaceGivesItsSegmentsByHowItMeetsThePlane) {
  struct TCase {
    std::string name;
    std::vector<TVec3> face;
    std::vector<TVec3> ends;  // start, end of each segment in order
  };
  // In the triangle with (10, 0, 5) between both sides, the two edges at that vertex give one
  // crossing, taken once, and the closing edge gives (0, 0, 5): one pair, one segment. A vertex
  // that only touches the plane has both its edges left out and gives none.
  const std::vector<TCase> cases = {
      {"lying in the plane", {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}}, {}},
      {"touching with a vertex", {{0, 0, 0}, {10, 0, 0}, {5, 0, 5}}, {}},
      {"touching with a vertex from above", {{0, 0, 9}, {5, 0, 5}, {10, 0, 9}}, {}},
      {"touching along an edge", {{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 5}}, {{10, 0, 5}, {0, 0, 5}}},
      {"crossed once", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, {{10, 0, 5}, {0, 0, 5}}},
      {"a vertex on the plane between both sides",
       {{0, 0, 0}, {10, 0, 5}, {0, 0, 10}},
       {{10, 0, 5}, {0, 0, 5}}},
      // A U: the cut line crosses it four times; ordered from the crossing farthest from the origin.
      {"crossed four times",
       {{0, 0, 0}, {30, 0, 0}, {30, 0, 10}, {20, 0, 10}, {20, 0, 2}, {10, 0, 2}, {10, 0, 10}, {0, 0, 10}},
       {{30, 0, 5}, {20, 0, 5}, {10, 0, 5}, {0, 0, 5}}},
      {"below the plane", {{0, 0, 0}, {10, 0, 0}, {10, 0, 4}}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TFaceSectionSegment> s;
    AddFaceSectionSegments(c.face.data(), static_cast<int>(c.face.size()), kAtFive, s);
    // Two listed points stand for one segment.
    ASSERT_EQ(s.size() * 2, c.ends.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_TRUE(Near(s[i].start, c.ends[2 * i])) << i;
      EXPECT_TRUE(Near(s[i].end, c.ends[2 * i + 1])) << i;
    }
  }
}

TEST_F(FaceSetSections, TwoDisjointBoxesGiveTwoLoopsThenFalseWithTheListFreed) {
  body.Box({0, 0, 0}, {10, 10, 10});
  body.Box({20, 0, 0}, {30, 10, 10});
  TVec3 points[kSectionLoopMax];
  EXPECT_EQ(SectionFaceSet(kAtFive, 1, points), 4);
  EXPECT_TRUE(Near(points[0], {10, 0, 5}));  // the front face's crossing farther from the origin
  TSectionLoops loops;
  int count = 0;
  ASSERT_TRUE(NextSectionLoop(kAtFive, 1, points, loops, count));
  EXPECT_EQ(count, 4);
  // Each box gives four segments from its upright sides; the bottom at z 0 and the top at z 10
  // miss the plane.
  EXPECT_EQ(loops.SegmentCount(), 8);
  for (int i = 0; i < 4; ++i) EXPECT_LE(points[i].x, 10.001f);
  ASSERT_TRUE(NextSectionLoop(kAtFive, 1, points, loops, count));
  EXPECT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_GE(points[i].x, 19.999f);
  // All eight segments are used by now, so this call finds no start, frees the list and still
  // counts as the third call.
  EXPECT_FALSE(NextSectionLoop(kAtFive, 1, points, loops, count));
  EXPECT_FALSE(loops.HoldsList());
  EXPECT_EQ(loops.CallCount(), 3);
}

TEST_F(FaceSetSections, TooFewSegmentsOrAnOpenChainGiveNoLoop) {
  body.Face({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
  body.Face({{10, 0, 0}, {10, 10, 0}, {10, 10, 10}, {10, 0, 10}});
  TVec3 points[kSectionLoopMax];
  // Two walls give two segments, under the minimum of three.
  EXPECT_EQ(SectionFaceSet(kAtFive, 1, points), 0);
  TSectionLoops loops;
  int count = 0;
  EXPECT_FALSE(NextSectionLoop(kAtFive, 1, points, loops, count));
  EXPECT_FALSE(loops.HoldsList());
  // A third wall still leaves the chain open.
  body.Face({{10, 10, 0}, {0, 10, 0}, {0, 10, 10}, {10, 10, 10}});
  // Three segments pass the minimum, but the chain goes on from (0, 0, 5), where no other wall
  // ends.
  EXPECT_EQ(SectionFaceSet(kAtFive, 1, points), 0);
  TSectionLoops again;
  EXPECT_FALSE(NextSectionLoop(kAtFive, 1, points, again, count));
}

TEST_F(FaceSetSections, MoreSegmentsThanTheOldListStillYieldEveryLoop) {
  // The 400 of kSectionLoopMax bounds the points of one loop and not the segments gathered.
  for (int k = 0; k < 9; ++k) Prism(100.0f * k, 0, 20, 50);  // 450 segments, nine loops of 50
  TVec3 points[kSectionLoopMax];
  EXPECT_EQ(SectionFaceSet(kAtFive, 1, points), 50);
  TSectionLoops loops;
  int count = 0, found = 0;
  while (NextSectionLoop(kAtFive, 1, points, loops, count)) {
    EXPECT_EQ(count, 50);
    // Loops come in the order the prisms were built, and a prism's points lie within its radius of
    // 20 around its centre.
    EXPECT_NEAR(points[0].x, 100.0f * found, 20.001f);
    ++found;
  }
  EXPECT_EQ(found, 9);
  // Nine loops and the closing call that answers false.
  EXPECT_EQ(loops.CallCount(), 10);
}

TEST_F(FaceSetSections, ALoopLongerThanThePointBufferDoesNotClose) {
  Prism(0, 0, 500, 450);
  TVec3 points[kSectionLoopMax];
  // The 450 sides do form a ring, but the count is past 400 when the chain is back at its first
  // point, so it is not accepted.
  EXPECT_EQ(SectionFaceSet(kAtFive, 1, points), 0);
  TSectionLoops loops;
  int count = 0;
  EXPECT_FALSE(NextSectionLoop(kAtFive, 1, points, loops, count));
}

}  // namespace
}  // namespace kv
