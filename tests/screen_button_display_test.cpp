// The engine's screen elements on the display's headless device through the ports the display
// installs: a screen button's face and label reach the device's pixels; the screen areas and the
// pointer's world point come from the display's layout and view, and so do the points a command
// reads from clicks.
#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/screen_areas.h"
#include "display/testing/display_harness.h"
#include "engine/ports/display.h"
#include "engine/input/screen_button.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "platform/desktop/event_source.h"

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

// Clicks at window pixels (y from the top, as the window system gives them) reach a command as the
// world points of the view: origin (100, 50), two pixels per unit.
TEST(ClicksOnTheDevice, GiveTheViewsWorldPoints) {
  testing::TDisplayHarness h;
  ZoomTable().SetOrigin(100, 50);
  ZoomTable().SetCurrentFactor(2);
  h.Raw().Move(0, 40, 380).Then().Press(platform::kButtonLeft, 0, 40, 380).Then();
  h.Raw().Release(platform::kButtonLeft, 0, 40, 380).Then();
  h.Point(130.5f, 60);       // on a whole pixel: back exactly
  h.Point(5000.25f, -3000);  // outside the window: the view moves to it, back to the nearest pixel
  SelectScreenArea(kAreaDevice);
  const std::vector<TInputEvent> events = h.ReadEvents(3);
  EXPECT_EQ(Sys().activeArea, kAreaDevice) << "the area a mode drew in is active again";
  ASSERT_EQ(events.size(), 3u);
  EXPECT_FLOAT_EQ(events[0].point[0], 120);
  EXPECT_FLOAT_EQ(events[0].point[1], 100);
  EXPECT_FLOAT_EQ(events[1].point[0], 130.5f);
  EXPECT_FLOAT_EQ(events[1].point[1], 60);
  EXPECT_NEAR(events[2].point[0], 5000.25f, 0.25f);
  EXPECT_NEAR(events[2].point[1], -3000, 0.25f);
}

}  // namespace
}  // namespace kv
