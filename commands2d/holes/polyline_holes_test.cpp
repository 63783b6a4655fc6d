/*
 * Exercises the hole operations on real records in an undo fixture, with outlines built from point
 * lists on one layer. The attach tests go through Select, which fills the two selection sets and
 * returns the filter AttachHoles walks. Path and attribute addresses noted beforehand show that
 * chains were moved and not copied. Dumps of the drawing and counts of used pieces, taken before a
 * step and compared after its undo, show that nothing was lost or left behind. The two fitting
 * tests run as tables of cases with the expected result code.
 */
#include "commands2d/holes/polyline_holes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TPathPoint;

// Corners run from the lower left through the lower right, and the closing corner is not repeated:
// Square(10, 10, 20) gives (10,10), (30,10), (30,30), (10,30).
std::vector<TPathPoint> Square(float x, float y, float s) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

class PolylineHoles : public ::testing::Test {
 protected:
  // FindHoleNear measures against this setting, so the pick points in the tests are chosen to suit
  // it.
  PolylineHoles() { DrawingSettings().SetShort(kPickApertureAt, 5); }

  TEntityRecord Polyline(const std::vector<TPathPoint>& points, std::int16_t kind = 0, bool closed = true) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = closed;
    r.Typ = kind;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), undo_.layers[0]));
    // Numbered at once, as journalling would number it, so that dumps compare.
    EnsureEntityNumber(r);
    return r;
  }
  void Name(TEntityRecord& r, std::string_view value) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = "NAZEV";
    a.str = TShortString(value);
    // AddAttribute changes the head and tail in the record at hand; without the update that
    // follows, the stored polyline would not know its attribute.
    ASSERT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    ASSERT_TRUE(UpdateEntity(r));
  }
  TEntityRecord Read(TEntityAddress at) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, at));
    return r;
  }
  // Starts from the record passed in, not from the store, so the owner must be up to date. The
  // limit of 100 ends a chain that runs in a circle.
  std::vector<TEntityRecord> Holes(const TEntityRecord& owner) {
    std::vector<TEntityRecord> holes;
    for (TEntityAddress at = owner.firstVoid; !IsNilAddress(at) && holes.size() < 100;) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, at, DrawingStore())) break;
      holes.push_back(sub);
      at = sub.next;
    }
    return holes;
  }
  // The outer polyline alone in set 9, the others in set 1 and a filter over it.
  TEntityFilter Select(TEntityRecord& outer, std::vector<TEntityRecord*> members) {
    ClearSelectionSet(kOuterPolylineSet);
    ClearSelectionSet(1);
    // The caller's records are read again because polylines created after them can have changed
    // what is stored; the tests go on working with these refreshed copies.
    outer = Read(outer.addr);
    AddToSelectionSet(kOuterPolylineSet, outer);
    for (TEntityRecord* m : members) {
      *m = Read(m->addr);
      AddToSelectionSet(1, *m);
    }
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, 1);
    return filter;
  }
  // Comparing this count before a step and after its undo reveals pieces that were leaked or freed
  // twice, which a dump of the entities need not show.
  std::int32_t Used() const { return testing::UsedPieces(DrawingStore()); }

  testing::TUndoFixture undo_;
};

TEST_F(PolylineHoles, AttachedPolylinesAndADetachedHoleMoveTheirChainsAndUndoWhole) {
  TEntityRecord room = Polyline(Square(0, 0, 100));
  TEntityRecord a = Polyline(Square(10, 10, 20), 7);
  Name(a, "sloup");
  TEntityRecord b = Polyline(Square(50, 50, 20));
  TEntityRecord holed = Polyline(Square(60, 10, 30));
  {
    TEntityRecord sub;
    // An empty sub-contour without a path is enough: AttachHoles looks only at whether the first
    // hole address is nil.
    ASSERT_TRUE(AddSubContour(holed, sub));
  }
  a = Read(a.addr);
  const TEntityAddress aPath = a.firstVertex, aNames = a.attrHead, bPath = b.firstVertex;
  // Four members with two expected holes: the room cannot be its own hole and the last one already
  // owns a hole.
  TEntityFilter filter = Select(room, {&a, &room, &b, &holed});
  // Taken after the selection, so that it differs from the later state by the attach alone.
  const std::string begun = testing::DumpDrawing();
  const std::int32_t usedBefore = Used();

  int count = 0;
  BeginUndoStep();
  ASSERT_TRUE(AttachHoles(room, filter, count));
  EndUndoStep(Msg(5858));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(undo_.Shown("{5867}")) << "the polyline with a hole of its own is refused";
  std::vector<TEntityRecord> holes = Holes(room);
  ASSERT_EQ(holes.size(), 2U);
  EXPECT_TRUE(SameAddress(holes[0].firstVertex, aPath)) << "the path itself moved";
  EXPECT_TRUE(SameAddress(holes[0].attrHead, aNames));
  EXPECT_EQ(holes[0].Typ, 7);
  EXPECT_TRUE(holes[0].pclos);
  EXPECT_TRUE(SameAddress(holes[1].firstVertex, bPath));
  TEntityRecord gone;
  // The address of the deleted polyline may be unreadable or hold something else by now; what must
  // not be found there is a polyline that still owns the moved path.
  EXPECT_FALSE(ReadEntity(gone, b.addr) && gone.type == TEntityType::polyline && SameAddress(gone.firstVertex, bPath));
  EXPECT_TRUE(ReadEntity(gone, holed.addr));
  const std::string attached = testing::DumpDrawing();
  const std::int32_t usedAttached = Used();

  // Release the first hole: picked near its edge.
  TEntityRecord hole;
  // One unit above the top edge, which lies at y 30, so outside the hole but within the aperture.
  ASSERT_TRUE(FindHoleNear(room, TVec3{12, 31, 0}, hole));
  EXPECT_TRUE(SameAddress(hole.firstVertex, aPath));
  // The nearest points of the two holes are the corners (30,30) and (50,50), each about 14.1 away.
  EXPECT_FALSE(FindHoleNear(room, TVec3{40, 40, 0}, hole)) << "farther than the pick aperture";
  // Picked again on the right edge at x 30, so that the detach works on a record from a successful
  // search.
  ASSERT_TRUE(FindHoleNear(room, TVec3{30, 29, 0}, hole));
  BeginUndoStep();
  ASSERT_TRUE(DetachHole(room, hole, true, 2, true));
  // Still inside the undo step, whose entry for the room was made by DetachHole before its first
  // change.
  UpdateHoleTexts(room, true);
  EndUndoStep(Msg(4482));
  ASSERT_EQ(Holes(room).size(), 1U);
  TSelectionCursor cursor;
  const TEntityRecord released = Read(FirstSelectionMember(2, cursor));
  EXPECT_EQ(SelectionSetCount(2), 1);
  EXPECT_EQ(released.type, TEntityType::polyline);
  EXPECT_TRUE(released.pclos);
  EXPECT_EQ(released.Typ, 7);
  EXPECT_TRUE(SameAddress(released.layer, undo_.layers[0]));
  EXPECT_TRUE(SameAddress(released.firstVertex, aPath));
  EXPECT_TRUE(SameAddress(released.attrHead, aNames));

  // The first undo takes back the detach and the second the attach, so each is compared with the
  // state noted before it.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(attached, testing::DumpDrawing()), "");
  EXPECT_EQ(Used(), usedAttached);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(begun, testing::DumpDrawing()), "");
  EXPECT_EQ(Used(), usedBefore);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(PolylineHoles, RemovedHolesFreeTheirChainsAndTheOuterMustStaySelected) {
  TEntityRecord room = Polyline(Square(0, 0, 100));
  TEntityRecord other = Polyline(Square(200, 0, 10));
  TEntityRecord a = Polyline(Square(10, 10, 20));
  TEntityFilter filter = Select(room, {&a});
  other = Read(other.addr);
  // Set 9 now has two members, which is what makes AttachHoles refuse.
  AddToSelectionSet(kOuterPolylineSet, other);
  // The starting value of -1 shows that the count is reset even on refusal.
  int count = -1;
  EXPECT_FALSE(AttachHoles(room, filter, count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(undo_.Shown("{1602}"));
  EXPECT_FALSE(SingleMember(kOuterPolylineSet, other));

  // Select empties set 9 first, which removes the second member, and builds a new filter.
  filter = Select(room, {&a});
  TEntityRecord single;
  ASSERT_TRUE(SingleMember(kOuterPolylineSet, single));
  EXPECT_TRUE(SameAddress(single.addr, room.addr));
  // Attached outside an undo step, so that the single Undo at the end concerns the removal alone.
  ASSERT_TRUE(AttachHoles(room, filter, count));
  // These copies outlive the removal and keep the path's address, which is needed to show that the
  // path is gone.
  const std::vector<TEntityRecord> holes = Holes(room);
  ASSERT_EQ(holes.size(), 1U);
  const std::string before = testing::DumpDrawing();
  BeginUndoStep();
  RemoveHole(room, holes[0], true);
  EndUndoStep(Msg(4481));
  EXPECT_TRUE(IsNilAddress(room.firstVoid));
  EXPECT_TRUE(testing::ReadPath(holes[0].firstVertex).empty()) << "the hole's path is freed";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound) << "the hole went with its path, nothing left behind";
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(PolylineHoles, ABreakStopsTheAttachAfterThePolylineBeingHandled) {
  TEntityRecord room = Polyline(Square(0, 0, 100));
  TEntityRecord a = Polyline(Square(10, 10, 10));
  TEntityRecord b = Polyline(Square(30, 30, 10));
  TEntityRecord c = Polyline(Square(50, 50, 10));
  testing::FakeBreak keys;
  // The break is asked for once before each polyline: the first two answers let a and b through,
  // and the third stops the loop before c is touched.
  keys.breaks = {kBreakNone, kBreakNone, 1};
  TEntityFilter filter = Select(room, {&a, &b, &c});
  int count = 0;
  ASSERT_TRUE(AttachHoles(room, filter, count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Holes(room).size(), 2U);
  EXPECT_TRUE(ReadEntity(c, c.addr));
}

TEST_F(PolylineHoles, HoleCountsAreShown) {
  // A count of zero shows nothing, so just two calls are expected from the three.
  ShowHoleCount(0);
  ShowHoleCount(1);
  ShowHoleCount(3);
  std::vector<std::string> shown;
  for (const std::string& call : undo_.status.calls) {
    // Other status calls are left out, so the comparison covers only info messages and the input
    // line.
    if (call.rfind("info", 0) == 0 || call.rfind("input", 0) == 0) shown.push_back(call);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"info {5863}", "input 3{5862}"}));
}

TEST_F(PolylineHoles, HoleMatchesComparesOutlinesWithArcs) {
  // A round hole: two half circles.
  const std::vector<TPathPoint> circle = {{40, 50, 1}, {60, 50, 1}};
  TEntityRecord room = Polyline(Square(0, 0, 100));
  TEntityRecord round = Polyline(circle);
  TEntityRecord square = Polyline(Square(10, 10, 20));
  // Both outlines become holes of the room, so a match has to be found at the first and at the
  // second place in the chain.
  TEntityFilter filter = Select(room, {&round, &square});
  int count = 0;
  ASSERT_TRUE(AttachHoles(room, filter, count));
  ASSERT_EQ(count, 2);

  TEntityRecord bare = Polyline(Square(200, 0, 10));
  TEntityRecord holed = Polyline(Square(300, 0, 50));
  {
    TEntityRecord sub;
    ASSERT_TRUE(AddSubContour(holed, sub));
  }
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  // Gives an entity that can be read but is no polyline, for result 3.
  line.pt2 = {5, 5, 0};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), undo_.layers[0]));
  struct TCase {
    const char* what;
    TEntityAddress owner, candidate;
    int result;
  } cases[] = {
      {"the same circle", room.addr, Polyline(circle).addr, 5},
      {"the circle run the other way", room.addr, Polyline({{60, 50, 1}, {40, 50, 1}}).addr, 5},
      {"a circle's other half bulging out", room.addr, Polyline({{40, 50, -1}, {60, 50, 1}}).addr, 0},
      {"a moved circle", room.addr, Polyline({{41, 50, 1}, {61, 50, 1}}).addr, 0},
      {"the square", room.addr, Polyline(Square(10, 10, 20)).addr, 5},
      {"a larger square", room.addr, Polyline(Square(10, 10, 21)).addr, 0},
      {"an owner without holes", bare.addr, Polyline(circle).addr, 0},
      {"a candidate with holes", room.addr, holed.addr, 4},
      {"no owner", TEntityAddress{}, bare.addr, 1},
      {"no candidate", room.addr, TEntityAddress{}, 2},
      {"a line", room.addr, line.addr, 3},
  };
  // The circle with one half turned over has both arcs on the same side, so its doubled area is 0
  // against 628.3. The moved circle has the same area and y sum, and only the x roots differ,
  // 28.50 against 28.21. The larger square gives 882 against 800, far beyond the limit of 10.
  for (const TCase& c : cases) EXPECT_EQ(HoleMatches(c.owner, c.candidate), c.result) << c.what;
}

TEST_F(PolylineHoles, CheckHolePlacementTellsInsideOutsideEnclosingAndCrossing) {
  // A U: a notch from above between x 45 and 55.
  TEntityRecord u = Polyline({{0, 0}, {100, 0}, {100, 100}, {55, 100}, {55, 40}, {45, 40}, {45, 100}, {0, 100}});
  TEntityRecord room = Polyline(Square(0, 0, 100));
  TEntityRecord inner = Polyline(Square(40, 40, 20));
  // The room gets a hole from 40 to 60 in both directions; the small square at (45,45) lies wholly
  // within it and is therefore outside the room's area.
  TEntityFilter filter = Select(room, {&inner});
  int count = 0;
  ASSERT_TRUE(AttachHoles(room, filter, count));
  struct TCase {
    const char* what;
    TEntityAddress outer;
    std::vector<TPathPoint> candidate;
    int result;
  } cases[] = {
      {"inside", room.addr, Square(10, 10, 20), 0},
      {"the same square", u.addr, {{0, 0}, {100, 0}, {100, 100}, {55, 100}, {55, 40}, {45, 40}, {45, 100}, {0, 100}}, 5},
      {"around it", room.addr, Square(-10, -10, 120), 4},
      {"partly outside", room.addr, Square(80, 80, 40), 4},
      {"in a hole", room.addr, Square(45, 45, 5), 4},
      {"across the notch", u.addr, {{10, 70}, {70, 70}, {70, 20}, {10, 20}}, 6},
      {"under the notch", u.addr, {{10, 30}, {90, 30}, {90, 20}, {10, 20}}, 0},
      {"an arc across the notch", u.addr, {{10, 70, 0.3f}, {70, 70}, {70, 20}, {10, 20}}, 6},
  };
  for (const TCase& c : cases) {
    // The candidates across the notch have all corners and edge middles inside the U, so only the
    // crossing test can refuse them. In the arc case the bulge of 0.3 over a half chord of 30
    // lifts the middle by 9, but its x stays at 40, left of the notch at 45. The one under the
    // notch ends at y 30, below the notch floor at 40, and fits.
    EXPECT_EQ(CheckHolePlacement(c.outer, Polyline(c.candidate).addr), c.result) << c.what;
  }
  TEntityRecord same = Polyline(Square(0, 0, 100));
  // Corners and middles of each square lie on the other's outline and do not count as outside,
  // hence enclosing and not crossing.
  EXPECT_EQ(CheckHolePlacement(same.addr, Polyline(Square(0, 0, 100)).addr), 5) << "two identical squares";
  EXPECT_EQ(CheckHolePlacement(TEntityAddress{}, same.addr), 1);
  EXPECT_EQ(CheckHolePlacement(same.addr, TEntityAddress{}), 2);
}

}  // namespace
}  // namespace kv
