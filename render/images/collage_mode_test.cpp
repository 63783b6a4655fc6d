// The image collage: its zoom steps, the painted spots clipped to the window, the golden device
// pictures of a POF and a BMP picture placed at a zoom step, and painting run through mode 1099.
#include "render/images/collage_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"
#include "render/images/pof_file.h"
#include "render/render_services.h"
#include "render/testing/image_view.h"

namespace kv {
namespace {
namespace collage_test {

constexpr int kWidth = 16, kHeight = 10;
// Counts from 1, so F(4) is three codes after kKeyF1.
constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }

TEST(Collage, ZoomStepsSkipMinusOneToOneAndStopAtTheirEnds) {
  int z = 1;
  z = NextZoomStep(z, false);
  EXPECT_EQ(z, -2);
  z = NextZoomStep(z, false);
  EXPECT_EQ(z, -3);
  // Enlarging from -2 passes through -1, and only the next step jumps to 2.
  EXPECT_EQ(NextZoomStep(-2, true), -1);
  EXPECT_EQ(NextZoomStep(-1, true), 2);
  EXPECT_EQ(NextZoomStep(9, true), 9);
  EXPECT_EQ(NextZoomStep(-10, false), -10);
  // Worked from both branches: step 2 gives 10 - 2 = 8, step -10 gives 8 + 10 = 18.
  const struct {
    int z, index;
  } indices[] = {{1, 9}, {2, 8}, {9, 1}, {-2, 10}, {-10, 18}};
  for (const auto& c : indices) EXPECT_EQ(ZoomStepScaleIndex(c.z), c.index) << c.z;
}

class CollageTest : public ::testing::Test {
 protected:
  // The display is built before the body runs, and the mode must be registered before a test can
  // run it by number.
  CollageTest() : h(kWidth, kHeight, 2) {
    testing::SetUpImageView();
    RegisterCollageMode();
    Clear();
  }
  static void Clear() { DeviceFillRect(0, 0, kWidth - 1, kHeight - 1, 0); }
  // The top device row comes first in the text: with 10 rows, the first line is y = 9 and the last
  // is y = 0.
  static std::string Picture() { return testing::DevicePicture(kWidth, kHeight); }

  testing::TTempFolder folder{"kv_collage"};
  testing::TDisplayHarness h;
  testing::FakeMessageBoxes boxes;
};

TEST_F(CollageTest, ABrushOfHalfSizeTwoPaintsFiveByFiveClippedAtTheLeftBorder) {
  const TOutputWindow window = GetOutputWindowRect();
  ASSERT_EQ(window.x1, 0);
  // Columns -1 to 3 are wanted and 0 to 3 remain, hence four digits; rows 2 to 6 are the fourth to
  // eighth lines of text.
  PaintSpot(1, 4, 2, 5, window);
  // Far enough from the borders to keep all five columns, 8 to 12.
  PaintSpot(10, 4, 2, 0xC, window);
  EXPECT_EQ(Picture(),
            "................\n"
            "................\n"
            "................\n"
            "5555....CCCCC...\n"
            "5555....CCCCC...\n"
            "5555....CCCCC...\n"
            "5555....CCCCC...\n"
            "5555....CCCCC...\n"
            "................\n"
            "................\n");
}

TEST_F(CollageTest, PicturesArePlacedAtTheirZoomStep) {
  TPofImage pof;
  pof.width = 6;
  pof.height = 4;
  // The values run along the diagonals, so a wrong row or column shows. Row 0 is 1 2 3 4 5 6 and
  // row 2 is 3 4 5 6 1 2; taking every second pixel leaves 135 and 351.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) pof.pixels.push_back(static_cast<std::uint8_t>(1 + (x + y) % 6));
  folder.Write("s.pof", EncodePof(pof));
  // A POF at zoom -2: every second pixel of every second row.
  EXPECT_EQ(DrawCollagePicture(1, 1, folder.Path("s.pof"), -2, false, false, false, false), 0);
  EXPECT_EQ(Picture(),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            ".135............\n"
            ".351............\n"
            "................\n");
  // A BMP at zoom 2: every pixel 2 x 2.
  Clear();
  platform::TBmpImage bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.bitsPerPixel = 8;
  // The bitmap gets the display's own first 16 colours, so the digits in the result can be
  // compared with the indexes in its pixels.
  for (int i = 0; i < 16; ++i) {
    const TRgb c = GetPaletteRGB(i);
    bmp.palette.push_back({c.red, c.green, c.blue});
  }
  bmp.pixels = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(platform::WriteBmpFile(folder.Path("p.bmp"), bmp));
  // The 3 x 2 picture becomes 6 x 4 with its lower-left corner at (2, 1), so it fills columns 2 to
  // 7 and rows 1 to 4.
  EXPECT_EQ(DrawCollagePicture(2, 1, folder.Path("p.bmp"), 2, false, false, false, false), 0);
  EXPECT_EQ(Picture(),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "..112233........\n"
            "..112233........\n"
            "..445566........\n"
            "..445566........\n"
            "................\n");
}

TEST_F(CollageTest, PaintingRunsUntilShiftF10AndTheCollageLeaves) {
  CurrentEntityStyle().color = 4;
  // All input is queued before the mode runs: F4 for the brush, 1 as its half size, then one
  // point.
  h.Key(F(4));
  h.Text("1");
  h.Point(5, 5);
  // The first key ends the painting and shows the menu, the second leaves the mode.
  h.Keys({kBackKey, kBackKey});
  h.Run(kCollageMode);
  const std::string picture = Picture();
  // A half size of 1 covers columns and rows 4 to 6, which makes 3 x 3 = 9 pixels.
  EXPECT_EQ(std::count(picture.begin(), picture.end(), '4'), 9) << picture;
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

}  // namespace collage_test
}  // namespace
}  // namespace kv
