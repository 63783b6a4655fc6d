// Polyline editing (mode 19) through the engine harness: each operation on a picked polyline, its
// refusals, one undo step per change whose Undo and Redo give back the drawing before and after,
// the measures shown, and the rubber band's live measures against the polyline changed there.
#include "commands2d/polylines/polyline_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/polyline_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/drawing/drawing_settings.h"
#include "database/access/picking.h"
#include "database/drawing/length_text_builders.h"
#include "database/objects/integrity_check.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/text_builders.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
namespace polyline_edit_test {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::Square;
using testing::TPathPoint;

// Plain keys are passed on with their own number, F(10) included, so n runs from 1 to 10 here.
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys follow the plain ones in the numbering: ShiftF(1) asks for key 11 and ShiftF(9) for
// key 19.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr std::int16_t kEditMode = 19;

// Tests that run several cases in a loop call Fresh() again before each one, so a case never sees
// the polylines, messages or frames of the case before it.
class PolylineEditTest : public testing::TPolylineFixture {
 protected:
  PolylineEditTest() { Fresh(); }
  // Hides the base fixture's Fresh() and calls it first, then registers the edit modes again, so
  // Run(kEditMode) finds them after each restart.
  void Fresh() {
    TPolylineFixture::Fresh();
    RegisterPolylineEditModes();
  }
  // As a member it is built before the constructor's body runs, so it already exists when Fresh()
  // is called there.
  testing::FakeEditDisplay display;
};

const std::vector<TPathPoint> kSquare = Square(0, 0, 100);
// A half circle counter-clockwise from (10, 0) over the top to (-10, 0), closed by its diameter.
const std::vector<TPathPoint> kHalfDisc = {{10, 0, 1}, {-10, 0}};
// The same four corners as kSquare, but drawn open by the cases that use it: there is no side from
// (0, 100) back to (0, 0), and the segment at x = 100 is the middle one of three.
const std::vector<TPathPoint> kOpenU = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
// A square whose bottom runs through a vertex in its middle: the two bottom segments are parallel.
const std::vector<TPathPoint> kSplitBottom = {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}};

// One row of the table: a drawing, the key and picks given to the mode, and what must be left
// afterwards.
struct TOperationCase {
  const char* name;
  std::vector<TPathPoint> polyline;
  bool closed;
  // Adds a 20 by 20 hole from (40, 40), which the expected text shows in square brackets after the
  // outline.
  bool withHole;
  std::int16_t key;
  // Chooses the polyline and its vertex or segment together, so it lies on the very vertex or
  // segment meant: (100, 100) for a corner, (50, 0) for the bottom side.
  TVec3 pick;
  // Left empty where the operation is finished or refused by the first pick alone.
  std::optional<TVec3> second;
  // C marks a closed polyline and O an open one. A number after a slash is the bulge of the
  // segment starting at that vertex, the tangent of a quarter of its sweep: 1.0000 is a half
  // circle, and a negative value turns clockwise. An empty list means that no polyline is left.
  std::vector<std::string> expected;  // the polylines afterwards
  std::int16_t info;                  // shown at the end
  // With 0 the drawing must also be unchanged, compared dump against dump.
  std::int16_t label;                 // 0: no undo step
};

TEST_F(PolylineEditTest, EachOperationChangesThePolylineInOneUndoStep) {
  // Bulges worked out: a vertex at 60 degrees on the half circle leaves sweeps of 60 and 120, so
  // tan 15 = 0.2679 and tan 30 = 0.5774. A point in the gap at -30 degrees gives 30 and 210
  // (0.1317 and 1.3032), one at 200 degrees gives 200 and 20 (1.1918 and 0.0875). An arc through a
  // point over the chord's middle has twice its height over the chord: 2 * 10 / 100 = 0.2 on the
  // side, 2 * 5 / 20 = 0.5 on the half disc.
  const std::vector<TOperationCase> cases = {
      {"insert into a straight segment", kSquare, true, false, F(1), {50, 0, 0}, TVec3{50, -10, 0},
       {"C 0,0 50,-10 100,0 100,100 0,100"}, Msg(3017), kInsertVertexLabel},
      {"insert into an arc on the arc", kHalfDisc, true, false, F(1), {0, 10, 0}, TVec3{5, 8.66025f, 0},
       {"C 10,0/0.2679 5,8.66/0.5774 -10,0"}, Msg(3017), kInsertVertexLabel},
      {"insert into an arc, a point in its gap near the start", kHalfDisc, true, false, F(1), {0, 10, 0},
       TVec3{8.66025f, -5, 0}, {"C 10,0/0.1317 8.66,-5/1.3032 -10,0"}, Msg(3017), kInsertVertexLabel},
      {"insert into an arc, a point in its gap near the end", kHalfDisc, true, false, F(1), {0, 10, 0},
       TVec3{-9.39693f, -3.42020f, 0}, {"C 10,0/1.1918 -9.4,-3.42/0.0875 -10,0"}, Msg(3017), kInsertVertexLabel},
      {"delete a vertex", kSquare, true, false, F(2), {100, 100, 0}, std::nullopt, {"C 0,0 100,0 0,100"},
       Msg(3018), kDeleteVertexLabel},
      {"deleting one of two vertices deletes the polyline", {{0, 0}, {100, 0}}, false, false, F(2), {100, 0, 0},
       std::nullopt, {}, Msg(6539), kDeleteVertexLabel},
      {"move a vertex", kSquare, true, false, F(3), {100, 100, 0}, TVec3{120, 130, 0},
       {"C 0,0 100,0 120,130 0,100"}, Msg(3019), kMoveVertexLabel},
      {"the last vertex moved onto the first closes the polyline", kOpenU, false, false, F(3), {0, 100, 0},
       TVec3{0, 0, 0}, {"C 0,0 100,0 100,100"}, Msg(3019), kMoveVertexLabel},
      {"the first vertex moved onto the last closes it too", kOpenU, false, false, F(3), {0, 0, 0},
       TVec3{0, 100, 0}, {"C 100,0 100,100 0,100"}, Msg(3019), kMoveVertexLabel},
      {"shift a vertex with its segments", kSquare, true, false, F(5), {100, 100, 0}, TVec3{110, 110, 0},
       {"C 0,0 110,0 110,110 0,110"}, Msg(3065), kShiftVertexLabel},
      {"a vertex beside a parallel neighbour does not shift", kSplitBottom, true, false, F(5), {100, 0, 0},
       std::nullopt, {"C 0,0 50,0 100,0 100,100 0,100"}, Msg(3078), 0},
      {"shift a segment parallel", kSquare, true, false, F(6), {50, 0, 0}, TVec3{50, -20, 0},
       {"C 0,-20 100,-20 100,100 0,100"}, Msg(3065), kShiftSegmentLabel},
      {"a segment with a parallel neighbour does not shift", kSplitBottom, true, false, F(6), {75, 0, 0},
       std::nullopt, {"C 0,0 50,0 100,0 100,100 0,100"}, Msg(3078), 0},
      {"an arc segment does not shift", kHalfDisc, true, false, F(6), {0, 10, 0}, std::nullopt,
       {"C 10,0/1.0000 -10,0"}, Msg(3064), 0},
      {"cut a closed polyline", kSquare, true, false, F(7), {50, 0, 0}, std::nullopt,
       {"O 100,0 100,100 0,100 0,0"}, Msg(4658), kCutSegmentLabel},
      {"cut at the closing segment opens it", kSquare, true, false, F(7), {0, 50, 0}, std::nullopt,
       {"O 0,0 100,0 100,100 0,100"}, Msg(4658), kCutSegmentLabel},
      {"cut an open polyline at its first segment", kOpenU, false, false, F(7), {50, 0, 0}, std::nullopt,
       {"O 100,0 100,100 0,100"}, Msg(4658), kCutSegmentLabel},
      {"cut an open polyline at its last segment", kOpenU, false, false, F(7), {50, 100, 0}, std::nullopt,
       {"O 0,0 100,0 100,100"}, Msg(4658), kCutSegmentLabel},
      {"cut an open polyline in the middle", kOpenU, false, false, F(7), {100, 50, 0}, std::nullopt,
       {"O 0,0 100,0", "O 100,100 0,100"}, Msg(4658), kCutSegmentLabel},
      {"a polyline with holes is not cut", kSquare, true, true, F(7), {50, 0, 0}, std::nullopt,
       {"C 0,0 100,0 100,100 0,100 [40,40 60,40 60,60 40,60]"}, Msg(6173), 0},
      {"a straight segment becomes the arc through a point", kSquare, true, false, F(9), {100, 50, 0},
       TVec3{110, 50, 0}, {"C 0,0 100,0/0.2000 100,100 0,100"}, Msg(3021), kArcSegmentLabel},
      {"the arc the other way round", kSquare, true, false, F(9), {100, 50, 0}, TVec3{90, 50, 0},
       {"C 0,0 100,0/-0.2000 100,100 0,100"}, Msg(3021), kArcSegmentLabel},
      {"an arc segment becomes straight at once", kHalfDisc, true, false, F(9), {0, 10, 0}, std::nullopt,
       {"C 10,0 -10,0"}, Msg(3020), kArcSegmentLabel},
      {"three points in a line give no arc", kSquare, true, false, F(9), {100, 50, 0}, TVec3{100, 60, 0},
       {"C 0,0 100,0 100,100 0,100"}, Msg(739), 0},
      {"reshape an arc through a point", kHalfDisc, true, false, F(10), {0, 10, 0}, TVec3{0, 5, 0},
       {"C 10,0/0.5000 -10,0"}, Msg(3022), kReshapeArcLabel},
      {"a straight segment is no arc to reshape", kSquare, true, false, F(10), {50, 0, 0}, std::nullopt,
       {"C 0,0 100,0 100,100 0,100"}, Msg(2976), 0},
      {"close an open polyline", kOpenU, false, false, ShiftF(1), {50, 0, 0}, std::nullopt,
       {"C 0,0 100,0 100,100 0,100"}, Msg(6831), kClosePolylineLabel},
      {"a closed polyline is closed already", kSquare, true, false, ShiftF(1), {50, 0, 0}, std::nullopt,
       {"C 0,0 100,0 100,100 0,100"}, Msg(6832), 0},
      {"explode with its holes", kSquare, true, true, ShiftF(2), {50, 0, 0}, std::nullopt, {}, Msg(3023),
       kExplodeLabel},
  };
  for (const TOperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Polylines() lists the whole drawing and Infos() counts messages, so both must start empty
    // for each case.
    Fresh();
    TEntityRecord polyline = Polyline(c.polyline, c.closed);
    if (c.withHole) {
      TEntityRecord hole;
      ASSERT_TRUE(AddSubContour(polyline, hole));
      const testing::TPathChain path = testing::BuildPath(Square(40, 40, 20));
      // The hole's record holds only the ends of its vertex chain; until WriteSubContour stores
      // them the polyline does not have the outline built above.
      hole.firstVertex = path.head;
      hole.lastVertex = path.tail;
      hole.pclos = true;
      ASSERT_TRUE(WriteSubContour(hole));
    }
    // Taken after the hole is written, so that the hole belongs to the state which Undo must give
    // back.
    const std::string before = DumpDrawing();
    // A refused operation must leave this label standing, which shows that it opened no undo step
    // of its own.
    const std::string lastLabel = testing::LastUndoLabel();
    h().Run(kEditMode);
    Press(c.key);
    Pick(c.pick.x, c.pick.y);
    // Given only where the mode waits for it; after a finished or refused first pick it would
    // count as a new choice of polyline.
    if (c.second) Pick(c.second->x, c.second->y);
    EXPECT_EQ(Polylines(), c.expected);
    // Exactly one, so a message repeated on the way out fails as well as a missing one.
    EXPECT_EQ(Infos(c.info), 1);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kEditMode, 3})) << "the mode stays for the next operation";
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    if (c.label == 0) {
      EXPECT_EQ(testing::LastUndoLabel(), lastLabel);
      EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
      // A refusal made no step, so there is nothing of this case for Undo and Redo to go through.
      continue;
    }
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(c.label));
    // Kept before Undo, since Redo has to lead back to exactly this state.
    const std::string after = DumpDrawing();
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
}

TEST_F(PolylineEditTest, ExplodedPiecesCarryTheOutlineHeightsAndStyle) {
  TEntityRecord polyline = Polyline(kHalfDisc);
  polyline.base = 1;
  polyline.hite = 3;
  polyline.color = 5;
  // The heights and colour were set on the record in memory; the mode reads the polyline from the
  // store, so they must be written there first.
  ASSERT_TRUE(UpdateEntity(polyline));
  h().Run(kEditMode);
  Press(ShiftF(2));
  // The middle of the diameter, which is the closing segment from (-10, 0) back to (10, 0).
  Pick(0, 0);
  EXPECT_TRUE(Of(TEntityType::polyline).empty());
  const std::vector<TEntityRecord> lines = Of(TEntityType::line), arcs = Of(TEntityType::arc);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(arcs.size(), 1u);
  // The line keeps the direction of the closing segment, so it starts at the second vertex.
  EXPECT_NEAR(lines[0].pt1.x, -10, 1e-4);
  // A line has its heights in its points, the base as z of the first and the top as z of the
  // second, while the arc below keeps them in its own base and hite.
  EXPECT_EQ(lines[0].pt1.z, 1);
  EXPECT_EQ(lines[0].pt2.z, 3);
  EXPECT_EQ(lines[0].color, 5);
  // Derived from the bulge, hence the tolerance: a bulge of 1 over a chord of 20 gives a radius of
  // 10.
  EXPECT_NEAR(arcs[0].Radius, 10, 1e-4);
  EXPECT_EQ(arcs[0].base, 1);
  EXPECT_EQ(arcs[0].hite, 3);
}

// Explosion is all or nothing: when a piece cannot be stored, the pieces already made must go and
// the polyline must stay.
TEST_F(PolylineEditTest, ARefusedPieceLeavesTheExplodedPolylineWhole) {
  // The square needs four lines, so a room of 0 and a room of 3 are both too small, the second
  // meant to fail part of the way through.
  for (int room : {0, 3}) {
    SCOPED_TRACE(room);
    Fresh();
    TEntityRecord polyline = Polyline(kSquare);
    const std::string before = DumpDrawing();
    h().Run(kEditMode);
    Press(ShiftF(2));
    // The point is only handed over here and is worked off by the Run() below, so the store is
    // full for the explosion alone and not for the setup.
    h().Point(50, 0);
    {
      // Both helpers end with this block, before the checks read the drawing.
      testing::TStoreFilledBut filled(DrawingStore(), room);
      testing::TDiskFull full;
      h().Run();
    }
    EXPECT_EQ(Polylines(), std::vector<std::string>{"C 0,0 100,0 100,100 0,100"});
    EXPECT_TRUE(Of(TEntityType::line).empty());
    EXPECT_EQ(Infos(Msg(5041)), 1) << "told once";
    // The message of a successful explosion must not follow the refusal.
    EXPECT_EQ(Infos(Msg(3023)), 0);
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

TEST_F(PolylineEditTest, PicksAndKeysThatFindNothingChangeNothing) {
  // Fixes the aperture at 5 pixels, the number the lengths below are computed from.
  DrawingSettings().SetShort(kPickApertureAt, 5);
  // Sized by the aperture, so that the middle of a side lies well away from its vertices.
  const float a = 5 * GeometryState().WorldPixelSize, side = 20 * a;
  h().Run(kEditMode);
  Press(F(2));
  // Nothing is drawn yet, so the pick fails on the polyline itself, before a vertex is looked for.
  Pick(side / 2, 0);
  EXPECT_EQ(Infos(Msg(2974)), 1) << "no polyline";
  Polyline(Square(0, 0, side));
  // The corner coordinates depend on the pixel size, so the text is taken from the drawing instead
  // of written out.
  const std::vector<std::string> square = Polylines();
  // On the bottom side, so the polyline is found, but 10 apertures from its nearest vertices.
  Pick(side / 2, 0);
  EXPECT_EQ(Infos(Msg(2975)), 1) << "no vertex near the middle of a side";
  Press(F(1));
  // The centre is 10 apertures from each side.
  Pick(side / 2, side / 2);
  EXPECT_EQ(Infos(Msg(5922)), 1) << "no segment near the middle of the square";
  // This pick succeeds and leaves the mode waiting for the place of the new vertex, the state in
  // which the next key is tried.
  Pick(side / 2, 0);
  Press(F(4));
  EXPECT_EQ(Infos(Msg(2897)), 1) << "a key while the second point is awaited";
  // Half an aperture below the side, near enough to choose it. Taken as the awaited second point
  // it would have inserted a vertex here and changed the outline.
  Pick(side / 2, -a / 2);
  EXPECT_EQ(Polylines(), square) << "back to the choice: that was a pick";
}

TEST_F(PolylineEditTest, AShiftAgainstAParallelNeighbourMarksItsPoints) {
  testing::FakeEditDisplay display;
  Polyline(kSplitBottom);
  h().Run(kEditMode);
  Press(F(6));
  // Counted after the key, so that only what the pick draws can raise the number.
  const int before = display.Count("draw 5/");
  // On the segment from (50, 0) to (100, 0), whose neighbour before it lies on the same line, so
  // the two have no single crossing point to move along.
  Pick(75, 0);
  EXPECT_GT(display.Count("draw 5/"), before) << "point markers";
  EXPECT_EQ(Infos(Msg(3078)), 1);
}

TEST_F(PolylineEditTest, AUnitSquareShowsItsMeasures) {
  TEntityRecord square = Polyline(Square(0, 0, 1));
  square.base = 0;
  // With the base at 0 this makes the volume 1 * 3 = 3.
  square.hite = 3;
  ASSERT_TRUE(UpdateEntity(square));
  const TPolylineMeasures m = MeasurePolyline(Reread(square));
  EXPECT_NEAR(m.grossArea, 1, 1e-6);
  EXPECT_NEAR(m.netArea, 1, 1e-6);
  EXPECT_NEAR(m.length, 4, 1e-6);
  EXPECT_NEAR(m.volume, 3, 1e-6);
  h().Run(kEditMode);
  Press(F(2));
  // Clears what the key press has shown, so that the first input line below comes from the pick.
  h().ClearShown();
  Pick(0.5f, 0);
  const std::vector<std::string> lines = h().InputLines();
  ASSERT_FALSE(lines.empty());
  TShortString area;
  // The expected text comes from the same builder as the shown one, so the check does not depend
  // on the units and decimals in force.
  AppendArea(area, kShortStringMax, 1);
  TShortString volume;
  AppendVolume(volume, kShortStringMax, 3);
  // Message texts appear here as their number in braces, so {483} stands where the text of
  // Msg(483) would be.
  EXPECT_NE(lines.front().find("{483}"), std::string::npos) << lines.front();
  EXPECT_NE(lines.front().find("{6153} " + std::string(area.View())), std::string::npos) << lines.front();
  EXPECT_NE(lines.front().find("{6154} " + std::string(volume.View())), std::string::npos) << lines.front();
}

TEST_F(PolylineEditTest, TheOperationChosenLastIsChosenAgain) {
  h().Run(kEditMode);
  Press(F(7));
  // Leaves the mode altogether, so the next Run() is a new call and not a return to the waiting
  // one.
  Press(kBackKey);
  EXPECT_NE(h().Frames().back(), kEditMode);
  Polyline(kSquare);
  h().Run(kEditMode);
  // No key was pressed since the new call, so the cut can only come from the remembered F7. The
  // pick is on the closing side, which is why the vertices keep their order and the polyline
  // merely opens.
  Pick(0, 50);
  EXPECT_EQ(Polylines(), std::vector<std::string>{"O 0,0 100,0 100,100 0,100"});
}

// The echo's text at the cursor against the measures of the polyline changed at that point.
TEST_F(PolylineEditTest, LiveMeasuresFollowThePolylineChangedAtTheCursor) {
  // The cursor serves twice, first for the rubber band and then as the second pick, so that the
  // text shown beforehand can be compared with the polyline that results.
  struct TLiveCase {
    const char* name;
    std::int16_t key;
    TVec3 pick, cursor;
  } cases[] = {
      {"insert", F(1), {50, 0, 0}, {50, -10, 0}},
      {"move", F(3), {100, 100, 0}, {120, 130, 0}},
      {"shift a vertex", F(5), {100, 100, 0}, {110, 110, 0}},
      {"shift a segment", F(6), {50, 0, 0}, {50, -20, 0}},
      {"arc", F(9), {100, 50, 0}, {110, 50, 0}},
  };
  for (const TLiveCase& c : cases) {
    // The live measures are expected to be on after Fresh(); the second round switches them off
    // with Shift+F9 and must then show no text.
    for (bool live : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (live ? " live" : " off"));
      Fresh();
      TEntityRecord square = Polyline(Square(10, 10, 100));
      h().Run(kEditMode);
      Press(c.key);
      if (!live) Press(ShiftF(9));
      // The cases are written for a square at the origin, so both points move by (10, 10) along
      // with it.
      const TVec3 pick = AddVec(c.pick, MakeVec(10, 10, 0)), cursor = AddVec(c.cursor, MakeVec(10, 10, 0));
      Pick(pick.x, pick.y);
      h().ClearShown();
      // Draws the echo directly, with the kind the first pick has set, and so leaves the polyline
      // unchanged.
      DrawRubberBandCode(Sys().echoKind, cursor);
      // Must be read before the next pick, which completes the operation and shows messages of its
      // own.
      const std::vector<std::string> shown = h().InfoTexts();
      Pick(cursor.x, cursor.y);
      if (!live) {
        EXPECT_TRUE(shown.empty());
        continue;
      }
      // Measured on the stored polyline after the change. For the insert case the length is 300 +
      // 2 * 50.99 = 401.98 and the area 10000 + 100 * 10 / 2 = 10500.
      const TPolylineMeasures m = MeasurePolyline(Reread(square));
      TShortString expected;
      AppendMessageText(expected, 255, Msg(483));
      AppendText(expected, 255, " ");
      AppendLength(expected, 255, m.length);
      AppendText(expected, 255, "  ");
      AppendMessageText(expected, 255, Msg(6153));
      AppendText(expected, 255, " ");
      AppendArea(expected, 255, m.netArea);
      // One text holds both length and area; a second one would mean that the echo was shown
      // twice.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], std::string(expected.View()));
    }
  }
}

}  // namespace polyline_edit_test
}  // namespace
}  // namespace kv
