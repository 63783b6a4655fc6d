/*
 * Turns a rectangle of palette indices from the graphics device into RGB bytes and passes the
 * finished bitmap to the clipboard or the print library. The plain and the monochrome reading
 * share ReadArea and differ only in the colour mapping they give it. A false result can leave a
 * partly filled bitmap behind, so the two functions that hand a bitmap on do so only after true.
 * They show their copying message first, and the end message appears before the bitmap is handed
 * on.
 */
#include "output/clipboard/screen_area_bitmaps.h"

#include <span>
#include <vector>

#include "display/devices/gdt_device.h"
#include "engine/input/event_gate.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "platform/desktop/clipboard.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {
namespace screen_area_bitmaps {

constexpr std::int16_t kCopyingToClipboard = Msg(6662);
constexpr std::int16_t kCopyingToPrinter = Msg(6663);
constexpr std::int16_t kReadingEnded = Msg(6664);
constexpr TAreaRgb kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Shows the end of a reading however it ends.
struct TReadingEnd {
  ~TReadingEnd() { ShowInfoMessage(kReadingEnded); }
};

template <class TMap>
bool ReadArea(int x1, int y1, int x2, int y2, platform::TBmpImage& bitmap, TMap map) {
  // Declared before the first return, so even a reversed rectangle, which is refused at once,
  // shows the message.
  TReadingEnd end;
  // Clears what the caller's bitmap held, so a refused reading cannot pass for an earlier picture.
  bitmap = platform::TBmpImage{};
  if (x2 < x1 || y2 < y1) return false;
  // Both corners belong to the area: 0 to 9 gives 10 pixels.
  bitmap.width = x2 - x1 + 1;
  bitmap.height = y2 - y1 + 1;
  bitmap.bitsPerPixel = 24;
  const auto width = static_cast<std::size_t>(bitmap.width);
  // Rows are packed without padding, three bytes a pixel. Those a stopped reading never reaches
  // stay zero, which is black.
  bitmap.pixels.assign(width * 3 * static_cast<std::size_t>(bitmap.height), 0);
  // The palette is asked once per index a reading meets.
  std::array<TAreaRgb, 256> palette{};
  // A separate flag is needed because an unread entry, 0, 0, 0, looks the same as true black.
  std::array<bool, 256> known{};
  std::vector<std::uint8_t> row(width);
  for (int y = y2; y >= y1; --y) {
    // Asked before each row, so a stop falls between rows and those already read stay complete.
    if (TakeEndKeyPressed()) return false;
    // The device takes 16-bit coordinates, so the area has to lie within that range.
    if (!DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x2),
                       static_cast<std::int16_t>(y), std::span<std::uint8_t>(row))) {
      return false;
    }
    // For an area from y1 = 0 to y2 = 9 and 10 pixels wide, device row 7 goes to bitmap row 2,
    // byte 60.
    std::uint8_t* out = bitmap.pixels.data() + width * 3 * static_cast<std::size_t>(y2 - y);
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t index = row[x];
      if (!known[index]) {
        std::int16_t r = 0, g = 0, b = 0;
        DeviceQueryPaletteRGB(index, r, g, b);
        palette[index] = TAreaRgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        known[index] = true;
      }
      // The mapping comes after the lookup, so the cache keeps the device's own colours.
      const TAreaRgb c = map(palette[index]);
      out[3 * x] = c[0];
      out[3 * x + 1] = c[1];
      out[3 * x + 2] = c[2];
    }
  }
  return true;
}

// Packs each pixel with red on top, so 200, 10, 10 becomes 0xC80A0A; the order of the rows is
// kept.
platform::TPrintBitmap PrintBitmapOf(const platform::TBmpImage& image) {
  platform::TPrintBitmap bitmap;
  bitmap.width = image.width;
  bitmap.height = image.height;
  bitmap.pixels.reserve(image.pixels.size() / 3);
  for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
    bitmap.pixels.push_back(std::uint32_t{image.pixels[i]} << 16 | std::uint32_t{image.pixels[i + 1]} << 8 |
                            image.pixels[i + 2]);
  return bitmap;
}

}  // namespace screen_area_bitmaps
}  // namespace

TAreaRgb MonoMappedColour(const TAreaRgb& c, bool flagA, bool flagB) {
  using namespace screen_area_bitmaps;
  // Both flags have to be tested first, since either single test below would also catch that case.
  // Black and white are matched exactly: 1, 1, 1 already counts as another colour.
  if (flagA && flagB) return c == kWhite ? kBlack : c == kBlack ? kWhite : kBlack;
  if (flagA) return c == kBlack ? kBlack : kWhite;
  if (flagB) return TAreaRgb{static_cast<std::uint8_t>(255 - c[0]), static_cast<std::uint8_t>(255 - c[1]),
                         static_cast<std::uint8_t>(255 - c[2])};
  return c;
}

bool ScreenAreaToBitmap(int x1, int y1, int x2, int y2, platform::TBmpImage& bitmap, bool swapBlackWhite) {
  using namespace screen_area_bitmaps;
  return ReadArea(x1, y1, x2, y2, bitmap, [swapBlackWhite](const TAreaRgb& c) {
    if (!swapBlackWhite) return c;
    // Unlike the monochrome mapping with both flags, other colours pass unchanged.
    return c == kWhite ? kBlack : c == kBlack ? kWhite : c;
  });
}

bool ScreenAreaToBitmapMono(int x1, int y1, int x2, int y2, platform::TBmpImage& bitmap, bool flagA, bool flagB) {
  using namespace screen_area_bitmaps;
  return ReadArea(x1, y1, x2, y2, bitmap, [flagA, flagB](const TAreaRgb& c) { return MonoMappedColour(c, flagA, flagB); });
}

void CopyScreenAreaToClipboard(int x1, int y1, int x2, int y2, bool swapBlackWhite) {
  using namespace screen_area_bitmaps;
  ShowInfoMessage(kCopyingToClipboard);
  platform::TBmpImage bitmap;
  // After a stopped or failed reading the clipboard keeps what it held.
  if (ScreenAreaToBitmap(x1, y1, x2, y2, bitmap, swapBlackWhite)) platform::Clipboard().SetClipboardImage(bitmap);
}

int SaveScreenAreaBitmap(int x1, int y1, int x2, int y2, bool swapBlackWhite, int target) {
  using namespace screen_area_bitmaps;
  ShowInfoMessage(kCopyingToPrinter);
  platform::TBmpImage bitmap;
  // This 1 comes back without the print library being called.
  if (!ScreenAreaToBitmap(x1, y1, x2, y2, bitmap, swapBlackWhite)) return 1;
  return platform::PrintLibrary().bmpOut(target, 0, PrintBitmapOf(bitmap));
}

}  // namespace kv
