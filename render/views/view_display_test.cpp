// The drawing as a projected view shows it, on the headless graphics device: lines with heights
// repainted in the isometric view, the globe and the echo figures in exclusive-or, and a pick and
// a snap where the view shows a line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/feedback/object_snap.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"
#include "render/views/view_echoes.h"
#include "render/views/view_globe.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {

// At the fixture's factor of 0.25 pixels per unit, 64 by 48 pixels cover 256 by 192 units. With
// the origin at (-128, -96), the drawing's (0, 0) falls in the middle of the window.
constexpr int kWidth = 64, kHeight = 48;

// The vertical line rises straight up the screen; the plan line runs off to the upper right.
constexpr const char* kIsometricPicture =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "...................................1............................\n"
    "...................................1............................\n"
    "...................................1............................\n"
    "...................................1............................\n"
    "...................................1.............1..............\n"
    "...................................1...........11...............\n"
    "...................................1.........11.................\n"
    "...................................1.......11...................\n"
    "...................................1......1.....................\n"
    "...................................1....11......................\n"
    "...................................1..11........................\n"
    "...................................111..........................\n"
    "...................................1............................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n";

class ViewDisplayTest : public ::testing::Test {
 protected:
  // The order counts: the zoom table gets its values before UpdateViewWindow, and the render
  // services and modes are installed before a test repaints. The display list is off unless a
  // derived fixture asks for it.
  explicit ViewDisplayTest(bool displayList = false) : h(kWidth, kHeight, 2, displayList) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    ZoomTable().SetStep(0);
    ZoomTable().SetCurrentFactor(0.25f);
    ZoomTable().SetOrigin(-128, -96);
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    // A vertical line at the origin and a plan line beside it.
    AddLine(TVec3{0, 0, 0}, TVec3{0, 0, 60});
    // Together with the vertical line this gives extents from (0,0,0) to (80,0,60), so the
    // isometric view turns about (40,0,30).
    AddLine(TVec3{0, 0, 0}, TVec3{80, 0, 0});
  }
  void AddLine(const TVec3& a, const TVec3& b) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = a;
    r.pt2 = b;
    // A failed assertion returns from this helper alone, not from the constructor that calls it,
    // and the record is then not added to lines.
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    lines.push_back(r);
  }
  // Gives the place of a model point under the view in force at the time of the call, so it has to
  // be called after the view is set.
  static TVec3 Shown(const TVec3& p) {
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    return TransformPoint(p, m.effective);
  }
  static std::string Picture() { return testing::DevicePicture(kWidth, kHeight); }
  testing::TDisplayHarness h;
  std::vector<TEntityRecord> lines;
};

// In this view a height is drawn at sin(54.74 degrees), about 0.816 of its length: 60 units become
// 49, or roughly 12 pixels, which fits the 13 rows of the vertical stroke. The 80-unit plan line
// spans about 56.6 by 32.7 units, or 14 by 8 pixels.
TEST_F(ViewDisplayTest, LinesWithHeightsInTheIsometricView) {
  SetIsometricView();
  RepaintDrawing(1);
  const std::string picture = Picture();
  EXPECT_EQ(picture, kIsometricPicture) << picture;
  const TVec3 top = Shown(TVec3{0, 0, 60});
  // The top lies about 49 units above the foot, so 40 leaves a margin. In plan both ends would
  // fall on one spot and the difference would be 0.
  EXPECT_GT(top.y, Shown(TVec3{0, 0, 0}).y + 40);
}

TEST_F(ViewDisplayTest, GlobeAndEchoFiguresDrawnTwiceLeaveTheScreen) {
  RepaintDrawing(1);
  // Reference image for the whole test; each figure must change it when first drawn and bring it
  // back exactly when drawn again.
  const testing::TDeviceImage before = testing::DeviceImage(kWidth, kHeight);
  StoreVisibleRightEdge();
  ShowViewGlobe(true);
  EXPECT_NE(testing::DeviceImage(kWidth, kHeight), before);
  ShowViewGlobe(false);
  EXPECT_EQ(testing::DeviceImage(kWidth, kHeight), before);
  // Base point and cursor are set well apart, 80 units across and 50 up, and both lie inside the
  // window.
  Sys().basePoint[0] = -40;
  Sys().basePoint[1] = -20;
  const TVec3 cursor{40, 30, 0};
  // The image is compared after each call, so a figure that draws nothing fails the first check,
  // and one that leaves pixels behind fails the second. The cursor must be the same in both calls.
  for (void (*draw)(const TVec3&) : {DrawCameraEcho, DrawConeEcho, DrawObliqueEcho, DrawGlobeCircleEcho}) {
    draw(cursor);
    EXPECT_NE(testing::DeviceImage(kWidth, kHeight), before);
    draw(cursor);
    EXPECT_EQ(testing::DeviceImage(kWidth, kHeight), before);
  }
}

TEST_F(ViewDisplayTest, APickAndAnEndPointSnapFindTheLineWhereTheViewShowsIt) {
  SetIsometricView();
  RepaintDrawing(1);
  const TVec3 top = Shown(TVec3{0, 0, 60});
  // Height 40 is neither an end nor the midpoint of the line, so the pick has to find it along its
  // length.
  const TVec3 middle = Shown(TVec3{0, 0, 40});
  TEntityFilter filter;
  InitEntityFilter(filter);
  TEntityRecord picked;
  // The pick is one unit to the side, a quarter of a pixel at this zoom.
  ASSERT_TRUE(PickNearestEntity(picked, TVec3{middle.x + 1, middle.y, 0}, filter, false));
  // Tells the two lines apart: the vertical one ends at z 60, the plan line at z 0.
  EXPECT_EQ(picked.pt2.z, 60);
  // The kinds are a bit mask; with this single bit set, the result can come from no other kind of
  // snap.
  DrawingSettings().SetWord(snap_at::kKinds, 1u << kSnapEndPoint);
  // Starts about 2.8 units from the shown top, while the foot of the line is some 49 units below
  // it. The snap has to move the point onto the top, in view coordinates.
  TVec3 point{top.x + 2, top.y - 2, 0};
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::plain);
  InitEntityFilter(filter);
  ASSERT_TRUE(FindSnapPoint(filter, context, point, 8));
  EXPECT_NEAR(point.x, top.x, 1e-3);
  EXPECT_NEAR(point.y, top.y, 1e-3);
}

// Every view the 3D view menu gives, with the display list on: the plan was recorded into the list
// before, and what the window shows afterwards (the menu left, which takes the globe away) is what
// walking the drawing in the new view draws, never the plan replayed nor an emptied window.
struct TMenuViewCase {
  const char* name;
  // Pressed in this order after the view menu opens; the test itself adds the Shift F10 that
  // closes the menu.
  std::vector<std::int16_t> keys;
  bool isometric;  // the window shows kIsometricPicture
  bool plan;       // the window shows the plan as before
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const TMenuViewCase& c, std::ostream* os) { *os << c.name; }

class ViewMenuRedrawTest : public ViewDisplayTest, public ::testing::WithParamInterface<TMenuViewCase> {
 protected:
  ViewMenuRedrawTest() : ViewDisplayTest(true) {}
};

namespace menu_keys {
constexpr std::int16_t kF1 = 315, kF2 = 316, kF3 = 317, kF5 = 319, kF6 = 320, kF7 = 321, kShiftF10 = 349;
}  // namespace menu_keys

// Plays the keys through the view menu and keeps the picture that is left. The area is then
// cleared and the drawing repainted, and both pictures must match, so the window cannot be showing
// something left from the plan.
TEST_P(ViewMenuRedrawTest, TheWindowShowsTheChosenView) {
  const TMenuViewCase& c = GetParam();
  // Without an active display list the test would pass without exercising the recorded plan.
  ASSERT_TRUE(IsDisplayListActive());
  RepaintDrawing(1);
  const std::string plan = Picture();
  ASSERT_NE(plan.find('1'), std::string::npos);
  // The keys are queued before Run, which then consumes them as the mode asks for input.
  for (const std::int16_t key : c.keys) h.Key(key);
  h.Key(menu_keys::kShiftF10);
  h.Run(kViewMenuMode);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // Must be taken before the clearing and repainting below, which overwrite what the menu left on
  // the screen.
  const std::string shown = Picture();
  ClearActiveScreenArea();
  RepaintDrawing(1);
  EXPECT_EQ(shown, Picture()) << shown;
  // Two blank pictures would also be equal, so at least one drawn pixel is required as well.
  EXPECT_NE(shown.find('1'), std::string::npos) << "an empty window";
  if (c.isometric) {
    EXPECT_EQ(shown, kIsometricPicture) << shown;
  }
  // Checks both directions: a case marked plan must match the first picture, and any other case
  // must differ from it.
  EXPECT_EQ(shown == plan, c.plan) << shown;
}

// The text becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<TMenuViewCase>& param) { return param.param.name; }

// F2 on its own is expected to look like the plan, but after F6 and F1 it must bring the isometric
// picture back, which shows that going to the plan does not lose the parallel view. The cases with
// F7 carry a Shift F10 of their own, besides the one the test adds.
std::vector<TMenuViewCase> MenuViewCases() {
  using namespace menu_keys;
  return {
      {"Isometric", {kF6}, true, false},
      {"IsometricThenPlan", {kF6, kF1}, false, true},
      {"IsometricThenParallel", {kF6, kF1, kF2}, true, false},
      {"Parallel", {kF2}, false, true},
      {"FrontElevation", {kF7, kF3, kShiftF10}, false, false},
      {"IsometricThenFrontElevation", {kF6, kF7, kF3, kShiftF10}, false, false},
      {"SideElevation", {kF7, kF5, kShiftF10}, false, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Views, ViewMenuRedrawTest, ::testing::ValuesIn(MenuViewCases()), CaseName);

}  // namespace
}  // namespace kv
