// Elements trimmed at a roof body: a gable roof of thickness 1 whose underside rises from z 10 at
// y 0 and y 10 to 15 at the ridge (y 5); the kept side is below it.
#include "building/roofgeometry/roof_trim.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

constexpr std::int16_t kTrimTestSet = 5;

// Builds the roof on layer 1 and in the selection set, while the elements to trim go to layer 0.
// Counting layer 0 thus sees just those elements and their copies.
class RoofTrimTest : public ::testing::Test {
 protected:
  RoofTrimTest() : u(2) {
    // The pixel size is shared state outside the fixture, so the destructor sets it to 1 and
    // empties the selection set for the tests that follow.
    GeometryState().WorldPixelSize = 0.01f;
    ClearSelectionSet(kTrimTestSet);
    // Underside and top of both roof sides; the underside of the first is the face that cuts.
    under = Face({{0, 0, 10}, {10, 0, 10}, {10, 5, 15}, {0, 5, 15}}, u.layers[1]);
    Face({{0, 0, 11}, {10, 0, 11}, {10, 5, 16}, {0, 5, 16}}, u.layers[1]);
    Face({{0, 5, 15}, {10, 5, 15}, {10, 10, 10}, {0, 10, 10}}, u.layers[1]);
    Face({{0, 5, 16}, {10, 5, 16}, {10, 10, 11}, {0, 10, 11}}, u.layers[1]);
  }
  ~RoofTrimTest() override {
    ClearSelectionSet(kTrimTestSet);
    GeometryState().WorldPixelSize = 1;
  }

  // With inRoof false the slab stays out of the selection set and serves as an element to trim.
  TEntityRecord Face(const std::vector<TVec3>& points, TEntityAddress layer, bool inRoof = true) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::slab3d);
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      r.poly[i] = points[i];
      r.isln[i] = true;
    }
    // thick is given as a point one unit below the first vertex, which is the offset the wall test
    // later expects to survive.
    r.thick = {points[0].x, points[0].y, points[0].z - 1};
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    if (inRoof) EXPECT_TRUE(AddToSelectionSet(kTrimTestSet, r));
    return r;
  }
  TEntityRecord Line(const TVec3& a, const TVec3& b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = a;
    r.pt2 = b;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), u.layers[0]));
    return r;
  }
  int CountOn(TEntityAddress layer) {
    TLayerRecord l;
    ReadLayer(layer, l);
    int n = 0;
    // Follows the next links from the layer's first entity. The bound of 1000 ends the loop even
    // if the links form a ring, and an unreadable entity ends it without being counted.
    for (TEntityAddress at = l.first; !IsNilAddress(at) && n < 1000; ++n) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      at = r.next;
    }
    return n;
  }
  std::int16_t Trim(const TEntityRecord& e, TEntityRecord& out) {
    return TrimElementAtRoof(e, kSide, under, out, kTrimTestSet);
  }

  // At y 5 the cutting plane stands at z 15, so this point at z 0 lies clearly below it and marks
  // the lower side as kept.
  static constexpr TVec3 kSide{5, 5, 0};
  testing::TUndoFixture u;
  TEntityRecord under;
};

// What trimming could change of an element: its geometry and its place in the store.
std::string Image(const TEntityRecord& r) {
  std::string s = std::to_string(static_cast<int>(r.type)) + " " + testing::dump_detail::Point(r.pt1) + testing::dump_detail::Point(r.pt2) +
                  testing::dump_detail::Point(r.thick) + std::to_string(r.npnts) + " " + std::to_string(r.ss);
  for (int i = 0; i < r.npnts; ++i) s += testing::dump_detail::Point(r.poly[i]) + (r.isln[i] ? "+" : "-");
  return s;
}

void ExpectPoint(const TVec3& p, const TVec3& q) {
  EXPECT_NEAR(p.x, q.x, 1e-3);
  EXPECT_NEAR(p.y, q.y, 1e-3);
  EXPECT_NEAR(p.z, q.z, 1e-3);
}

// Above y 2 the cutting plane is at z 12. The first two cases are the same line in both directions
// and show that a plane cut keeps the order of the ends; the third lies wholly above and vanishes;
// the fourth stays below and is copied whole.
TEST_F(RoofTrimTest, ALineCrossingTheFaceLosesItsPartAboveAndOneBeyondItIsRemoved) {
  struct TCase {
    TVec3 a, b;
    bool kept;
    TVec3 keptA, keptB;
  };
  const TCase cases[] = {
      {{2, 2, 0}, {2, 2, 30}, true, {2, 2, 0}, {2, 2, 12}},
      {{2, 2, 30}, {2, 2, 0}, true, {2, 2, 12}, {2, 2, 0}},
      {{2, 2, 13}, {2, 2, 20}, false, {}, {}},
      {{2, 1, 1}, {3, 2, 2}, true, {2, 1, 1}, {3, 2, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::dump_detail::Point(c.a) + " " + testing::dump_detail::Point(c.b));
    const TEntityRecord e = Line(c.a, c.b);
    const int before = CountOn(u.layers[0]);
    const std::string dump = Image(e);
    TEntityRecord out;
    // A removed copy also answers kTrimDone, so the address and the entity count below have to
    // tell the two outcomes apart.
    ASSERT_EQ(Trim(e, out), kTrimDone);
    EXPECT_EQ(CountOn(u.layers[0]), before + (c.kept ? 1 : 0));
    EXPECT_EQ(IsNilAddress(out.addr), !c.kept);
    if (c.kept) {
      ExpectPoint(out.pt1, c.keptA);
      ExpectPoint(out.pt2, c.keptB);
    }
    // The source is read afresh from the store, because the local record e would not show a change
    // made there.
    TEntityRecord again;
    ASSERT_TRUE(ReadEntity(again, e.addr));
    EXPECT_EQ(Image(again), dump);
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(RoofTrimTest, ALineBesideTheFaceIsShortenedToTheRoofItMeets) {
  // Under the far roof side: it crosses the cutting face's plane outside that face.
  const TEntityRecord e = Line({5, 8, 0}, {5, 8, 30});
  TEntityRecord out;
  // At y 8 the cutting plane is at z 18, but its face ends at y 5, so the whole roof is consulted.
  // The far underside falls from 15 at y 5 to 10 at y 10, which gives 12 here.
  ASSERT_EQ(Trim(e, out), kTrimDone);
  ExpectPoint(out.pt1, {5, 8, 0});
  ExpectPoint(out.pt2, {5, 8, 12});
  // Beside the whole roof it crosses nothing.
  const TEntityRecord off = Line({20, 20, 0}, {20, 20, 40});
  TEntityRecord out2;
  // At y 20 the plane is at z 30 and the line does cross it, yet no roof face is hit;
  // ClassifyTrimLine answers 0 and the copy keeps its full length.
  EXPECT_EQ(Trim(off, out2), kTrimDone);
  ExpectPoint(out2.pt2, {20, 20, 40});
}

// The upright at y 10 meets the cutting plane at z 20, outside the face, which leads to
// RebuildPolygon. The bottom edge stays, both uprights stop at z 10, and the spans along the two
// undersides meet at the ridge, z 15: five vertices in all. The old top edge at z 30 is not
// reached by the chain.
TEST_F(RoofTrimTest, AWallFaceUnderBothRoofSidesGetsATopFollowingBoth) {
  const TEntityRecord wall =
      Face({{5, 0, 0}, {5, 10, 0}, {5, 10, 30}, {5, 0, 30}}, u.layers[0], false);
  const std::string dump = Image(wall);
  TEntityRecord out;
  ASSERT_EQ(Trim(wall, out), kTrimDone);
  ASSERT_EQ(out.npnts, 5);
  std::vector<TVec3> expected = {{5, 0, 0}, {5, 10, 0}, {5, 10, 10}, {5, 5, 15}, {5, 0, 10}};
  for (const TVec3& p : expected) {
    // The first vertex and the direction of the outline follow from the order of the pieces, so
    // each corner is looked for anywhere in it.
    const bool found = std::any_of(out.poly, out.poly + out.npnts, [&](const TVec3& q) {
      return std::fabs(p.x - q.x) < 1e-3 && std::fabs(p.y - q.y) < 1e-3 && std::fabs(p.z - q.z) < 1e-3;
    });
    EXPECT_TRUE(found) << testing::dump_detail::Point(p);
  }
  // The extrusion offset from the first vertex is kept.
  EXPECT_NEAR(out.thick.z - out.poly[0].z, -1, 1e-4);
  TEntityRecord again;
  ASSERT_TRUE(ReadEntity(again, wall.addr));
  EXPECT_EQ(Image(again), dump);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(RoofTrimTest, APolygonTouchingTheFacePlaneAtAPointKeepsItsShape) {
  // Its corner touches the face's plane beyond the face's end.
  const TEntityRecord e = Face({{12, 2, 0}, {14, 2, 0}, {13, 2, 12}}, u.layers[0], false);
  TEntityRecord out;
  // The tip at z 12 lies in the plane, but at x 13, past the face's end at x 10. Both codes are
  // accepted; if a copy is stored, it must have the same three corners in the same order.
  const std::int16_t code = Trim(e, out);
  EXPECT_TRUE(code == kTrimDone || code == kTrimUnchanged) << code;
  if (code == kTrimDone) {
    ASSERT_EQ(out.npnts, 3);
    for (int i = 0; i < 3; ++i) ExpectPoint(out.poly[i], e.poly[i]);
  }
}

TEST_F(RoofTrimTest, ALockedLayerStoresNothingAndSaysSo) {
  const TEntityRecord e = Line({2, 2, 0}, {2, 2, 30});
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(u.layers[0], layer));
  layer.owneratr = true;
  WriteLayer(layer);
  // Taken after the layer is written, so the lock itself does not appear among the differences.
  const std::string dump = testing::DumpDrawing();
  TEntityRecord out;
  EXPECT_EQ(Trim(e, out), kTrimNotStored);
  // kTrimNotStored is also the code for a line that finds no roof face to stop at; the message
  // shows that storing the copy was what failed.
  EXPECT_EQ(u.LastInfo(), "{5041}");
  EXPECT_EQ(testing::DumpDifferences(dump, testing::DumpDrawing()), "");
}

TEST_F(RoofTrimTest, WhatTheFaceAndElementCannotGiveIsAnsweredByItsCode) {
  const TEntityRecord e = Line({2, 2, 0}, {2, 2, 30});
  TEntityRecord out, none;
  // The roof face is checked before the element, so a face without an address gives kTrimFailed
  // whatever the element is.
  EXPECT_EQ(TrimElementAtRoof(e, kSide, none, out, kTrimTestSet), kTrimFailed);
  EXPECT_EQ(TrimElementAtRoof(none, kSide, under, out, kTrimTestSet), kTrimUnchanged);
  TEntityRecord text;
  // This type can be stored and read but is neither a line nor a polygon nor a slab, so it is
  // refused before a copy is added.
  InitEntityRecord(text, TEntityType::pt);
  ASSERT_TRUE(AddEntity(text, CurrentEntityStyle(), u.layers[0]));
  EXPECT_EQ(TrimElementAtRoof(text, kSide, under, out, kTrimTestSet), kTrimFailed);
}

TEST_F(RoofTrimTest, OneUndoTakesEveryTrimmedCopyBack) {
  const TEntityRecord line = Line({2, 2, 0}, {2, 2, 30});
  const TEntityRecord beyond = Line({2, 2, 13}, {2, 2, 20});
  TEntityRecord wall = Face({{5, 0, 0}, {5, 10, 0}, {5, 10, 30}, {5, 0, 30}}, u.layers[0], false);
  // The journal numbers the entity a new one follows; the elements carry their numbers already.
  EnsureEntityNumber(wall);
  const std::string before = testing::DumpDrawing();
  BeginUndoStep();
  TEntityRecord out;
  EXPECT_EQ(Trim(line, out), kTrimDone);
  // This copy is removed before it reaches the journal, so the step holds only the creation of the
  // other two.
  EXPECT_EQ(Trim(beyond, out), kTrimDone);
  EXPECT_EQ(Trim(wall, out), kTrimDone);
  EndUndoStep(Msg(3279));
  // Shows that the trims did change the drawing; without it the comparison after Undo would also
  // pass if nothing had happened.
  EXPECT_NE(testing::DumpDrawing(), before);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
