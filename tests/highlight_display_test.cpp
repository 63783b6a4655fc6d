// The highlight and the edit frame on the display's headless raster device: highlighting twice
// shows what once does, switching it off brings the plain drawing back, a walk of the highlight
// set with every switch off changes no pixel, and the frame shown and hidden leaves the image as
// it was.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using TPixels = std::vector<std::uint8_t>;
constexpr int kHighlightScreenWidth = 320;
constexpr int kHighlightScreenHeight = 200;

TPixels HighlightScreen() { return testing::DeviceImage(kHighlightScreenWidth, kHighlightScreenHeight); }

class HighlightOnTheDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ZoomTable().SetOrigin(-10, -10);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    Dev().hiliteColor = 12;
    Dev().hiliteLinetype = 1;
    lines[0] = testing::TDrawingFixture::Line(0, 0);
    lines[0].pt2 = {150, 60, 0};
    lines[1] = testing::TDrawingFixture::Line(20, 100);
    lines[1].pt2 = {200, 30, 0};
    for (TEntityRecord& r : lines) {
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
      EditDisplayPort().BeginDeviceDraw();
      EditDisplayPort().DrawEntity(r, kDrawDraw);
      EditDisplayPort().EndDeviceDraw();
    }
    plain = HighlightScreen();
  }

  testing::TDisplayHarness h{kHighlightScreenWidth, kHighlightScreenHeight, 1};
  TEntityRecord lines[2];
  TPixels plain;
};

TEST_F(HighlightOnTheDevice, TwiceShowsWhatOnceDoesAndOffBringsThePlainDrawingBack) {
  DrawEntityHighlight(true, lines[0], true, false);
  const TPixels once = HighlightScreen();
  ASSERT_NE(once, plain);
  DrawEntityHighlight(true, lines[0], true, false);
  EXPECT_EQ(HighlightScreen(), once);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 1);
  WalkHighlightSet(false, false, false);
  EXPECT_EQ(HighlightScreen(), once);
  DrawEntityHighlight(true, lines[1], true, false);
  RedrawSelectionHighlight(true, true);
  EXPECT_EQ(HighlightScreen(), plain);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
}

TEST_F(HighlightOnTheDevice, TheEditFrameShownAndHiddenLeavesTheImage) {
  TEditFrame frame;
  frame.SetCorners({10, 10, 0}, {120, 80, 0});
  frame.Show();
  EXPECT_NE(HighlightScreen(), plain);
  frame.Hide();
  EXPECT_EQ(HighlightScreen(), plain);
}

}  // namespace
}  // namespace kv
