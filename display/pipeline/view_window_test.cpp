#include "display/pipeline/view_window.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

struct ViewWindowTest : ::testing::Test {
  testing::FreshContext fresh;
  ViewWindowTest() {
    Sys().graphicsOpen = 1;
    Sys().screenAreas[kAreaDrawingWindow] = TRect16{0, 0, 400, 300};
    ZoomTable().SetOrigin(1000, 2000);
    ZoomTable().SetCurrentFactor(0.5f);  // two world units per pixel
  }
};

TEST_F(ViewWindowTest, TheViewWindowFollowsZoomAndPanAndKeepsTheActiveArea) {
  Sys().screenAreas[kAreaDevice] = TRect16{0, 0, 639, 479};
  SelectScreenArea(kAreaDevice);
  UpdateViewWindow();
  const TViewWindow& v = ViewWindow();
  EXPECT_FLOAT_EQ(v.xmin, 1000);
  EXPECT_FLOAT_EQ(v.ymin, 2000);
  EXPECT_FLOAT_EQ(v.xmax, 1800);
  EXPECT_FLOAT_EQ(v.ymax, 2600);
  EXPECT_FLOAT_EQ(v.pixelSizeX, 2);
  // Pick apertures and point tolerances are measured in the view's pixels.
  EXPECT_FLOAT_EQ(GeometryState().WorldPixelSize, 2);
  EXPECT_FLOAT_EQ(v.centre.x, 1400);
  EXPECT_EQ(Sys().activeArea, kAreaDevice);
  // The world window now maps the view onto the drawing window's pixels.
  double x = 0, y = 0;
  WorldToDevice(1800, 2600, x, y);
  EXPECT_DOUBLE_EQ(x, 400);
  EXPECT_DOUBLE_EQ(y, 300);
}

TEST_F(ViewWindowTest, TheRecordingWindowAndWhetherTheViewCanBeReplayed) {
  UpdateViewWindow();
  DrawingSettings().SetShort(1016, 1);
  ComputeDisplayListWindow();
  const TViewWindow& v = ViewWindow();
  EXPECT_DOUBLE_EQ(v.listXmin, 600);  // enlarged by half the width on each side
  EXPECT_DOUBLE_EQ(v.listXmax, 2200);
  EXPECT_DOUBLE_EQ(v.listYmin, 1700);
  EXPECT_DOUBLE_EQ(v.listYmax, 2900);
  ComputeDisplayListSpace(v.listXmin, v.listYmin, v.listXmax, v.listYmax);
  SelectScreenArea(kAreaDrawingWindow);
  EXPECT_TRUE(DisplayListWindowFits(false));
  EXPECT_FALSE(WorldRectLeavesDisplayList(1000, 2000, 1800, 1800, 2600));
  EXPECT_TRUE(WorldRectLeavesDisplayList(500, 2000, 1800, 1800, 2600));  // beyond the recording
  // Zoomed in so far that the list holds fewer units than the viewport has pixels.
  EXPECT_TRUE(WorldRectLeavesDisplayList(1000, 2000, 1000.01, 1000.01, 2000.01));
}

// While the list records, selecting the drawing window again (every input read does) goes back to
// the view's own mapping: a line a command draws at once lands where the repaint puts it.
TEST_F(ViewWindowTest, SelectingTheDrawingWindowAfterARecordingMapsTheViewAgain) {
  Sys().displayListMode = 2;
  DrawingSettings().SetShort(1016, 1);
  UpdateViewWindow();
  SetupDisplayListWindow(true);
  EXPECT_TRUE(ListMappingActive());
  SelectScreenArea(kAreaDrawingWindow);
  EXPECT_FALSE(ListMappingActive());
  double x = 0, y = 0;
  WorldToDevice(1800, 2600, x, y);
  EXPECT_DOUBLE_EQ(x, 400);
  EXPECT_DOUBLE_EQ(y, 300);
  WorldToDevice(1000, 2000, x, y);
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 0);
}

// The list keeps the drawing as the recording's section box and planes cut it: switching the box,
// moving a corner or a plane's height leaves nothing the list can replay, putting it back does.
TEST_F(ViewWindowTest, AChangedSectionBoxOrPlaneIsNotReplayedFromTheList) {
  Sys().displayListMode = 2;
  DrawingSettings().SetShort(1016, 1);
  UpdateViewWindow();
  SetupDisplayListWindow(true);
  ASSERT_FALSE(DisplayListStale());
  TViewState& v = ViewState();
  const struct {
    const char* what;
    void (*change)(TViewState&);
    void (*back)(TViewState&);
  } cases[] = {
      {"box switched on", [](TViewState& s) { s.SetSectionBoxOn(true); }, [](TViewState& s) { s.SetSectionBoxOn(false); }},
      {"box corner moved", [](TViewState& s) { s.SetSectionBoxMax(TVec3{5, 5, 1}); },
       [](TViewState& s) { s.SetSectionBoxMax(TVec3{}); }},
      {"planes switched", [](TViewState& s) { s.SetWord(634, 1); }, [](TViewState& s) { s.SetWord(634, 0); }},
      {"upper plane moved", [](TViewState& s) { s.SetReal(668, 2.5f); }, [](TViewState& s) { s.SetReal(668, 0); }},
  };
  for (const auto& c : cases) {
    c.change(v);
    EXPECT_TRUE(DisplayListStale()) << c.what;
    c.back(v);
    EXPECT_FALSE(DisplayListStale()) << c.what;
  }
}

}  // namespace
}  // namespace kv
