// The highlight and the edit frame on the display's headless raster device: highlighting twice
// shows what once does, switching it off brings the plain drawing back, a walk of the highlight
// set with every switch off changes no pixel, and the frame shown and hidden leaves the image as
// it was.
//
// The display's echo port does not draw entities in a given mode yet; a stand-in over it does so
// through the display's own vectoriser, as the display is to.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/selection/selection_sets.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "engine/highlight.h"
#include "engine/ports/display.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using TPixels = std::vector<std::uint8_t>;
constexpr int kHighlightScreenWidth = 320;
constexpr int kHighlightScreenHeight = 200;

TPixels HighlightScreen() {
  TPixels bits(kHighlightScreenWidth * kHighlightScreenHeight);
  EXPECT_TRUE(DeviceGetBits(0, kHighlightScreenHeight - 1, kHighlightScreenWidth - 1, 0, bits));
  return bits;
}

class TModeDrawingEcho final : public TEchoDrawPort {
 public:
  TModeDrawingEcho() : below_(EchoDrawPort()) { InstallPort<TEchoDrawPort>(this); }
  ~TModeDrawingEcho() override { InstallPort<TEchoDrawPort>(&below_); }
  void BeginDraw() override { below_.BeginDraw(); }
  void EndDraw() override { below_.EndDraw(); }
  void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) override {
    below_.DrawWorldLine(colour, mode, x1, y1, x2, y2);
  }
  void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode) override {
    below_.DrawEchoLine(from, to, mode);
  }
  void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan) override {
    below_.DrawEchoMarker(point, mode, plan);
  }
  bool TransformPointForView(const TDisplayContext& context, TVec3& point, bool keepZ) override {
    return below_.TransformPointForView(context, point, keepZ);
  }
  void DrawEntityInMode(const TDisplayContext& context, const TEntityRecord& record, std::int16_t mode,
                        bool pickIds) override {
    TDisplayContext walk = context;
    TMat4 identity;
    SetIdentity(identity);
    below_.BeginDraw();
    VectoriseEntity(walk, record, mode, DrawViewMarker, DrawStyledSegment, identity, pickIds);
    below_.EndDraw();
  }
  void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float height, float angle,
                      float slant, float aspect) override {
    below_.DrawTextCursor(font, mode, x, y, height, angle, slant, aspect);
  }
  void ShowArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) override {
    below_.ShowArrowCursor(x, y, colour);
  }
  void RemoveArrowCursor() override { below_.RemoveArrowCursor(); }
  void ShowCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                       const TIntRect& zoom, std::int16_t zoomScale) override {
    below_.ShowCrossCursor(x, y, width, height, colour, zoom, zoomScale);
  }
  void RemoveCrossCursor() override { below_.RemoveCrossCursor(); }

 private:
  TEchoDrawPort& below_;
};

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
  TModeDrawingEcho echo;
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
