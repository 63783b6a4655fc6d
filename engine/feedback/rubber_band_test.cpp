// The rubber-band figures: drawn twice at one cursor point they leave nothing behind, a negative
// code draws what the positive one does, degenerate input draws nothing, and indexes and counts
// from callers that do not fit the record's tables store code 2 and write nothing.
#include "engine/feedback/rubber_band.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/testing/drawing_fixture.h"
#include "engine/feedback/cursor.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// Each test gets a new fixture object, yet the figure itself lives in the global Sys() and
// EchoRecord(), so a test sets its own figure before it draws.
class RubberBand : public ::testing::Test {
 protected:
  // The figure drawn once at the point: the exclusive-or lines it leaves.
  std::vector<testing::FakeEchoDraw::TLine> DrawOnce(const TVec3& k) {
    // Clearing first makes the result that of a single drawing. It also means a second pass that
    // should cancel the first must call DrawRubberBand directly, not this helper.
    screen.xorLines.clear();
    screen.calls.clear();
    DrawRubberBand(k, true);
    return screen.Shown();
  }

  testing::TDrawingFixture drawing{1};
  testing::FakeEchoDraw screen;
};

// set is a closure because the setters write one shared record: running the next one replaces the
// figure before it, so each has to run right before its own drawing.
struct TFigureCase {
  const char* name;
  std::function<void()> set;
  TVec3 cursor;
  bool drawsLines = true;
};

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }

std::vector<TFigureCase> FigureCases() {
  // Static, so that the closures can use the array without capturing it and it is still there
  // after this function has returned.
  static const TVec3 figure[4] = {V(0, 0), V(10, 0), V(10, 5), V(0, 5)};
  // Each cursor is picked so that its figure is not degenerate. ArcThrough61 with the cursor at
  // (10, 6) gives an arc, while the same setter with (10, 0) is one of the empty cases further
  // down. A new row with a degenerate cursor fails the check that the figure shows.
  return {
      {"Arrows54", [] { SetEchoAxisArrows(V(1, 1), 0.3f, false); }, V(20, 15)},
      {"Line104", [] { SetRubberBandLine(V(0, 0), V(10, 0), 3, false); }, V(5, 7)},
      {"Outline108", [] { SetRubberBandOutline(V(5, 5), V(0, 0), V(10, 4), 3); }, V(2, 3)},
      {"Box109", [] { SetRubberBandBox(V(5, 5), V(0, 0), V(10, 4), 3, false); }, V(9, 17)},
      {"DiameterCircle105", [] { SetRubberBandDiameterCircle(V(0, 0), true, 3, false); }, V(40, 0)},
      {"Circle106", [] { SetRubberBandCircle(V(0, 0), true, 3, false); }, V(30, 40)},
      {"Circle3P107", [] { SetRubberBandCircle3P(V(0, 0), V(40, 0), true, 3, false); }, V(20, 20)},
      {"Polyline108", [] { SetRubberBandPolyline(figure, 0, 3, 0, 0, true, 3, false); }, V(1, 2)},
      {"Text109", [] { SetRubberBandText(figure, 1, 3, true, V(0, 0), V(1, 1), V(0, 0), true, 0, 3, true); },
       V(-4, 9)},
      {"Band110", [] { SetRubberBandRectangle(V(0, 0), 2, 3, 1, 4, 3, false); }, V(30, 10)},
      {"EntityPolyline53", [] { SetEchoEntityPolyline(figure, 4, 1, 0); }, V(-5, -5)},
      {"TwoLines63", [] { SetEchoTwoLines(V(0, 0), V(10, 0)); }, V(5, 9)},
      {"ArcAboutCentre60", [] { SetEchoArcAboutCentre(V(-5, 0), V(10, 0), V(0, 0), false, true); }, V(0, 30)},
      {"ArcThrough61", [] { SetEchoArcThrough(V(-5, 0), V(0, 0), V(20, 0), true); }, V(10, 6)},
      {"TangentArc62", [] { SetEchoTangentArc(V(-5, 0), V(0, 0), V(-10, 0), 1.5707964f, true); }, V(10, 10)},
      {"ArcSector113", [] { SetEchoArcSector(V(0, 0), V(20, 0), false); }, V(0, 15)},
      {"Arc3P114", [] { SetEchoArc3P(V(0, 0), V(20, 0)); }, V(10, 7)},
      {"ConstructionLine111", [] { SetEchoConstructionLine(V(3, 3)); }, V(20, 9)},
  };
}

TEST_F(RubberBand, EveryFigureDrawnTwiceLeavesNothing) {
  for (const TFigureCase& c : FigureCases()) {
    SCOPED_TRACE(c.name);
    c.set();
    // A setter that refuses its input stores this code; catching it here separates a refused
    // figure from one that is accepted but draws nothing.
    ASSERT_NE(Sys().echoKind, kEchoFailed);
    // Without this check a figure that never drew anything would pass the cancelling test below.
    EXPECT_FALSE(DrawOnce(c.cursor).empty()) << "the figure shows";
    // The screen is not cleared in between, so these lines meet those of the first drawing and
    // have to match them exactly to cancel.
    DrawRubberBand(c.cursor, false);
    EXPECT_TRUE(screen.Shown().empty()) << "the second drawing takes it away";
  }
}

TEST_F(RubberBand, NegativeCodeDrawsThePositiveFigure) {
  for (const TFigureCase& c : FigureCases()) {
    SCOPED_TRACE(c.name);
    c.set();
    const auto asSet = DrawOnce(c.cursor);
    // Negating a 16-bit value yields an int, hence the cast. The rest of the record stays as the
    // setter left it, so the sign is the sole difference between the two drawings.
    Sys().echoKind = static_cast<std::int16_t>(-Sys().echoKind);
    EXPECT_EQ(DrawOnce(c.cursor), asSet);
  }
}

TEST_F(RubberBand, ClosedSwitchAddsTheClosingStroke) {
  const TVec3 figure[3] = {V(0, 0), V(10, 0), V(10, 5)};
  // first and last are both inclusive: 0 to 2 is three points and so two strokes. Closing adds the
  // third, from (10, 5) back to (0, 0).
  SetRubberBandPolyline(figure, 0, 2, 0, 0, false, 3, false);
  EXPECT_EQ(DrawOnce(V(0, 0)).size(), 2u);
  SetRubberBandPolyline(figure, 0, 2, 0, 0, true, 3, false);
  EXPECT_EQ(DrawOnce(V(0, 0)).size(), 3u);
}

TEST_F(RubberBand, DegenerateInputDrawsNothing) {
  const struct {
    const char* name;
    std::function<void()> set;
    TVec3 cursor;
  } cases[] = {
      {"tangent arc with the cursor on its tangent", [] { SetEchoTangentArc(V(-5, 0), V(0, 0), V(0, -10), 0, true); },
       V(0, 10)},
      {"arc through three points on a line", [] { SetEchoArcThrough(V(-5, 0), V(0, 0), V(20, 0), true); }, V(10, 0)},
      {"arc 3P on a line", [] { SetEchoArc3P(V(0, 0), V(20, 0)); }, V(30, 0)},
      {"band of no length", [] { SetRubberBandRectangle(V(4, 4), 2, 3, 1, 4, 3, false); }, V(4, 4)},
      {"circle through points on a line", [] { SetRubberBandCircle3P(V(0, 0), V(40, 0), false, 3, false); }, V(20, 0)},
  };
  // The check looks at the lines alone, so it holds whether the setter refuses the input or the
  // drawing finds nothing to show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_TRUE(DrawOnce(c.cursor).empty());
  }
}

// Indexes and counts come from callers, macro built-ins among them: what does not fit the 36- and
// 20-point tables stores code 2 and leaves the record as it was.
TEST_F(RubberBand, ForgedIndexesStoreCodeTwoAndWriteNothing) {
  // Forty points, more than either table holds: index 36 exists in this array, so the row 30 to 36
  // is refused for the table's sake. The two rows with a shortened span test the array's own
  // length.
  std::vector<TVec3> points(40, V(7, 7));
  const struct {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"first below 0", [&] { SetRubberBandPolyline(points, -1, 3, 0, 0, true, 3, false); }},
      {"first after last", [&] { SetRubberBandPolyline(points, 5, 4, 0, 0, true, 3, false); }},
      {"last beyond the table", [&] { SetRubberBandPolyline(points, 30, 36, 0, 0, true, 3, false); }},
      {"last far beyond", [&] { SetRubberBandPolyline(points, 0, 32000, 0, 0, true, 3, false); }},
      {"last beyond the caller's array", [&] {
         SetRubberBandPolyline(std::span<const TVec3>(points.data(), 4), 0, 4, 0, 0, true, 3, false);
       }},
      {"figure first below 0", [&] { SetRubberBandText(points, -30000, 2, true, {}, {}, {}, true, 0, 3, false); }},
      {"figure last beyond", [&] { SetRubberBandText(points, 0, 36, true, {}, {}, {}, true, 0, 3, false); }},
      {"list count above 20", [&] { SetEchoEntityPolyline(points, 21, 1, 0); }},
      {"list count below 0", [&] { SetEchoEntityPolyline(points, -1, 1, 0); }},
      {"list count beyond the caller's array", [&] {
         SetEchoEntityPolyline(std::span<const TVec3>(points.data(), 3), 4, 1, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a valid code proves that the failure code seen afterwards was stored by this
    // setter and not left by the previous row.
    Sys().echoKind = kEchoLine;
    // The marker (-1, -1) differs from the callers' (7, 7), so a single copied point would show
    // up.
    for (TVec3& p : EchoRecord().points) p = V(-1, -1);
    for (TVec3& p : EchoRecord().list) p = V(-1, -1);
    c.set();
    EXPECT_EQ(Sys().echoKind, kEchoFailed);
    for (const TVec3& p : EchoRecord().points) ASSERT_EQ(p, V(-1, -1));
    for (const TVec3& p : EchoRecord().list) ASSERT_EQ(p, V(-1, -1));
    EXPECT_TRUE(DrawOnce(V(3, 3)).empty()) << "code 2 has no figure";
  }
  // The inner side of the limit: 35 is the last of 36 slots, and first may equal last.
  SetRubberBandPolyline(points, 35, 35, 0, 0, false, 3, false);
  EXPECT_EQ(Sys().echoKind, kEchoPolyline) << "the last slot is in the table";
}

// The dragged entities keep coming from the filter after the caller's polygon is gone.
TEST_F(RubberBand, DraggedEntitiesFollowTheCursorFromTheirOwnCopyOfTheFilter) {
  // The expected lines below show that each of these runs one unit right and up from its start:
  // (10, 0) moved by (100, 200) becomes 110, 200 to 111, 201.
  drawing.AddLine(drawing.layers[0], 0, 0);
  drawing.AddLine(drawing.layers[0], 10, 0);
  {
    // On the heap and in a block of its own, so polygon and filter are both gone before the
    // drawing; a kept pointer to either would dangle.
    auto polygon = std::make_unique<TVec3[]>(4);
    polygon[0] = V(-5, -5);
    polygon[1] = V(50, -5);
    polygon[2] = V(50, 50);
    polygon[3] = V(-5, 50);
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterPolygon(filter, polygon.get(), 4);
    // With the reference point at the origin, the shift equals the cursor position.
    SetEchoDragEntities(filter, V(0, 0));
  }
  EXPECT_EQ(Sys().echoKind, -kEchoDragEntities);
  const auto lines = DrawOnce(V(100, 200));
  EXPECT_EQ(lines, (std::vector<testing::FakeEchoDraw::TLine>{{100, 200, 101, 201}, {110, 200, 111, 201}}));
}

TEST_F(RubberBand, DirectionTurnsTheOrthoFrameTowardsTheCursor) {
  Sys().basePoint[0] = 10;
  Sys().basePoint[1] = 10;
  Sys().echoKind = kEchoDirection;
  // From base point (10, 10) the cursor lies straight up, a quarter turn. The lines are ignored;
  // the frame left in Sys() is what counts.
  DrawOnce(V(10, 20));
  EXPECT_EQ(Sys().fixedOrtho, 1);
  EXPECT_NEAR(Sys().fixedOrthoAngle, 1.5707964f, 1e-6);
  EXPECT_NEAR(Sys().orthoDirection[1], 1, 1e-6);
  DrawOnce(V(0, 10));
  EXPECT_NEAR(Sys().fixedOrthoAngle, 3.1415927f, 1e-6) << "the half turn is kept as +pi";
}

TEST_F(RubberBand, ResetSwitchesTheRubberBandOff) {
  SetRubberBandLine(V(0, 0), V(1, 1), 3, true);
  // Set to nonzero first, so that the zeros below can come from the reset alone.
  Sys().lineFromBase = 1;
  Sys().basePointSet = 1;
  ResetCursorEcho();
  EXPECT_EQ(Sys().echoKind, 0);
  EXPECT_EQ(Sys().lineFromBase, 0);
  EXPECT_EQ(Sys().basePointSet, 0);
}

}  // namespace
}  // namespace kv
