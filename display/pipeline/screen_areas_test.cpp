/*
 * Selects screen areas and checks the viewport, sizes and mapping that result, then clears areas
 * and reads the pixels back from a headless window. The first two cases need no window: they write
 * area rectangles straight into Sys(), call SelectScreenArea and read the same shared state again.
 * ClearActiveScreenArea takes no rectangle, so the area has to be selected before it is cleared.
 * Rectangle edges are inclusive: 0 to 399 is 400 pixels.
 */
#include "display/pipeline/screen_areas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

bool operator==(const TRect16& a, const TRect16& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The context is a member, so it is constructed before the constructor body writes its area
// rectangles through Sys().
struct ScreenAreas : ::testing::Test {
  testing::FreshContext fresh;
  ScreenAreas() {
    Sys().graphicsOpen = 1;
    Sys().screenAreas[kAreaDevice] = TRect16{0, 0, 639, 479};
    Sys().screenAreas[kAreaDrawingWindow] = TRect16{0, 0, 399, 299};
    Sys().screenAreas[5] = TRect16{10, 10, 99, 89};
  }
};

TEST_F(ScreenAreas, TheSidePanelTakesTheRightQuarterOfTheDrawingWindow) {
  struct Case {
    bool panel;
    std::int16_t n;
    TRect16 viewport;
    std::int16_t besideRight;
  };
  const Case cases[] = {
      {false, 1, {0, 0, 399, 299}, 399},
      {true, 1, {0, 0, 399, 299}, 298},
      {true, 2, {0, 0, 298, 299}, 298},
      {false, 3, {300, 0, 399, 299}, 298},  // areas 2 and 3 split the window even without the panel
      {false, 5, {10, 10, 99, 89}, 399},
  };
  // The cases share one state and run in order. The last one therefore also shows that the split
  // does not stick: area 5 without the panel gives 399 again after area 3 gave 298. Column 299
  // belongs to neither part, as the left one ends at 298 and the right one starts at 300.
  for (const Case& c : cases) {
    Sys().sidePanelShown = c.panel ? 1 : 0;
    SelectScreenArea(c.n);
    EXPECT_EQ(Sys().activeArea, c.n);
    EXPECT_TRUE(Sys().viewport == c.viewport) << c.n;
    EXPECT_EQ(Sys().screenAreas[kAreaBesidePanel].right, c.besideRight) << c.n;
    // Right minus left, one less than the pixels covered: 399 for columns 0 to 399.
    EXPECT_EQ(Sys().viewportWidth, c.viewport.right - c.viewport.left);
  }
  EXPECT_EQ(Sys().drawingWidthBesidePanel, 300);
}

TEST_F(ScreenAreas, AreaZeroKeepsTheDeviceWindowAndAClosedDeviceNothing) {
  Dev().aspect = 1.25f;
  SelectScreenArea(kAreaDrawingWindow);
  EXPECT_EQ(Sys().viewportHeight, 239);  // 299 / 1.25 truncated
  // Read once the drawing window is mapped, so that an equal value later shows the device area
  // left that mapping alone.
  const double deviceY2 = DeviceMapping().deviceY2;
  SelectScreenArea(kAreaDevice);
  EXPECT_EQ(Sys().activeArea, kAreaDevice);
  EXPECT_EQ(DeviceMapping().deviceY2, deviceY2);

  Sys().graphicsOpen = 0;
  SelectScreenArea(kAreaSidePanel);
  EXPECT_EQ(Sys().activeArea, kAreaDevice);
  SelectScreenArea(8);  // no such area
  EXPECT_EQ(Sys().activeArea, kAreaDevice);
}

TEST_F(ScreenAreas, TheLayoutMapsPixelsAndPutsTheMappingBackUnlessKept) {
  SetWorldWindow(-50, -50, 50, 50);
  SetDeviceWindow(0, 0, 399, 299);
  const double xScale = DeviceMapping().xScale;
  SetupScreenLayout(false);
  EXPECT_EQ(DeviceMapping().xScale, xScale);
  SetupScreenLayout(true);
  double x = 0, y = 0;
  WorldToDevice(123, 45, x, y);
  EXPECT_DOUBLE_EQ(x, 123);
  EXPECT_DOUBLE_EQ(y, 45);
  EXPECT_EQ(Sys().drawingRect.bottom, 299);
}

TEST_F(ScreenAreas, TrackingAndClearingGoThroughTheDevice) {
  testing::FakeMessageBoxes boxes;
  THeadlessWindow window(32, 16);
  TGdtDevice device(window.Id());
  ASSERT_TRUE(device.LoadGraphicsDriver("VEZUR32"));
  SetCurrentGraphicsDevice(&device);
  // Starts at -1 so that the 0 checked below must have been written by DeviceInit.
  std::int16_t status = -1;
  DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
  ASSERT_EQ(status, 0);
  Sys().screenAreas[kAreaDevice] = TRect16{0, 0, 31, 15};
  Sys().trackDrawingWindow = 1;
  SelectScreenArea(kAreaDevice);
  EXPECT_TRUE(Sys().screenAreas[kAreaDrawingWindow] == (TRect16{0, 0, 31, 15}));
  // Colour 7 goes in first, so that a 0 read back comes from the clear and not from a window that
  // was blank already.
  DeviceFillRect(0, 0, 31, 15, 7);
  ClearActiveScreenArea();
  std::vector<std::uint8_t> bits(32);
  ASSERT_TRUE(DeviceGetBits(0, 0, 31, 0, bits));
  EXPECT_EQ(bits[0], 0);

  Sys().sidePanelShown = 1;
  SelectScreenArea(kAreaSidePanel);
  ScreenColours()[0] = 11;
  ClearActiveScreenArea();
  ASSERT_TRUE(DeviceGetBits(0, 0, 31, 0, bits));
  // Of 32 columns the panel has the last 8, 24 to 31. Column 23 still holds the 0 of the earlier
  // clear, so clearing the panel stopped at its left edge.
  EXPECT_EQ(bits[23], 0);
  EXPECT_EQ(bits[24], GetBackgroundColour());
  EXPECT_EQ(bits[31], GetBackgroundColour());
  // The device is a local of this test, so the current-device pointer is reset before the device
  // is destroyed.
  SetCurrentGraphicsDevice(nullptr);
}

}  // namespace
}  // namespace kv
