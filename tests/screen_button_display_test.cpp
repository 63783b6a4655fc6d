// A screen button of the engine drawn on the display's headless device through the port the
// display installs: its face and its label reach the device's pixels.
#include <gtest/gtest.h>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/testing/display_harness.h"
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

}  // namespace
}  // namespace kv
