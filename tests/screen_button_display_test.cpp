// The engine's screen elements on the display's headless device through the ports the display
// installs: a screen button's face and label reach the device's pixels; the screen areas and the
// pointer's world point come from the display's layout and view.
#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/testing/display_harness.h"
#include "engine/ports/display.h"
#include "engine/screen_button.h"

namespace kv {
namespace {

TEST(ScreenButtonOnTheDevice, FaceAndLabelAreDrawn) {
  testing::TDisplayHarness h(80, 30);
  TScreenButton button;
  InitScreenButton(button, 2, 2, "F1", 1, 2, 22, 70);
  SetScreenButtonText(button, "Kresli", "");
  DrawScreenButton(button);
  std::vector<std::uint8_t> bits(80 * 30);
  ASSERT_TRUE(DeviceGetBits(0, 29, 79, 0, bits));
  int face = 0, other = 0;
  for (const std::uint8_t c : bits) {
    face += c == ScreenButtonStyle().groups[kButtonsNormal].face;
    other += c != 0 && c != ScreenButtonStyle().groups[kButtonsNormal].face;
  }
  EXPECT_GT(face, 500);  // the face of about 66 x 18 pixels
  EXPECT_GT(other, 20);  // the bevel and the label
}

TEST(ScreenLayoutOnTheDevice, AreasAndThePointerInTheWorld) {
  testing::TDisplayHarness h(80, 30);
  const TIntRect drawing = ScreenLayoutPort().ScreenAreaRect(1);
  EXPECT_EQ((std::vector<int>{drawing.x, drawing.y, drawing.width, drawing.height}), (std::vector<int>{0, 0, 80, 30}));
  ZoomTable().SetOrigin(100, 50);
  ZoomTable().SetCurrentFactor(2);
  float world[3] = {};
  ScreenLayoutPort().PointerToWorld(10, 20, world);
  EXPECT_FLOAT_EQ(world[0], 105);
  EXPECT_FLOAT_EQ(world[1], 60);
}

}  // namespace
}  // namespace kv
