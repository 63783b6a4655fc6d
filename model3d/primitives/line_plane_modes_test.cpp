/*
 * Runs the 3D line, plane and polygon input commands on simulated input and checks the results. A
 * test starts a command, feeds it points, keys or typed text, calls Run, and then reads the stored
 * records, info texts, undo hint, frame list or view state. The expected heights follow from the
 * view state's height modes and the drawing's base, top and working heights. Tests that loop over
 * cases call Fresh first in each pass, because their record counts allow nothing left over from
 * the case before.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "engine/feedback/cursor.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/modes/function_keys.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"
#include "shell/tool_windows/coord_window_state.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace line_plane_test {

using testing::ExpectNear;
using testing::F;

// Four different heights, so a mode that reads the wrong one shows up in z. The fixture sets just
// the working heights; kBase and kTop have to match what a fresh drawing starts with.
constexpr float kBase = 100, kTop = 3072, kWork1 = 500, kWork2 = 700;
constexpr std::int16_t kShiftF10 = kBackKey;

class LinePlaneModesTest : public testing::TPrimitiveFixture {
 protected:
  // Sets the working heights anew for each case, since the typed-height test overwrites them.
  void Fresh() {
    FreshDrawing();
    ViewState().SetWorkHeight1(kWork1);
    ViewState().SetWorkHeight2(kWork2);
  }
  LinePlaneModesTest() { Fresh(); }
  // The braces are part of the search, so label 57 looks for "{57}" and is not satisfied by
  // "{157}".
  bool UndoLabelled(std::int16_t label) {
    return LastUndoHint().find("{" + std::to_string(label) + "}") != std::string::npos;
  }
  // Types the three coordinates of a point into the coordinate input (mode 1043).
  void TypePoint(const char* x, const char* y, const char* z) {
    h().Key(' ');
    for (const char* c : {x, y, z}) h().Text(c);
  }
  // Whether the heights line of the new element was shown.
  bool HeightsShown() { return InfoShown(Msg(5742)) && InfoShown(Msg(5743)); }
};

// ---- The 3D line ----------------------------------------------------------------------------------

TEST_F(LinePlaneModesTest, LineHeightModes) {
  // Modes 0 to 3 lay the line level at 100, 500, 700 or 3072; mode 4 lets it rise from 100 at the
  // first end to 3072 at the second.
  const struct {
    std::int16_t mode;
    float z1, z2;
  } cases[] = {{0, kBase, kBase}, {1, kWork1, kWork1}, {2, kWork2, kWork2}, {3, kTop, kTop}, {4, kBase, kTop}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    ViewState().SetLine3DHeightMode(c.mode);
    h().Command(kLine3DMode);
    Points({{0, 0, 0}, {1000, 500, 0}});
    h().Run();
    const std::vector<TEntityRecord> lines = Stored(TEntityType::line3);
    ASSERT_EQ(lines.size(), 1u);
    ExpectNear(lines[0].pt1, {0, 0, c.z1}, "pt1");
    ExpectNear(lines[0].pt2, {1000, 500, c.z2}, "pt2");
    EXPECT_TRUE(UndoLabelled(kLine3DLabel));
    // Without the chain the command asks for a new first end.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kLine3DMode, 3}));
  }
}

// F6 takes the ends through the coordinate input: their typed z stays, and a projected view maps
// nothing.
TEST_F(LinePlaneModesTest, TypedEndsKeepTheirCoordinates) {
  DrawingSettings().SetReal(coord_at::kRelativeOrigin, 0);
  ViewState().SetShort(coord_at::kInputMode, 1);
  TurnedView(0.5f);
  double k = 0;
  // k is the drawing's length for a typed "1", so a typed 10 is expected at 10 * k whatever length
  // unit is in use.
  ASSERT_TRUE(ParseLength("1", k));
  h().Command(kLine3DMode);
  h().Key(F(6));
  TypePoint("10", "20", "30");
  TypePoint("40", "50", "60");
  h().Run();
  EXPECT_EQ(ViewState().Line3DHeightMode(), 5);
  EXPECT_TRUE(InfoShown(Msg(5202)));
  const std::vector<TEntityRecord> lines = Stored(TEntityType::line3);
  ASSERT_EQ(lines.size(), 1u);
  const float u = static_cast<float>(k);
  ExpectNear(lines[0].pt1, {10 * u, 20 * u, 30 * u}, "pt1", 0.05 * k);
  ExpectNear(lines[0].pt2, {40 * u, 50 * u, 60 * u}, "pt2", 0.05 * k);
}

TEST_F(LinePlaneModesTest, PickedEndsInAProjectedViewAreMapped) {
  TurnedView(0.5f);
  ViewState().SetLine3DHeightMode(0);
  h().Command(kLine3DMode);
  Points({{0, 0, 0}, {1000, 0, 0}});
  h().Run();
  const std::vector<TEntityRecord> lines = Stored(TEntityType::line3);
  ASSERT_EQ(lines.size(), 1u);
  // The base height goes in before the inverse view transform: (1000, 0, 100) is mapped as one
  // point. Setting z after the mapping would give a different end.
  ExpectNear(lines[0].pt2, TransformPoint(MakeVec(1000, 0, kBase), Inverse()), "pt2");
}

// The lines of one chain are one group; Shift+F10 ends the chain, and the next line is a group of
// its own.
TEST_F(LinePlaneModesTest, AChainIsOneGroup) {
  ViewState().SetLine3DHeightMode(0);
  h().Command(kLine3DMode);
  h().Key(F(8));
  // Four points give three joined lines, since each end after the first also starts a line if
  // another point follows. The fourth record comes from the separate pair after Shift+F10.
  Points({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
  h().Key(kShiftF10);
  Points({{500, 0, 0}, {600, 0, 0}});
  // The first press ends the second chain; the next one, at the prompt for a first end, leaves the
  // command.
  h().Key(kShiftF10);
  h().Key(kShiftF10);
  h().Run();
  EXPECT_TRUE(ViewState().LineChain());
  EXPECT_TRUE(InfoShown(Msg(5385)));
  const std::vector<TEntityRecord> lines = Stored(TEntityType::line3);
  ASSERT_EQ(lines.size(), 4u);
  ExpectNear(lines[1].pt1, {100, 0, kBase}, "the chain goes on from the last end");
  // `last` marks the end of a group: of the three chained lines the third alone carries it, and
  // the single line after them carries its own.
  EXPECT_FALSE(lines[0].last);
  EXPECT_FALSE(lines[1].last);
  EXPECT_TRUE(lines[2].last);
  EXPECT_TRUE(lines[3].last);
  ExpectNear(lines[3].pt1, {500, 0, kBase}, "a new chain");
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- The horizontal plane -----------------------------------------------------------------------

TEST_F(LinePlaneModesTest, HorizontalFaceHeights) {
  const float want[4] = {kBase, kWork1, kWork2, kTop};
  for (std::int16_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    Fresh();
    ViewState().SetPlaneKind(1);
    ViewState().SetPlaneHeightMode(mode);
    h().Command(kHorizontalPlaneMode);
    Points({{0, 0, 0}, {1000, 500, 0}});
    h().Run();
    const std::vector<TEntityRecord> faces = Stored(TEntityType::polygon);
    ASSERT_EQ(faces.size(), 1u);
    const TEntityRecord& r = faces[0];
    ASSERT_EQ(r.npnts, 4);
    // The outline starts at the first pick and runs along x first, so corner 1 is (1000, 0) and
    // corner 3 is (0, 500).
    const TVec3 corners[4] = {{0, 0, want[mode]}, {1000, 0, want[mode]}, {1000, 500, want[mode]}, {0, 500, want[mode]}};
    for (int i = 0; i < 4; ++i) {
      ExpectNear(r.poly[i], corners[i], "corner " + std::to_string(i));
      EXPECT_TRUE(r.isln[i]);
    }
    EXPECT_FALSE(r.slab);
    EXPECT_TRUE(r.last);
    EXPECT_TRUE(UndoLabelled(kHorizontalPlaneLabel));
    // For a face ShowPlaneHeightsInfo writes a single message with another number, so this pair of
    // messages cannot come from that line.
    EXPECT_TRUE(HeightsShown());
  }
}

TEST_F(LinePlaneModesTest, HorizontalSlabModes) {
  const struct {
    std::int16_t mode;
    // thickZ is the z of the far side, not a length: -20 below the top of 3072 gives 3052. The
    // last case sets a thickness of 300 that must be ignored, as the slab reaches from 100 up to
    // 3072.
    float thickness, z, thickZ;
  } cases[] = {{1, 300, kBase, kBase + 300}, {2, -20, kTop, kTop - 20}, {3, 300, kBase, kTop}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    ViewState().SetPlaneKind(2);
    ViewState().SetSolidHeightMode(c.mode);
    ViewState().SetSolidThickness(c.thickness);
    h().Command(kHorizontalPlaneMode);
    Points({{0, 0, 0}, {1000, 500, 0}});
    h().Run();
    const std::vector<TEntityRecord> slabs = Stored(TEntityType::slab3d);
    ASSERT_EQ(slabs.size(), 1u);
    const TEntityRecord& r = slabs[0];
    EXPECT_TRUE(r.slab);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.poly[i].z, c.z, 1e-3);
    ExpectNear(r.thick, {0, 0, c.thickZ}, "thick");
  }
}

TEST_F(LinePlaneModesTest, DegenerateRectanglesAndBaseLinesStoreNothing) {
  for (std::int16_t mode : {kHorizontalPlaneMode, kVerticalPlaneMode}) {
    SCOPED_TRACE(mode);
    Fresh();
    ViewState().SetPlaneKind(1);
    h().Command(mode);
    // The horizontal plane refuses the same x, the vertical one the same point.
    Points({{100, 100, 0}, mode == kHorizontalPlaneMode ? TVec3{100, 600, 0} : TVec3{100, 100, 0}});
    h().Run();
    EXPECT_TRUE(Entities().empty());
    // The second point is asked again.
    h().Point(700, 400);
    h().Run();
    // The first point (100, 100) survived the refusal, so one more pick is enough to store the
    // element.
    EXPECT_EQ(Entities().size(), 1u);
  }
}

// ---- The vertical plane -------------------------------------------------------------------------

TEST_F(LinePlaneModesTest, WallLikeSlabJustifications) {
  // The base line runs along +x, so its left is +y: side 1 puts the slab at y 0 to 10, side 3 at
  // -10 to 0, and side 2 centres it from -5 to 5.
  const struct {
    std::int16_t side;
    float low, high;  // the band in y
  } cases[] = {{1, 0, 10}, {3, -10, 0}, {2, -5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    Fresh();
    ViewState().SetPlaneKind(2);
    ViewState().SetWallJustification(c.side);
    ViewState().SetSolidThickness(10);
    h().Command(kVerticalPlaneMode);
    Points({{0, 0, 0}, {100, 0, 0}});
    h().Run();
    const std::vector<TEntityRecord> slabs = Stored(TEntityType::slab3d);
    ASSERT_EQ(slabs.size(), 1u);
    const TEntityRecord& r = slabs[0];
    // `poly` holds one side of the slab and `thick` a point on the opposite side. Which of them
    // has the lower y depends on the side, hence the minimum and maximum.
    const float face = r.poly[0].y, far = r.thick.y;
    EXPECT_NEAR(std::min(face, far), c.low, 1e-3);
    EXPECT_NEAR(std::max(face, far), c.high, 1e-3);
    ExpectNear(r.poly[0], {0, face, kBase}, "poly 0");
    ExpectNear(r.poly[1], {100, face, kBase}, "poly 1");
    ExpectNear(r.poly[2], {100, face, kTop}, "poly 2");
    ExpectNear(r.poly[3], {0, face, kTop}, "poly 3");
    EXPECT_NEAR(r.thick.x, 0, 1e-3);
    EXPECT_NEAR(r.thick.z, kBase, 1e-3);
    EXPECT_TRUE(UndoLabelled(kVerticalPlaneLabel));
    EXPECT_TRUE(HeightsShown());
  }
}

TEST_F(LinePlaneModesTest, VerticalFacesChainFromTheLastPoint) {
  ViewState().SetPlaneKind(1);
  ViewState().SetWallPlaneHeightMode(1);
  ViewState().SetLineChain(true);
  h().Command(kVerticalPlaneMode);
  // Three points make two faces, the end of the first being the start of the second. Kind 1
  // matters here, because slabs do not chain.
  Points({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
  h().Key(kShiftF10);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> faces = Stored(TEntityType::polygon);
  ASSERT_EQ(faces.size(), 2u);
  ExpectNear(faces[1].poly[0], {100, 0, kWork1}, "second face from P2");
  ExpectNear(faces[1].poly[2], {100, 100, kWork2}, "up to the second working height");
  // Unlike the lines of a 3D line chain, chained vertical faces are each the last of their own
  // group.
  EXPECT_TRUE(faces[0].last);
  EXPECT_TRUE(faces[1].last);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// The length keys of the plane commands and the polygon input: the typed value is kept, its
// heights line shown, and the command goes on where it was.
TEST_F(LinePlaneModesTest, TypedThicknessAndWorkingHeights) {
  double k = 0;
  ASSERT_TRUE(ParseLength("1", k));
  const struct {
    std::int16_t mode, kind, key;
    float (TViewState::*value)() const;
  } cases[] = {
      {kVerticalPlaneMode, 2, F(9), &TViewState::SolidThickness},
      {kVerticalPlaneMode, 1, F(4), &TViewState::WorkHeight2},
      {kHorizontalPlaneMode, 1, F(14), &TViewState::WorkHeight1},
      {kHorizontalPlaneMode, 2, F(4), &TViewState::SolidThickness},
      {kPolygonInputMode, 1, F(15), &TViewState::WorkHeight2},
      {kPolygonInputMode, 2, F(4), &TViewState::SolidThickness},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " key " + std::to_string(c.key));
    Fresh();
    ViewState().SetPlaneKind(c.kind);
    h().Command(c.mode);
    h().Key(c.key);
    h().Text("3");
    h().Run();
    EXPECT_NEAR((ViewState().*c.value)(), 3 * k, 1e-3 * k);
    EXPECT_FALSE(h().InfoTexts().empty());
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, 3}));
  }
}

// With figures echoed the wall-like slab drags its band on the side the justification gives; the
// rubber line from the first point stays under it.
TEST_F(LinePlaneModesTest, TheWallSlabBandFollowsTheJustification) {
  using TLine = testing::FakeEchoDraw::TLine;
  // The expected lines are sorted, each with its smaller end first. For sides 1 and 3 the band's
  // edge on y = 0 coincides with the rubber line and the two XOR strokes cancel, which leaves
  // three lines. For side 2 no edge lies on y = 0, so four edges and the rubber line make five.
  const struct {
    std::int16_t side;
    std::vector<TLine> lines;  // cursor at (100, 0)
  } cases[] = {
      {1, {{0, 0, 0, 10}, {0, 10, 100, 10}, {100, 0, 100, 10}}},
      {3, {{0, -10, 0, 0}, {0, -10, 100, -10}, {100, -10, 100, 0}}},
      {2, {{0, -5, 0, 5}, {0, -5, 100, -5}, {0, 0, 100, 0}, {0, 5, 100, 5}, {100, -5, 100, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    Fresh();
    testing::FakeEchoDraw screen;
    DrawingSettings().SetFlag(settings_at::kEchoFigures, true);
    ViewState().SetPlaneKind(2);
    ViewState().SetWallJustification(c.side);
    ViewState().SetSolidThickness(10);
    h().Command(kVerticalPlaneMode);
    h().Point(0, 0);
    h().Run();
    // Drops the strokes made while the command ran, so that the redraw at (100, 0) is counted
    // alone.
    screen.xorLines.clear();
    DrawRubberBand(MakeVec(100, 0, 0), true);
    std::vector<TLine> shown;
    for (const auto& [x1, y1, x2, y2] : screen.Shown()) {
      TLine a{std::round(x1), std::round(y1), std::round(x2), std::round(y2)};
      // The same line with its ends swapped. Keeping the smaller of the two makes the comparison
      // independent of drawing direction, and rounding first allows an exact match.
      TLine b{std::get<2>(a), std::get<3>(a), std::get<0>(a), std::get<1>(a)};
      shown.push_back(std::min(a, b));
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.lines);
    // Erasing at the same cursor position has to cancel each stroke drawn above.
    DrawRubberBand(MakeVec(100, 0, 0), false);
    EXPECT_TRUE(screen.Shown().empty());
  }
}

}  // namespace line_plane_test
}  // namespace
}  // namespace kv
