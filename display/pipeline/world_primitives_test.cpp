/*
 * Checks how world lines and markers reach their outputs: device pixels, a display list, or a
 * redirected bitmap or DWF target. A fixture paints a small window in the background colour and
 * reads pixels back, while recorders turn calls to the other outputs into strings. Output state
 * such as the current driver, the targets, the redirect and the list mode is global, so a test
 * that sets it must put it back. Recorders live on the test's stack, and their pointers are
 * cleared before they go out of scope.
 */
#include "display/pipeline/world_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/testing/display_harness.h"
#include "display/testing/recording_display_list.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/test_values.h"

namespace kv {
namespace {

// A 16 x 16 window showing the world (0, 0) .. (15, 15) one unit per pixel, on a background of
// colour 15.
struct WorldPrimitives : ::testing::Test {
  // A member, so the harness is ready before the constructor body sets the window and paints.
  testing::TDisplayHarness h{16, 16};
  WorldPrimitives() {
    SetWorldWindow(0, 0, 15, 15);
    ScreenColours()[0] = 15;
    // Painting everything in 15 makes that value mean untouched in the pixel checks below.
    DeviceFillRect(0, 0, 15, 15, 15);
  }
  static std::vector<std::uint8_t> Pixels() {
    std::vector<std::uint8_t> bits(16 * 16);
    EXPECT_TRUE(DeviceGetBits(0, 15, 15, 0, bits));
    return bits;
  }
  // The bits are read from y 15 down to y 0, so the top row comes first. Pixel (7, 3) is at index
  // (15 - 3) * 16 + 7 = 199.
  static int Pixel(int x, int y) { return Pixels()[static_cast<std::size_t>((15 - y) * 16 + x)]; }
};

TEST_F(WorldPrimitives, DrawEraseAndExclusiveOrOnTheDevice) {
  DrawWorldLine(5, kModeDraw, 0, 3, 15, 3);
  EXPECT_EQ(Pixel(7, 3), 5);
  DrawWorldLine(15, kModeDraw, 0, 4, 15, 4);  // the background colour is drawn as 0
  EXPECT_EQ(Pixel(7, 4), 0);

  // Erasing leaves the background, not a black line.
  DrawWorldLine(5, kModeErase, 0, 3, 15, 3);
  DrawWorldLine(5, 7, 0, 4, 15, 4);  // any other mode erases too
  EXPECT_EQ(Pixel(7, 3), 15);
  EXPECT_EQ(Pixel(7, 4), 15);

  DrawWorldLine(9, kModeDraw, 0, 0, 15, 15);
  const std::vector<std::uint8_t> drawn = Pixels();
  // This diagonal crosses the one in colour 9, so the second pass must restore line pixels as well
  // as background.
  DrawWorldLine(6, kModeExclusiveOr, 0, 15, 15, 0);
  EXPECT_NE(Pixels(), drawn);
  DrawWorldLine(6, kModeExclusiveOr, 0, 15, 15, 0);
  EXPECT_EQ(Pixels(), drawn);
  DrawWorldLine(5, kModeDraw, 0, 9, 15, 9);  // drawn, not inverted: the device is back to normal
  // The repeat matters: were exclusive-or still set, the second line would cancel the first and
  // the pixel would read 15.
  DrawWorldLine(5, kModeDraw, 0, 9, 15, 9);
  EXPECT_EQ(Pixel(2, 9), 5);
}

TEST_F(WorldPrimitives, ClippedToTheWorldWindowAndNothingWhileClosedOrNotANumber) {
  // The line overshoots on both sides, so both edge columns, x 0 and x 15, must be reached.
  DrawWorldLine(5, kModeDraw, -1000, 8, 1000, 8);
  EXPECT_EQ(Pixel(0, 8), 5);
  EXPECT_EQ(Pixel(15, 8), 5);
  DrawWorldLine(5, kModeDraw, 20, 20, 30, 30);  // wholly outside
  DrawWorldLine(5, kModeDraw, testing::kNaNDouble, 2, 10, 2);
  EXPECT_EQ(Pixel(5, 2), 15);
  Sys().graphicsOpen = 0;
  DrawWorldLine(5, kModeDraw, 0, 1, 15, 1);
  // Opened again before the check, so the pixel is read from an open display.
  Sys().graphicsOpen = 1;
  EXPECT_EQ(Pixel(5, 1), 15);
}

// Writes each line as "x1,y1,x2,y2 colour;" into one string, so a single comparison checks values,
// order and number of lines.
struct RecordingTarget final : TWorldLineTarget {
  std::string lines;
  void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int32_t colour) override {
    lines += std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," + std::to_string(y2) +
             " " + std::to_string(colour) + ";";
  }
};

TEST_F(WorldPrimitives, RedirectedLinesGoUnclippedToTheirTarget) {
  RecordingTarget bitmap, dwf;
  SetBitmapTarget(&bitmap);
  SetDwfTarget(&dwf);
  SetPaletteRed(4, 1);
  SetPaletteGreen(4, 2);
  SetPaletteBlue(4, 3);
  Sys().outputRedirect = kRedirectColourBitmap;
  DrawWorldLine(4, kModeDraw, 1, 2, 40000, 3);
  Sys().outputRedirect = kRedirectMonoBitmap;
  DrawWorldLine(4, kModeDraw, 1, 2, 3, 4);
  Sys().outputRedirect = kRedirectDwf;
  DrawWorldLine(4, kModeDraw, 1, 2, 3, 4);
  Sys().outputRedirect = kRedirectScreen;
  // The palette entry 1, 2, 3 becomes 1 + 2 * 256 + 3 * 65536 = 197121, red in the low byte. The x
  // of 40000 stops at 32767, the largest 16-bit value, and the mono bitmap gets -1 for the colour.
  EXPECT_EQ(bitmap.lines, "1,-2,32767,-3 197121;1,-2,3,-4 -1;");  // y negated, clamped, RGB
  // The DWF target gets y unchanged and the colour number itself, not its RGB value.
  EXPECT_EQ(dwf.lines, "1,2,3,4 4;");
  SetBitmapTarget(nullptr);
  SetDwfTarget(nullptr);
}

TEST_F(WorldPrimitives, WithoutADisplayListInUseMarkersGoToTheDeviceAndExclusiveOrUndoesThem) {
  testing::TRecordingDisplayList list;
  SetCurrentDisplayListDriver(&list);  // loaded but not in use (mode 0)
  int ink = 0;
  for (std::int16_t kind = 0; kind <= 4; ++kind) {
    DrawWorldMarker(kind, 5, kModeExclusiveOr, 8, 8);
    for (int x = 4; x <= 12; ++x) {
      for (int y = 4; y <= 12; ++y) ink += Pixel(x, y) != 15;
    }
    // The second pass must clear the marker completely, or its leftovers would be counted in the
    // next kind's ink.
    DrawWorldMarker(kind, 5, kModeExclusiveOr, 8, 8);
    for (int x = 4; x <= 12; ++x) {
      for (int y = 4; y <= 12; ++y) EXPECT_EQ(Pixel(x, y), 15) << kind;
    }
  }
  // A square outline of side 5 has 4 * 5 - 4 = 16 pixels. The sum is 58 for the five kinds
  // together, so it does not tell which kind gave which share.
  EXPECT_EQ(ink, 16 + 13 + 12 + 1 + 16);  // squares of side 5 (twice), cross, diamond, dot
  EXPECT_EQ(list.calls, "");
  SetCurrentDisplayListDriver(nullptr);
}

TEST_F(WorldPrimitives, WithTheDisplayListLinesAndMarkersGoThere) {
  testing::TRecordingDisplayList list;
  SetCurrentDisplayListDriver(&list);
  Sys().displayListMode = 2;
  Dev().aspect = 1.0f;
  DrawWorldLine(5, kModeDraw, 0, 3, 15, 7);
  DrawWorldLine(5, kModeErase, 0, 3, 15, 7);
  DrawWorldMarker(2, 5, kModeErase, 4, 6);
  DrawWorldMarker(2, 5, kModeExclusiveOr, 4, 6);
  DrawWorldMarker(2, 5, kModeDraw, 40, 6);  // outside
  // An erased line is sent in the background colour 15, but an erased marker in colour 0. The
  // exclusive-or marker goes in its own colour 5, and the one at x 40 leaves no entry.
  EXPECT_EQ(list.calls, "colour 5;line 2 0,7;colour 15;line 2 0,7;colour 0;marker 4,6 2;colour 5;marker 4,6 2;");
  DrawWorldLine(5, kModeDraw, 0, 12, 15, 12);
  Sys().displayListMode = 0;
  SetCurrentDisplayListDriver(nullptr);
  EXPECT_EQ(Pixel(3, 12), 15);  // the device saw none of it...
  DrawWorldLine(5, kModeDraw, 0, 12, 15, 12);
  EXPECT_EQ(Pixel(3, 12), 5);  // ...and draws normally after the exclusive-or marker
}

// Lines handed over together draw what they draw one by one: the same pixels, the same calls to
// the display list, the same lines to a redirected target.
TEST_F(WorldPrimitives, LinesTogetherDrawWhatTheyDrawOneByOne) {
  struct TLinesCase {
    const char* name;
    bool listed;
    std::int16_t redirect;
    std::int16_t colour, mode;
  };
  const TLinesCase cases[] = {
      {"drawn", false, kRedirectScreen, 5, kModeDraw},
      {"in the background colour", false, kRedirectScreen, 15, kModeDraw},
      {"erased", false, kRedirectScreen, 5, kModeErase},
      {"inverted", false, kRedirectScreen, 6, kModeExclusiveOr},
      {"into the display list", true, kRedirectScreen, 5, kModeDraw},
      {"erased from the display list", true, kRedirectScreen, 5, kModeErase},
      {"to a bitmap", false, kRedirectMonoBitmap, 5, kModeDraw},
  };
  // Inside, crossing the window's edge, wholly outside, a point, one that is not a number.
  const double lines[] = {1, 1, 14, 9, -20, 5, 30, 6, 20, 20, 30, 30, 7, 7, 7, 7, 2, testing::kNaNDouble, 9, 9, 3, 12, 12, 3};
  // Each line takes four values, x1, y1, x2, y2, so the 24 numbers above make 6 lines. Keep the
  // count in step with the array.
  constexpr int kLines = 6;
  // Gathers all three outputs, so a line that strays to the wrong one also breaks the equality.
  struct TOutcome {
    std::vector<std::uint8_t> pixels;
    std::string listCalls, targetLines;
    bool operator==(const TOutcome&) const = default;
  };
  DeviceFillRect(0, 0, 15, 15, 15);
  DrawWorldLine(9, kModeDraw, 0, 0, 15, 15);
  // The same starting picture that each run below paints, kept to tell whether a case changed any
  // pixels.
  const std::vector<std::uint8_t> untouched = Pixels();
  for (const TLinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs one case from a fresh picture with fresh recorders, so the two ways of drawing cannot
    // influence each other.
    const auto draw = [&](bool together) {
      DeviceFillRect(0, 0, 15, 15, 15);
      DrawWorldLine(9, kModeDraw, 0, 0, 15, 15);
      testing::TRecordingDisplayList list;
      RecordingTarget bitmap;
      SetCurrentDisplayListDriver(&list);
      SetBitmapTarget(&bitmap);
      Sys().displayListMode = c.listed ? 2 : 0;
      Sys().outputRedirect = c.redirect;
      if (together) {
        DrawWorldLines(c.colour, c.mode, lines, kLines);
      } else {
        for (int k = 0; k < kLines; ++k) {
          DrawWorldLine(c.colour, c.mode, lines[4 * k], lines[4 * k + 1], lines[4 * k + 2], lines[4 * k + 3]);
        }
      }
      // The globals go back before the return, because the list and the bitmap they point to end
      // with this call.
      Sys().outputRedirect = kRedirectScreen;
      Sys().displayListMode = 0;
      SetBitmapTarget(nullptr);
      SetCurrentDisplayListDriver(nullptr);
      return TOutcome{Pixels(), list.calls, bitmap.lines};
    };
    const TOutcome apart = draw(false);
    EXPECT_EQ(draw(true), apart);
    // Every case shows something of the lines somewhere.
    EXPECT_TRUE(!apart.listCalls.empty() || !apart.targetLines.empty() || apart.pixels != untouched);
  }
}

}  // namespace
}  // namespace kv
