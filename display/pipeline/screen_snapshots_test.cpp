/*
 * Saves parts of a patterned 64 x 48 screen, clears it, restores them and compares every pixel, so
 * that a copy one column short or one row off shows up. The fixture paints the pattern through the
 * device before each test, and the tests then go through the byte copy, the memory image and BMP
 * files in turn. Clearing between save and restore is what gives the comparison its force: any
 * pattern seen afterwards can only have come from the copy. The file tests switch canStretch in
 * the device's entry table to reach both ways of drawing a loaded picture.
 */
#include "display/pipeline/screen_snapshots.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <filesystem>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

constexpr int kSnapWidth = 64, kSnapHeight = 48;

// Values run from 1 to 250 and never hit 0, the colour of a cleared screen. A step in x changes
// the value by 3 and a step in y by 5, modulo 250, so a shift by one pixel is noticed. At (5, 33)
// it is 15 + 165 + 1 = 181.
std::uint8_t SnapPatternAt(int x, int y) { return static_cast<std::uint8_t>((3 * x + 5 * y) % 250 + 1); }

struct ScreenSnapshots : ::testing::Test {
  testing::TDisplayHarness h{kSnapWidth, kSnapHeight};
  ScreenSnapshots() { FillPattern(); }

  static void FillPattern() {
    std::vector<std::uint8_t> bits;
    // Rows are pushed from the top down, the order in which DevicePutBits takes them.
    for (int y = kSnapHeight - 1; y >= 0; --y) {
      for (int x = 0; x < kSnapWidth; ++x) bits.push_back(SnapPatternAt(x, y));
    }
    ASSERT_TRUE(DevicePutBits(0, kSnapHeight - 1, kSnapWidth - 1, 0, bits));
  }
  static void Clear() { DeviceFillRect(0, 0, kSnapWidth - 1, kSnapHeight - 1, 0); }
  static int Pixel(int x, int y) {
    std::vector<std::uint8_t> one(1);
    DeviceGetBits(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), one);
    return one[0];
  }
  // The pattern in x1..x2, y1..y2 and colour 0 everywhere else.
  static void ExpectPatternOnlyIn(int x1, int y1, int x2, int y2) {
    // An empty rectangle such as (0, 0, -1, -1) has no inside, so the same helper then checks that
    // the whole screen is 0.
    for (int y = 0; y < kSnapHeight; ++y) {
      for (int x = 0; x < kSnapWidth; ++x) {
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(Pixel(x, y), inside ? SnapPatternAt(x, y) : 0) << x << ", " << y;
      }
    }
  }
};

TEST_F(ScreenSnapshots, TheByteCopyWidensTheRectangleToSidesOfFourAndPutsItBackExactly) {
  // (10, 10, 20, 20) widens to 8 .. 22, 15 pixels, raised to 16: x and y 8 to 23, in either order.
  for (const auto& corners : {std::array{10, 10, 20, 20}, std::array{20, 20, 10, 10}}) {
    // Painted again for each pass, because the pass before left the screen cleared outside the
    // restored square.
    FillPattern();
    ASSERT_EQ(SaveScreenBits(corners[0], corners[1], corners[2], corners[3]), 0);
    EXPECT_EQ(SavedScreenBitsSize(), 256U);
    Clear();
    ASSERT_EQ(RestoreScreenBits(corners[0], corners[1], corners[2], corners[3]), 0);
    ExpectPatternOnlyIn(8, 8, 23, 23);
    EXPECT_EQ(SavedScreenBitsSize(), 0U);
    // The successful restore released the copy, so a second one finds nothing to put back.
    EXPECT_EQ(RestoreScreenBits(corners[0], corners[1], corners[2], corners[3]), -1);
  }
}

TEST_F(ScreenSnapshots, TheByteCopyRefusesRectanglesOffTheScreenAndARestoreWithoutASave) {
  EXPECT_EQ(RestoreScreenBits(10, 10, 20, 20), -1);
  ASSERT_EQ(SaveScreenBits(10, 10, 20, 20), 0);
  EXPECT_EQ(SaveScreenBits(5, 5, 0, 20), -2);
  EXPECT_EQ(SaveScreenBits(5, 5, 20, -1), -2);
  EXPECT_EQ(SavedScreenBitsSize(), 256U);  // the copy saved before stays
  // A y2 of 0 is refused before the copy is looked at, so the restore further down still works.
  EXPECT_EQ(RestoreScreenBits(10, 10, 20, 0), -1);
  // Another rectangle than the one saved writes nothing and keeps the copy.
  EXPECT_EQ(RestoreScreenBits(10, 10, 30, 20), -1);
  Clear();
  EXPECT_EQ(RestoreScreenBits(10, 10, 20, 20), 0);
  ExpectPatternOnlyIn(8, 8, 23, 23);
}

TEST_F(ScreenSnapshots, TheMemoryImagePutsBackTheWidenedRectangleExactly) {
  EXPECT_EQ(RestoreScreenFromBitmap(10, 10), 0);
  ASSERT_NE(SaveScreenToBitmap(10, 12, 20, 30), 0);
  Clear();
  ASSERT_NE(RestoreScreenFromBitmap(10, 12), 0);
  // 10 to 20 widens to 8 to 22 and 12 to 30 to 10 to 32, with no rounding to 4 on this path. The
  // restore is given the save's own x1 and y1 and takes off the 2 pixels itself.
  ExpectPatternOnlyIn(8, 10, 22, 32);
  EXPECT_EQ(RestoreScreenFromBitmap(10, 12), 0);
}

TEST_F(ScreenSnapshots, ABmpFileOfARectangleLoadsBackOntoTheScreen) {
  testing::TTempFolder folder("kv_snap");
  // Corners in any order; sides raised to multiples of 4 (11 x 9 gives 12 x 12).
  ASSERT_EQ(SaveScreenRectToBmpFile(15, 5, 30, folder.Path("shot.tmp"), 22), 0);
  // The name was given as shot.tmp; its extension is replaced by .bmp, not added to.
  ASSERT_TRUE(std::filesystem::exists(folder.Path("shot.bmp")));
  platform::TBmpImage image;
  ASSERT_TRUE(platform::ReadBmpFile(folder.Path("shot"), image));
  EXPECT_EQ(image.width, 12);
  EXPECT_EQ(image.height, 12);
  // The rows 22 to 30 are 9 and grow upward to 12, so the top row of the file is y = 33.
  EXPECT_EQ(image.pixels[0], SnapPatternAt(5, 33));  // the top-left pixel first
  EXPECT_EQ(image.palette.size(), 256U);
  for (const bool stretch : {true, false}) {
    // The same file has to give the same pixels by the stretch blit and by the plain byte write.
    h.display.device.EntryTable()->canStretch = stretch;
    Clear();
    EXPECT_EQ(LoadBmpFileToScreen(5, 22, folder.Path("shot")), 0);
    ExpectPatternOnlyIn(5, 22, 16, 33);
  }
}

TEST_F(ScreenSnapshots, ADamagedOrMissingBmpFileLoadsNothing) {
  testing::TTempFolder folder("kv_snap");
  ASSERT_EQ(SaveScreenRectToBmpFile(0, 7, 0, folder.Path("good"), 7), 0);
  const std::string good = testing::ReadFileBytes(folder.Path("good.bmp"));
  // The last 5 bytes are pixel data, so the header still promises more than the file contains.
  testing::WriteFileBytes(folder.Path("cut.bmp"), good.substr(0, good.size() - 5));
  std::string forged = good;
  // Byte 22 is the lowest byte of the height in a BMP header; the saved picture has 8 rows.
  forged[22] = 100;  // more rows than the file holds
  testing::WriteFileBytes(folder.Path("forged.bmp"), forged);
  for (const bool stretch : {true, false}) {
    h.display.device.EntryTable()->canStretch = stretch;
    for (const char* name : {"cut", "forged", "missing"}) {
      Clear();
      EXPECT_FALSE(LoadBmpFileOntoScreen(0, 0, folder.Path(name))) << name;
      EXPECT_EQ(LoadBmpFileToScreen(0, 0, folder.Path(name)), 0) << name;
      ExpectPatternOnlyIn(0, 0, -1, -1);
    }
  }
}

TEST_F(ScreenSnapshots, WithoutStretchingTheFilesColoursFrom16OnGoToTheDevice) {
  testing::TTempFolder folder("kv_snap");
  platform::TBmpImage image;
  image.width = 4;
  image.height = 1;
  image.pixels = {1, 17, 18, 200};
  // Red equals the index while green and blue are fixed at 7 and 9, so a colour read back tells
  // which entry it came from.
  for (int i = 0; i < 256; ++i) image.palette.push_back({static_cast<std::uint8_t>(i), 7, 9});
  ASSERT_TRUE(platform::WriteBmpFile(folder.Path("colours"), image));
  std::int16_t r = 0, g = 0, b = 0;
  DeviceQueryPaletteRGB(1, r, g, b);
  // Entry 1 is noted before loading, since the file holds a colour for it too and the check below
  // needs the device's own.
  const std::int16_t before[3] = {r, g, b};
  h.display.device.EntryTable()->canStretch = false;
  ASSERT_TRUE(LoadBmpFileOntoScreen(3, 4, folder.Path("colours")));
  DeviceQueryPaletteRGB(17, r, g, b);
  EXPECT_EQ(r, 17);
  EXPECT_EQ(g, 7);
  EXPECT_EQ(b, 9);
  DeviceQueryPaletteRGB(1, r, g, b);  // the system's first 16 stay
  EXPECT_EQ(r, before[0]);
  EXPECT_EQ(g, before[1]);
  EXPECT_EQ(b, before[2]);
  // The picture starts at x = 3, so x = 4 and x = 6 are its second and fourth pixels. Their
  // indices 17 and 200 arrive unchanged; only the palette behind them was altered.
  EXPECT_EQ(Pixel(4, 4), 17);
  EXPECT_EQ(Pixel(6, 4), 200);
}

}  // namespace
}  // namespace kv
