// The 3D view menu and the view commands as the user reaches them through the display harness.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "render/render_services.h"
#include "render/testing/matrix_expect.h"
#include "render/testing/view_test_setup.h"
#include "render/views/projection_modes.h"
#include "render/views/view_builders.h"
#include "render/views/view_globe.h"
#include "render/views/view_modes.h"
#include "render/views/view_setups.h"
#include "shell/tool_windows/shell_modes.h"

namespace kv {
namespace {

constexpr std::int16_t kF1 = 315, kF2 = 316, kF3 = 317, kF4 = 318, kF5 = 319, kF6 = 320, kF7 = 321, kF10 = 324;
constexpr std::int16_t kPointMode = 3;
constexpr std::int16_t kShiftF4 = 343, kShiftF8 = 347, kShiftF10 = 349, kCtrlC = 3;
using testing::ExpectMatrix;
using testing::kViewTolerance;

// Drives the modes through queued input. Run with a mode number starts that mode, and Run without
// one carries on with the modes still open. Frames lists the open modes from the bottom up, so {0}
// means that the commands have been left.
class ViewModesTest : public ::testing::Test {
 protected:
  ViewModesTest() : h(800, 600) {
    testing::StartViewCommandTest();
  }
  // Mode 1073 replaced by one that counts its calls.
  void CountPerspectiveCalls() {
    UnregisterMode(kPerspectiveMode);
    // The comma expression counts the call and then leaves at once, so no perspective gets
    // defined. The lambda holds the fixture's this pointer and must not run after the fixture is
    // gone.
    RegisterMode(kPerspectiveMode, DefineMode<char, void>([this](char&) { return ++perspectiveCalls, kModeLeave; },
                                                          [](char&) { return kModeLeave; }));
  }
  // The point where the globe's centre shows, plus a share of its radius to the right.
  TVec3 GlobePoint(double share) {
    // GlobeClick stores the edge before its hit test; doing the same here makes both compute the
    // same globe.
    StoreVisibleRightEdge();
    double cx, cy, r;
    GlobeGeometry(cx, cy, r);
    return TVec3{static_cast<float>(cx + share * r), static_cast<float>(cy), 0};
  }
  static bool LayerSnaps() {
    TLayerRecord layer;
    // An unreadable layer also gives false, so an expected true proves both the reading and the
    // flag.
    return ReadCurrentLayer(layer) && layer.snapgrid;
  }
  static void SetLayerSnaps(bool on) {
    TLayerRecord layer;
    // ASSERT_TRUE returns from the function without a value, which is why this helper is void.
    ASSERT_TRUE(ReadCurrentLayer(layer));
    layer.snapgrid = on;
    ASSERT_TRUE(WriteLayer(layer));
  }
  static TMat4 Shown() {
    TViewRecord view;
    // Starts from an initialised record, so that the matrix compared is the one CaptureView fills
    // in.
    InitViewRecord(view);
    CaptureView(view);
    return view.parallel;
  }
  testing::TDisplayHarness h;
  int perspectiveCalls = 0;
};


TEST_F(ViewModesTest, F6GivesTheIsometricView) {
  h.Key(kF6);
  h.Run(kViewMenuMode);
  EXPECT_EQ(ViewState().ViewKind(), 1);
  TViewRecord want;
  InitViewRecord(want);
  // The expected view is built directly: turned by -135 degrees and tilted by atan(1 / sqrt(2)),
  // about 35.26 degrees.
  SetRotatedViewSetup(want, TVec3{}, 9, -135 * Pi / 180, std::atan(1 / std::sqrt(2.0f)));
  ExpectMatrix(Shown(), want.parallel);
  // With the keys used up, the menu is still open and waits in the point mode.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kViewMenuMode, kPointMode}));
}

// A click lands on the nearest pixel: near the centre the view looks (almost) straight down.
TEST_F(ViewModesTest, AGlobeClickSetsTheParallelView) {
  SetDisplayMode(1);
  h.Run(kViewMenuMode);
  const TVec3 centre = GlobePoint(0);
  h.Point(centre.x, centre.y);
  h.Run();
  EXPECT_EQ(ViewState().ViewKind(), 1);
  const TMat4 clicked = Shown();
  // This element is 1 when the z axis is not tilted; the tolerance leaves room for the rounding to
  // a pixel.
  EXPECT_NEAR(clicked.m[10], 1, 1e-3);
  // Just outside the rim, where ViewGlobeHit returns false: the menu shows message 599 and the
  // view must stay as clicked.
  const TVec3 rim = GlobePoint(1.01);
  // Drops the texts shown so far, so that the list below holds this click's message alone.
  h.ClearShown();
  h.Point(rim.x, rim.y);
  h.Run();
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{599}"}));
  ExpectMatrix(Shown(), clicked);
}

// The centre of the globe exactly: azimuth 0 and tilt 0 turn the plan by -pi/2 about the reference.
TEST_F(ViewModesTest, TheGlobesCentreLooksStraightDown) {
  SetGlobeParallelView(0, 0);
  EXPECT_EQ(ViewState().ViewKind(), 1);
  // 3/2 pi is the same turn as -pi/2.
  ExpectMatrix(Shown(), MakeRotationAbout(TVec3{}, 2, 3 * HalfPi));
  EXPECT_FALSE(ViewState().ViewKindUndefined(1));
}

TEST_F(ViewModesTest, PerspectiveIsDefinedOnceThenOnlySwitchedTo) {
  CountPerspectiveCalls();
  // Kind 3 has no view yet, so F3 must call mode 1073 and not switch.
  h.Key(kF3);
  h.Run(kViewMenuMode);
  EXPECT_EQ(perspectiveCalls, 1);
  // Clears the undefined mark of kind 3 by hand, since the replaced mode leaves without defining a
  // view.
  ViewState().SetByte(view_at::kViewSlotFlags + 3, 0);
  h.Key(kF3);
  h.Run();
  // The count staying at 1 shows that the second F3 switched the view without calling the mode.
  EXPECT_EQ(perspectiveCalls, 1);
  EXPECT_EQ(ViewState().ViewKind(), 3);
}

TEST_F(ViewModesTest, IgnoredKeysAndGlobalCommandsStayInTheMenu) {
  // F5 and Shift+F4 show the menu again, while 'x' falls to the default case and goes out as a
  // global command.
  h.Keys({kF5, kShiftF4, 'x'});
  h.Run(kViewMenuMode);
  EXPECT_EQ(ViewState().ViewKind(), 0);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kViewMenuMode, kPointMode}));
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{'x'}));
  h.Key(kShiftF10);
  h.Run();
  // Shift+F10 closes the menu itself, along with the point request on top of it.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ViewModesTest, CtrlCLeavesTheLayersSnapFlagAsItWas) {
  SetLayerSnaps(true);
  // The flag is held while a globe shows, so the test needs a parallel view; in kind 0 the menu
  // would release it.
  SetDisplayMode(1);
  h.Run(kViewMenuMode);
  EXPECT_FALSE(LayerSnaps()) << "a globe click is not snapped";
  // Ctrl+C goes through the mode's Cancel and not its Step, so the flag and the globe must be put
  // right there as well.
  h.Key(kCtrlC);
  h.Run();
  EXPECT_TRUE(LayerSnaps());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(ViewState().Flag(view_at::kGlobeVisible));
}

TEST_F(ViewModesTest, ATargetWithinOnePixelOfTheObserverIsAskedAgain) {
  // F7 opens mode 1018 from the menu, and F1 and the points then go to that mode.
  h.Keys({kF7, kF1});
  h.Point(100, 100);
  // The same place as the point before, so no direction can be taken from the two.
  h.Point(100, 100);
  h.Run(kViewMenuMode);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{599}"}));
  // The command is still open above the menu and waits for a point again.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kViewMenuMode, kViewDirectionPlanMode, kPointMode}));
  h.Point(100, 100);
  h.Point(100, 5000);
  h.Run();
  EXPECT_EQ(ViewState().ViewKind(), 1);
  TLayerRecord layer;
  ASSERT_TRUE(ReadCurrentLayer(layer));
  // Both points have x 100, so this holds whichever of them the grid origin is taken from.
  EXPECT_NEAR(layer.gridorg.x, 100, 1e-3);
}

TEST_F(ViewModesTest, CollinearPointsGiveNoPlaneView) {
  h.Key(kF10);
  h.Point(0, 0);
  h.Point(100, 0);
  // Three points on the x axis span no plane, so message 5017 appears and the view kind stays 0.
  h.Point(200, 0);
  h.Run(kViewMenuMode);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5017}"}));
  EXPECT_EQ(ViewState().ViewKind(), 0);
}

TEST_F(ViewModesTest, TheGlobeMovesWithItsMarkerAndRefusesASmallRadius) {
  SetDisplayMode(1);
  h.Run(kViewMenuMode);
  const TVec3 p = GlobePoint(0.3);
  h.Point(p.x, p.y);
  h.Run();
  const TVec3 before = ViewGlobe().parallel.point;
  const float fx = ViewState().GlobeCentreX(), fy = ViewState().GlobeCentreY(), fr = ViewState().GlobeRadius();
  // Fractions in x and the globe's radius are both measured by the area's width, so a click at 0.3
  // of the radius lies 0.3 * fr from the centre.
  EXPECT_NEAR(before.x - fx, 0.3 * fr, 1e-3);
  // The globe placed anew: centre, then a radius of 0.2 of the width.
  const TDrawingArea a = VisibleDrawingArea();
  const double w = double{a.xmax} - a.xmin, ht = double{a.ymax} - a.ymin;
  const auto at = [&](double x, double y) { return TVec3{static_cast<float>(a.xmin + w * x), static_cast<float>(a.ymin + ht * y), 0}; };
  // r lies 0.2 of the width from c, and tiny 0.03, which is below kGlobeSmallestRadius (0.05).
  const TVec3 c = at(0.5, 0.5), r = at(0.7, 0.5), tiny = at(0.53, 0.5);
  h.Key(kShiftF8);
  h.Point(c.x, c.y);
  h.Point(r.x, r.y);
  // The second pair asks for the small radius; the radius of 0.2 checked below shows that it was
  // refused.
  h.Point(c.x, c.y);
  h.Point(tiny.x, tiny.y);
  h.Key(kShiftF10);
  h.Run();
  EXPECT_NEAR(ViewState().GlobeCentreX(), 0.5, 1e-3);
  EXPECT_NEAR(ViewState().GlobeRadius(), 0.2, 1e-3);
  // Shift+F10 closed the globe command alone, and the menu below it is still open.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kViewMenuMode, kPointMode}));
  const TVec3 after = ViewGlobe().parallel.point;
  // The marker keeps its share of the radius: 0.3 of the new 0.2 puts it 0.06 to the right of the
  // new centre.
  EXPECT_NEAR(after.x - 0.5, 0.3 * 0.2, 1e-3);
  EXPECT_NEAR(after.y - 0.5, 0, 1e-3);
  (void)fy;
}

TEST_F(ViewModesTest, LeavingThePerspectiveAtOnceDefinesNone) {
  SetDisplayMode(1);
  h.Key(kShiftF10);
  h.Run(kPerspectiveMode);
  // The run starts in kind 1 but ends in kind 0, and kind 3 still counts as undefined.
  EXPECT_EQ(ViewState().ViewKind(), 0);
  EXPECT_TRUE(ViewState().ViewKindUndefined(3));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ViewModesTest, F4BuildsThePerspectiveFromTheStoredPoints) {
  h.Key(kF4);
  h.Run(kPerspectiveMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ViewState().ViewKind(), 3);
  EXPECT_FALSE(ViewState().ViewKindUndefined(3));
  EXPECT_NEAR(ViewState().PerspectiveTilt(), -HalfPi, 1e-6);
  TViewRecord view;
  InitViewRecord(view);
  ASSERT_TRUE(ReadViewOfKind(view, 3));
  EXPECT_EQ(view.camera2.y, 0);
  // The eye height of a new drawing, which the damaged blob below falls back to as well.
  EXPECT_EQ(view.camera2.z, 1920);
  // The target lies on the line of sight at the distance that fits 60 degrees to the window.
  EXPECT_NEAR(view.camera1.y, view.cameraValue, 1e-2);
  EXPECT_EQ(view.kind, 3);
}

// What 1073 and 1005 build from is the drawing's settings blob: a height typed in one run is the
// one F4 builds with in the next, the viewing-angle mode and the oblique factor are stored beside
// it, and a damaged blob reads as a new drawing's values field by field.
TEST_F(ViewModesTest, TheEyeViewAndObliqueValuesAreKeptInTheDrawing) {
  constexpr std::int16_t kF8 = 322;
  const auto stored = [] {
    std::array<std::uint8_t, 27> bytes{};
    // EXPECT and not ASSERT, because the lambda returns a value.
    EXPECT_TRUE(ReadIdBlobVersion(kProjectionSettingsBlob, kProjectionSettingsVersion, bytes));
    return bytes;
  };
  const auto real = [](const std::array<std::uint8_t, 27>& bytes, std::size_t at) {
    float value = 0;
    // Copied byte by byte, as a float at any offset in the array need not be aligned.
    std::memcpy(&value, &bytes[at], 4);
    return value;
  };
  h.Key(kF1);
  h.Text("2.5");
  h.Key(kF8);
  h.Key(kShiftF10);
  h.Run(kPerspectiveMode);
  const float height = ProjectionSettings().eyeHeight;
  // Shows that the typed height replaced the default; the checks below compare the stored and the
  // built values with it.
  EXPECT_GT(std::fabs(height - 1920), 1);
  EXPECT_FALSE(ProjectionSettings().fittedMode);
  std::array<std::uint8_t, 27> bytes = stored();
  EXPECT_EQ(real(bytes, 0), height);
  // Byte 26 is the fitted mode, which F8 turned off.
  EXPECT_EQ(bytes[26], 0);
  // A separate run, so the height it builds with must come from what the drawing keeps.
  h.Key(kF4);
  h.Run(kPerspectiveMode);
  TViewRecord view;
  InitViewRecord(view);
  ASSERT_TRUE(ReadViewOfKind(view, 3));
  EXPECT_EQ(view.camera2.z, height);
  EXPECT_EQ(ViewState().WalkEye().z, height);

  h.Key(kF7);
  h.Text("0.5");
  h.Key(kShiftF10);
  h.Run(kObliqueViewMode);
  // The oblique factor starts at byte 20 of the same blob that mode 1073 writes.
  EXPECT_EQ(real(stored(), 20), 0.5f);

  bytes = stored();
  // Three fields are damaged: the height is no number, the viewing angle of 4 radians is wider
  // than pi, and the oblique form is 7.
  const float notANumber = std::nanf("");
  std::memcpy(&bytes[0], &notANumber, 4);
  const float wide = 4;
  std::memcpy(&bytes[8], &wide, 4);
  bytes[24] = 7;
  ASSERT_TRUE(WriteIdBlob(kProjectionSettingsBlob, kProjectionSettingsVersion, bytes));
  const TProjectionSettings back = ProjectionSettings();
  EXPECT_EQ(back.eyeHeight, 1920);
  EXPECT_NEAR(back.viewAngle, Pi / 3, 1e-6);
  EXPECT_EQ(back.obliqueForm, 0);
  // The factor was not damaged and must survive, which shows that one bad field does not reset the
  // others.
  EXPECT_EQ(back.obliqueFactor, 0.5f);
}

TEST_F(ViewModesTest, ViewingAnglesAndLenses) {
  constexpr std::int16_t kF9 = 323;
  const float before = ProjectionSettings().viewAngle;
  h.Key(kF9);
  h.Text("0.30");  // half a degree: no distance would fit it
  h.Run(kPerspectiveMode);
  // The refused entry leaves the angle alone, and the mode stays open for the next F9.
  EXPECT_EQ(ProjectionSettings().viewAngle, before);
  h.Key(kF9);
  h.Text("45");
  h.Run();
  EXPECT_NEAR(ProjectionSettings().viewAngle, Pi / 4, 1e-5);
  // The lenses' names and angles, eight fields of 8 characters; the fourth angle is no number.
  const auto before5733 = Hooks().messageText;
  // The earlier hook is captured by value, so texts other than the two lens lines still come from
  // it.
  Hooks().messageText = [before5733](int n) -> std::string {
    if (n == 5732) return "Wide    Normal  Tele    Long";
    if (n == 5733) return "90      75      50      x";
    return before5733 ? before5733(n) : std::string();
  };
  // F10 opens the lens choice and F3 takes the third field, 50 degrees.
  h.Keys({kF10, kF3});
  h.Run();
  EXPECT_NEAR(ProjectionSettings().viewAngle, 50 * Pi / 180, 1e-5);
  // The fourth field holds "x", so the 50 degrees chosen before must remain.
  h.Keys({kF10, kF4});
  h.Run();
  EXPECT_NEAR(ProjectionSettings().viewAngle, 50 * Pi / 180, 1e-5) << "a field that is no number keeps the angle";
  h.Key(kCtrlC);
  h.Run();
}

TEST_F(ViewModesTest, AnObliqueFactorOfZeroIsStoredAsOne) {
  h.Key(kF7);
  h.Text("0");
  h.Run(kObliqueViewMode);
  // A factor of 0 is replaced by 1, and the oblique view, kind 2, is still shown.
  EXPECT_EQ(ProjectionSettings().obliqueFactor, 1);
  EXPECT_EQ(ViewState().ViewKind(), 2);
  // Entered in the same run, this shows that an ordinary factor is stored as typed.
  h.Key(kF7);
  h.Text("0.5");
  h.Run();
  EXPECT_EQ(ProjectionSettings().obliqueFactor, 0.5f);
}

TEST_F(ViewModesTest, CtrlCInThePerspectiveLeavesTheSnapFlag) {
  SetLayerSnaps(true);
  // Starts mode 1073 directly, so the flag has to be given back by that mode's own cancelling and
  // not by the menu's.
  h.Run(kPerspectiveMode);
  h.Key(kCtrlC);
  h.Run();
  EXPECT_TRUE(LayerSnaps());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ViewModesTest, GlobeHitAtTheCentreHalfTheRadiusAndTheRim) {
  StoreVisibleRightEdge();
  double cx, cy, r;
  GlobeGeometry(cx, cy, r);
  // 7 is a value the hit test would not produce here, so a variable left unwritten shows.
  float azimuth = 7, tilt = 7;
  ASSERT_TRUE(ViewGlobeHit(TVec3{static_cast<float>(cx), static_cast<float>(cy), 0}, azimuth, tilt));
  EXPECT_NEAR(tilt, 0, 1e-5);  // the centre as a single is within a hair of the exact one
  ASSERT_TRUE(ViewGlobeHit(TVec3{static_cast<float>(cx), static_cast<float>(cy + r / 2), 0}, azimuth, tilt));
  // The point is straight above the centre, hence an azimuth of pi/2; at half the radius the tilt
  // is -pi/2.
  EXPECT_NEAR(azimuth, HalfPi, 1e-5);
  EXPECT_NEAR(tilt, -HalfPi, 1e-5);
  azimuth = tilt = 7;
  // A point on the rim counts as a miss, since the distance must be less than the radius, and both
  // outputs keep their 7.
  EXPECT_FALSE(ViewGlobeHit(TVec3{static_cast<float>(cx + r), static_cast<float>(cy), 0}, azimuth, tilt));
  EXPECT_EQ(azimuth, 7);
  EXPECT_EQ(tilt, 7);
}

}  // namespace
}  // namespace kv
