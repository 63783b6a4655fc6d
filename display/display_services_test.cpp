// The display's services as the lower folders reach them through their ports, in the engine
// harness with the headless device.
#include "display/display_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "database/ports/display.h"
#include "database/ports/symbols.h"
#include "display/pipeline/palette.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/display.h"

namespace kv {
namespace {

TEST(DisplayServices, TheLowerFoldersReachTheDeviceTheAreasAndTheColourNames) {
  testing::TDisplayHarness h(64, 48);
  EXPECT_EQ(Sys().screenAreas[0].right, 63);
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  EXPECT_EQ(width, 63);  // the view's extent: from the first pixel to the last
  EXPECT_EQ(height, 47);
  Dev().aspect = 1.25f;  // taller pixels: the view's height counts fewer of them
  DrawingWindowPort().DrawingWindowSize(width, height);
  EXPECT_EQ(height, 37);
  Dev().aspect = 1;

  SymbolServicesPort().SelectScreenArea(0);
  EXPECT_EQ(Sys().activeArea, 0);
  DeviceFillRect(0, 0, 63, 47, 6);
  std::vector<std::uint8_t> row(64);
  DisplayPort().DeviceGetBits(0, 10, 63, row.data(), 64);
  EXPECT_EQ(row[40], 6);
  row[3] = 9;
  DisplayPort().DevicePutBits(0, 10, 63, row.data(), 64);
  std::vector<std::uint8_t> back(1);
  ASSERT_TRUE(DeviceGetBits(3, 10, 3, 10, back));
  EXPECT_EQ(back[0], 9);

  TShortString name, direct;
  StyleInfoPort().GetColourNameText(2, true, name);
  GetColourNameText(2, true, direct);
  EXPECT_EQ(name.View(), direct.View());
  EXPECT_NE(name.View(), "2");  // the palette's name, not the stand-in's number
}

}  // namespace
}  // namespace kv
