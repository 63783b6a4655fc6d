// The Bezier surface and the contour drawn through the display: a new surface shows its net once
// whatever the view's switch says, and the contour's knots are echoed as markers. KV_SHOT_DIR
// receives the pictures as PPM.
#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace bezier_contour_display_test {

constexpr int kWidth = 240, kHeight = 160;

// The ink of the columns x0..x1 and rows y0..y1, rows counted from the bottom as the drawing's y.
int InkAt(const testing::TDeviceImage& bits, int x0, int x1, int y0, int y1) {
  return testing::DeviceInk(bits, kWidth, x0, x1, kHeight - 1 - y1, kHeight - 1 - y0);
}

void Prepare() {
  RegisterPrimitiveModes();
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.1);
  UpdateViewWindow();
  TViewState& v = ViewState();
  v.SetMinCurveDivision(3);
  v.SetWorkLevel(0);
  v.SetContourMode(0);
}

// The grid from (200, 200) to (1700, 1400): net lines at x = 700 and 1200, the surface's own lines
// at quarters (x = 575, 950, 1325; y = 500, 800, 1100). Between y = 640 and 760 the column at x = 700
// holds the net line alone.
TEST(BezierContourDisplay, ANewSurfaceShowsItsNetOnce) {
  testing::TDisplayHarness h(kWidth, kHeight);
  Prepare();
  TViewState& v = ViewState();
  v.SetSurfaceDivisionS(4);
  v.SetSurfaceDivisionT(4);
  v.SetSurfaceNetShown(false);
  v.SetSurfacePointsShown(false);
  h.Command(kBezierSurfaceMode);
  h.Key(FunctionKeyCode(1));
  h.Point(200, 200);
  h.Point(1700, 1400);
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const testing::TDeviceImage drawn = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(drawn.empty());
  testing::WriteDeviceShot(drawn, kWidth, kHeight, "bezier_new_surface");
  EXPECT_GT(InkAt(drawn, 69, 71, 66, 74), 5);    // the net line at x = 700
  EXPECT_GT(InkAt(drawn, 119, 121, 66, 74), 5);  // and at x = 1200
  EXPECT_GT(InkAt(drawn, 56, 58, 66, 74), 5);    // the surface's line at x = 575

  // Cleared and drawn anew as the view's switches say.
  RepaintDrawing(0);
  RepaintDrawing(1);
  const testing::TDeviceImage redrawn = testing::DeviceImage(kWidth, kHeight);
  testing::WriteDeviceShot(redrawn, kWidth, kHeight, "bezier_redrawn");
  EXPECT_EQ(InkAt(redrawn, 69, 71, 66, 74), 0);
  EXPECT_EQ(InkAt(redrawn, 119, 121, 66, 74), 0);
  EXPECT_GT(InkAt(redrawn, 56, 58, 66, 74), 5);
}

TEST(BezierContourDisplay, ContourKnotsAreEchoedAsMarkers) {
  testing::TDisplayHarness h(kWidth, kHeight);
  Prepare();
  h.Command(kContourCommandMode);
  const int knots[3][2] = {{500, 500}, {1000, 1100}, {1600, 700}};
  for (const auto& k : knots) h.Point(static_cast<float>(k[0]), static_cast<float>(k[1]));
  h.Run();
  const testing::TDeviceImage echo = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(echo.empty());
  testing::WriteDeviceShot(echo, kWidth, kHeight, "contour_knots");
  for (const auto& k : knots) {
    SCOPED_TRACE(k[0]);
    const int x = k[0] / 10, y = k[1] / 10;
    EXPECT_GT(InkAt(echo, x - 3, x + 3, y - 3, y + 3), 3);
    // A square about the knot, hollow at its centre.
    EXPECT_EQ(InkAt(echo, x, x, y, y), 0);
  }
  // Nothing between the knots: no line is echoed.
  EXPECT_EQ(InkAt(echo, 70, 80, 70, 80), 0);
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // Leaving erases the echo.
  const testing::TDeviceImage after = testing::DeviceImage(kWidth, kHeight);
  EXPECT_EQ(InkAt(after, 0, kWidth - 1, 0, kHeight - 1), 0);
}

}  // namespace bezier_contour_display_test
}  // namespace
}  // namespace kv
