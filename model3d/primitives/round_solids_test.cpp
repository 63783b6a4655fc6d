// The cylinders (1016, 1017), the cone (1036), the torus (1020) and the dome (1021) on the real arc
// construction (1037).
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/constructions/arc_input.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/text/angle_format.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_engine.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace round_solids_test {

using testing::ExpectNear;
using testing::F;

// The working heights of the fixture's drawing: solids stand on the base or hang at the top, and
// 2972 lies between the two.
constexpr float kBase = 100, kTop = 3072;
// In double, so that the expected angles bring no rounding of their own to the comparison with the
// stored floats.
constexpr double kPi = std::numbers::pi;

// The echo calls among what the vectoriser was asked.
std::vector<std::string> Untransformed(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.find("untransformed") != std::string::npos) out.push_back(c);
  return out;
}

// Shares one known set of parameters among the solids. A test changes only what it is about, and
// most then pick the same circle.
class RoundSolidsTest : public testing::TPrimitiveFixture {
 protected:
  RoundSolidsTest() { Prepare(); }
  void Prepare() {
    TViewState& v = ViewState();
    v.SetCurveDivision(24);
    v.SetCurveDivision2(12);
    // The lower bound of the segment counts, which the clamping and refusal tests rely on.
    v.SetMinCurveDivision(6);
    v.SetSolidThickness(500);
    v.SetSolidHeightMode(1);
    v.SetUprightSolid(false);
    v.SetLyingCylRadius(50);
    v.SetLyingCylStartAngle(0);
    v.SetLyingCylEndAngle(TwoPi);
    // Not 1, so the lying cylinder, the torus and the dome are placed at the top unless a test
    // chooses the base.
    v.SetLyingCylHeightMode(0);
    v.SetTorusTubeRadius(100);
    v.SetTorusTubeStart(0);
    v.SetTorusTubeEnd(TwoPi);
    v.SetDomeLatitudeStart(0);
    v.SetDomeLatitudeEnd(HalfPi);
    v.SetByte(kViewArcCounterClockwise, 1);
    // Two picks then make a whole circle, which is why Circle() needs just a centre and a point on
    // it.
    FullCircleConstruction();
  }
  void Again() {
    FreshDrawing();
    Prepare();
  }
  // The construction kinds of the arc input: 0 centre, start, end; 4 centre and a point.
  void FullCircleConstruction() { ViewState().SetShort(kViewArcConstructionKind, 4); }
  void QuarterConstruction() { ViewState().SetShort(kViewArcConstructionKind, 0); }
  // The circle of radius 500 about (500, 500).
  void Circle() { Points({{500, 500, 0}, {1000, 500, 0}}); }
  TEntityRecord One(TEntityType type) {
    // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. When nothing is stored an empty record comes back, so the test fails without reading
    // past the vector.
    const std::vector<TEntityRecord> stored = Stored(type);
    EXPECT_EQ(stored.size(), 1u);
    return stored.empty() ? TEntityRecord{} : stored[0];
  }
  // A length typed in the drawing's unit system.
  static float Typed(const char* text) {
    double x = 0;
    // Read by the same parser as the drawing's lengths, so the expected value does not depend on
    // which unit is set.
    EXPECT_TRUE(ParseLength(text, x));
    return static_cast<float>(x);
  }
  // The translation of a placement matrix lies in elements 12 to 14.
  static TVec3 Origin(const TEntityRecord& r) { return MakeVec(r.modmat.m[12], r.modmat.m[13], r.modmat.m[14]); }
  void ExpectRange(float start, float end, double wantStart, double wantEnd, const char* what) {
    EXPECT_NEAR(start, wantStart, 1e-5) << what;
    EXPECT_NEAR(end, wantEnd, 1e-5) << what;
  }
};

TEST_F(RoundSolidsTest, UprightCylinderInItsHeightModes) {
  struct TCase {
    const char* name;
    std::int16_t modeKey;  // Shift+F1..Shift+F3
    float thickness;
    float z, len;
  };
  // The third case ignores the thickness: the length is the gap between the heights, 3072 - 100 =
  // 2972. In the second the negative thickness is kept as a negative length.
  for (const TCase& c : {TCase{"base and thickness", F(11), 500, kBase, 500},
                         TCase{"top and a negative thickness", F(12), -20, kTop, -20},
                         TCase{"base to top", F(13), 500, kBase, kTop - kBase}}) {
    SCOPED_TRACE(c.name);
    Again();
    ViewState().SetSolidThickness(c.thickness);
    const std::string before = testing::DumpDrawing();
    h().Command(kUprightCylinderMode);
    h().Key(c.modeKey);
    Circle();
    h().Run();
    const TEntityRecord r = One(TEntityType::cylin3d);
    ExpectNear(Origin(r), {500, 500, c.z}, "placement");
    EXPECT_NEAR(r.cylLen, c.len, 1e-3);
    EXPECT_NEAR(r.rad, 500, 1e-3);
    ExpectRange(r.bang, r.eang, 0, 2 * kPi, "angles");
    EXPECT_EQ(r.division, 24);
    EXPECT_TRUE(r.last);
    EXPECT_NE(LastUndoHint().find("{4369}"), std::string::npos);
    // The command repeats itself after storing: the arc construction 1037 and its point input are
    // open for the next circle.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kUprightCylinderMode, 1037, 3}));
    h().Key(F(20));
    h().Run();
    // The command has been left first, and a single Undo then has to remove the solid completely.
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
  // The thickness key: a value of 0 keeps the old one.
  Again();
  h().Command(kUprightCylinderMode);
  h().Key(F(14));
  h().Text("0");
  h().Key(F(14));
  // After the refused 0, a negative value is accepted as it is, since a solid may reach downwards
  // from its height.
  h().Text("-300");
  h().Run();
  EXPECT_FLOAT_EQ(ViewState().SolidThickness(), Typed("-300"));
  EXPECT_TRUE(InfoShown(Msg(5746)));
}

TEST_F(RoundSolidsTest, LyingCylinderAlongTheTwoPoints) {
  struct TCase {
    const char* name;
    std::int16_t key;  // a preset or a height key
    float z, start, end;
  };
  const float q = HalfPi;
  // The first four cases test the range presets, the last two the height keys; all six pick the
  // same axis.
  for (const TCase& c : {TCase{"full circle at the top", F(5), kTop, 0, TwoPi},
                         TCase{"upper half", F(6), kTop, 0, Pi},
                         TCase{"lower half", F(7), kTop, Pi, TwoPi},
                         TCase{"side half", F(8), kTop, q, 3 * q},
                         TCase{"at the base", F(12), kBase, 0, TwoPi},
                         TCase{"back at the top", F(13), kTop, 0, TwoPi}}) {
    SCOPED_TRACE(c.name);
    Again();
    // A range that no preset produces, so a case can pass only when its key has really set the
    // angles.
    ViewState().SetLyingCylStartAngle(1);
    ViewState().SetLyingCylEndAngle(2);
    // The switch starts at the opposite height, so the key under test has to change it.
    if (c.key >= F(12)) ViewState().SetLyingCylHeightMode(c.key == F(12) ? 2 : 1);
    const std::string before = testing::DumpDrawing();
    h().Command(kLyingCylinderMode);
    h().Key(c.key);
    // The height keys leave the odd range 1 to 2 alone, so the full circle is chosen as well to
    // meet the expected angles.
    if (c.key >= F(12)) h().Key(F(5));
    Points({{0, 0, 0}, {100, 0, 0}});
    h().Run();
    const TEntityRecord r = One(TEntityType::cylin3d);
    // The length comes from the distance between the two picks, the radius from the view state.
    EXPECT_NEAR(r.cylLen, 100, 1e-3);
    EXPECT_NEAR(r.rad, 50, 1e-4);
    ExpectRange(r.bang, r.eang, c.start, c.end, "angles");
    // The cylinder's own axis is local z, so its two ends are (0, 0, 0) and (0, 0, 100). Mapping
    // both shows position, direction and height at once.
    ExpectNear(TransformPoint(ZeroVec, r.modmat), {0, 0, c.z}, "axis start", 1e-3);
    ExpectNear(TransformPoint(MakeVec(0, 0, r.cylLen), r.modmat), {100, 0, c.z}, "axis end", 1e-3);
    EXPECT_NE(LastUndoHint().find("{4505}"), std::string::npos);
    // No 1037 here: the lying cylinder asks for its points directly.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kLyingCylinderMode, 3}));
    h().Key(F(20));
    h().Run();
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

TEST_F(RoundSolidsTest, LyingCylinderParametersAndRefusal) {
  h().Command(kLyingCylinderMode);
  h().Key(F(3));
  h().Text("80");
  // The start becomes 90 degrees while the end is still 360; typing 90 for the end then makes the
  // two equal, and the range is stored as 90 to 450.
  h().Key(F(1));
  h().Text("90");
  h().Key(F(2));
  h().Text("90");  // equal angles: raised to a whole turn
  h().Run();
  EXPECT_FLOAT_EQ(ViewState().LyingCylRadius(), Typed("80"));
  EXPECT_NEAR(ViewState().LyingCylStartAngle(), HalfPi, 1e-5);
  EXPECT_NEAR(ViewState().LyingCylEndAngle(), HalfPi + TwoPi, 1e-4);
  // Two points one above the other in plan have no length.
  Points({{10, 10, 0}, {10, 10, 0}});
  h().Run();
  // The refusal leaves nothing in the drawing, shows its message, and the command stays open for
  // another try.
  EXPECT_TRUE(Entities().empty());
  EXPECT_TRUE(InfoShown(Msg(5547)));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kLyingCylinderMode, 3}));
  h().Key(F(20));
  h().Key(F(20));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// An upright cone takes its apex above the centre and needs no third pick, while the other kind
// shows the circle until the apex is given.
TEST_F(RoundSolidsTest, ConeWithAndWithoutItsUprightApex) {
  for (bool upright : {false, true}) {
    SCOPED_TRACE(upright ? "upright" : "apex picked");
    Again();
    std::optional<testing::FakeVectoriser> drawn(std::in_place);
    ViewState().SetUprightSolid(upright);
    const std::string before = testing::DumpDrawing();
    h().Command(kConeMode);
    Circle();
    if (!upright) {
      h().Run();
      // Checked before the apex is picked: the circle's echo has been drawn once and not yet
      // erased.
      ASSERT_EQ(Untransformed(drawn->calls), (std::vector<std::string>{"draw untransformed 13"}));
      h().Point(600, 450);
    }
    h().Run();
    const TEntityRecord r = One(TEntityType::cone3d);
    ExpectNear(Origin(r), {500, 500, kBase}, "placement");
    // The apex is stored relative to the placement: (600, 450) less the centre (500, 500) is (100,
    // -50), and its height is top less base.
    ExpectNear(r.cent, upright ? TVec3{0, 0, kTop - kBase} : TVec3{100, -50, kTop - kBase}, "apex");
    EXPECT_NEAR(r.rad, 500, 1e-3);
    EXPECT_NE(LastUndoHint().find("{4370}"), std::string::npos);
    // The upright cone skips the apex step, so there is no echo to draw or erase.
    EXPECT_EQ(Untransformed(drawn->calls), upright ? std::vector<std::string>{}
                                    : (std::vector<std::string>{"draw untransformed 13", "erase untransformed 13"}));
    h().Key(F(20));
    h().Run();
    drawn.reset();
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

TEST_F(RoundSolidsTest, TheConesArcEchoGoesOnEveryWayOut) {
  struct TCase {
    const char* name;
    std::vector<std::int16_t> keys;
    std::vector<std::int16_t> frames;
  };
  // One back key returns to the arc construction and two leave the command. The view definition
  // comes back to the apex step, the only one of the three endings where the echo should still be
  // visible.
  for (const TCase& c : {TCase{"back to the arc", {F(20)}, {0, kConeMode, 1037, 3}},
                         TCase{"back and out", {F(20), F(20)}, {0}},
                         TCase{"view definition and back", {F(19)}, {0, kConeMode, 3}}}) {
    SCOPED_TRACE(c.name);
    Again();
    std::optional<testing::FakeVectoriser> drawn(std::in_place);
    h().Command(kConeMode);
    Circle();
    for (std::int16_t k : c.keys) h().Key(k);
    h().Run();
    EXPECT_EQ(h().Frames(), c.frames);
    const std::vector<std::string>& calls = drawn->calls;
    const auto count = [&calls](const char* what) { return std::count(calls.begin(), calls.end(), what); };
    // The difference is tested rather than the exact calls, because a redraw may add further
    // pairs. Three frames mean the apex is still being asked for, so one draw is outstanding;
    // elsewhere draws and erases must cancel out.
    EXPECT_EQ(count("draw untransformed 13") - count("erase untransformed 13"), c.frames.size() == 3 ? 1 : 0);
    drawn.reset();
  }
  // A cancel from the apex step erases it too.
  Again();
  std::optional<testing::FakeVectoriser> drawn(std::in_place);
  h().Command(kConeMode);
  Circle();
  h().Run();
  RequestAbortModes();
  h().Key(' ');
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  // An abort takes the cancel path of the mode instead of its steps, so the erasing there needs a
  // check of its own.
  EXPECT_EQ(Untransformed(drawn->calls).back(), "erase untransformed 13");
  drawn.reset();
}

TEST_F(RoundSolidsTest, TorusAndDomeFromAFullCircle) {
  h().Command(kTorusMode);
  // The range is chosen in a sub-menu, so key 20 further down closes that menu and not the
  // command.
  h().Key(F(12));  // the tube's range sub-menu
  h().Key(F(5));   // 3 pi / 2 .. pi / 2
  h().Key(F(20));
  Circle();
  h().Run();
  const TEntityRecord t = One(TEntityType::torus3d);
  ExpectRange(t.bang1, t.eang1, 0, 2 * kPi, "main circle");
  // The tube range crosses zero, so it is stored with its end above 2 pi: 3 pi/2 to 5 pi/2.
  ExpectRange(t.bang2, t.eang2, 1.5 * kPi, 2.5 * kPi, "tube");
  // The main radius comes from the picked circle, the tube radius from the view state.
  EXPECT_NEAR(t.rad1, 500, 1e-3);
  EXPECT_NEAR(t.rad2, 100, 1e-4);
  EXPECT_EQ(t.division1, 24);
  EXPECT_EQ(t.division2, 12);
  ExpectNear(Origin(t), {500, 500, kTop}, "placement");
  EXPECT_TRUE(InfoShown(Msg(5380)));
  EXPECT_NE(LastUndoHint().find("{4373}"), std::string::npos);
  h().Key(F(20));
  h().Run();

  ViewState().SetCurveDivision2(4);  // below the least count: the dome raises it
  // The torus stays in the drawing; One() looks for a single record of the dome's type, so it does
  // not disturb the count.
  h().Command(kDomeMode);
  h().Key(F(11));  // the whole sphere: -pi / 2 .. pi / 2
  h().Key(F(15));  // at the base
  Circle();
  h().Run();
  const TEntityRecord d = One(TEntityType::dome3d);
  ExpectRange(d.bang1, d.eang1, 0, 2 * kPi, "sweep");
  // The whole sphere runs from -pi/2 to pi/2 and is stored a whole turn higher. The view state
  // keeps latitudes below zero, as the next test shows.
  ExpectRange(d.bang2, d.eang2, 1.5 * kPi, 2.5 * kPi, "latitudes");
  EXPECT_EQ(d.division2, 6);
  ExpectNear(Origin(d), {500, 500, kBase}, "placement");
  EXPECT_TRUE(InfoShown(Msg(5744)));
  EXPECT_NE(LastUndoHint().find("{4372}"), std::string::npos);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kDomeMode, 1037, 3}));
}

TEST_F(RoundSolidsTest, DomeLatitudesAreCorrectedAsTyped) {
  struct TCase {
    std::int16_t key;  // F9 start, F10 end
    const char* typed;
    float start, end;
  };
  // Each case starts from 0 to 90 degrees. An end of -100 is raised to the start, 0, and one of
  // 200 lowered to 180. A start of -100 is raised to -90 and one of 120 lowered to the end, 90. An
  // end of 300 arrives as -60, a whole turn less.
  for (const TCase& c : {TCase{F(10), "-100", 0, 0}, TCase{F(10), "200", 0, Pi}, TCase{F(9), "-100", -HalfPi, HalfPi},
                         TCase{F(9), "120", HalfPi, HalfPi}, TCase{F(10), "300", 0, -Pi / 3}}) {
    SCOPED_TRACE(std::string(c.key == F(9) ? "start " : "end ") + c.typed);
    Again();
    // In decimal degrees a typed angle arrives as it was typed, below zero too.
    DrawingSettings().SetShort(angle_settings_at::kAngleUnit, kAngleDecimalDegrees);
    h().Command(kDomeMode);
    h().Key(c.key);
    h().Text(c.typed);
    h().Run();
    EXPECT_NEAR(ViewState().DomeLatitudeStart(), c.start, 1e-5);
    EXPECT_NEAR(ViewState().DomeLatitudeEnd(), c.end, 1e-5);
  }
}

TEST_F(RoundSolidsTest, TubeRangeIsNormalisedAsTyped) {
  h().Command(kTorusMode);
  // Start 270 and end 90 cross zero, so the end is raised by a whole turn to 450 degrees, 5 pi/2.
  h().Key(F(10));
  h().Text("270");
  h().Key(F(11));
  h().Text("90");
  h().Key(F(9));
  h().Text("40");
  h().Run();
  EXPECT_NEAR(ViewState().TorusTubeStart(), 1.5 * kPi, 1e-5);
  EXPECT_NEAR(ViewState().TorusTubeEnd(), 2.5 * kPi, 1e-5);
  EXPECT_FLOAT_EQ(ViewState().TorusTubeRadius(), Typed("40"));
}

TEST_F(RoundSolidsTest, RefusedSolidsStoreNothingAndAskAgain) {
  struct TCase {
    const char* name;
    std::int16_t mode;
    // A plain function pointer, which is enough because the lambdas capture nothing; it runs after
    // Again() so that its settings are not reset.
    void (*prepare)();
    std::vector<TVec3> picks;
    std::int16_t message;
    std::int16_t input;  // the mode asked again
  };
  const std::vector<TCase> cases = {
      {"cylinder of three segments", kUprightCylinderMode, [] { ViewState().SetCurveDivision(3); },
       {{500, 500, 0}, {1000, 500, 0}}, Msg(5547), 1037},
      {"upright cone between equal heights", kConeMode,
       [] {
         // Upright, so that the circle alone completes the cone. The default height of 100 then
         // makes the top equal to the base, which leaves the cone no height.
         ViewState().SetUprightSolid(true);
         DrawingSettings().SetDefaultHeight(100);
       },
       {{500, 500, 0}, {1000, 500, 0}}, Msg(5563), 1037},
      {"torus as thick as its radius", kTorusMode, [] { ViewState().SetTorusTubeRadius(500); },
       {{500, 500, 0}, {1000, 500, 0}}, Msg(5565), 1037},
      {"dome of no radius", kDomeMode, [] {}, {{500, 500, 0}, {500, 500, 0}}, Msg(5564), 1037},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    c.prepare();
    h().Command(c.mode);
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    // A refusal may leave neither a record nor an open command: the message is shown and the arc
    // is asked for again.
    EXPECT_TRUE(Entities().empty());
    if (c.mode == kDomeMode && !InfoShown(c.message)) {
      // The construction may refuse a circle of no radius itself; then the dome is never asked.
      EXPECT_EQ(h().Frames().back(), 3);
      continue;
    }
    EXPECT_TRUE(InfoShown(c.message));
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, c.input, 3}));
  }
  // A three-segment count still makes cones.
  Again();
  // The same count of 3 that refuses the cylinder above is accepted here, so the cylinder's check
  // must not be applied to cones.
  ViewState().SetCurveDivision(3);
  ViewState().SetUprightSolid(true);
  h().Command(kConeMode);
  Circle();
  h().Run();
  EXPECT_EQ(Stored(TEntityType::cone3d).size(), 1u);
}

TEST_F(RoundSolidsTest, SegmentCountsAreClamped) {
  struct TCase {
    std::int16_t mode;
    std::int16_t key;
    const char* typed;
    bool second;
    std::int16_t count;
  };
  // The bounds are 6, set in Prepare, and 36: 2 is raised, 40 is lowered and 12 passes unchanged.
  // The flag says which of the two counts the key belongs to.
  for (const TCase& c : {TCase{kUprightCylinderMode, F(17), "2", false, 6},
                         TCase{kUprightCylinderMode, F(17), "40", false, 36},
                         TCase{kLyingCylinderMode, F(17), "2", false, 6}, TCase{kConeMode, F(17), "40", false, 36},
                         TCase{kTorusMode, F(17), "12", false, 12}, TCase{kTorusMode, F(18), "2", true, 6},
                         TCase{kDomeMode, F(18), "40", true, 36}, TCase{kDomeMode, F(17), "2", false, 6}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
    Again();
    h().Command(c.mode);
    h().Key(c.key);
    h().Text(c.typed);
    h().Run();
    EXPECT_EQ(c.second ? ViewState().CurveDivision2() : ViewState().CurveDivision(), c.count);
    // The command must still be open after the answer. The lying cylinder has one frame less
    // because it runs without the arc construction.
    EXPECT_EQ(h().Frames().size(), c.mode == kLyingCylinderMode ? 3u : 4u);
  }
}

// In a projected view the stored matrix is the plan placement multiplied afterwards by the inverse
// view. The order matters, since the two matrices cannot be exchanged.
TEST_F(RoundSolidsTest, ProjectedViewMultipliesEachPlacement) {
  struct TCase {
    const char* name;
    std::int16_t mode;
    TEntityType type;
    std::vector<TVec3> picks;
    TMat4 placement;
  };
  // Turning by HalfPi about x lays local z along -y, and the turn by HalfPi about z brings it to
  // +x, the direction of the two picks.
  TMat4 lying = MakeRotation(0, HalfPi);
  RotateMatrix(lying, 2, HalfPi);
  TranslateMatrix(lying, 0, 0, kTop);
  const std::vector<TCase> cases = {
      {"upright cylinder", kUprightCylinderMode, TEntityType::cylin3d, {{500, 500, 0}, {1000, 500, 0}},
       MakeTranslation(500, 500, kBase)},
      {"lying cylinder", kLyingCylinderMode, TEntityType::cylin3d, {{0, 0, 0}, {100, 0, 0}}, lying},
      {"cone", kConeMode, TEntityType::cone3d, {{500, 500, 0}, {1000, 500, 0}, {600, 450, 0}},
       MakeTranslation(500, 500, kBase)},
      {"torus", kTorusMode, TEntityType::torus3d, {{500, 500, 0}, {1000, 500, 0}}, MakeTranslation(500, 500, kTop)},
      {"dome", kDomeMode, TEntityType::dome3d, {{500, 500, 0}, {1000, 500, 0}}, MakeTranslation(500, 500, kTop)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    // Set after Again(), which starts a fresh drawing, and before the command, so that the picks
    // are already made in the turned view.
    TurnedView(0.9f);
    h().Command(c.mode);
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    const TEntityRecord r = One(c.type);
    TMat4 want = c.placement;
    PostMulMatrix(want, Inverse());
    // The tolerance follows the size of the entry, because the translations reach the thousands
    // while the turning part stays near 1.
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(r.modmat.m[i], want.m[i], 1e-4 * std::max(1.0f, std::fabs(want.m[i]))) << i;
  }
}

}  // namespace round_solids_test
}  // namespace
}  // namespace kv
