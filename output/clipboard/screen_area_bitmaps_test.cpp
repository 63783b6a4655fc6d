// Screen areas read through the headless graphics device: the rows turned top down, black and
// white swapped, the monochrome table, and the End key stopping a reading before anything is
// handed on.
#include "output/clipboard/screen_area_bitmaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/testing/display_harness.h"
#include "foundation/core/port.h"
#include "foundation/ports/engine.h"
#include "platform/desktop/clipboard.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {
namespace screen_area_bitmaps_test {

// The End key arrives at the given look.
class TEndKeyAt final : public TBreakPort {
 public:
  explicit TEndKeyAt(int look) : look_(look) {}
  // Counts every look and reports the break only at the chosen one; later looks find nothing
  // again.
  int CheckBreak() override { return ++looks_ == look_ ? kBreakSkip : kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }

 private:
  int look_, looks_ = 0;
};

class ScreenAreas : public ::testing::Test {
 protected:
  // The harness is a member, so it exists before this body touches the palette and the device.
  ScreenAreas() {
    before_ = platform::InstallClipboard(&clipboard_);
    platform::InstallPrintLibrary(&library_);
    DeviceSetPaletteRGB(1, 255, 255, 255);
    DeviceSetPaletteRGB(2, 0, 0, 0);
    DeviceSetPaletteRGB(3, 200, 10, 10);
    // The whole area is filled black first and the next two fills cover a quarter each, so the
    // upper right and lower left stay black.
    DeviceFillRect(0, 0, 9, 9, 2);
    DeviceFillRect(0, 5, 4, 9, 1);  // white in the upper left quarter (device rows count upward)
    DeviceFillRect(5, 0, 9, 4, 3);  // red in the lower right
  }
  // The installed objects are members of this fixture and are destroyed after this body, so they
  // have to be uninstalled here or the program would keep pointers to dead objects.
  ~ScreenAreas() override {
    platform::InstallPrintLibrary(nullptr);
    platform::InstallClipboard(before_);
  }
  // Here y counts down from the top of the bitmap. In a 10 pixel wide image, (9, 9) starts at byte
  // 3 * (9 * 10 + 9) = 297.
  static TAreaRgb At(const platform::TBmpImage& image, int x, int y) {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x);
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
  }

  testing::TDisplayHarness h;
  platform::THeadlessClipboard clipboard_;
  platform::TClipboard* before_ = nullptr;
  platform::THeadlessPrintLibrary library_;
};

TEST_F(ScreenAreas, TheTopRowComesFirstAndBlackAndWhiteSwapWhenAsked) {
  platform::TBmpImage image;
  ASSERT_TRUE(ScreenAreaToBitmap(0, 0, 9, 9, image, false));
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.bitsPerPixel, 24);
  // Bitmap (0, 0) is device pixel (0, 9) in the white quarter, and bitmap (9, 9) is device (9, 0)
  // in the red one; without the turn, both would read black.
  EXPECT_EQ(At(image, 0, 0), (TAreaRgb{255, 255, 255}));
  EXPECT_EQ(At(image, 9, 9), (TAreaRgb{200, 10, 10}));
  EXPECT_EQ(At(image, 9, 0), (TAreaRgb{0, 0, 0}));
  ASSERT_TRUE(ScreenAreaToBitmap(0, 0, 9, 9, image, true));
  EXPECT_EQ(At(image, 0, 0), (TAreaRgb{0, 0, 0}));
  EXPECT_EQ(At(image, 9, 0), (TAreaRgb{255, 255, 255}));
  // Red is neither exact black nor exact white, so the swap leaves it alone.
  EXPECT_EQ(At(image, 9, 9), (TAreaRgb{200, 10, 10}));
  EXPECT_EQ(h.InfoTexts().back(), "{6664}");
}

// Needs no fixture, since the mapping works on its arguments alone and never asks the device.
TEST(ScreenAreaMono, TheTableOfTheTwoFlags) {
  const TAreaRgb w{255, 255, 255}, b{0, 0, 0}, red{200, 10, 10};
  struct TCase {
    bool a, b;
    TAreaRgb white, black, other;
  };
  // With B alone, each channel is subtracted from 255: 200, 10, 10 becomes 55, 245, 245.
  const TCase cases[] = {
      {true, true, b, w, b},
      {true, false, w, b, w},  // every non-black pixel turns white
      {false, true, b, w, TAreaRgb{55, 245, 245}},
      {false, false, w, b, red},
  };
  for (const TCase& c : cases) {
    // Names the flags of a failing case, such as 10 for A without B.
    SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.b));
    EXPECT_EQ(MonoMappedColour(w, c.a, c.b), c.white);
    EXPECT_EQ(MonoMappedColour(b, c.a, c.b), c.black);
    EXPECT_EQ(MonoMappedColour(red, c.a, c.b), c.other);
  }
}

TEST_F(ScreenAreas, AReadingGoesToTheClipboardOrThePrintLibraryUnlessTheEndKeyStopsIt) {
  platform::TBmpImage image;
  ASSERT_TRUE(ScreenAreaToBitmapMono(0, 0, 9, 9, image, true, false));
  // Flag A alone turns the red corner white, which shows that the flags reach the mapping in the
  // right order.
  EXPECT_EQ(At(image, 9, 9), (TAreaRgb{255, 255, 255}));

  // Rows 0 to 4 make a height of 5, and the write counter starts the comparison for the stopped
  // copy below.
  CopyScreenAreaToClipboard(0, 0, 9, 4, false);
  EXPECT_EQ(clipboard_.writes, 1);
  EXPECT_EQ(clipboard_.image.height, 5);
  EXPECT_EQ(SaveScreenAreaBitmap(0, 0, 9, 9, false, 7), 0);
  EXPECT_EQ(library_.Calls().back(), "bmpOut 7 0 10x10");

  TEndKeyAt end(3);
  // The previous port is kept from this first call only; the second installation replaces a port
  // of this test, so its result is not needed.
  TBreakPort* before = InstallPort<TBreakPort>(&end);
  CopyScreenAreaToClipboard(0, 0, 9, 9, false);
  // Still the one write from before: the partly read bitmap was not handed on.
  EXPECT_EQ(clipboard_.writes, 1);
  TEndKeyAt again(5);
  InstallPort<TBreakPort>(&again);
  // Taken just before the stopped reading, so an unchanged count shows that bmpOut was not called
  // and the 1 is SaveScreenAreaBitmap's own answer.
  const std::size_t calls = library_.Calls().size();
  EXPECT_EQ(SaveScreenAreaBitmap(0, 0, 9, 9, false, 7), 1);
  EXPECT_EQ(library_.Calls().size(), calls);
  // Both ports live on this function's stack, so the old one has to return before they go.
  InstallPort<TBreakPort>(before);
  // A stopped reading ends with the same message as a complete one.
  EXPECT_EQ(h.InfoTexts().back(), "{6664}");
}

}  // namespace screen_area_bitmaps_test
}  // namespace
}  // namespace kv
