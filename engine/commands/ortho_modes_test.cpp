// The rotated ortho frame and the ortho angle command, the coordinate readout, point entities and
// the height-range switches, driven through the engine harness.
#include "engine/commands/ortho_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/feedback/object_snap.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/port_fake.h"
#include "foundation/testing/test_values.h"
#include "foundation/text/angle_format.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::kEnterKey;
using testing::kPi;
using testing::TEngineHarness;

constexpr std::int16_t OrthoKey(int n) { return FunctionKeyCode(n); }
double OrthoRadians(double degrees) { return degrees * kPi / 180; }
double OrthoDegrees(double radians) { return radians * 180 / kPi; }

// The expected text comes from the program's own formatter, so the readout tests compare against
// whatever form a length takes under the current settings and not against fixed strings.
std::string OrthoLength(float x) {
  TShortString t;
  FormatSignedLength(t, x);
  return std::string(t.View());
}

// Shared setup for all the tests below: each one gets empty undo journals, allocated calculator
// variables and decimal degrees as the angle unit. The harness member is constructed before the
// constructor body runs and destroyed after the destructor body, so the journal calls on both
// sides happen while the engine environment exists.
class OrthoModes : public ::testing::Test {
 protected:
  OrthoModes() {
    InitUndoJournals();
    ClearUndoJournals();
    AllocCalcVariables();
    DrawingSettings().SetShort(angle_settings_at::kAngleUnit, kAngleDecimalDegrees);
  }
  ~OrthoModes() override { CloseUndoJournals(); }

  // Stores a line on the harness's first layer and returns the address held by the record after
  // the add. The check is an EXPECT because gtest's ASSERT macros return without a value and so
  // cannot be used in a function that returns one.
  TEntityAddress AddLine(float x1, float y1, float x2, float y2, TEntityType type = TEntityType::line) {
    TEntityRecord r = testing::TDrawingFixture::Line(x1, y1);
    r.type = type;
    r.pt2 = {x2, y2, 0};
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    return r.addr;
  }
  // A line through the point at the angle, reaching 100 units either way.
  void AddLineThrough(float x, float y, double degrees) {
    // The start point lies backwards along the angle and the end point forwards, so the direction
    // from start to end is the angle given. Through (300, 300) at 100 degrees the line runs from
    // about (317.4, 201.5) to (282.6, 398.5). Tests that expect a direction from the nearer end
    // rely on this order.
    const double a = OrthoRadians(degrees);
    AddLine(static_cast<float>(x - 100 * std::cos(a)), static_cast<float>(y - 100 * std::sin(a)),
            static_cast<float>(x + 100 * std::cos(a)), static_cast<float>(y + 100 * std::sin(a)));
  }
  double OrthoAngleDegrees() const { return OrthoDegrees(Sys().fixedOrthoAngle); }
  // Matches a part anywhere in a line. The tests look for message numbers in braces, such as
  // "{1057}", so the text around the number may differ without breaking them.
  bool Shown(const std::vector<std::string>& lines, const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::int32_t EntityCount() {
    TEntityFilter filter;
    InitEntityFilterAllLayers(filter);
    std::int32_t n = 0;
    TEntityRecord r;
    // The walk goes on from the record just read, so ReadEntity must succeed before
    // NextFilteredEntity is called; the first address that cannot be read ends the count.
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) ++n;
    return n;
  }

  TEngineHarness h;
};

// ---- The frame's functions --------------------------------------------------------------------

TEST_F(OrthoModes, AnglesFoldIntoAQuarterAndTheFrameIntoAHalfTurn) {
  // Folding adds or takes away whole quarter turns until the angle lies in [-45, 45). So 100 - 90
  // gives 10 and -136 + 180 gives 44, while 45 itself is outside the half-open range and becomes
  // -45.
  const struct {
    double degrees, folded;
  } folds[] = {{100, 10}, {45, -45}, {-45, -45}, {44, 44}, {-136, 44}, {270, 0}, {-190, -10}};
  for (const auto& c : folds) EXPECT_NEAR(OrthoDegrees(FoldQuarter(float(OrthoRadians(c.degrees)))), c.folded, 1e-4) << c.degrees;
  // Huge and non-finite input must still give a usable angle. A NaN result would fail here too,
  // since every comparison with NaN is false. The small allowance at the upper end is needed
  // because pi rounded to a float is slightly larger than pi.
  for (const float wild : {1e30f, -1e30f, testing::kNaN, testing::kInf}) {
    const float f = FoldQuarter(wild);
    EXPECT_TRUE(f >= -kPi / 4 && f < kPi / 4) << wild;
    SetOrthoAngle(wild);  // ends, and lands in (-pi, pi]
    EXPECT_TRUE(Sys().fixedOrthoAngle > -kPi && Sys().fixedOrthoAngle <= kPi + 1e-6) << wild;
  }

  // The stored step count is read into 1..72 whatever the drawing holds.
  const struct {
    std::int16_t stored, used;
    double turned, kept;
  } frames[] = {{0, 4, 270, -90}, {-3, 4, 180, 180}, {100, 72, 30, 30}, {8, 8, -450, -90}};
  // A stored count of 0 or -3 falls back to 4, 100 is cut to 72 and 8 is used as it is. The angle
  // is brought into (-180, 180] but not folded to a quarter: 270 becomes -90, 180 stays, and -450
  // + 360 gives -90.
  for (const auto& c : frames) {
    DrawingSettings().SetOrthoStepCount(c.stored);
    h.ClearShown();
    SetOrthoAngle(float(OrthoRadians(c.turned)));
    EXPECT_EQ(Sys().fixedOrtho, 1);
    EXPECT_EQ(Sys().fixedOrthoCount, c.used) << c.stored;
    EXPECT_NEAR(OrthoAngleDegrees(), c.kept, 1e-3) << c.turned;
    EXPECT_NEAR(Sys().orthoDirection[0], std::cos(OrthoRadians(c.kept)), 1e-6);
    // Must stop the test here when nothing was shown, because back() on an empty vector is
    // undefined. The rfind with position 0 that follows is a test for a prefix: the line has to
    // begin with that message.
    ASSERT_FALSE(h.InputLines().empty());
    EXPECT_EQ(h.InputLines().back().rfind("{1623}", 0), 0u) << h.InputLines().back();
    EXPECT_NE(h.InputLines().back().find("{6219}"), std::string::npos);
  }
}

TEST_F(OrthoModes, DirectionsTowardsTheCursor) {
  float q = 0;
  // From the end nearer to the cursor; the quality is the squared distance from the segment.
  EXPECT_NEAR(OrthoDegrees(LineDirectionToCursor({0, 0, 0}, {100, 0, 0}, {10, 5, 0}, q)), 0, 1e-6);
  EXPECT_FLOAT_EQ(q, 25);
  // The point (90, -3) is nearer to the end at x = 100, so the direction runs from there back to
  // the start, which is 180 degrees. The quality is 3 squared, 9.
  EXPECT_NEAR((OrthoDegrees(LineDirectionToCursor({0, 0, 0}, {100, 0, 0}, {90, -3, 0}, q))), 180, 1e-4);
  EXPECT_FLOAT_EQ(q, 9);
  // Beyond the end, the distance is taken to the end point and not to the endless line: 30 along
  // and 4 across give 900 + 16.
  EXPECT_NEAR(OrthoDegrees(LineDirectionToCursor({0, 0, 0}, {100, 0, 0}, {130, 4, 0}, q)), 180, 1e-4);
  EXPECT_FLOAT_EQ(q, 30 * 30 + 16);
  // The tangent at the nearest point of the circle, turned half round outside it.
  EXPECT_NEAR(OrthoDegrees(CircleDirectionToCursor({0, 0, 0}, 10, {0, -5, 0}, q)), 180, 1e-5);
  // For a circle the quality is the difference between the squared radius and the squared distance
  // from the centre, not the squared distance to the rim. Here that is 100 - 25 = 75; for the
  // point outside it is 400 - 100 = 300.
  EXPECT_FLOAT_EQ(q, 75);
  EXPECT_NEAR(OrthoDegrees(CircleDirectionToCursor({0, 0, 0}, 10, {0, -20, 0}, q)), 0, 1e-5);
  EXPECT_FLOAT_EQ(q, 300);
}

TEST_F(OrthoModes, TheGridDirectionFollowsTheCrosshairArm) {
  CursorPreferences().crosshairPixels = 10;
  CursorPreferences().fullScreenCrosshair = false;
  // The grid direction is a vector whose length is the crosshair arm in drawing units, so the
  // expected values are pixel counts times the size of one pixel: 10 for the set crosshair and
  // 10000 for the full-screen one.
  const float pixel = CursorViewPort().CursorView().pixelSize;
  SetOrthoAngleAndGrid(float(OrthoRadians(90)));
  EXPECT_NEAR(Sys().gridDirection[0], 0, 1e-4);
  EXPECT_NEAR(Sys().gridDirection[1], 10 * pixel, 1e-4);
  CursorPreferences().fullScreenCrosshair = true;
  SetOrthoAngleAndGrid(0);
  EXPECT_NEAR(Sys().gridDirection[0], 10000 * pixel, 1e-2);
}

// ---- Mode 569 ---------------------------------------------------------------------------------

TEST_F(OrthoModes, APickedLineTurnsTheFrameFoldedToAQuarter) {
  const struct {
    double line, expected;
  } cases[] = {{100, 10}, {45, -45}, {-30, -30}, {180, 0}};
  // The lines stand 400 apart and reach 100 either way, so each pick can meet only its own line.
  for (int i = 0; i < 4; ++i) AddLineThrough(static_cast<float>(300 + 400 * i), 300, cases[i].line);
  h.Run(kOrthoAngleMode);
  for (int i = 0; i < 4; ++i) {
    // Picks 20 units from the middle towards the line's end. Which end is nearer does not matter
    // here, because a half turn vanishes in the fold: the 100 degree line read from its end is
    // -80, and -80 + 90 is again 10.
    h.Point(static_cast<float>(300 + 400 * i + 20 * std::cos(OrthoRadians(cases[i].line))),
            static_cast<float>(300 + 20 * std::sin(OrthoRadians(cases[i].line))));
    h.Run();
    EXPECT_NEAR(OrthoAngleDegrees(), cases[i].expected, 1e-3) << cases[i].line;
  }
  EXPECT_EQ(Sys().currentPoint[0], 0) << "the last point is kept";
  // The last case left the frame at 0 degrees, so the first line is picked again to bring it back
  // to 10 for the snap check below. The back key then leaves the mode, and only the root frame
  // remains.
  h.Point(static_cast<float>(300 + 20 * std::cos(OrthoRadians(100))), static_cast<float>(300 + 20 * std::sin(OrthoRadians(100))));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  // The cursor then snaps along the frame: a pointer at 13 degrees from the last point lands on 10.
  TSystemVariables& sys = Sys();
  sys.gridOn = 1;
  PrepareCursorSnap(CursorPreferences());
  sys.orthoOn = 1;
  // With the base at the origin, the angle of the snapped cursor point is also its direction from
  // the base, which is what the atan2 below measures.
  std::fill(std::begin(sys.basePoint), std::end(sys.basePoint), 0.0f);
  sys.rawPoint[0] = static_cast<float>(100 * std::cos(OrthoRadians(13)));
  sys.rawPoint[1] = static_cast<float>(100 * std::sin(OrthoRadians(13)));
  SnapCursorPoint();
  EXPECT_NEAR(OrthoDegrees(std::atan2(sys.cursorPoint[1], sys.cursorPoint[0])), 10, 1e-3);
}

TEST_F(OrthoModes, AProjectedViewTakesTheEdgeUnfolded) {
  AddLineThrough(300, 300, 100);
  DrawingSettings().SetShort(kPickApertureAt, 10);
  ViewState().SetViewKind(1);
  h.Run(kOrthoAngleMode);
  // The pick lies 50 units towards the line's end, so the direction is read from the end back to
  // the start: 100 - 180 = -80. A folded frame would give 10, so this tells the two cases apart.
  h.Point(static_cast<float>(300 + 50 * std::cos(OrthoRadians(100))), static_cast<float>(300 + 50 * std::sin(OrthoRadians(100))));
  h.Run();
  EXPECT_NEAR(OrthoAngleDegrees(), -80, 1e-3) << "from the nearer end, not folded";
  h.ClearShown();
  h.Point(2000, 2000);
  h.Run();
  EXPECT_TRUE(Shown(h.InfoTexts(), "{1057}"));
  ViewState().SetViewKind(0);
}

TEST_F(OrthoModes, RepeatedPicksAtOnePlaceCycleThroughWhatLiesThere) {
  AddLineThrough(300, 300, 10);
  AddLineThrough(300, 300, 30);
  h.Run(kOrthoAngleMode);
  // A set, because the order in which the two lines are offered is left open. If the second pick
  // found the same line again, the set would hold one value and the comparison would fail. Both
  // angles lie within the quarter, so folding leaves them as they are.
  std::set<long> seen;
  for (int i = 0; i < 2; ++i) {
    h.Point(300, 300);
    h.Run();
    seen.insert(std::lround(OrthoAngleDegrees()));
  }
  EXPECT_EQ(seen, (std::set<long>{10, 30}));
}

TEST_F(OrthoModes, CirclesPolylinesAndWallsGiveTheirDirectionAtTheCursor) {
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {500, 500, 0};
  circle.Radius = 100;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), h.layers[0]));
  h.Run(kOrthoAngleMode);
  const double a = OrthoRadians(30);
  h.Point(static_cast<float>(500 + 102 * std::cos(a)), static_cast<float>(500 + 102 * std::sin(a)));
  h.Run();
  EXPECT_NEAR(OrthoAngleDegrees(), 30, 0.5) << "the tangent at 30 degrees is at 120, folded";

  // A polyline: the segment nearest to the cursor gives the direction.
  TEntityRecord path;
  path.type = TEntityType::polyline;
  // The chains must start out nil: AppendPathVertex is handed both ends of the vertex chain and
  // updates them as it grows. The entity is added only after the vertices, so that the stored
  // record carries the finished chain.
  SetNilAddress(path.firstVertex);
  SetNilAddress(path.lastVertex);
  SetNilAddress(path.firstVoid);
  SetNilAddress(path.lastVoid);
  for (const TVec3 p : {TVec3{1000, 1000, 0}, TVec3{1100, 1000, 0}, TVec3{static_cast<float>(1100 + 100 * std::cos(a)), static_cast<float>(1000 + 100 * std::sin(a)), 0}}) {
    TPathCursor v;
    InitPathCursor(v);
    v.pnt = p;
    ASSERT_TRUE(AppendPathVertex(v, path.firstVertex, path.lastVertex));
  }
  ASSERT_TRUE(AddEntity(path, CurrentEntityStyle(), h.layers[0]));
  // One unit above the level first segment. The next pick lies one unit beside the middle of the
  // second, which rises at 30 degrees, so each pick has a clear nearest segment.
  h.Point(1050, 1001);
  h.Run();
  EXPECT_NEAR(OrthoAngleDegrees(), 0, 1e-3);
  h.Point(static_cast<float>(1100 + 50 * std::cos(a) + 1), static_cast<float>(1000 + 50 * std::sin(a)));
  h.Run();
  EXPECT_NEAR(OrthoAngleDegrees(), 30, 0.5);
}

// Walls drawn as their axis, everything else as the plain vectoriser draws it.
class OrthoWallVectoriser final : public testing::TPortFake<TVectoriserPort> {
 public:
  // Calls this test does not care about are passed to Below(), the port underneath, so entities
  // other than walls are probed and drawn as usual.
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    Below().InitDisplayContext(context, kind);
  }
  void ProbeEntity(const TDisplayContext& c, const TEntityRecord& r, const TProbePointSink& point) override {
    Below().ProbeEntity(c, r, point);
  }
  void VectoriseEntity(const TDisplayContext& c, const TEntityRecord& r, const TSegmentSink& segment) override {
    if (r.type != TEntityType::wall) return Below().VectoriseEntity(c, r, segment);
    // The wall is given as one segment between the ends of its axis. The identity matrix leaves
    // those points where they are, so the expected direction is simply that of the axis.
    TVec3 start{}, end{};
    GetAxisEndPoints(r.Bound, start, end);
    segment(start, end, IdentityMatrix);
  }
  void DrawEntityInContext(const TDisplayContext& c, const TEntityRecord& r) override { Below().DrawEntityInContext(c, r); }
  void DrawEntityUntransformed(const TEntityRecord& r, int mode) override { Below().DrawEntityUntransformed(r, mode); }
};

TEST_F(OrthoModes, AWallGivesTheDirectionOfItsSide) {
  // Not used by name again, but it has to live until the picks are done, since walls reach the
  // mode through the vectoriser port.
  OrthoWallVectoriser vectoriser;
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = InitAxis();
  MakeLineAxis(wall.Bound, {100, 100, 0},
               {static_cast<float>(100 + 200 * std::cos(OrthoRadians(70))),
                static_cast<float>(100 + 200 * std::sin(OrthoRadians(70))), 0});
  SetNilAddress(wall.firstVertex);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
  h.Run(kOrthoAngleMode);
  // Halfway along the 200 unit axis and 2 units beside it. The wall's 70 degrees fold to 70 - 90 =
  // -20.
  h.Point(static_cast<float>(100 + 100 * std::cos(OrthoRadians(70))) + 2, static_cast<float>(100 + 100 * std::sin(OrthoRadians(70))));
  h.Run();
  EXPECT_EQ(Sys().fixedOrtho, 1);
  EXPECT_NEAR(OrthoAngleDegrees(), -20, 1e-2);
}

TEST_F(OrthoModes, TheBisectorOfTwoLines) {
  AddLineThrough(100, 100, 20);
  AddLine(400, 0, 400, 100);  // straight up: from end to start is -90
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = {700, 100, 0};
  circle.Radius = 50;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), h.layers[0]));
  AddLine(0, 300, 100, 300);
  AddLine(0, 320, 100, 320);

  // A circle is no line; two lines give the mean of their directions from end to start.
  h.Run(kOrthoAngleMode);
  h.Key(OrthoKey(1));
  // A point on the circle's rim, 50 from its centre. The refusal does not end the bisector: the
  // two picks that follow complete it without the key being pressed again.
  h.Point(750, 100);
  h.Run();
  EXPECT_TRUE(Shown(h.InfoTexts(), "{447}"));
  h.Point(100, 100);
  h.Point(400, 50);
  h.Run();
  // From end to start the first line points to 20 - 180 = -160 and the second to -90, so the mean
  // is -125. The bisector is not folded to a quarter.
  EXPECT_NEAR(OrthoAngleDegrees(), (20 - 180 + -90) / 2.0, 1e-3);
  EXPECT_TRUE(DrawingSettings().Word(snap_at::kKinds) & 0x80);

  // Parallel lines change nothing.
  const float before = Sys().fixedOrthoAngle;
  // Kept for an exact comparison: after the refusal the angle must be the very same value, not one
  // worked out again. The frames checked below show that the mode stays open.
  h.ClearShown();
  h.Key(OrthoKey(1));
  h.Point(50, 300);
  h.Point(50, 320);
  h.Run();
  EXPECT_TRUE(Shown(h.InfoTexts(), "{516}"));
  EXPECT_EQ(Sys().fixedOrthoAngle, before);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kOrthoAngleMode, 3}));
  // Shift+F10 leaves from the bisector's steps.
  h.Keys({OrthoKey(1), kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(OrthoModes, KeysTurnSwitchOffAndSetTheStepCount) {
  AddLineThrough(200, 200, 100);
  h.Run(kOrthoAngleMode);
  h.Point(200, 200);
  // The key adds a quarter turn to the present frame without folding it again. The picked line
  // gives 10, the first press 100, and the second 190, which is kept as -170.
  h.Keys({OrthoKey(5)});
  h.Run();
  EXPECT_NEAR(OrthoAngleDegrees(), 100, 1e-3);
  h.Key(OrthoKey(5));
  h.Run();
  EXPECT_NEAR(OrthoAngleDegrees(), -170, 1e-3);

  // The typed count is corrected before it is stored: 0 becomes 4, 8 stays and 99 is cut to 72,
  // the last with a different message. The drawing's setting and the working count must agree
  // after each entry.
  const struct {
    const char* typed;
    std::int16_t stored;
    const char* shown;
  } counts[] = {{"0", 4, "{212}"}, {"8", 8, "{212}"}, {"99", 72, "{211}"}};
  for (const auto& c : counts) {
    h.ClearShown();
    h.Key(OrthoKey(2));
    h.Text(c.typed);
    h.Run();
    EXPECT_EQ(DrawingSettings().OrthoStepCount(), c.stored) << c.typed;
    EXPECT_EQ(Sys().fixedOrthoCount, c.stored) << c.typed;
    EXPECT_TRUE(Shown(h.InputLines(), c.shown) || Shown(h.InfoTexts(), c.shown)) << c.typed;
  }

  h.ClearShown();
  h.Key(OrthoKey(3));
  h.Run();
  EXPECT_EQ(Sys().fixedOrtho, 0);
  EXPECT_TRUE(Shown(h.InfoTexts(), "{6220}"));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Mode 552 ---------------------------------------------------------------------------------

TEST_F(OrthoModes, TheReadoutShowsPointsDistancesAndTheOffsetFrame) {
  h.Run(kPointReadoutMode);
  h.Point(30, 40);
  h.Point(60, 80);
  h.Run();
  ASSERT_GE(h.InputLines().size(), 2u);
  const std::vector<std::string> lines = h.InputLines();
  EXPECT_TRUE(Shown(lines, "{2937}" + OrthoLength(30) + "{2938}" + OrthoLength(40) + "{2939}"));
  // From (30, 40) to (60, 80) the steps are 30 and 40, so the distance is 50.
  EXPECT_TRUE(Shown(lines, "{2940}" + OrthoLength(50))) << "the distance from the previous point";
  // The calculator's names as the program ships them, to read its fixed values back in metres.
  DrawingSettings().SetLengthUnitSystem(3);
  // The earlier hook is copied into the lambda before the new one is assigned, so other message
  // numbers still reach it. Capturing the hook by reference would make the lambda call itself
  // without end.
  Hooks().messageText = [before = Hooks().messageText](int n) -> std::string {
    if (n == 2143) return ",,,,,,,,,,,, ABS, ARCTG, SIN, COS, TG, LN, EXP, SQR, SQRT, PI,-,-,";
    if (n == 2144) return " INT, FRAC, LOG, KA, KB, KC, BODX, BODY, BODZ, ZAKLAD, VYSKA, KD, KE, KF,";
    if (n == 2145) return " KG,";
    return before ? before(n) : std::string();
  };
  double value = 0;
  bool expression = false;
  TShortString ka("KA"), kb("KB");
  ASSERT_EQ(EvaluateInputExpression(ka, 0, value, expression), kCalcOk);
  // KA and KB hold the x and y of the last point read out, (60, 80). The calculator answers in
  // display units, so the value is multiplied back before it is compared.
  EXPECT_NEAR(value * GetUnitsPerDisplayUnit(DrawingSettings().LengthUnitSystem()), 60, 1e-3);
  ASSERT_EQ(EvaluateInputExpression(kb, 0, value, expression), kCalcOk);
  EXPECT_NEAR(value * GetUnitsPerDisplayUnit(DrawingSettings().LengthUnitSystem()), 80, 1e-3);

  // An offset: (10, 10) pointed is to read (0, 0); every point then reads 10 lower.
  h.Key(OrthoKey(4));
  h.Point(10, 10);
  // One entry for each coordinate that the pointed place is to read: x, y and z.
  h.Text("0");
  h.Text("0");
  h.Text("0");
  h.Run();
  EXPECT_TRUE(DrawingSettings().UserOffsetValid());
  // The offset is the wanted reading less the pointed coordinate, 0 - 10 = -10, and is added to
  // later points: (50, 70) then reads (40, 60).
  EXPECT_DOUBLE_EQ(DrawingSettings().UserOffset(0), -10);
  h.ClearShown();
  h.Point(50, 70);
  h.Run();
  EXPECT_TRUE(Shown(h.InputLines(), "{2937}" + OrthoLength(40) + "{2938}" + OrthoLength(60))) << h.InputLines().back();
  // F5 switches the frame off again.
  h.Key(OrthoKey(5));
  h.Point(50, 70);
  h.Run();
  EXPECT_TRUE(Shown(h.InfoTexts(), "{2628}"));
  EXPECT_TRUE(Shown(h.InputLines(), "{2937}" + OrthoLength(50) + "{2938}" + OrthoLength(70)));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(OrthoModes, AGivenPointIsReadOutAtOnce) {
  // As mode 6's key gives the cursor point.
  Sys().cursorPoint[0] = 12;
  Sys().cursorPoint[1] = -7;
  // The command is handed to mode 6, which passes the cursor point on to the readout. No point is
  // queued in the harness, so the line shown can only come from that hand-over. A single back key
  // afterwards closes both modes.
  std::int16_t command = 568;
  h.Run(6, &command);
  EXPECT_TRUE(Shown(h.InputLines(), "{2937}" + OrthoLength(12) + "{2938}" + OrthoLength(-7))) << "given by mode 6";
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 6, kPointReadoutMode, 3}));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Mode 555 ---------------------------------------------------------------------------------

TEST_F(OrthoModes, EachPointBecomesAPointEntityInItsOwnUndoStep) {
  DrawingSettings().SetDefaultBase(25);
  const std::int32_t before = EntityCount();
  h.Run(kPointEntityMode);
  h.Point(10, 20);
  h.Point(30, 40);
  h.Run();
  ASSERT_EQ(EntityCount(), before + 2);
  // The layer's last entity is the one added last, so it must be the second point. Its height of
  // 25 comes from the default base, as the pointed places give only x and y.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  TEntityRecord last;
  ASSERT_TRUE(ReadEntity(last, layer.last));
  EXPECT_EQ(last.type, TEntityType::pt);
  EXPECT_EQ(last.mrkpnt, (TVec3{30, 40, 25}));
  EXPECT_NE(last.index, 0) << "numbered";
  // Undoing once takes away only the second point, which shows that the two points queued in one
  // run did not share an undo step.
  Undo();
  EXPECT_EQ(EntityCount(), before + 1);

  // A perspective is no place for points.
  ViewState().SetViewKind(3);
  h.ClearShown();
  h.Point(50, 50);
  h.Run();
  EXPECT_TRUE(Shown(h.InfoTexts(), "{923}"));
  EXPECT_EQ(EntityCount(), before + 1);
  ViewState().SetViewKind(0);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Mode 1103 --------------------------------------------------------------------------------

TEST_F(OrthoModes, TheHeightRangeSwitchesAndHeights) {
  // The word is a set of switches: key 1 turns bit 1, key 2 bit 2 and key 3 bit 4. Pressing the
  // three keys twice runs from 0 through 1, 3, 7, 6 and 4 back to 0, and each switch shows one
  // prompt for on and another for off.
  const struct {
    int key;
    std::uint16_t word;
    const char* prompt;
  } steps[] = {
      {1, 1, "{2666}"}, {2, 3, "{2658}"}, {3, 7, "{2660}"}, {1, 6, "{2667}"}, {2, 4, "{2659}"}, {3, 0, "{2661}"},
  };
  h.Run(kHeightRangeMode);
  h.Point(5, 5);  // points are passed over
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kHeightRangeMode, 3}));
  for (const auto& s : steps) {
    // Cleared before each key, so that a prompt left from an earlier step cannot satisfy the check
    // for this one.
    h.status.calls.clear();
    h.Key(OrthoKey(s.key));
    h.Run();
    EXPECT_EQ(ViewState().Word(height_range_at::kWord), s.word) << s.key;
    EXPECT_TRUE(Shown(h.status.calls, std::string("prompt ") + s.prompt) || Shown(h.status.calls, s.prompt)) << s.prompt;
  }

  // Key 6 takes both limits from the defaults and turns on bits 2 and 4, giving 6. The upper limit
  // is the default height itself, 2800, and not the base plus the height, which would be 2700.
  DrawingSettings().SetDefaultBase(-100);
  DrawingSettings().SetDefaultHeight(2800);
  h.Key(OrthoKey(6));
  h.Run();
  EXPECT_EQ(ViewState().Word(height_range_at::kWord), 6);
  EXPECT_EQ(ViewState().Real(height_range_at::kLower), -100);
  EXPECT_EQ(ViewState().Real(height_range_at::kUpper), 2800);
  EXPECT_TRUE(Shown(h.InfoTexts(), "{2662}"));

  // The expected limit is parsed from the same text that is typed, so the test does not depend on
  // the length unit in force. Key 8 changes the upper limit alone; the lower one has to stay at
  // -100.
  double typed = 0;
  ASSERT_TRUE(ParseLength("3", typed));
  h.Key(OrthoKey(8));
  h.Text("3");
  h.Run();
  EXPECT_NEAR(ViewState().Real(height_range_at::kUpper), typed, 1e-3);
  EXPECT_EQ(ViewState().Real(height_range_at::kLower), -100);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
