// The plan view menu (1002) and the parallel view command (1003) through the display harness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/mode_registry.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "render/render_services.h"
#include "render/testing/matrix_expect.h"
#include "render/testing/view_test_setup.h"
#include "render/views/plan_parallel_modes.h"
#include "render/views/view_builders.h"
#include "render/views/view_globe.h"
#include "render/views/view_modes.h"
#include "shell/tool_windows/shell_modes.h"

namespace kv {
namespace {
namespace plan_parallel_test {

constexpr std::int16_t kF1 = 315, kF5 = 319, kF7 = 321, kF8 = 322;
constexpr std::int16_t kShiftF9 = 348, kShiftF10 = 349, kCtrlC = 3;
constexpr std::int16_t kPointMode = 3, kMenuInputMode = 11, kZoomMode = 512, kCoordinateMode = 1043;

class PlanParallelModesTest : public ::testing::Test {
 protected:
  PlanParallelModesTest() : h(800, 600) {
    testing::StartViewCommandTest();
    // The view definition stands in as a mode that leaves in the kind it is told.
    UnregisterMode(kViewDirectionPlanMode);
    RegisterMode(kViewDirectionPlanMode, DefineMode<char, void>(
                                             [this](char&) {
                                               ++definitions;
                                               SetDisplayMode(definitionKind);
                                               return kModeLeave;
                                             },
                                             [](char&) { return kModeLeave; }));
  }
  void AddLine(const TVec3& a, const TVec3& b) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = a;
    r.pt2 = b;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  }
  void SetGridOrigin(const TVec3& g) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadCurrentLayer(layer));
    layer.gridorg = g;
    ASSERT_TRUE(WriteLayer(layer));
  }
  static TVec3 GridOrigin() {
    TLayerRecord layer;
    return ReadCurrentLayer(layer) ? layer.gridorg : TVec3{};
  }
  static bool LayerSnaps() {
    TLayerRecord layer;
    return ReadCurrentLayer(layer) && layer.snapgrid;
  }
  static TViewRecord Shown() {
    TViewRecord view;
    InitViewRecord(view);
    CaptureView(view);
    return view;
  }
  // The globe's centre plus a share of its radius in the direction `angle`.
  TVec3 GlobePoint(double share, double angle = 0) {
    StoreVisibleRightEdge();
    double cx, cy, r;
    GlobeGeometry(cx, cy, r);
    return TVec3{static_cast<float>(cx + share * r * std::cos(angle)),
                 static_cast<float>(cy + share * r * std::sin(angle)), 0};
  }
  void Click(const TVec3& p) {
    h.Point(p.x, p.y);
    h.Run();
  }
  // The upper 3 x 3 of the matrix against that of `want`.
  static void ExpectRotation(const TMat4& m, const TMat4& want, float tol) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[4 * r + c], want.m[4 * r + c], tol) << r << "," << c;
  }
  static TMat4 Turn(double zAngle, double xAngle) {
    TMat4 m = MakeRotation(2, static_cast<float>(zAngle));
    PostMulMatrix(m, MakeRotation(0, static_cast<float>(xAngle)));
    return m;
  }

  testing::TDisplayHarness h;
  int definitions = 0;
  std::int16_t definitionKind = 1;
};

// A click at the globe's centre looks straight down, turned by 3 pi / 2 (exactly at the centre:
// a click lands on a pixel, whose direction from the centre is no azimuth); half the radius towards
// an azimuth looks horizontally from it; the rim and beyond are refused and change nothing.
TEST_F(PlanParallelModesTest, AGlobeClickTurnsTheViewByItsDistanceAndDirection) {
  SetTurnedParallelView(0, 0);
  ExpectRotation(Shown().parallel, Turn(3 * HalfPi, 0), 1e-6f);
  h.Run(kParallelViewMode);
  Click(GlobePoint(0));
  EXPECT_EQ(ViewState().ViewKind(), 1);
  EXPECT_NEAR(Shown().parallel.m[10], 1, 1e-3);
  const double kAzimuths[] = {0, HalfPi, Pi / 3};
  for (const double azimuth : kAzimuths) {
    Click(GlobePoint(0.5, azimuth));
    ExpectRotation(Shown().parallel, Turn(3 * HalfPi - azimuth, -HalfPi), 2e-2);
    EXPECT_NEAR(Shown().parallel.m[10], 0, 2e-2) << "a horizontal view: z lies in the screen";
  }
  const TMat4 before = Shown().parallel;
  h.ClearShown();
  Click(GlobePoint(1.05));
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{599}"}));
  testing::ExpectMatrix(Shown().parallel, before);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kParallelViewMode, kPointMode}));
}

// F1 turns about the view state's centre of rotation, with the grid origin moved into the view
// plane; the view's centre is the rotation centre moved along its own direction to the origin's depth.
TEST_F(PlanParallelModesTest, TheIsometricViewPutsTheGridOriginAtDepthZero) {
  AddLine(TVec3{0, 0, 0}, TVec3{1000, 500, 300});
  SetDisplayMode(1);  // defined: the centre of rotation is the one the view state holds
  const TVec3 c{200, 100, 50}, g{120, -40, 30};
  ViewState().SetViewCentre(c);
  SetGridOrigin(g);
  h.Key(kF1);
  h.Run(kParallelViewMode);
  const TViewRecord view = Shown();
  ExpectRotation(view.parallel, Turn(Pi / 4, -0.9553166), 1e-6f);
  EXPECT_NEAR(TransformPoint(g, view.parallel).z, 0, 1e-3);
  // The centre of rotation keeps its place on the screen.
  const TVec3 shownCentre = TransformPoint(c, view.parallel);
  EXPECT_NEAR(shownCentre.x, c.x, 1e-3);
  EXPECT_NEAR(shownCentre.y, c.y, 1e-3);
  const TVec3 u = NormaliseVec(c);
  const float along = DotVec(u, SubVec(c, g));
  EXPECT_NEAR(view.camera1.x, c.x - u.x * along, 1e-3);
  EXPECT_NEAR(view.camera1.z, c.z - u.z * along, 1e-3);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5271}"}));
}

// A parallel view never defined turns about the drawing's extents centre at the plan's scale.
TEST_F(PlanParallelModesTest, TheFirstViewTurnsAboutTheExtentsCentre) {
  AddLine(TVec3{0, 0, 0}, TVec3{1000, 600, 0});
  ASSERT_TRUE(ViewState().ViewKindUndefined(1));
  h.Key(kF1);
  h.Run(kParallelViewMode);
  const TVec3 c = ViewState().ViewCentre();
  EXPECT_NEAR(c.x, 500, 1e-2);
  EXPECT_NEAR(c.y, 300, 1e-2);
  TViewRecord plan;
  InitViewRecord(plan);
  ASSERT_TRUE(ReadViewOfKind(plan, 0));
  EXPECT_EQ(Shown().zoom, plan.zoom);
}

// F7 gives the identity matrices at the plan's zoom, however the parallel view was zoomed.
TEST_F(PlanParallelModesTest, TheTopViewIsTheIdentityAtThePlansZoom) {
  SetGlobeParallelView(1, -1);
  ZoomTable().SetCurrentFactor(ZoomTable().CurrentFactor() * 4);
  UpdateViewWindow();
  h.Key(kF7);
  h.Run(kParallelViewMode);
  TViewRecord plan;
  InitViewRecord(plan);
  ASSERT_TRUE(ReadViewOfKind(plan, 0));
  const TViewRecord view = Shown();
  testing::ExpectMatrix(view.parallel, MakeTranslation(0, 0, 0));
  testing::ExpectMatrix(view.perspective, MakeTranslation(0, 0, 0));
  EXPECT_EQ(view.zoom, plan.zoom);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5560}"}));
}

// F8 asks the fixed view point through the coordinate input: its F1 takes the extents centre, a
// point is taken as it is, Shift+F10 keeps the point; each goes back to the globe.
TEST_F(PlanParallelModesTest, F8SetsTheFixedViewPoint) {
  AddLine(TVec3{0, 0, 0}, TVec3{800, 400, 0});
  h.Keys({kF8, kF1});
  h.Run(kParallelViewMode);
  TVec3 min, max, centre;
  GetDrawingExtents(min, max, centre, true);
  EXPECT_EQ(ViewState().ViewPickPoint().x, centre.x);
  EXPECT_EQ(ViewState().ViewPickPoint().y, centre.y);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5602}"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kParallelViewMode, kPointMode}));
  h.Keys({kF8, kShiftF10});
  h.Run();
  EXPECT_EQ(ViewState().ViewPickPoint().x, centre.x);
  h.Key(kF8);
  h.Run();
  ASSERT_GE(h.Frames().size(), 3U);
  EXPECT_EQ(h.Frames()[2], kCoordinateMode);
  h.Key(kCtrlC);
  h.Run();
}

// F5 calls the view definition: back in a projected view the command goes on, in the plan it ends.
TEST_F(PlanParallelModesTest, TheViewDefinitionEndingInThePlanEndsTheCommand) {
  h.Key(kF5);
  h.Run(kParallelViewMode);
  EXPECT_EQ(definitions, 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kParallelViewMode, kPointMode}));
  definitionKind = 0;
  h.Key(kF5);
  h.Run();
  EXPECT_EQ(definitions, 2);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(ViewState().Flag(view_at::kGlobeVisible));
}

// The layer's snap byte is cleared only while the globe waits: no way out leaves it cleared.
TEST_F(PlanParallelModesTest, TheLayersSnapByteIsGivenBackOnEveryWayOut) {
  const struct {
    const char* what;
    std::vector<std::int16_t> keys;
  } kWays[] = {
      {"cancel at the globe", {kCtrlC}},
      {"cancel in the view point", {kF8, kCtrlC}},
      {"cancel in the zoom", {kShiftF9, kCtrlC}},
      {"back", {kShiftF10}},
      {"a view made, then back", {kF1, kF7, kShiftF10}},
  };
  for (const auto& way : kWays) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadCurrentLayer(layer));
    layer.snapgrid = true;
    ASSERT_TRUE(WriteLayer(layer));
    h.Run(kParallelViewMode);
    EXPECT_FALSE(LayerSnaps()) << way.what << ": a globe click is not snapped";
    for (std::int16_t k : way.keys) h.Key(k);
    h.Run();
    EXPECT_TRUE(LayerSnaps()) << way.what;
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << way.what;
    EXPECT_FALSE(ViewState().Flag(view_at::kGlobeVisible)) << way.what;
  }
}

// 1002 shows the plan; F1 calls the view definition (which ends the menu when it leaves the plan),
// Shift+F9 the zoom, Shift+F10 leaves.
TEST_F(PlanParallelModesTest, ThePlanMenuCallsTheDefinitionAndTheZoom) {
  SetDisplayMode(1);
  definitionKind = 0;
  h.Key(kF1);
  h.Run(kPlanViewMenuMode);
  EXPECT_EQ(ViewState().ViewKind(), 0);
  EXPECT_EQ(definitions, 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kPlanViewMenuMode, kMenuInputMode, kPointMode}));
  h.Key(kShiftF9);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kPlanViewMenuMode, kZoomMode, kPointMode}));
  h.Key(kShiftF10);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kPlanViewMenuMode, kMenuInputMode, kPointMode}));
  definitionKind = 1;
  h.Key(kF1);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ViewState().ViewKind(), 1);
}

}  // namespace plan_parallel_test
}  // namespace
}  // namespace kv
