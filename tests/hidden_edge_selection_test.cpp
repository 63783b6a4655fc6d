// A polygon's hidden edge on the display: missing from the screen, yet a selection window that
// crosses nothing but that edge still takes the polygon, and so does a window round it.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/generators/testing/generator_record.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/key_menu.h"

namespace kv {
namespace {

constexpr int kFenceScreenWidth = 320;
constexpr int kFenceScreenHeight = 200;

class HiddenEdgeSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSelectionModes();
    ZoomTable().SetOrigin(-10, -10);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    GeometryState().WorldPixelSize = 1;
    SetWindowShape(kWindowShapeRectangle);
    DrawingSettings().SetSelectionKind(1);
    block.prompt = TShortString(" k posunutí");
    block.filter = &filter;
    block.polygon = &buffer;
  }

  // A 100 x 60 rectangle at (20, 20) whose right edge is hidden.
  static TEntityRecord Rectangle() {
    return testing::RectangleWithHiddenEdge(TEntityType::polygon, {20, 20, 0}, {120, 80, 0});
  }
  static void Draw(const TEntityRecord& r, int how = kDrawDraw) {
    EditDisplayPort().BeginDeviceDraw();
    EditDisplayPort().DrawEntity(r, how);
    EditDisplayPort().EndDeviceDraw();
  }

  int WindowFinds(bool crossing, float x1, float y1, float x2, float y2) {
    h.Keys({FunctionKeyCode(3)});
    h.Point(x1, y1);
    if (crossing) h.Key(FunctionKeyCode(1));
    h.Point(x2, y2);
    h.Run(kPickSelectionMode, &block);
    int found = 0;
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(r, at); at = NextFilteredEntity(r, filter)) {
      ++found;
    }
    return found;
  }

  testing::TDisplayHarness h{kFenceScreenWidth, kFenceScreenHeight, 1};
  TEntityFilter filter;
  TSelectionPolygon buffer{};
  TSelectionRequest block;
};

int DrawnPixels() {
  const std::vector<std::uint8_t> image = testing::DeviceImage(kFenceScreenWidth, kFenceScreenHeight);
  return static_cast<int>(std::count_if(image.begin(), image.end(), [](std::uint8_t p) { return p != 0; }));
}

TEST_F(HiddenEdgeSelection, AWindowOverTheHiddenEdgeAloneStillTakesThePolygon) {
  const int blank = DrawnPixels();
  TEntityRecord gapped = Rectangle();
  ASSERT_TRUE(AddEntity(gapped, CurrentEntityStyle(), h.layers[0]));
  Draw(gapped);
  const int withGap = DrawnPixels();
  // The whole outline in its place has the edge it hid too: about 60 pixels more.
  Draw(gapped, kDrawErase);
  TEntityRecord whole = gapped;
  whole.isln[1] = true;
  Draw(whole);
  EXPECT_GT(DrawnPixels() - withGap, 50);
  EXPECT_GT(withGap - blank, 2 * 100 + 50);
  // A crossing window over the middle of the hidden edge, no vertex inside: found by that edge.
  EXPECT_EQ(WindowFinds(true, 110, 40, 130, 60), 1);
  EXPECT_EQ(WindowFinds(false, 10, 10, 130, 90), 1);  // round it
  EXPECT_EQ(WindowFinds(true, 60, 40, 80, 60), 0);    // inside, touching no edge
}

}  // namespace
}  // namespace kv
