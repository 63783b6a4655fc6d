// The 3D editing commands through the engine: the selection mode is a stand-in that takes the
// entities the test names when a point is given and ends with any key.
#include "model3d/commands/transform_modes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <string>
#include <vector>

#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/transform/rotate.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "engine/commands/menu_3d.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"
#include "geometry/wall_axis.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/matrices.h"
#include "model3d/commands/transform_run.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
namespace transform_modes_test {

using testing::ExpectNear;
using testing::F;

// A float to match the fixture's coordinates, so sums with angles such as kPi / 6 stay in the
// precision the entities are stored in.
constexpr float kPi = 3.14159265f;

class Transform3DTest : public testing::TPrimitiveFixture {
 protected:
  Transform3DTest() { Start(); }

  void Start() {
    FreshDrawing();
    RegisterTransform3DModes();
    calls = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(calls);
    CloseAllLayerGroups();
  }

  // Returns the record as stored, with the address that Pick and Reread need; the record built
  // here has none before Add.
  TEntityRecord Line3(TVec3 a, TVec3 b, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r, layer);
  }
  // The stand-in takes these entities at the next point given to a selection.
  void Pick(std::initializer_list<TEntityRecord> entities) {
    calls.picks.clear();
    for (const TEntityRecord& r : entities) calls.picks.push_back(r.addr);
  }
  void Select() { h().Point(1, 1); }
  std::vector<TEntityRecord> Lines3() { return Stored(TEntityType::line3); }
  // Returns void because the ASSERT macros need it. A failed read or write leaves only this
  // helper, with the failure recorded, and the calling test runs on.
  void Lock(int layer) {
    TLayerRecord l;
    ASSERT_TRUE(ReadLayer(h().layers[static_cast<std::size_t>(layer)], l));
    l.owneratr = true;
    ASSERT_TRUE(WriteLayer(l));
  }
  // Counts the input lines that hold the message's number in braces, for example "{5568}" for
  // 5568. A line adds one at most, however often the number occurs in it.
  int Prompted(std::int16_t message) {
    const std::string text = "{" + std::to_string(message) + "}";
    int n = 0;
    for (const std::string& line : h().InputLines()) n += line.find(text) != std::string::npos;
    return n;
  }
  // The info line's last text.
  std::string LastInfo() { return h().InfoTexts().empty() ? "" : h().InfoTexts().back(); }

  testing::TSelectionStandIn calls;
};

// ---- Move and copy -------------------------------------------------------------------------------

TEST_F(Transform3DTest, MoveByAVectorPickedInPlanAndInAParallelView) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "plan");
    Start();
    if (parallel) TurnedView(kPi / 2);
    const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 5});
    Pick({a});
    h().Command(kMove3DMode);
    // Two points make the vector, so the selection's point must come third; given earlier it would
    // be taken as an end of the vector.
    Points({{0, 0, 0}, {100, 50, 0}});
    Select();
    h().Run();
    // In the turned view the screen's x runs along the model's -y: the vector is taken back into
    // the model through the view.
    TVec3 d = MakeVec(100, 50, 0);
    // A vector has no place, so the image of the origin is subtracted: the shift in the view's
    // matrix drops out and only its turn is left.
    if (parallel) d = SubVec(TransformPoint(d, Inverse()), TransformPoint(MakeVec(0, 0, 0), Inverse()));
    const TEntityRecord now = Reread(a);
    ExpectNear(now.pt1, d, "pt1");
    ExpectNear(now.pt2, AddVec(MakeVec(10, 0, 5), d), "pt2");
    // The vector is remembered as it was picked on the screen, (100, 50, 0) in both passes, not as
    // it was carried into the model.
    ExpectNear(DrawingSettings().Last3DVector(), {100, 50, 0}, "last vector");
    EXPECT_NE(LastUndoHint().find("{3269}"), std::string::npos);
    // rfind from position 0 asks whether the text begins with the number. One entity was changed,
    // so the run reports it by type with the move's code, 96, rather than showing a count.
    EXPECT_EQ(LastInfo().rfind("{5096}", 0), 0u) << LastInfo();
  }
}

TEST_F(Transform3DTest, AVectorOfTheCoordinateInputIsNotTakenThroughTheView) {
  TurnedView(kPi / 2);
  const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 0});
  Pick({a});
  h().Command(kMove3DMode);
  h().Key(F(17));  // 3D input
  Points({{0, 0, 0}, {100, 50, 0}});
  Select();
  h().Run();
  const TVec3 d = SubVec(Reread(a).pt1, MakeVec(0, 0, 0));
  // The coordinate input gives its points in the model already: the view's turn is not applied again.
  const TVec3 turned = SubVec(TransformPoint(MakeVec(100, 50, 0), Inverse()), TransformPoint(MakeVec(0, 0, 0), Inverse()));
  ExpectNear(d, turned, "vector");
  // Here the remembered vector is the one in the model, equal to the distance the line moved,
  // unlike the vector picked on the screen in the test before.
  ExpectNear(DrawingSettings().Last3DVector(), d, "last vector");
}

TEST_F(Transform3DTest, VectorKeysNegateKeepTheHeightAndTakeTheLastVector) {
  const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 0});
  Pick({a});
  // Set before the command starts, so that F13 has a vector to take and no points are needed.
  DrawingSettings().SetLast3DVector(MakeVec(10, 20, 30));
  h().Command(kMove3DMode);
  h().Key(F(13));  // the last vector
  Select();
  // The first selection took the line to (10, 20, 30); the negated vector (-10, -20, -30) brings
  // the same line back to the origin, without a new vector being asked for.
  h().Key(F(9));  // negated: back again
  Select();
  h().Run();
  ExpectNear(Reread(a).pt1, {0, 0, 0}, "there and back");
  ExpectNear(DrawingSettings().Last3DVector(), {-10, -20, -30}, "negated vector kept");
  EXPECT_TRUE(InfoShown(Msg(5152)));
  h().Key(F(8));   // a new vector
  // The last vector is now the negated one, so its height is -30: with x and y dropped the line
  // goes from z 0 to z -30.
  h().Key(F(12));  // only its height
  Select();
  h().Run();
  ExpectNear(Reread(a).pt1, {0, 0, -30}, "height only");
  EXPECT_TRUE(InfoShown(Msg(5574)));
}

TEST_F(Transform3DTest, MoveWithTheCopySwitchAddsCopies) {
  const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 0});
  Pick({a});
  DrawingSettings().SetLast3DVector(MakeVec(0, 0, 100));
  h().Command(kMove3DMode);
  // The switch is turned on before the vector is taken. The run is still a move by its kind, but
  // it adds copies and leaves the source where it is.
  h().Key(F(10));
  h().Key(F(13));
  Select();
  h().Run();
  EXPECT_TRUE(ViewState().MoveCopies());
  EXPECT_TRUE(InfoShown(Msg(5603)));
  const std::vector<TEntityRecord> lines = Lines3();
  ASSERT_EQ(lines.size(), 2u);
  ExpectNear(lines[0].pt1, {0, 0, 0}, "source");
  ExpectNear(lines[1].pt1, {0, 0, 100}, "copy");
}

TEST_F(Transform3DTest, CopyArrayMakesEveryCopyOnceAndStopsAtARefusedOne) {
  const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 0});
  const TEntityRecord b = Line3({0, 50, 0}, {10, 50, 0}, 1);
  Lock(1);
  // The current layer is the locked one as well. A copy of an entity on a locked layer goes to the
  // current layer, so b has nowhere to go and its copy is refused.
  DrawingSettings().SetCurrentLayer(h().layers[1]);
  Pick({a, b});
  DrawingSettings().SetLast3DVector(MakeVec(100, 0, 50));
  h().Command(kCopy3DMode);
  h().Key(F(15));  // an array
  h().Key(F(13));  // the last vector: the counts follow
  // The first count is asked three times, as 0 and -1 are not taken; then 3, 1 and 2 give three
  // places along x, one along y and two in height.
  for (const char* n : {"0", "-1", "3", "1", "2"}) h().Text(n);
  Select();
  h().Run();
  std::vector<TVec3> starts;
  for (const TEntityRecord& r : Lines3()) starts.push_back(r.pt1);
  // The source and then its five copies, 3 * 1 * 2 - 1, in the order the matrices are built: the
  // height changes fastest, so (0, 0, 50) comes before (100, 0, 0).
  const std::vector<TVec3> want = {{0, 0, 0}, {0, 0, 50}, {100, 0, 0}, {100, 0, 50}, {200, 0, 0}, {200, 0, 50}};
  ASSERT_EQ(starts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ExpectNear(starts[i], want[i], "copy " + std::to_string(i));
  // Shown once because the first refusal ends the run: the other four copies of b are not tried.
  EXPECT_EQ(Shown(Msg(5041)), 1);
  EXPECT_EQ(Prompted(Msg(5568)), 3);  // 0 and -1 asked again
  EXPECT_NE(LastUndoHint().find("{3271}"), std::string::npos);
  // Without the refusal the count is of the sources.
  Start();
  const TEntityRecord c = Line3({0, 0, 0}, {10, 0, 0});
  const TEntityRecord d = Line3({0, 50, 0}, {10, 50, 0});
  Pick({c, d});
  DrawingSettings().SetLast3DVector(MakeVec(100, 0, 50));
  h().Command(kCopy3DMode);
  h().Key(F(15));
  h().Key(F(13));
  for (const char* n : {"3", "1", "2"}) h().Text(n);
  Select();
  h().Run();
  // Two sources, each standing in six places: the two originals and ten copies.
  EXPECT_EQ(Lines3().size(), 12u);
  // The number shown is 2 and not 10, since a source counts once when all its copies are made.
  EXPECT_EQ(LastInfo(), "2{5149}");
}

// ---- Rotate and enlarge --------------------------------------------------------------------------

TEST_F(Transform3DTest, RotateAboutTheAxisChosenAndAgainstTheClockwiseCount) {
  struct TCase {
    const char* name;
    std::int16_t axisKey;
    bool clockwise;
    TVec3 want;
  };
  // The expected place of (100, 0, 0) after a turn of 30 degrees: c is about 86.6 and s is 50.
  const float c = std::cos(kPi / 6) * 100, s = std::sin(kPi / 6) * 100;
  const std::vector<TCase> cases = {
      {"about z", F(14), false, {c, s, 0}},
      {"about z, clockwise", F(14), true, {c, -s, 0}},
      {"about y", F(13), false, {c, 0, -s}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    Start();
    SetDrawingClockwise(k.clockwise);
    // The three angles are equal, so the result depends on the axis key and the direction alone
    // and not on which angle was read.
    ViewState().SetRotateAngles(MakeVec(kPi / 6, kPi / 6, kPi / 6));
    const TEntityRecord a = Line3({100, 0, 0}, {100, 0, 10});
    Pick({a});
    h().Command(kRotate3DMode);
    h().Key(k.axisKey);
    h().Point(0, 0);
    Select();
    h().Run();
    ExpectNear(Reread(a).pt1, k.want, "pt1");
    EXPECT_NE(LastUndoHint().find("{3273}"), std::string::npos);
  }
}

TEST_F(Transform3DTest, RotateInAParallelViewTurnsAboutTheViewsAxis) {
  TurnedView(kPi / 2);
  ViewState().SetRotateAxis(0);
  ViewState().SetRotateAngles(MakeVec(kPi / 2, 0, 0));
  const TEntityRecord a = Line3({0, 100, 0}, {0, 100, 10});
  Pick({a});
  h().Command(kRotate3DMode);
  h().Point(0, 0);
  Select();
  h().Run();
  // The view's x axis is the model's -y: a quarter turn about it takes a point of the model's y
  // axis onto its z axis (with the view's lift of 500 carried through the centre).
  const TMat4& v = ViewMatrix();
  // The expected matrix is built with the same conjugation as the command uses: a quarter turn
  // about the view's x axis through the origin, then carried into the model.
  TMat4 m = MakeRotationAbout(MakeVec(0, 0, 0), 0, kPi / 2);
  ConjugateWithView(m, v);
  ExpectNear(Reread(a).pt1, TransformPoint(MakeVec(0, 100, 0), m), "turned in the view");
  // Checks the result without that shared helper: the line started at z 0, so a height beyond 50
  // shows that it was really turned out of the plan.
  EXPECT_GT(std::fabs(Reread(a).pt1.z), 50.0f);
}

TEST_F(Transform3DTest, TheLayerMoveGetsTheVectorInTheModel) {
  std::vector<TVec3> handed;
  // Takes the place of mode 576 with one that records the vector it is entered with and leaves at
  // once, so the value handed over can be checked without the layer move itself running.
  RegisterMode(576, DefineMode<char, TVec3>(
                        [&handed](char&, TVec3& v) {
                          handed.push_back(v);
                          return kModeLeave;
                        },
                        [](char&, TVec3&) { return kModeLeave; }));
  TurnedView(kPi / 2);
  DrawingSettings().SetLast3DVector(MakeVec(100, 0, 0));
  h().Command(kMove3DMode);
  h().Key(F(13));
  h().Key(F(14));
  h().Run();
  ASSERT_EQ(handed.size(), 1u);
  // The same difference of two transformed points as for a picked vector: the called mode is given
  // the turn of the view already applied.
  ExpectNear(handed[0], SubVec(TransformPoint(MakeVec(100, 0, 0), Inverse()), TransformPoint(MakeVec(0, 0, 0), Inverse())),
             "in the model");
}

TEST_F(Transform3DTest, RotateCopiesKeepTheSelection) {
  ViewState().SetRotateAxis(2);
  // A half turn about z, so that source and copy lie opposite each other: (100, 0, 0) goes to
  // (-100, 0, 0).
  ViewState().SetRotateAngles(MakeVec(0, 0, kPi));
  const TEntityRecord a = Line3({100, 0, 0}, {100, 0, 10});
  Pick({a});
  h().Command(kRotate3DMode);
  h().Key(F(10));
  h().Point(0, 0);
  Select();
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5190)));
  ASSERT_EQ(Lines3().size(), 2u);
  ExpectNear(Lines3()[0].pt1, {100, 0, 0}, "source");
  ExpectNear(Lines3()[1].pt1, {-100, 0, 0}, "copy");
}

TEST_F(Transform3DTest, EnlargeFactorsTheirInversionAndRefusals) {
  // Inverting turns 2 into 0.5 and 0.5 into 2, while the 0, which has no inverse, must end as 1.
  // The tiny factor typed afterwards is refused and leaves these values standing.
  ViewState().SetScaleFactors(MakeVec(2, 0, 0.5f));
  h().Command(kEnlarge3DMode);
  h().Key(F(9));
  h().Key(F(12));
  h().Text("0.0000001");
  h().Run();
  ExpectNear(ViewState().ScaleFactors(), {0.5f, 1, 2}, "inverted", 1e-6);
  EXPECT_TRUE(InfoShown(Msg(5139)));

  Start();
  ViewState().SetScaleFactors(MakeVec(2, 2, 2));
  const TEntityRecord flat = Line({0, 0, 0}, {10, 0, 0});
  const TEntityRecord a = Line3({10, 0, 0}, {20, 0, 10});
  // The plan line comes first on purpose: an enlarge stops at an entity that is not spatial, so a,
  // which follows it, must not be reached. With a first it would already have been enlarged.
  Pick({flat, a});
  h().Command(kEnlarge3DMode);
  h().Point(0, 0);
  Select();
  h().Run();
  // A plan entity first stops the run before anything changed.
  ExpectNear(Reread(a).pt2, {20, 0, 10}, "unchanged");
  ExpectNear(Reread(flat).pt2, {10, 0, 0}, "line unchanged");
  Pick({a});
  // The command is still asking for selections with the same centre, so no new point is given for
  // it; the factor 2 takes (20, 0, 10) to (40, 0, 20).
  Select();
  h().Run();
  ExpectNear(Reread(a).pt2, {40, 0, 20}, "enlarged");
  EXPECT_NE(LastUndoHint().find("{3257}"), std::string::npos);
}

// ---- Mirror ----------------------------------------------------------------------------------------

TEST_F(Transform3DTest, MirrorAboutALineInPlanAndInAParallelView) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "plan");
    Start();
    if (parallel) TurnedView(kPi / 2);
    const TEntityRecord a = Line3({3, 5, 2}, {3, 6, 2});
    Pick({a});
    h().Command(kMirror3DMode);
    Points({{0, 0, 0}, {0, 10, 0}});
    Select();
    h().Run();
    // The line runs along the y axis, so in plan only x changes its sign.
    TVec3 want = MakeVec(-3, 5, 2);
    if (parallel) {
      // The plane stands perpendicular to the screen through the line as the view shows it.
      const TMat4& inv = Inverse();
      // The expected point is found by hand instead of with the mirror's matrix: into the view, x
      // negated there, and back into the model.
      const TVec3 inView = TransformPoint(MakeVec(3, 5, 2), ViewMatrix());
      want = TransformPoint(MakeVec(-inView.x, inView.y, inView.z), inv);
    }
    ExpectNear(Reread(a).pt1, want, "mirrored");
    EXPECT_NE(LastUndoHint().find("{3275}"), std::string::npos);
    // The line's echo (an unnumbered 3D line) is drawn while a selection is asked and erased after:
    // the next selection is being asked.
    const std::vector<std::string>& drawn = DrawCalls();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "draw 8/0"), 2);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "erase 8/0"), 1);
    // The mirror has no case of its own in ReportCode and gets the default, 28.
    EXPECT_EQ(LastInfo().rfind("{5028}", 0), 0u) << LastInfo();
  }
}

TEST_F(Transform3DTest, MirrorCopiesTheStoredLineAndTheRotatesSwitch) {
  SetRotateByDragging(true);
  const TEntityRecord a = Line3({3, 5, 2}, {4, 5, 2});
  Pick({a});
  h().Command(kMirror3DMode);
  h().Key(F(10));
  Points({{0, 0, 0}, {0, 10, 0}});
  Select();
  // Two back keys are needed, one for the selection and one for the line, before the command is
  // left and the switches are looked at.
  h().Key(kBackKey);
  h().Key(kBackKey);
  h().Run();
  EXPECT_TRUE(ViewState().MirrorCopies());
  EXPECT_TRUE(RotateByDragging());
  std::vector<TEntityRecord> lines = Lines3();
  ASSERT_EQ(lines.size(), 2u);
  ExpectNear(lines[0].pt1, {3, 5, 2}, "source");
  ExpectNear(lines[1].pt1, {-3, 5, 2}, "copy");
  // The copy must have a number of its own, not the source's.
  EXPECT_NE(lines[0].index, lines[1].index);
  // Entered again: F5 takes the line of the last time.
  ViewState().SetMirrorCopies(false);
  h().Command(kMirror3DMode);
  h().Key(F(5));
  Select();
  h().Run();
  ExpectNear(Reread(lines[0]).pt1, {-3, 5, 2}, "mirrored with the stored line");
  // A stored line of one point in plan (a NaN counts as 0) is not offered.
  h().Key(kBackKey);
  h().Key(kBackKey);
  // Once the NaN counts as 0 both points are (0, 7), so the line has no length and F5 has nothing
  // to offer.
  ViewState().SetMirrorLine(0, std::nanf(""));
  ViewState().SetMirrorLine(1, 7);
  ViewState().SetMirrorLine(2, 0);
  ViewState().SetMirrorLine(3, 7);
  h().Command(kMirror3DMode);
  h().Key(F(5));
  Select();  // still the first point of a line: nothing is selected
  h().Run();
  ExpectNear(Reread(lines[0]).pt1, {-3, 5, 2}, "not mirrored again");
  // The repaired value is written back to the view state, not only used for the test of the
  // length.
  EXPECT_EQ(ViewState().MirrorLine(0), 0.0f);
}

// ---- Erase -----------------------------------------------------------------------------------------

TEST_F(Transform3DTest, EraseLeavesLockedLayersAndOneBackKeyLeaves) {
  const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 0}, 1);
  Lock(1);
  Pick({a});
  h().Command(kErase3DMode);
  Select();
  h().Key(kBackKey);
  h().Run();
  // Only the base frame is left after a single back key: the erase asks for no vector, centre or
  // line that a first back key would return to.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  TEntityRecord r;
  // Read by its address, which shows that the record itself survived.
  EXPECT_TRUE(ReadEntity(r, a.addr));
  EXPECT_FALSE(h().InfoTexts().empty());
  const TEntityRecord b = Line3({0, 0, 0}, {10, 0, 0});
  Pick({b});
  h().Command(kErase3DMode);
  Select();
  h().Run();
  EXPECT_TRUE(Lines3().empty());
  EXPECT_NE(LastUndoHint().find("{3279}"), std::string::npos);
}

// ---- Undo, break and the view's matrix -------------------------------------------------------------

TEST_F(Transform3DTest, EachRunIsOneUndoStepAndABreakKeepsWhatWasDone) {
  std::vector<TEntityRecord> lines;
  for (int i = 0; i < 8; ++i) lines.push_back(Line3({float(i), 0, 0}, {float(i), 10, 0}));
  // Filled by hand because Pick takes an initializer list, which cannot be made from a vector.
  calls.picks.clear();
  for (const TEntityRecord& r : lines) calls.picks.push_back(r.addr);
  // Taken after the lines are stored, so that undoing the move must lead back to the eight lines
  // and not to an empty drawing.
  const std::string before = testing::DumpDrawing();
  DrawingSettings().SetLast3DVector(MakeVec(0, 0, 100));
  testing::FakeBreak breaks;
  // Five answers without a break and then one with it; five of the eight lines are expected to
  // have moved.
  breaks.breaks = {kBreakNone, kBreakNone, kBreakNone, kBreakNone, kBreakNone, 1};
  h().Command(kMove3DMode);
  h().Key(F(13));
  Select();
  h().Run();
  int moved = 0;
  for (const TEntityRecord& r : lines) moved += Reread(r).pt1.z == 100;
  EXPECT_EQ(moved, 5);
  EXPECT_EQ(LastInfo(), "5{5149}");
  // One undo must take back all five moves: a break ends the run early, but its undo step is
  // closed as usual.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(Transform3DTest, ASingularViewMatrixLeavesTheMatrixAsItIs) {
  TMat4 m = MakeTranslation(1, 2, 3);
  // All zeros, so it has no inverse, and the translation has to come out unchanged.
  TMat4 zero{};
  ConjugateWithView(m, zero);
  ExpectNear(TransformPoint(MakeVec(0, 0, 0), m), {1, 2, 3}, "unconjugated");
  TurnedView(kPi / 2, true);
  const TEntityRecord a = Line3({0, 0, 0}, {10, 0, 0});
  Pick({a});
  DrawingSettings().SetLast3DVector(MakeVec(5, 6, 7));
  h().Command(kMove3DMode);
  h().Key(F(13));
  Select();
  h().Run();
  ExpectNear(Reread(a).pt1, {5, 6, 7}, "moved by the vector");
  // The second end is checked too because a zero matrix would put both ends on one point; here
  // they keep their distance of 10.
  ExpectNear(Reread(a).pt2, {15, 6, 7}, "not collapsed");
}

TEST_F(Transform3DTest, EnlargingAHatchedSlabLeavesItsHatchAsItWas) {
  testing::FakeHatchHeaders hatches;
  TEntityRecord slab;
  InitEntityRecord(slab, TEntityType::slab3d);
  slab.npnts = 3;
  slab.poly[0] = MakeVec(0, 0, 0);
  slab.poly[1] = MakeVec(100, 0, 0);
  slab.poly[2] = MakeVec(0, 100, 0);
  slab.slab = true;
  slab.thick = MakeVec(0, 0, 50);
  slab.hatched = true;
  // The record is replaced by the stored one, whose address Pick and Reread use.
  slab = Add(slab);
  ViewState().SetScaleFactors(MakeVec(2, 2, 2));
  Pick({slab});
  h().Command(kEnlarge3DMode);
  h().Point(0, 0);
  Select();
  h().Run();
  const TEntityRecord now = Reread(slab);
  ExpectNear(now.poly[1], {200, 0, 0}, "scaled");
  EXPECT_TRUE(now.hatched);
  // No hatch header was touched: the enlarge lowers the hatch flag while it transforms the slab
  // and raises it afterwards, which is why the flag is still set above.
  EXPECT_TRUE(hatches.types.empty());
  h().Keys({kBackKey, kBackKey});
  // The rotation carries the hatch with the slab.
  ViewState().SetRotateAngles(MakeVec(0, 0, kPi / 2));
  ViewState().SetRotateAxis(2);
  h().Command(kRotate3DMode);
  h().Point(0, 0);
  Select();
  h().Run();
  // The same slab now gives one call, as the flag is lowered for an enlarge only.
  EXPECT_EQ(hatches.types.size(), 1u);
}

TEST_F(Transform3DTest, EachCommandUndoesItsRunInOneStep) {
  struct TCase {
    std::int16_t mode;
    std::int16_t label;
  };
  const TCase cases[] = {{kMove3DMode, Msg(3269)},    {kCopy3DMode, Msg(3271)},   {kRotate3DMode, Msg(3273)},
                         {kEnlarge3DMode, Msg(3257)}, {kMirror3DMode, Msg(3275)}, {kErase3DMode, Msg(3279)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    Start();
    // The angles are not zero and the factors not 1, so that the rotation and the enlarge really
    // change something to be undone.
    ViewState().SetRotateAngles(MakeVec(1, 1, 1));
    ViewState().SetScaleFactors(MakeVec(2, 3, 4));
    Pick({Line3({10, 20, 30}, {40, 50, 60}), Line3({5, 5, 5}, {6, 7, 8})});
    const std::string before = testing::DumpDrawing();
    h().Command(c.mode);
    // The move, the copy and the mirror need two points, the rotation and the enlarge one centre,
    // and the erase none; the next line gives the last point of the first five.
    if (c.mode == kMove3DMode || c.mode == kCopy3DMode || c.mode == kMirror3DMode) h().Point(0, 0);
    if (c.mode != kErase3DMode) h().Point(100, 50);
    Select();
    h().Run();
    EXPECT_NE(LastUndoHint().find("{" + std::to_string(c.label) + "}"), std::string::npos);
    // Without this check a command that did nothing would pass the undo test below.
    EXPECT_NE(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

TEST_F(Transform3DTest, EraseTakesJoinedWallsWithTheirPartnersFixed) {
  testing::FakeWallServices walls;
  auto wall = [&](TVec3 from, TVec3 to) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, from, to);
    SetAxisWidth(w.Bound, 20);
    SetAxisTop(w.Bound, 300);
    return Add(w);
  };
  TEntityRecord a = wall({0, 0, 0}, {100, 0, 0});
  TEntityRecord b = wall({100, 0, 0}, {100, 100, 0});
  // Runs once for each wall with the other as its partner. The pointers make the changes land in a
  // and b themselves, so the later Pick and Reread use the current records.
  for (auto [w, partner] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    TEntityRecord j;
    InitEntityRecord(j, TEntityType::walljunc);
    j.Bound = w->Bound;
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(partner->layer, layer));
    // The junction names its partner by layer name and index, not by address, so the partner's
    // layer has to be read first.
    std::memcpy(j.LyrNm, layer.name, kLayerNameLength);
    j.Index = partner->index;
    *w = Reread(*w);
    ASSERT_TRUE(AddWallItem(j, *w));
    ASSERT_TRUE(UpdateEntity(*w));
  }
  Pick({a});
  h().Command(kErase3DMode);
  Select();
  h().Run();
  ASSERT_EQ(Stored(TEntityType::wall).size(), 1u);
  int junctions = 0;
  // Returning true keeps the walk going, so the items of the wall that is left are counted to the
  // end.
  ForEachWallItem(Reread(b), [&](const TEntityRecord& item) {
    junctions += item.type == TEntityType::walljunc;
    return true;
  });
  // The junction of b pointed at a, which is gone, so it must have been removed along with it.
  EXPECT_EQ(junctions, 0);
}

TEST_F(Transform3DTest, TheMenuKeysReachTheCommands) {
  const std::pair<int, std::int16_t> keys[] = {{1, kMove3DMode},    {2, kCopy3DMode},    {3, kRotate3DMode},
                                               {4, kMirror3DMode},  {6, kEnlarge3DMode}, {7, kErase3DMode}};
  for (const auto& [key, mode] : keys) {
    SCOPED_TRACE(mode);
    Start();
    h().Command(k3DMenuMode);
    h().Key(F(key));
    h().Run();
    const std::vector<std::int16_t> frames = h().Frames();
    // The base frame, the menu and the command: the length is asserted before the second and third
    // are read. More frames may lie on top, as a command can open a mode to ask for its input.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[1], k3DMenuMode);
    EXPECT_EQ(frames[2], mode);
  }
}

// The whole way: a skew box, the 3D menu's move with a picked vector and the real selection modes,
// the drawing saved and opened again.
TEST_F(Transform3DTest, ABoxMovedThroughTheMenuIsWhereTheVectorTookItAfterReopening) {
  UnregisterMode(kSelectionByMessageMode);
  RegisterSelectionModes();
  SetWindowShape(kWindowShapeRectangle);
  DrawingSettings().SetSelectionKind(2);  // a window
  ViewState().SetBoxShape(0);
  ViewState().SetVerticalEdge(true);
  ViewState().SetBoxHeightMode(0);
  ViewState().SetSolidThickness(300);
  h().Command(kSkewBoxMode);
  Points({{0, 0, 0}, {100, 50, 0}});
  h().Key(kBackKey);
  h().Command(k3DMenuMode);
  h().Key(F(1));
  Points({{0, 0, 0}, {200, 100, 0}});
  // The window's first corner, then everything (the harness has no vectoriser for a window test).
  h().Point(-10, -10);
  h().Key(F(8));
  // One back key each for the selection, the move and the menu, so that the frames are down to the
  // base before the drawing is saved.
  h().Keys({kBackKey, kBackKey, kBackKey});
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  // The header is written before the store is reopened, because it is read back from there right
  // after.
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(h().Reopen(), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  const std::vector<TEntityRecord> boxes = Stored(TEntityType::skewbox);
  ASSERT_EQ(boxes.size(), 1u);
  // x and y are the vector's (200, 100), as the box began at the origin; the 300 between the
  // heights 100 and 400 is the thickness set above.
  ExpectNear(boxes[0].spnt1, {200, 100, 100}, "spnt1");
  ExpectNear(boxes[0].spnt4, {200, 100, 400}, "spnt4");
}

}  // namespace transform_modes_test
}  // namespace
}  // namespace kv
