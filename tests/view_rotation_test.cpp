// The view rotation panel (1060), the perspective walk-through (1065) and the shaded rendering runs
// (1074, 1076 to 1078) through the display harness, with the render modes, the coordinate input
// and the 3D modes registered as the program has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/devices/gdt_device.h"
#include "database/access/entity_access.h"
#include "database/selection/selection_sets.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/segment_cache.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "engine/ports/global_commands.h"
#include "engine/ports/output.h"
#include "engine/testing/global_command_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/model3d_modes.h"
#include "model3d/views/named_views_mode.h"
#include "model3d/views/rotation_panel_mode.h"
#include "model3d/views/shaded_run_modes.h"
#include "render/render_services.h"
#include "render/testing/matrix_expect.h"
#include "render/views/projection_modes.h"
#include "render/views/walk_through_mode.h"
#include "shell/tool_windows/shell_modes.h"

namespace kv {
namespace {
namespace view_rotation_test {

// Drives the view modes with queued keys, typed text and clicks, then checks what they leave in
// the shared state: the captured view matrix, the info texts, the open mode frames, the layer
// record and the screen's pixels. Input is queued first and consumed by the next h.Run, which
// either opens a mode or, without arguments, carries on in the one that is open. ViewRotationTest
// sets up the zoom, the render services and the modes. The walk-through and segment cache tests
// build on that fixture, and the shaded runs add recording ports that note what a mode asks for.
// View state, zoom table and system variables are global, so the fixtures set what they need and
// put back some switches when they end.
constexpr std::int16_t kF1 = 315, kF2 = 316, kF4 = 318, kF5 = 319, kF9 = 323, kF10 = 324;
// The codes run in step with the key numbers: Fn is 314 + n and Shift+Fn is 339 + n, so F9 is 323
// and Shift+F9 is 348.
constexpr std::int16_t kShiftF1 = 340, kShiftF3 = 342, kShiftF5 = 344, kShiftF8 = 347, kShiftF9 = 348,
                       kShiftF10 = 349, kCtrlC = 3;
constexpr std::int16_t k3DMenuMode = 1063;
using testing::ExpectMatrix;

class ViewRotationTest : public ::testing::Test {
 protected:
  // The factor has to be set before the origin, because the origin is half the 800 by 600 screen
  // divided by that factor, which puts the drawing's zero point at the middle of the screen.
  // UpdateViewWindow follows both, so that the window is worked out from the new values.
  explicit ViewRotationTest(bool displayList = false) : h(800, 600, 2, displayList) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    ZoomTable().SetStep(9);
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(9));
    ZoomTable().SetOrigin(-400 / ZoomTable().CurrentFactor(), -300 / ZoomTable().CurrentFactor());
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    RegisterShellModes();
    RegisterModel3DModes();
  }
  // Takes a fresh snapshot of the live view at each call, so a copy kept from before a step can be
  // compared with one taken after it.
  static TViewRecord Captured() {
    TViewRecord view;
    InitViewRecord(view);
    CaptureView(view);
    return view;
  }
  static TMat4 Shown() { return Captured().effective; }
  static TMat4 Identity() {
    TMat4 m;
    SetIdentity(m);
    return m;
  }
  // Buttons count from 1, and edges[button - 1] is the right boundary of a button, so half a width
  // to the left of it lies its middle. The height is the middle of the panel, lowered by the last
  // argument when a test wants to miss the button.
  static TVec3 ButtonPoint(int button, float below = 0) {
    const TRotationPanel p = RotationPanelGeometry();
    return TVec3{p.edges[button - 1] - p.width / 2, (p.bottom + p.top) / 2 - below, 0};
  }
  // The point is only queued by h.Point; the run makes the open mode take it, so a mode must
  // already be open.
  void Click(const TVec3& p) {
    h.Point(p.x, p.y);
    h.Run();
  }
  static bool LayerSnaps() {
    TLayerRecord layer;
    return ReadCurrentLayer(layer) && layer.snapgrid;
  }
  static void SetLayerSnaps(bool on) {
    TLayerRecord layer;
    // A failed ASSERT leaves this helper and not the calling test, which goes on with the failure
    // recorded.
    ASSERT_TRUE(ReadCurrentLayer(layer));
    layer.snapgrid = on;
    ASSERT_TRUE(WriteLayer(layer));
  }
  static std::vector<std::uint8_t> Pixels() {
    // One byte for each pixel: the corners 0..799 and 0..599 are inclusive, which gives 480000
    // values.
    std::vector<std::uint8_t> bits(800 * 600);
    EXPECT_TRUE(DeviceGetBits(0, 599, 799, 0, bits));
    return bits;
  }
  bool InfoShows(const std::string& text) const {
    for (const std::string& shown : h.InfoTexts())
      if (shown == text) return true;
    return false;
  }
  // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
  // test, for texts whose tail the test leaves open.
  bool InfoStartsWith(const std::string& text) const {
    for (const std::string& shown : h.InfoTexts())
      if (shown.rfind(text, 0) == 0) return true;
    return false;
  }

  // Members are built in this order and destroyed in reverse: the harness stands before the
  // constructor's body touches any drawing state, and it outlives the zoom fake.
  testing::TDisplayHarness h;
  testing::FakeGlobalView zooms;
};

// ---- 1060 ------------------------------------------------------------------------------------

TEST_F(ViewRotationTest, EachButtonTurnsAboutItsAxisOrZooms) {
  h.Key(kShiftF8);
  h.Run(kRotationPanelMode);
  ASSERT_EQ(ViewState().ViewKind(), 1);
  ExpectMatrix(Shown(), Identity());
  EXPECT_TRUE(InfoShows("{5560}"));
  const float step = ViewState().ViewRotationStep();
  ASSERT_GT(step, 0);
  // Buttons come in pairs on one axis, the odd one turning backwards and the even one forwards:
  // button 3 must give a turn of -step about axis 1, button 4 one of +step.
  const struct {
    int button, axis;
    float sign;
  } turns[] = {{1, 0, -1}, {2, 0, 1}, {3, 1, -1}, {4, 1, 1}, {5, 2, -1}, {6, 2, 1}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.button);
    // The centre is read before the click, since the expected matrix is a turn about the point
    // that was the centre at that moment.
    const TVec3 c = Captured().camera1;
    Click(ButtonPoint(t.button));
    ExpectMatrix(Shown(), MakeRotationAbout(c, t.axis, t.sign * step));
    // Back to the unturned view, so that each button is compared with one single turn and not with
    // the sum of those before it.
    h.Key(kShiftF8);
    h.Run();
  }
  EXPECT_TRUE(zooms.calls.empty());
  Click(ButtonPoint(7));
  Click(ButtonPoint(8));
  // A whole panel height below the middle is half a height under the bottom edge. This click must
  // add neither a zoom call nor a turn, which the two checks below confirm.
  Click(ButtonPoint(1, RotationPanelGeometry().top - RotationPanelGeometry().bottom));  // below the panel
  EXPECT_EQ(zooms.calls, (std::vector<std::string>{"zoom -1", "zoom 1"}));
  ExpectMatrix(Shown(), Identity());
  // Right of the last button nothing is hit; exactly on a boundary the next button is.
  const TRotationPanel p = RotationPanelGeometry();
  const float y = (p.bottom + p.top) / 2;
  EXPECT_EQ(RotationPanelButton(p, TVec3{p.edges[7] + 1, y, 0}), 0);
  EXPECT_EQ(RotationPanelButton(p, TVec3{p.edges[0], y, 0}), 2);
  // The bottom edge itself is outside: the same x that gives button 2 at mid height gives 0 here.
  EXPECT_EQ(RotationPanelButton(p, TVec3{p.edges[0], p.bottom, 0}), 0);
  h.Key(kShiftF10);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ViewRotationTest, TwoTurnsUpAndTwoDownGiveTheViewBack) {
  SetDisplayMode(1);
  h.Run(kRotationPanelMode);
  const TMat4 before = Shown();
  // The steps add up to -1 -1 +1 +1 = 0 about the same axis, so any drift of the centre between
  // clicks would show as a difference in the matrix.
  for (int button : {1, 1, 2, 2}) Click(ButtonPoint(button));
  ExpectMatrix(Shown(), before);
}

// Mode 2 spins the model about the vertical through the centre, whatever the tilt; mode 1 spins
// the picture about the viewing direction, so every point keeps its depth.
TEST_F(ViewRotationTest, CentreModesTurnInModelOrInViewAxes) {
  h.Keys({kShiftF8, kF4, kF4});
  h.Run(kRotationPanelMode);
  const TMat4 tilted = Shown();
  const TVec3 c = Captured().camera1;
  // The first point lies on the vertical through the centre, 500 higher; the second is well off
  // that line, so a turn about the vertical has to move it.
  const TVec3 above{c.x, c.y, c.z + 500}, aside{c.x + 700, c.y - 300, c.z + 100};
  h.Keys({kF2, kF10});
  h.Run();
  EXPECT_TRUE(InfoShows("{5330}"));
  const TMat4 spun = Shown();
  // Points on the axis of the turn must land where they were, in depth as well as on the screen.
  for (const TVec3& q : {c, above}) {
    const TVec3 a = TransformPoint(q, tilted), b = TransformPoint(q, spun);
    EXPECT_NEAR(a.x, b.x, 1e-2);
    EXPECT_NEAR(a.y, b.y, 1e-2);
    EXPECT_NEAR(a.z, b.z, 1e-2);
  }
  // Without this a key that did nothing would pass, as the points on the axis stay put either way.
  EXPECT_GT(std::fabs(TransformPoint(aside, tilted).x - TransformPoint(aside, spun).x), 1);
  h.Keys({kF1, kShiftF1});
  h.Run();
  EXPECT_TRUE(InfoShows("{5329}"));
  const TMat4 turned = Shown();
  // Depth alone is compared, because a turn about the viewing direction moves points across the
  // screen and keeps their z.
  for (const TVec3& q : {c, above, aside}) EXPECT_NEAR(TransformPoint(q, turned).z, TransformPoint(q, spun).z, 1e-2);
  EXPECT_GT(std::fabs(TransformPoint(aside, turned).x - TransformPoint(aside, spun).x), 1);
}

TEST_F(ViewRotationTest, ANewCentreLiesAtDepthZeroWithTheGridOrigin) {
  h.Keys({kShiftF8, kF4, kShiftF3});
  h.Run(kRotationPanelMode);
  Click(TVec3{120, 80, 0});
  EXPECT_TRUE(InfoShows("{5266}"));
  TLayerRecord layer;
  // The layer is read after the click, because the grid origin compared here is the one the panel
  // has written to it.
  ASSERT_TRUE(ReadCurrentLayer(layer));
  EXPECT_NEAR(Captured().camera1.x, layer.gridorg.x, 1e-3);
  EXPECT_NEAR(TransformPoint(layer.gridorg, Shown()).z, 0, 1e-2);
  EXPECT_GT(std::fabs(layer.gridorg.x) + std::fabs(layer.gridorg.y), 1) << "the clicked point, not the old origin";
}

TEST_F(ViewRotationTest, ShiftF9StoresTheViewUnderAName) {
  h.Key(kShiftF9);
  // The name is queued behind the key that asks for it, so the single run below takes both.
  h.Text("TURN");
  h.Run(kRotationPanelMode);
  EXPECT_EQ(NamedViewCount(), 1);
  EXPECT_TRUE(NamedViewNameUsed("TURN"));
  EXPECT_TRUE(InfoShows("{5335}TURN{5405}"));
  // A bad name is refused with the name check's message and counts nothing.
  h.Key(kShiftF9);
  h.Text("A.B");
  h.Run();
  EXPECT_EQ(NamedViewCount(), 1);
}

TEST_F(ViewRotationTest, CancelTakesThePanelOffAndGivesTheGridFlagBack) {
  SetLayerSnaps(true);
  SetDisplayMode(1);
  // The reference picture is taken after the change of display mode and a full repaint, so the
  // panel is the one thing that can differ until the cancel.
  RepaintDrawing(1);
  const std::vector<std::uint8_t> before = Pixels();
  h.Run(kRotationPanelMode);
  EXPECT_TRUE(ViewState().OverlayShown());
  EXPECT_NE(Pixels(), before) << "the panel is on the screen";
  EXPECT_FALSE(LayerSnaps()) << "a click on the panel is not snapped";
  h.Key(kCtrlC);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(LayerSnaps());
  EXPECT_FALSE(ViewState().OverlayShown());
  EXPECT_EQ(Pixels(), before);
}

TEST_F(ViewRotationTest, ARepaintAndThe3DMenuClearTheOverlayFlag) {
  SetDisplayMode(1);
  h.Run(kRotationPanelMode);
  ASSERT_TRUE(ViewState().OverlayShown());
  RepaintDrawing(1);
  EXPECT_FALSE(ViewState().OverlayShown());
  h.Key(kShiftF10);
  h.Run();
  // The panel has been closed by now, so the flag is raised by hand to show that opening the 3D
  // menu clears it by itself.
  ViewState().SetOverlayShown(true);
  h.Run(k3DMenuMode);
  EXPECT_FALSE(ViewState().OverlayShown());
}

// ---- 1065 ------------------------------------------------------------------------------------

class WalkThroughTest : public ViewRotationTest {
 protected:
  using ViewRotationTest::ViewRotationTest;
  void CountPerspectiveCalls() {
    // The registered perspective mode gives way to a stub that counts its calls and leaves at
    // once. The comma expression raises the counter first and then yields kModeLeave as the
    // result.
    UnregisterMode(kPerspectiveMode);
    RegisterMode(kPerspectiveMode, DefineMode<char, void>([this](char&) { return ++perspectiveCalls, kModeLeave; },
                                                          [](char&) { return kModeLeave; }));
  }
  static void ExpectPoint(const TVec3& a, const TVec3& b, float tol = 1e-2f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
  }
  // Defined by the perspective command's building, as 1073 leaves it.
  static void Perspective() {
    // The target comes first here, while WalkMove and SetWalkPerspective take the eye first; both
    // are plain points, so the compiler does not notice a swap.
    BuildPerspectiveView(ViewState().WalkTarget(), ViewState().WalkEye());
    ASSERT_EQ(ViewState().ViewKind(), 3);
  }
  int perspectiveCalls = 0;
};

TEST_F(WalkThroughTest, DefaultsGoToThePerspectiveCommandFirst) {
  CountPerspectiveCalls();
  ViewState().SetWalkEye(TVec3{10, 20, 0});
  // Eye and target share x and y, so there is no horizontal direction to walk in. The mode puts
  // the target 100 further along y, which turns 20 into the 120 checked below.
  ViewState().SetWalkTarget(TVec3{10, 20, 5});
  TProjectionSettings settings = ProjectionSettings();
  // Zero for length and angle stands for values not yet set; the mode must fill in 384 and a third
  // of pi, which is 60 degrees.
  settings.length = 0;
  settings.viewAngle = 0;
  SetProjectionSettings(settings);
  h.Run(kWalkThroughMode);
  EXPECT_EQ(perspectiveCalls, 1);
  EXPECT_EQ(ProjectionSettings().length, 384);
  EXPECT_NEAR(ProjectionSettings().viewAngle, Pi / 3, 1e-6);
  EXPECT_EQ(ViewState().WalkTarget().y, 120);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << "no perspective was defined: the walk ends";
}

TEST_F(WalkThroughTest, StepsTurnsAndRisesMoveEyeAndTarget) {
  Perspective();
  const TMat4 defined = Captured().parallel;
  const TVec3 eye = ViewState().WalkEye(), target = ViewState().WalkTarget();
  // The first step keeps the direction the perspective command looked in.
  h.Key(kF2);
  h.Run(kWalkThroughMode);
  const TMat4 walked = Captured().parallel;
  // Three entries are compared, those that hold the viewing direction. The step moves the eye, so
  // other parts of the matrix may change.
  for (int i : {2, 6, 10}) EXPECT_NEAR(walked.m[i], defined.m[i], 1e-5) << i;
  EXPECT_GT(ViewState().WalkEye().y, eye.y);
  EXPECT_TRUE(InfoStartsWith("{5686}384"));
  // F1 is the exact reverse of F2, so eye and target must both return to where they started.
  h.Key(kF1);
  h.Run();
  ExpectPoint(ViewState().WalkEye(), eye);
  ExpectPoint(ViewState().WalkTarget(), target);
  h.Key(kF5);
  h.Run();
  ExpectPoint(ViewState().WalkTarget(), target);
  // F5 carries the eye around the target on a circle: the target stays, the horizontal distance
  // stays within 0.1, and the check after this one makes sure that the eye did move.
  EXPECT_NEAR(std::hypot(ViewState().WalkEye().x - target.x, ViewState().WalkEye().y - target.y),
              std::hypot(eye.x - target.x, eye.y - target.y), 1e-1);
  EXPECT_GT(std::fabs(ViewState().WalkEye().x - eye.x), 1);
  // New starting values are taken after the turn, since the rise is measured from there. Eye and
  // target go up by the same side step, which keeps the viewing direction.
  const TVec3 e0 = ViewState().WalkEye(), t0 = ViewState().WalkTarget();
  h.Key(kF9);
  h.Run();
  ExpectPoint(ViewState().WalkEye(), TVec3{e0.x, e0.y, e0.z + ViewState().WalkSideStep()});
  ExpectPoint(ViewState().WalkTarget(), TVec3{t0.x, t0.y, t0.z + ViewState().WalkSideStep()});
  h.Key(kShiftF10);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(WalkThroughTest, AnEyeAboveTheTargetOnlyTurnsAndTilts) {
  Perspective();
  const TVec3 target = ViewState().WalkTarget();
  const TVec3 above{target.x, target.y, target.z + 500};
  // With the eye straight above the target the horizontal distance is zero and gives no heading.
  // WalkMove must return false for these keys and leave both points exactly as they were passed.
  for (std::int16_t key : {kF1, kF2, kF9, kF10, kShiftF1}) {
    TVec3 e = above, t = target;
    EXPECT_FALSE(WalkMove(key, e, t)) << key;
    ExpectPoint(e, above);
    ExpectPoint(t, target);
  }
  TVec3 e = above, t = target;
  EXPECT_TRUE(WalkMove(kF5, e, t));
  EXPECT_TRUE(WalkMove(kShiftF5, e, t));
  EXPECT_GT(std::hypot(e.x - target.x, e.y - target.y), 1) << "the tilt takes the eye off the vertical";
  ExpectPoint(t, target);
  // The nested hypot is the distance in space, first across and then with the height. It starts as
  // hypot(0, 500) = 500, and neither the turn nor the tilt may change it.
  EXPECT_NEAR(std::hypot(std::hypot(e.x - t.x, e.y - t.y), e.z - t.z), 500, 1e-1);
}

// ---- Frames of a turned or walked view -------------------------------------------------------

// Faces on a wavy surface, a cone at its own matrix, a line with heights and a highlighted face
// (which the walk draws at every frame): each turn and walk step draws, from the kept model-space
// segments, the frame a walk of the drawing draws in the same view; with the display list on too,
// which records the frames as the walk would.
class SegmentCacheTest : public WalkThroughTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The test parameter goes through to the harness and decides whether the display list is on.
  SegmentCacheTest() : WalkThroughTest(GetParam()) {}
  void SetUp() override {
    const TViewWindow& w = ViewWindow();
    // A 24th of the window's width is the unit for the whole scene. The faces reach 4 units to
    // either side of the centre, the cone is centred 5 units to the right with a radius of 1, and
    // the line stands 6 units to the left, so they do not overlap in plan and fit in the 12 units
    // on each side.
    const float cx = (w.xmin + w.xmax) / 2, cy = (w.ymin + w.ymax) / 2, size = (w.xmax - w.xmin) / 24;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 6; ++j) {
        TEntityRecord face;
        face.type = TEntityType::polygon;
        face.npnts = 4;
        const float x = cx + (i - 4) * size, y = cy + (j - 3) * size;
        // The height depends on the position alone, so neighbouring faces get the same z at a
        // shared corner and the surface has no steps.
        const auto z = [&](float u, float v) { return size * std::sin(u / size) * std::cos(v / size); };
        face.poly[0] = {x, y, z(x, y)};
        face.poly[1] = {x + size, y, z(x + size, y)};
        face.poly[2] = {x + size, y + size, z(x + size, y + size)};
        face.poly[3] = {x, y + size, z(x, y + size)};
        // All four edges are drawn; the segment count expected later, 48 faces of 4 edges, depends
        // on it.
        for (int k = 0; k < 4; ++k) face.isln[k] = true;
        SetNilAddress(face.firstHole);
        SetNilAddress(face.lastHole);
        // Colours run from 1 to 7 and never reach 0, the value that ExpectFreshFrame counts as an
        // empty pixel.
        face.color = static_cast<std::int16_t>(1 + (i + j) % 7);
        ASSERT_TRUE(AddEntity(face, CurrentEntityStyle(), h.layers[0]));
        // Addresses are kept in order of i, then j, so the index is 6 * i + j: faces[7] is i = 1,
        // j = 1 and faces[20] is i = 3, j = 2.
        faces.push_back(face.addr);
      }
    }
    TEntityRecord cone;
    cone.type = TEntityType::cone3d;
    cone.modmat = MakeTranslation(cx + 5 * size, cy, 0);
    cone.division = 12;
    cone.rad = size;
    cone.cent = {0, 0, 3 * size};
    cone.bang = 0;
    cone.eang = static_cast<float>(TwoPi);
    ASSERT_TRUE(AddEntity(cone, CurrentEntityStyle(), h.layers[0]));
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {cx - 6 * size, cy, 0};
    line.pt2 = {cx - 6 * size, cy + 2 * size, 4 * size};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
    TEntityRecord lit;
    ASSERT_TRUE(ReadEntity(lit, faces[7]));
    ASSERT_TRUE(AddToSelectionSet(10, lit));
    // Perspective() builds its view from these two points, so they have to be in place before a
    // test calls it.
    ViewState().SetWalkTarget(TVec3{cx, cy, 0});
    ViewState().SetWalkEye(TVec3{cx - 2 * size, cy - 14 * size, 3 * size});
  }
  // The cache switch is global; it is turned on again here so that the next test does not depend
  // on where this one stopped.
  ~SegmentCacheTest() override { SetSegmentCacheEnabled(true); }

  // The frame the step left on the screen, which must be the one a walk without the cache draws.
  void ExpectFreshFrame(const char* step) {
    // The screen has to be read before the repaint below replaces it. The area is cleared in
    // between, so nothing of the old frame can make the two pictures agree.
    const std::vector<std::uint8_t> shown = Pixels();
    SetSegmentCacheEnabled(false);
    ClearActiveScreenArea();
    RepaintDrawing(1);
    const std::vector<std::uint8_t> fresh = Pixels();
    SetSegmentCacheEnabled(true);
    EXPECT_TRUE(shown == fresh) << step;
    // Two blank pictures would also be equal. Of the 480000 pixels more than 200 must differ from
    // 0 for the comparison to mean anything.
    EXPECT_GT(800 * 600 - std::count(shown.begin(), shown.end(), 0), 200) << step << ": too little drawn";
  }
  // A step drawn from the kept segments.
  template <class Step>
  void ExpectReplayed(const char* name, Step step) {
    // The counter keeps growing over the whole run, so a step is judged by its increase and not by
    // its value.
    const std::size_t before = SegmentCacheReplays();
    step();
    EXPECT_GT(SegmentCacheReplays(), before) << name;
    ExpectFreshFrame(name);
  }
  static void Walk(std::int16_t key) {
    TVec3 eye = ViewState().WalkEye(), target = ViewState().WalkTarget();
    // The move works on local copies. They are written back so that the next step starts from
    // them, and the view is then built from the same two points.
    ASSERT_TRUE(WalkMove(key, eye, target));
    ViewState().SetWalkEye(eye);
    ViewState().SetWalkTarget(target);
    SetWalkPerspective(eye, target, ViewState().PerspectiveTilt());
  }

  std::vector<TEntityAddress> faces;
};

TEST_P(SegmentCacheTest, TurnedAndWalkedViewsDrawWhatAWalkOfTheDrawingDraws) {
  ASSERT_EQ(IsDisplayListActive(), GetParam());
  SetDisplayMode(1);
  // The first argument is the axis, 0 to 2 for x, y and z; the second is the centre mode, 1 for
  // view axes and 2 for model axes. This first turn is checked for its picture alone, not for a
  // replay.
  RotateViewStep(0, 1, true, 0.4f);
  ExpectFreshFrame("first turn");
  // The 48 faces give 192 edges, and the cone and the line must bring the count above that.
  ASSERT_GT(SegmentCacheSegmentCount(), 48u * 4);
  ExpectReplayed("turn about z in model axes", [] { RotateViewStep(2, 2, true, 0.3f); });
  ExpectReplayed("turn about y in view axes", [] { RotateViewStep(1, 1, false, 0.2f); });
  const std::vector<std::uint8_t> before = Pixels();
  // A face moved between two frames shows in the next one, and the one after is drawn from the
  // segments kept anew.
  TEntityRecord face;
  ASSERT_TRUE(ReadEntity(face, faces[20]));
  // All four corners rise by the same 40, so the face keeps its shape and only its place changes.
  // Segments kept from before the update would still show it at the old height.
  for (int k = 0; k < 4; ++k) face.poly[k].z += 40;
  ASSERT_TRUE(UpdateEntity(face));
  ClearActiveScreenArea();
  RepaintDrawing(1);
  EXPECT_FALSE(Pixels() == before) << "the moved face";
  ExpectFreshFrame("after the change");
  ExpectReplayed("turn after the change", [] { RotateViewStep(0, 2, false, 0.3f); });
  // The perspective and two walk steps.
  Perspective();
  // The change to perspective is checked for its picture alone; a replay is required again from
  // the walk steps that follow.
  ExpectFreshFrame("perspective");
  ExpectReplayed("step forward", [] { Walk(kF2); });
  ExpectReplayed("turn around the target", [] { Walk(kF5); });
}

INSTANTIATE_TEST_SUITE_P(DisplayList, SegmentCacheTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

// ---- 1074, 1076 to 1078 ----------------------------------------------------------------------

class RecordingShading final : public testing::TPortFake<TShadingPort> {
 public:
  void RunShadedRendering() override {}
  bool RunShadedRenderingWith(const TShadedRunValues& v) override {
    runs.push_back(v);
    return true;
  }
  // Notes the colour and the edge, in that order, and not the entity itself, which is why the
  // expected texts are pairs such as "4 9".
  bool ShadeEntityRecord(const TEntityRecord&, std::int16_t colour, std::int16_t edge) override {
    shaded.push_back(std::to_string(colour) + " " + std::to_string(edge));
    return true;
  }
  std::vector<TShadedRunValues> runs;
  std::vector<std::string> shaded;
};

// Both ways of copying end in Note, which turns a request into one line of text, so a test can
// compare the route and the values in a single string.
class RecordingHardCopy final : public testing::TPortFake<THardCopyPort> {
 public:
  void ScreenHardCopy() override {}
  std::int32_t HardCopyMode() override { return 7; }
  int HardCopyScreen(const THardCopyRequest& r) override { return Note("screen", r); }
  int HardCopyDrawingWindow(const THardCopyRequest& r) override { return Note("window", r); }
  int Note(const std::string& what, const THardCopyRequest& r) {
    // The line holds route, kind, target and mode, then five values without spaces. In "window 2
    // PIC 7 00010" the 7 is the mode HardCopyMode returns and the 1 is the print size.
    copies.push_back(what + " " + std::to_string(r.kind) + " " + r.target + " " + std::to_string(r.mode) + " " +
                     std::to_string(r.monochrome) + std::to_string(r.inverted) + std::to_string(r.printerFlag) +
                     std::to_string(r.printSize) + std::to_string(static_cast<int>(r.real)));
    return 0;
  }
  std::vector<std::string> copies;
};

class ShadedRunTest : public ViewRotationTest {
 protected:
  // The block as RequestMode1074 fills it.
  ShadedRunTest() {
    // The numbers differ from field to field, so a value copied to the wrong place shows up in the
    // checks.
    block.context = 5;
    block.record[0] = 11;
    block.record[155] = 22;
    block.word = 33;
    block.word2 = 2;
    block.word3 = 3;
    block.flag = 1;
    block.pending = 1;
  }
  // One test sets this global state to 3; putting it back to 0 keeps that from reaching later
  // tests.
  ~ShadedRunTest() override { Sys().shadingState = 0; }
  void RunAndAnswer() {
    // The mode gets a pointer to the block and can write to it. It then waits with the picture on
    // the screen, so a key and a second run are needed to finish it.
    h.Run(kShadedRunMode, &block);
    h.Key(' ');
    h.Run();
  }
  TMode1074Request block;
  RecordingShading shading;
  RecordingHardCopy copies;
};

TEST_F(ShadedRunTest, NoShadingDeviceLeavesAtOnce) {
  Sys().shadingState = 3;
  h.Run(kShadedRunMode, &block);
  EXPECT_TRUE(shading.runs.empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The flag stays at 1 when nothing was run, while a completed run sets it to 0, so the caller
  // can tell the two apart.
  EXPECT_EQ(block.pending, 1);
}

TEST_F(ShadedRunTest, OneRunWithTheBlocksValuesAndNoCopyWithoutATarget) {
  h.Run(kShadedRunMode, &block);
  ASSERT_EQ(shading.runs.size(), 1u);
  const TShadedRunValues& v = shading.runs[0];
  EXPECT_EQ(v.record[0], 11);
  EXPECT_EQ(v.record[155], 22);
  EXPECT_EQ(v.recordWord, 33);
  EXPECT_EQ(v.light, 2);
  EXPECT_EQ(v.quality, 3);
  EXPECT_EQ(v.flags[0], 1);
  EXPECT_EQ(block.pending, 0);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kShadedRunMode})) << "the picture waits for the user";
  h.Key(' ');
  h.Run();
  // Checked after the key has let the mode finish, so a copy made on the way out would be seen as
  // well.
  EXPECT_TRUE(copies.copies.empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ShadedRunTest, ATargetMakesOneCopyOfTheWindowOrTheScreen) {
  const struct {
    // This goes into flag3 of the block: 0 must copy the drawing window and 1 the whole screen,
    // with everything else in the request the same.
    std::uint8_t third;
    const char* want;
  } cases[] = {{0, "window 2 PIC 7 00010"}, {1, "screen 2 PIC 7 00010"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    copies.copies.clear();
    block.name = TShortString("PIC");
    block.flag3 = c.third;
    RunAndAnswer();
    EXPECT_EQ(copies.copies, (std::vector<std::string>{c.want}));
  }
}

TEST_F(ShadedRunTest, EntityRunsShadeTheirRecordAndClearTheCallersFlag) {
  TShadedEntityRequest r1078;
  r1078.value1 = 4;
  r1078.value2 = 9;
  r1078.flag = 1;
  h.Run(kShadedEntityMode, &r1078);
  TShadedEntityStateRequest r1076;
  r1076.value1 = 6;
  r1076.value2 = 2;
  r1076.flag = 1;
  h.Run(kShadedEntityStateMode, &r1076);
  TShadedEntityStateRequest r1077;
  r1077.flag = 1;
  h.Run(kShadedFrameMode, &r1077);
  // The pairs are value1 and value2 of the first two requests in the order they ran. No key is
  // queued, since these modes end without waiting for the user.
  EXPECT_EQ(shading.shaded, (std::vector<std::string>{"4 9", "6 2"})) << "1077 draws nothing";
  EXPECT_EQ(r1078.flag, 0);
  EXPECT_EQ(r1076.flag, 0);
  EXPECT_EQ(r1077.flag, 0);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace view_rotation_test
}  // namespace
}  // namespace kv
