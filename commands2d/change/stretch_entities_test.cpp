// The stretch's run over a drawing in the engine harness: which points of which entities move by
// the vector for a window, a pick box and a fence, and the run as one undo step.
#include "commands2d/change/stretch_entities.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/ports/walls.h"
#include "database/records/attributes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "database/undo/undo_journal.h"
#include "geometry/constants.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

constexpr float kStretchPi = 3.14159265f;

// Gives each test a fresh drawing, and runs whose counters start at zero.
class StretchEntitiesTest : public testing::TConstructionFixture {
 protected:
  StretchEntitiesTest() { Fresh(); }

  // The window (0, 0)-(10, 10) and the vector (5, 2).
  TStretchRun Window(TVec3 a = MakeVec(0, 0, 0), TVec3 b = MakeVec(10, 10, 0)) {
    TStretchRun run;
    run.areaKind = kStretchAreaWindow;
    run.vector = MakeVec(5, 2, 0);
    SetStretchWindow(run, a, b);
    return run;
  }
  // Returns the record as added, which Reread needs to find the entity again after a run.
  TEntityRecord Polygon(std::vector<TVec3> points) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polygon);
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) r.poly[i] = points[i];
    return Add(r);
  }
  // Compares x and y only; a test that cares about z checks it separately.
  static void ExpectAt(const TVec3& p, float x, float y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-4) << what;
    EXPECT_NEAR(p.y, y, 1e-4) << what;
  }
};

TEST_F(StretchEntitiesTest, PointsInTheWindowMoveByTheTypesTests) {
  // A line end on the border moves (inclusive), its other end outside stays.
  const TEntityRecord line = Line(MakeVec(10, 5, 1), MakeVec(20, 5, 3));
  // A polyline vertex on the border does not move (strict); one inside does.
  const testing::TPathChain path = testing::BuildPath({{10, 8}, {5, 8}, {-5, 8}});
  TEntityRecord poly;
  InitEntityRecord(poly, TEntityType::polyline);
  poly.firstVertex = path.head;
  poly.lastVertex = path.tail;
  poly = Add(poly);
  // Centre 9 and radius 3 reach x = 12, past the border at 10, so this circle must stay although
  // its centre is inside.
  const TEntityRecord partCircle = Round(TEntityType::circle, MakeVec(9, 5, 0), 3);
  const TEntityRecord wholeCircle = Round(TEntityType::circle, MakeVec(5, 5, 0), 1);
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  point.mrkpnt = MakeVec(3, 3, 7);
  point = Add(point);

  TStretchRun run = Window();
  StretchEntities(run);

  const TEntityRecord l = Reread(line);
  // (10, 5) plus the vector (5, 2) is (15, 7).
  ExpectAt(l.pt1, 15, 7, "line end on the border");
  EXPECT_EQ(l.pt1.z, 1) << "z stays";
  ExpectAt(l.pt2, 20, 5, "line end outside");
  const std::vector<TPathCursor> v = testing::ReadPath(Reread(poly).firstVertex);
  ASSERT_EQ(v.size(), 3u);
  ExpectAt(v[0].pnt, 10, 8, "polyline vertex on the border");
  ExpectAt(v[1].pnt, 10, 10, "polyline vertex inside");
  ExpectAt(Reread(partCircle).Center, 9, 5, "a circle partly in the window");
  ExpectAt(Reread(wholeCircle).Center, 10, 7, "a circle wholly inside");
  ExpectAt(Reread(point).mrkpnt, 8, 5, "a point");
  // The line, the polyline, the whole circle and the point; the circle that crosses the border
  // does not count. The set must agree with the counter.
  EXPECT_EQ(run.stretchedCount, 4);
  EXPECT_EQ(SelectionSetCount(kStretchedSet), 4);
}

TEST_F(StretchEntitiesTest, AnArcWithOneEndInsideKeepsItsSweep) {
  // A quarter arc from (20, 0) to (0, 20) about (0, 0); its second end in the window.
  const TEntityRecord arc = Round(TEntityType::arc, MakeVec(0, 0, 0), 20, 0, kStretchPi / 2);
  // Holds the end (0, 20) but not the start (20, 0), so only one end moves, to (0, 30).
  TStretchRun run = Window(MakeVec(-5, 15, 0), MakeVec(5, 25, 0));
  run.vector = MakeVec(0, 10, 0);
  StretchEntities(run);
  const TEntityRecord a = Reread(arc);
  float s = a.Startang, e = a.Endang;
  EXPECT_NEAR(e - s, kStretchPi / 2, 1e-4) << "the sweep";
  // The ends are worked out again from the stored centre, radius and angles, so a mistake in any
  // of the three shows up here.
  const double ax = a.Center.x + a.Radius * std::cos(s), ay = a.Center.y + a.Radius * std::sin(s);
  const double bx = a.Center.x + a.Radius * std::cos(e), by = a.Center.y + a.Radius * std::sin(e);
  EXPECT_NEAR(ax, 20, 1e-3);
  EXPECT_NEAR(ay, 0, 1e-3);
  EXPECT_NEAR(bx, 0, 1e-3);
  EXPECT_NEAR(by, 30, 1e-3);
  // The chord is now sqrt(20 * 20 + 30 * 30), about 36.06, and divided by 2 * sin(45 degrees) it
  // gives a radius of about 25.5.
  EXPECT_GT(a.Radius, 20.5f);
}

TEST_F(StretchEntitiesTest, ADimensionWithManualTextMovesItsTextPointFullyAndItsLeaderByHalf) {
  TEntityRecord d;
  InitEntityRecord(d, TEntityType::disTxt);
  // The only point of the dimension inside the window. What else moves does so because dmpt1
  // moved, not by an area test of its own.
  d.dmpt1 = MakeVec(5, 5, 0);
  d.dmpt2 = MakeVec(50, 5, 0);
  d.dmpt3 = MakeVec(20, 30, 0);
  d.dmtxtpt = MakeVec(25, 30, 0);
  d.frstpt = MakeVec(40, 40, 0);
  d.dmman = true;
  d.dmldr = true;
  d.dmlpts = 2;
  d.dmldrpt[0] = MakeVec(30, 30, 0);
  d.dmldrpt[1] = MakeVec(32, 34, 0);
  d = Add(d);
  TStretchRun run = Window();
  StretchEntities(run);
  const TEntityRecord r = Reread(d);
  ExpectAt(r.dmpt1, 10, 7, "dmpt1");
  ExpectAt(r.dmpt2, 50, 5, "dmpt2");
  // With manual text dmpt3 goes along with dmpt1 by the full vector: (20, 30) becomes (25, 32).
  ExpectAt(r.dmpt3, 25, 32, "dmpt3");
  // Half of (5, 2) is (2.5, 1), applied once since dmpt2 stays outside.
  ExpectAt(r.dmldrpt[0], 32.5f, 31, "leader 1");
  ExpectAt(r.dmldrpt[1], 34.5f, 35, "leader 2");
  // Both frstpt and the text point lie outside the window, so neither of the steps that move the
  // text applies.
  ExpectAt(r.dmtxtpt, 25, 30, "text point outside");
}

TEST_F(StretchEntitiesTest, APolygonBentOutOfItsPlaneIsCountedAndKept) {
  // Plan square whose corner (5, 5) moves; the corners differ in z, so the moved one leaves the plane.
  const TEntityRecord tilted =
      Polygon({MakeVec(5, 5, 0), MakeVec(30, 5, 0), MakeVec(30, 30, 25), MakeVec(5, 30, 25)});
  // Lies above the window with every z at 0, so it is not touched and must not add to the count.
  const TEntityRecord flat = Polygon({MakeVec(5, 40, 0), MakeVec(30, 40, 0), MakeVec(30, 60, 0)});
  TStretchRun run = Window(MakeVec(0, 0, 0), MakeVec(10, 10, 0));
  run.vector = MakeVec(0, 10, 0);
  StretchEntities(run);
  // The tilted square lies in the plane z = y - 5. Its corner goes to (5, 15), where the plane is
  // at height 10, but keeps z = 0.
  EXPECT_EQ(run.nonPlanarCount, 1);
  ExpectAt(Reread(tilted).poly[0], 5, 15, "moved corner kept");
  EXPECT_FALSE(IsPolygonNonPlanar(Reread(flat)));
  // Takes the count and leaves it at zero, as the next check shows.
  ShowNonPlanarCount(run.nonPlanarCount);
  EXPECT_EQ(run.nonPlanarCount, 0);
}

TEST_F(StretchEntitiesTest, AFenceMovesOnlyWhatLiesInItsPolygon) {
  // A five-point fence, a house shape over (0..10, 0..15).
  const float fence[5][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 15, 0}, {0, 10, 0}};
  // The fence's upper right edge runs along x + y = 20. The point (5, 12) gives 17 and is inside;
  // (9, 14) gives 23 and is outside, though within the bounds.
  const TEntityRecord inside = Line(MakeVec(5, 12, 0), MakeVec(30, 12, 0));
  const TEntityRecord outside = Line(MakeVec(9, 14, 0), MakeVec(30, 14, 0));  // in the box, not the fence
  TStretchRun run;
  run.areaKind = kStretchAreaFence;
  run.vector = MakeVec(1, 0, 0);
  // Needed before the run: without at least three fence points StretchEntities changes nothing.
  ASSERT_TRUE(SetStretchFence(run, fence, 5));
  StretchEntities(run);
  ExpectAt(Reread(inside).pt1, 6, 12, "inside the fence");
  ExpectAt(Reread(outside).pt1, 9, 14, "outside the fence");
  EXPECT_EQ(run.stretchedCount, 1);
  EXPECT_FALSE(SetStretchFence(run, fence, 2)) << "a two-point fence encloses nothing";
}

TEST_F(StretchEntitiesTest, ARunIsOneUndoStepAndAnEmptyAreaChangesNothing) {
  Line(MakeVec(1, 1, 0), MakeVec(20, 20, 0));
  const std::string before = testing::DumpDrawing();
  // Far from the line, so the run opens and closes its undo step without changing an entity.
  TStretchRun empty = Window(MakeVec(100, 100, 0), MakeVec(110, 110, 0));
  StretchEntities(empty);
  EXPECT_EQ(empty.stretchedCount, 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  TStretchRun run = Window();
  StretchEntities(run);
  const std::string after = testing::DumpDrawing();
  // Makes sure the run did change something; otherwise the undo check below would pass without
  // proving anything.
  EXPECT_NE(after, before);
  // A single undo has to bring back the whole drawing, and a single redo the whole result.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  Redo();
  EXPECT_EQ(testing::DumpDifferences(after, testing::DumpDrawing()), "");
}

TEST_F(StretchEntitiesTest, AVisibleAttributeMovesWhenItsTextLiesWhollyInTheArea) {
  // The line lies outside; only its attributes are looked at.
  TEntityRecord line = Line(MakeVec(100, 100, 0), MakeVec(200, 100, 0));
  struct Case {
    const char* what;
    TVec3 at;
    const char* text;
    float x, y;
  };
  const Case cases[] = {
      {"a text inside", MakeVec(3, 3, 0), "A", 8, 5},
      {"a text outside", MakeVec(12, 5, 0), "B", 12, 5},
  };
  for (const Case& c : cases) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = "POPIS";
    a.str = TShortString(c.text);
    a.visible = 1;
    a.positn = c.at;
    a.txtsize = 1;
    a.txtaspect = 1;
    // Extends the chain through the head and tail in the line's record, which is why the line is
    // stored again after the loop.
    ASSERT_TRUE(AddAttribute(a, line.attrHead, line.attrTail));
  }
  ASSERT_TRUE(UpdateEntity(line));
  TStretchRun run = Window();
  StretchEntities(run);
  TEntityAddress at = Reread(line).attrHead;
  // Relies on the chain having the order in which the attributes were added, the same as that of
  // the cases.
  for (const Case& c : cases) {
    TAttributeRecord a;
    ASSERT_TRUE(ReadAttribute(a, at)) << c.what;
    ExpectAt(a.positn, c.x, c.y, c.what);
    at = a.next;
  }
  ExpectAt(Reread(line).pt1, 100, 100, "the line itself");
  EXPECT_EQ(run.stretchedCount, 1) << "the owner of a moved attribute counts";
  EXPECT_EQ(SelectionSetCount(kStretchedSet), 1);
}

TEST_F(StretchEntitiesTest, ASymbolInsertWhollyInsideMovesWholeAndIsStored) {
  // Answers the window test from its own table, so the symbol needs no real contents or extent.
  testing::FakeEntityWindows windows;
  TEntityRecord symbol;
  InitEntityRecord(symbol, TEntityType::symbol);
  symbol.modmat = IdentityMatrix;
  symbol = Add(symbol);
  // A copy added as a second entity; it gets no entry in the table and so counts as not inside.
  TEntityRecord other = symbol;
  other = Add(other);
  windows.inside[testing::FakeEntityWindows::Key(symbol.addr)] = true;
  TStretchRun run = Window();
  StretchEntities(run);
  // Elements 12 and 13 hold the x and y shift of the matrix. Starting from the identity they must
  // equal the vector, read back from the store.
  EXPECT_NEAR(Reread(symbol).modmat.m[12], 5, 1e-5);
  EXPECT_NEAR(Reread(symbol).modmat.m[13], 2, 1e-5);
  EXPECT_NEAR(Reread(other).modmat.m[12], 0, 1e-5) << "not wholly inside";
  EXPECT_EQ(run.stretchedCount, 1);
}

TEST_F(StretchEntitiesTest, TheVerticesOfAPolylinesSubContoursMoveToo) {
  // The whole outline lies outside the window, so the sub-contour alone must cause the polyline to
  // be marked.
  const testing::TPathChain path = testing::BuildPath({{20, 20}, {40, 20}, {40, 40}});
  TEntityRecord poly;
  InitEntityRecord(poly, TEntityType::polyline);
  poly.firstVertex = path.head;
  poly.lastVertex = path.tail;
  poly = Add(poly);
  TEntityRecord hole;
  ASSERT_TRUE(AddSubContour(poly, hole));
  const testing::TPathChain inner = testing::BuildPath({{5, 5}, {30, 5}, {30, 30}});
  hole.firstVertex = inner.head;
  hole.lastVertex = inner.tail;
  hole.pclos = true;
  // Stores the link to the inner path; the updated polyline then stores its link to the
  // sub-contour.
  ASSERT_TRUE(WriteSubContour(hole));
  ASSERT_TRUE(UpdateEntity(poly));
  TStretchRun run = Window();
  StretchEntities(run);
  const std::vector<TPathCursor> own = testing::ReadPath(Reread(poly).firstVertex);
  ASSERT_EQ(own.size(), 3u);
  ExpectAt(own[0].pnt, 20, 20, "the outline stays");
  TEntityRecord sub;
  ASSERT_TRUE(ReadSubContour(sub, Reread(poly).firstVoid, DrawingStore()));
  const std::vector<TPathCursor> v = testing::ReadPath(sub.firstVertex);
  ASSERT_EQ(v.size(), 3u);
  ExpectAt(v[0].pnt, 10, 7, "the sub-contour's vertex inside");
  ExpectAt(v[1].pnt, 30, 5, "the sub-contour's vertex outside");
  EXPECT_EQ(run.stretchedCount, 1);
  // Path vertices are written on their own, apart from the polyline's record, so this checks that
  // undo reaches them too.
  Undo();
  ASSERT_TRUE(ReadSubContour(sub, Reread(poly).firstVoid, DrawingStore()));
  ExpectAt(testing::ReadPath(sub.firstVertex).at(0).pnt, 5, 5, "undone");
}

class StretchWallsTest : public StretchEntitiesTest {
 protected:
  // A wall from (5, 5) to (50, 5): its start lies in the window (0, 0)-(10, 10).
  TEntityRecord Wall() {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, MakeVec(5, 5, 0), MakeVec(50, 5, 250));
    SetAxisWidth(w.Bound, 2);
    return Add(w);
  }
};

// With no wall services installed the trial is declined, and the wall must be left unjournalled,
// uncounted and unchanged.
TEST_F(StretchWallsTest, WithoutTheWallsAWallStaysAlone) {
  const TEntityRecord wall = Wall();
  const std::string before = testing::DumpDrawing();
  TStretchRun run = Window();
  StretchEntities(run);
  EXPECT_EQ(run.stretchedCount, 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(StretchWallsTest, AWallIsAskedForATrialThenStretchedAndItsJunctionsRenewed) {
  struct Case {
    const char* what;
    bool answers;
    std::vector<std::string> calls;
    int count;
  };
  // A declined trial must end the matter: no write and no junctions follow it.
  for (const Case& c : {Case{"something in the area", true, {"trial", "write", "junctions"}, 1},
                        Case{"nothing in the area", false, {"trial"}, 0}}) {
    // A new drawing for each case, so the wall and the set from the case before cannot add calls.
    Fresh();
    testing::FakeWallServices walls;
    walls.stretchAnswers = c.answers;
    const TEntityRecord wall = Wall();
    const std::string n = std::to_string(Reread(wall).index);
    TStretchRun run = Window();
    StretchEntities(run);
    std::vector<std::string> expected;
    for (const std::string& call : c.calls) {
      // The call texts end with the junction level 4, or with the vector (5, 2), so the arguments
      // are checked along with the order.
      expected.push_back(call == "junctions" ? "wall junctions " + n + " 4"
                                             : "stretch wall " + n + " " + call + " 5 2");
    }
    EXPECT_EQ(walls.calls, expected) << c.what;
    EXPECT_EQ(run.stretchedCount, c.count) << c.what;
    // The wall services get the run itself as the area, so its bounds and kind must arrive
    // unchanged.
    ExpectAt(walls.stretchArea.low, 0, 0, c.what);
    ExpectAt(walls.stretchArea.high, 10, 10, c.what);
    EXPECT_EQ(walls.stretchArea.areaKind, kStretchAreaWindow) << c.what;
  }
}

}  // namespace
}  // namespace kv
