// The Bezier surface (1022) and the contour (1041) through the engine harness.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"
#include "shell/tool_windows/coord_window_state.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace bezier_contour_test {

using testing::ExpectNear;
using testing::F;

// The four working heights all differ, so a stored z shows which of them was used.
constexpr float kBase = 100, kTop = 3072, kWork1 = 500, kWork2 = 700;
constexpr std::int16_t kShiftF10 = kBackKey;
// The shifted function keys follow the ten plain ones: S(1) is key 11 and S(8) is key 18.
constexpr std::int16_t S(int n) { return FunctionKeyCode(10 + n); }

// Plays picks, keys and typed text into the two commands and reads back the stored records, the
// prompts and the undo hint. The constructor and the loops both go through Fresh, so each case
// begins with the same drawing and view settings.
class BezierContourTest : public testing::TPrimitiveFixture {
 protected:
  BezierContourTest() { Fresh(); }
  void Fresh() {
    FreshDrawing();
    TViewState& v = ViewState();
    v.SetWorkHeight1(kWork1);
    v.SetWorkHeight2(kWork2);
    v.SetWorkLevel(1);
    v.SetHeightStep(50);
    // The two divisions differ, so a record that swapped them would be noticed.
    v.SetSurfaceDivisionS(7);
    v.SetSurfaceDivisionT(9);
    v.SetMinCurveDivision(6);
    v.SetContourMode(0);
    v.SetContourDivision(10);
    v.SetContourStiffness(0.5f);
    v.SetContourAtHeight(false);
  }
  // Looks for the label's message number in braces, the form in which message texts appear in
  // these tests, as in {5181}.
  bool UndoLabelled(std::int16_t label) {
    return LastUndoHint().find("{" + std::to_string(label) + "}") != std::string::npos;
  }
  // The newest prompt, or an empty string when none has been shown, so that a comparison fails
  // rather than reading past an empty list.
  std::string LastInputLine() {
    const std::vector<std::string> lines = h().InputLines();
    return lines.empty() ? "" : lines.back();
  }
  // Types the three coordinates of a point into the coordinate input (mode 1043).
  void TypePoint(const char* x, const char* y, const char* z) {
    // The space opens the coordinate input; the three texts then answer it in the order x, y, z.
    h().Key(' ');
    for (const char* c : {x, y, z}) h().Text(c);
  }
  // The sixteen points of a net, row i at x = 100 i, column j at y = 100 j (view coordinates).
  static TVec3 NetPoint(int i, int j) { return MakeVec(100.0f * (i + 1), 100.0f * (j + 1), 0); }
  // Points go row by row: k = 5 is row 1, column 1, picked at (200, 200).
  void PlayNet(int count) {
    for (int k = 0; k < count; ++k) {
      const TVec3 p = NetPoint(k / 4, k % 4);
      h().Point(p.x, p.y);
    }
  }
  // Knots k = 0.. along a gentle curve in plan.
  static TVec3 Knot(int k) { return MakeVec(100.0f * (k + 1), 50.0f * (k % 3), 0); }
  // The start index lets a test tell later knots from earlier ones: from 3 on, the first knot is
  // (400, 0) and the next (500, 50).
  void PlayKnots(int count, int from = 0) {
    for (int k = from; k < from + count; ++k) h().Point(Knot(k).x, Knot(k).y);
  }
};

// ---- The Bezier surface ----------------------------------------------------------------------------

TEST_F(BezierContourTest, SixteenPointsMakeOneSurfaceAtTheWorkingHeight) {
  // The sixteenth point stores the surface without a further key, so one Shift+F10 from the empty
  // net that follows leaves the command.
  h().Command(kBezierSurfaceMode);
  PlayNet(16);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> surfaces = Stored(TEntityType::bezsurf);
  ASSERT_EQ(surfaces.size(), 1u);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const TVec3 p = NetPoint(i, j);
      // The picks have z = 0; the stored height comes from work level 1.
      ExpectNear(surfaces[0].bez[i][j], {p.x, p.y, kWork1}, "point " + std::to_string(i) + "," + std::to_string(j));
    }
  }
  EXPECT_EQ(surfaces[0].sdiv, 7);
  EXPECT_EQ(surfaces[0].tdiv, 9);
  EXPECT_TRUE(UndoLabelled(kBezierSurfaceLabel));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(BezierContourTest, DroppingTheFifthPointAsksForItAgain) {
  h().Command(kBezierSurfaceMode);
  PlayNet(5);
  // After five points the sixth, 2,2, is being asked for; dropping the fifth takes the prompt back
  // to 2,1.
  h().Key(S(8));
  h().Run();
  EXPECT_EQ(LastInputLine(), "{5181}2,1].");
  // The point given again takes its place; the rest of the net follows.
  PlayNet(16);
  // Four points were kept, so twelve of these sixteen complete the net and the other four begin a
  // second one, which is not stored.
  h().Run();
  const std::vector<TEntityRecord> surfaces = Stored(TEntityType::bezsurf);
  ASSERT_EQ(surfaces.size(), 1u);
}

// The 3D view definition (Shift+F9) comes back to the point it left.
TEST_F(BezierContourTest, TheViewDefinitionReturnsToThePointAsked) {
  h().Command(kBezierSurfaceMode);
  PlayNet(5);
  h().Key(S(9));
  h().Run();
  EXPECT_EQ(viewDefinitions, 1);
  // Five points are given, so the prompt must again be for the sixth, row 2, column 2.
  EXPECT_EQ(LastInputLine(), "{5181}2,2].");
  h().Key(kShiftF10);
  h().Command(kContourCommandMode);
  PlayKnots(2);
  h().Key(S(9));
  h().Run();
  EXPECT_EQ(viewDefinitions, 2);
  // With two knots placed, the prompt must still ask for the third.
  EXPECT_EQ(LastInputLine(), "{5047}3{5050}{5408}{5291}");
}

// Before the first point nothing is dropped: the prompt stays at the first point.
TEST_F(BezierContourTest, DroppingWithNoPointDoesNothing) {
  h().Command(kBezierSurfaceMode);
  h().Key(S(8));
  h().Run();
  EXPECT_EQ(LastInputLine(), "{5181}1,1].");
}

TEST_F(BezierContourTest, GridCornersAreOrderedFirst) {
  h().Command(kBezierSurfaceMode);
  h().Key(F(1));
  // The larger corner is given first.
  Points({{10, 20, 0}, {0, 5, 0}});
  h().Run();
  const std::vector<TEntityRecord> surfaces = Stored(TEntityType::bezsurf);
  ASSERT_EQ(surfaces.size(), 1u);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The corners are ordered to (0, 5) and (10, 20), then divided in thirds: x steps by 10 / 3
      // and y by 5, so column 3 lies at y = 20.
      ExpectNear(surfaces[0].bez[i][j], {10.0f * i / 3, 5 + 15.0f * j / 3, kWork1}, "grid point", 1e-4);
    }
  }
  EXPECT_TRUE(UndoLabelled(kBezierGridLabel));
  // The command asks for the next first corner.
  EXPECT_EQ(LastInputLine(), "{5024}");
}

TEST_F(BezierContourTest, CornersSpanningNoRectangleMakeNothing) {
  h().Command(kBezierSurfaceMode);
  h().Key(F(1));
  // Clears the texts shown so far, so that the empty list below proves the refusal itself shows no
  // message.
  h().ClearShown();
  // Both corners have x = 100, which leaves the rectangle without width.
  Points({{100, 200, 0}, {100, 900, 0}});
  h().Run();
  EXPECT_TRUE(Stored(TEntityType::bezsurf).empty());
  EXPECT_TRUE(h().InfoTexts().empty());
  EXPECT_EQ(LastInputLine(), "{5024}");
}

TEST_F(BezierContourTest, CurtainStandsOnTheFourWorkingHeights) {
  h().Command(kBezierSurfaceMode);
  h().Key(F(2));
  Points({{0, 0, 0}, {300, 300, 0}, {600, 600, 0}, {900, 900, 0}});
  h().Run();
  const std::vector<TEntityRecord> surfaces = Stored(TEntityType::bezsurf);
  ASSERT_EQ(surfaces.size(), 1u);
  const float z[4] = {kBase, kWork1, kWork2, kTop};
  // Each pick gives one row of the net: its x and y stay the same while the column climbs through
  // the four heights from base to top.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) ExpectNear(surfaces[0].bez[i][j], {300.0f * i, 300.0f * i, z[j]}, "curtain point");
  }
  EXPECT_TRUE(UndoLabelled(kBezierCurtainLabel));
}

// F9 and F10 move the height the work level chooses, the drawing's own field.
TEST_F(BezierContourTest, HeightKeysMoveTheChosenHeight) {
  // Each level is paired with the setting it should move: levels 0 and 3 belong to the drawing, 1
  // and 2 to the view.
  const struct {
    std::int16_t level;
    float (*height)();
  } cases[] = {
      {0, [] { return DrawingSettings().DefaultBase(); }},
      {1, [] { return ViewState().WorkHeight1(); }},
      {2, [] { return ViewState().WorkHeight2(); }},
      {3, [] { return DrawingSettings().DefaultHeight(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Fresh();
    const float before = c.height();
    h().Command(kBezierSurfaceMode);
    // Keys 11 to 14 choose the levels 0 to 3.
    h().Key(S(1 + c.level));
    h().Key(F(9));
    h().Key(F(9));
    h().Key(F(10));
    h().Run();
    EXPECT_EQ(ViewState().WorkLevel(), c.level);
    // Two steps up and one down, 50 each, leave the height 50 above where it began.
    EXPECT_FLOAT_EQ(c.height(), before + 50);
    EXPECT_TRUE(InfoShown(Msg(5426)));
    PlayNet(16);
    h().Run();
    const std::vector<TEntityRecord> surfaces = Stored(TEntityType::bezsurf);
    ASSERT_EQ(surfaces.size(), 1u);
    // The changed height must reach the stored points as well, not only the setting.
    EXPECT_FLOAT_EQ(surfaces[0].bez[3][3].z, before + 50);
  }
}

// The working heights and the height step are typed as lengths, in both commands.
TEST_F(BezierContourTest, TypedWorkingLengths) {
  // The length that a typed 1 stands for in this drawing; the expected values are multiples of it,
  // so the test does not depend on the unit of length.
  double unit = 0;
  ASSERT_TRUE(ParseLength("1", unit));
  for (const std::int16_t mode : {kBezierSurfaceMode, kContourCommandMode}) {
    SCOPED_TRACE(mode);
    Fresh();
    h().Command(mode);
    // Key 15 asks for the first working height, key 16 for the second and F8 for the height step;
    // each text answers the request before it.
    h().Key(S(5));
    h().Text("1");
    h().Key(S(6));
    h().Text("2");
    h().Key(F(8));
    h().Text("3");
    h().Run();
    EXPECT_NEAR(ViewState().WorkHeight1(), unit, 1e-3);
    EXPECT_NEAR(ViewState().WorkHeight2(), 2 * unit, 1e-3);
    EXPECT_NEAR(ViewState().HeightStep(), 3 * unit, 1e-3);
  }
}

TEST_F(BezierContourTest, ProjectedViewMapsTheNet) {
  TurnedView(0.5f);
  h().Command(kBezierSurfaceMode);
  PlayNet(16);
  h().Run();
  const std::vector<TEntityRecord> surfaces = Stored(TEntityType::bezsurf);
  ASSERT_EQ(surfaces.size(), 1u);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const TVec3 p = NetPoint(i, j);
      // The working height is applied in the view's coordinates first and the whole point is
      // mapped afterwards; the other order would give a different point.
      ExpectNear(surfaces[0].bez[i][j], TransformPoint(MakeVec(p.x, p.y, kWork1), Inverse()), "mapped", 1e-4);
    }
  }
}

TEST_F(BezierContourTest, EachSurfaceIsOneUndoStep) {
  h().Command(kBezierSurfaceMode);
  h().Key(F(1));
  // Two pairs of corners in one run of the command make two surfaces, and each Undo must take back
  // just one of them.
  Points({{0, 0, 0}, {300, 300, 0}, {400, 400, 0}, {800, 900, 0}});
  h().Run();
  ASSERT_EQ(Stored(TEntityType::bezsurf).size(), 2u);
  Undo();
  EXPECT_EQ(Stored(TEntityType::bezsurf).size(), 1u);
  Undo();
  EXPECT_TRUE(Stored(TEntityType::bezsurf).empty());
}

// Typed segment counts are raised to the least count or lowered to 36.
TEST_F(BezierContourTest, TypedSegmentCountsAreClamped) {
  // A typed 2 meets the least count of 6 that Fresh sets, and 50 meets the upper limit of 36.
  const struct {
    std::int16_t key;
    const char* typed;
    std::int16_t (*stored)();
    std::int16_t want;
  } cases[] = {
      {F(3), "2", [] { return ViewState().SurfaceDivisionS(); }, 6},
      {F(4), "50", [] { return ViewState().SurfaceDivisionT(); }, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Fresh();
    h().Command(kBezierSurfaceMode);
    h().Key(c.key);
    h().Text(c.typed);
    h().Run();
    EXPECT_EQ(c.stored(), c.want);
  }
  Fresh();
  h().Command(kContourCommandMode);
  h().Key(F(4));
  h().Text("50");
  h().Run();
  EXPECT_EQ(ViewState().ContourDivision(), 36);
}

TEST_F(BezierContourTest, SwitchesToggleTheViewFlags) {
  // The two switches start in opposite states, so one is seen going on and the other going off.
  ViewState().SetSurfaceNetShown(true);
  ViewState().SetSurfacePointsShown(false);
  h().Command(kBezierSurfaceMode);
  h().Key(F(5));
  h().Key(F(6));
  h().Run();
  EXPECT_TRUE(ViewState().SurfacePointsShown());
  EXPECT_FALSE(ViewState().SurfaceNetShown());
  EXPECT_TRUE(InfoShown(Msg(5182)));
  EXPECT_TRUE(InfoShown(Msg(5185)));
}

// ---- The contour -----------------------------------------------------------------------------------

TEST_F(BezierContourTest, FourKnotsMakeAContourAndThreeAreDiscarded) {
  h().Command(kContourCommandMode);
  PlayKnots(3);
  // Three knots are too few for a contour: the key discards them and the command stays.
  h().Key(kShiftF10);
  PlayKnots(4, 3);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  const TEntityRecord& c = contours[0];
  ASSERT_EQ(c.cnpnt, 4);
  // The stored contour begins with Knot(3), so none of the three discarded knots has slipped into
  // it.
  for (int k = 0; k < 4; ++k) ExpectNear(c.cknot[k], {Knot(k + 3).x, Knot(k + 3).y, kWork1}, "knot");
  EXPECT_EQ(c.cmode, 0);
  EXPECT_EQ(c.cdivs, 10);
  EXPECT_FLOAT_EQ(c.cstiff, 0.5f);
  EXPECT_TRUE(UndoLabelled(kContourLabel));
  // A new contour begins: its first knot is asked for.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kContourCommandMode, 3}));
  // With no knot placed, the same key leaves the command.
  h().Key(kShiftF10);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(BezierContourTest, ARepeatedKnotIsRefused) {
  h().Command(kContourCommandMode);
  // The second pick repeats the first and is refused with a message; the four different points
  // that remain are just enough for a contour.
  Points({{100, 100, 0}, {100, 100, 0}, {200, 100, 0}, {300, 200, 0}, {400, 100, 0}});
  h().Key(kShiftF10);
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5583)));
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(contours[0].cnpnt, 4);
}

TEST_F(BezierContourTest, TheThirtySixthKnotStores) {
  h().Command(kContourCommandMode);
  // No closing key follows: the contour must be stored by its thirty-sixth knot. The y alternates
  // between 0 and 100, so no two neighbours coincide.
  for (int k = 0; k < 36; ++k) h().Point(50.0f * (k + 1), 100.0f * (k % 2));
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5582)));
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(contours[0].cnpnt, 36);
}

TEST_F(BezierContourTest, TangentModeAsksForBothTangentPoints) {
  h().Command(kContourCommandMode);
  h().Key(F(3));
  h().Run();
  EXPECT_EQ(ViewState().ContourMode(), 2);
  EXPECT_EQ(LastInputLine(), "{5551}");
  h().Point(50, 300);
  PlayKnots(4);
  // In tangent mode the key does not store yet; it asks for the end tangent, and the contour is
  // stored once that point is given.
  h().Key(kShiftF10);
  h().Run();
  EXPECT_EQ(LastInputLine(), "{5552}");
  EXPECT_TRUE(Stored(TEntityType::contour).empty());
  h().Point(700, 300);
  h().Run();
  // The next contour begins with its own start tangent, not with a knot.
  EXPECT_EQ(LastInputLine(), "{5551}");
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(contours[0].cmode, 2);
  // The tangent points are kept as they were picked.
  EXPECT_NEAR(contours[0].ctang1.x, 50, 1e-2);
  EXPECT_NEAR(contours[0].ctang1.y, 300, 1e-2);
  EXPECT_NEAR(contours[0].ctang2.x, 700, 1e-2);
  EXPECT_NEAR(contours[0].ctang2.y, 300, 1e-2);
}

// A command started in mode 2 asks for the start tangent first; Shift+F7 with no knot asks again.
TEST_F(BezierContourTest, TangentModeStartsWithTheStartTangent) {
  ViewState().SetContourMode(2);
  h().Command(kContourCommandMode);
  h().Run();
  EXPECT_EQ(LastInputLine(), "{5551}");
  h().Point(50, 300);
  // The start tangent is already given and the first knot is due, so the key steps back to the
  // tangent.
  h().Key(S(7));
  h().Run();
  EXPECT_EQ(LastInputLine(), "{5551}");
}

TEST_F(BezierContourTest, AtHeightLiftsTheWholeContourWhenStored) {
  ViewState().SetContourAtHeight(true);
  h().Command(kContourCommandMode);
  PlayKnots(4);
  h().Key(F(9));
  h().Key(F(9));
  h().Key(kShiftF10);
  h().Run();
  // Two steps of 50 raise the height from 500 to 600 after the knots were picked at 500.
  EXPECT_FLOAT_EQ(ViewState().WorkHeight1(), kWork1 + 100);
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  // All knots take the height in force when the contour is stored, including those picked before
  // it was raised.
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(contours[0].cknot[k].z, kWork1 + 100);
}

TEST_F(BezierContourTest, PickedKnotsInAProjectedViewAreMapped) {
  TurnedView(0.5f);
  h().Command(kContourCommandMode);
  PlayKnots(4);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  for (int k = 0; k < 4; ++k) {
    // A picked knot gets the working height in view coordinates and is then mapped by the view's
    // inverse matrix.
    ExpectNear(contours[0].cknot[k], TransformPoint(MakeVec(Knot(k).x, Knot(k).y, kWork1), Inverse()), "knot",
               1e-3);
  }
}

TEST_F(BezierContourTest, TypedKnotsKeepTheirCoordinates) {
  DrawingSettings().SetReal(coord_at::kRelativeOrigin, 0);
  ViewState().SetShort(coord_at::kInputMode, 1);
  // The view is turned to show the difference from picked knots: typed coordinates are the
  // drawing's own and must not be mapped.
  TurnedView(0.5f);
  double unit = 0;
  ASSERT_TRUE(ParseLength("1", unit));
  h().Command(kContourCommandMode);
  h().Key(F(6));
  TypePoint("10", "20", "30");
  TypePoint("40", "50", "60");
  TypePoint("70", "20", "90");
  TypePoint("90", "50", "10");
  h().Key(kShiftF10);
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5424)));
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  const float u = static_cast<float>(unit);
  // The z is the typed 30, not the working height; the tolerance is a twentieth of the typed unit.
  ExpectNear(contours[0].cknot[0], {10 * u, 20 * u, 30 * u}, "first knot", 0.05 * unit);
  ExpectNear(contours[0].cknot[3], {90 * u, 50 * u, 10 * u}, "last knot", 0.05 * unit);
}

TEST_F(BezierContourTest, TheThreeDInputKeyDiscardsTheKnots) {
  h().Command(kContourCommandMode);
  PlayKnots(3);
  // Pressed twice, the key turns the 3D input on and off again, so the later knots are ordinary
  // picks.
  h().Key(F(6));
  h().Key(F(6));
  PlayKnots(4, 3);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  // Had the first three knots survived, the count would be 7 and the first knot would be Knot(0).
  EXPECT_EQ(contours[0].cnpnt, 4);
  ExpectNear(contours[0].cknot[0], {Knot(3).x, Knot(3).y, kWork1}, "first knot");
}

// With no knot the take-back key has nothing to take: the next knot is still the first.
TEST_F(BezierContourTest, TakingBackWithNoKnotLeavesTheCountAtNought) {
  h().Command(kContourCommandMode);
  // Two presses with nothing to take back: a count that fell below zero would misplace the knots
  // that follow.
  h().Key(S(7));
  h().Key(S(7));
  PlayKnots(4);
  h().Key(S(7));
  // The third press removed Knot(3), so Knot(5) at (600, 100) becomes the fourth knot and the
  // count stays at 4.
  PlayKnots(1, 5);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> contours = Stored(TEntityType::contour);
  ASSERT_EQ(contours.size(), 1u);
  const TEntityRecord& c = contours[0];
  EXPECT_EQ(c.cnpnt, 4);
  ExpectNear(c.cknot[0], {Knot(0).x, Knot(0).y, kWork1}, "knot 1");
  ExpectNear(c.cknot[3], {Knot(5).x, Knot(5).y, kWork1}, "the knot after the one taken back");
}

}  // namespace bezier_contour_test
}  // namespace
}  // namespace kv
