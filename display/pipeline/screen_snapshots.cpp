/*
 * Copies rectangles of the screen into memory or BMP files and puts them back. The byte copy and
 * the memory image are two independent slots in the context's TSnapshotState; each is filled by
 * its save and emptied by its restore, which must be given matching coordinates because neither
 * slot records where it was taken. The byte copy and the file capture share BitsGeometry for their
 * rectangle, while the memory image computes its own and goes through the stretch blits. BMP
 * loading takes the stretch blit where the device has one and otherwise sets the palette and
 * writes plain bytes.
 */
#include "display/pipeline/screen_snapshots.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "display/devices/gdt_device.h"
#include "foundation/core/context.h"

namespace kv {

namespace {

// An empty bits vector means that no byte copy is held. The bitmap has a flag of its own, and its
// width and height mean something only while hasBitmap is true.
struct TSnapshotState {
  std::vector<std::uint8_t> bits;  // the pixel buffer of SaveScreenBits
  std::vector<std::uint8_t> bitmap;
  std::int32_t bitmapWidth = 0, bitmapHeight = 0;
  bool hasBitmap = false;
};
TSnapshotState& SnapshotState() { return Ctx().State<TSnapshotState>(); }

struct TBitsRect {
  int x1, y1, x2, y2;
  // Both edges are inclusive, hence the + 1: 8 to 23 in x and y is 16 x 16 = 256 bytes, one a
  // pixel. The sides are cast before multiplying so that the product is not formed in int.
  std::size_t Size() const { return static_cast<std::size_t>(x2 - x1 + 1) * static_cast<std::size_t>(y2 - y1 + 1); }
};

// Rounds a positive count up: 15 gives 18 / 4 * 4 = 16, and 16 stays 16.
int UpToFour(int n) { return (n + 3) / 4 * 4; }

// Corners in order, widened by `widen` on every side, sides grown to multiples of 4 to the right
// and upward.
TBitsRect BitsGeometry(int x1, int y1, int x2, int y2, int widen) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 -= widen;
  y1 -= widen;
  x2 += widen;
  y2 += widen;
  // The left and bottom edges stay fixed and the growth goes to the other two. With widen 2, 10 to
  // 20 becomes 8 to 22, which is 15 pixels, raised to 16, so the right edge moves to 23.
  return {x1, y1, x1 + UpToFour(x2 - x1 + 1) - 1, y1 + UpToFour(y2 - y1 + 1) - 1};
}

// Clamps before narrowing, so that 40000 becomes 32767 instead of wrapping round to a negative
// coordinate.
std::int16_t Word(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// The page's left and top device coordinates, from which the driver counts its stretch blits.
void PageCorner(std::int32_t& left, std::int32_t& top) {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DeviceQueryPageResolution(0, x1, y1, x2, y2);
  left = x1;
  // With y counted upward the larger y is the top row.
  top = y2;
}

}  // namespace

std::int32_t StretchFromDevice(std::int32_t dstX, std::int32_t dstY, std::int32_t dstW, std::int32_t dstH,
                               std::uint8_t* image, std::int32_t imageW, std::int32_t imageH, std::int32_t srcX,
                               std::int32_t srcTop, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp) {
  std::int32_t left = 0, top = 0;
  PageCorner(left, top);
  const gdt::TImageDescriptor memory{imageW, imageH, imageW, 8, image};
  // The leading 1 copies from the device into the image, the 0 in StretchOntoDevice the other way.
  // Rows are counted down from the page top: with the top at 47, a srcTop of 32 is row 15.
  return DeviceStretchBlt(1, dstX, dstY, dstW, dstH, &memory, srcX - left, top - srcTop, srcW, srcH, rasterOp);
}

std::int32_t StretchOntoDevice(std::int32_t dstX, std::int32_t dstBottom, std::int32_t dstW, std::int32_t dstH,
                               std::uint8_t* image, std::int32_t imageW, std::int32_t imageH, std::int32_t srcX,
                               std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp) {
  std::int32_t left = 0, top = 0;
  PageCorner(left, top);
  const gdt::TImageDescriptor memory{imageW, imageH, imageW, 8, image};
  // The target is named by its bottom row, so its top row is found first: bottom 10 and height 23
  // give 32, which under a page top of 47 is row 15.
  return DeviceStretchBlt(0, dstX - left, top - (dstBottom + dstH - 1), dstW, dstH, &memory, srcX, srcY, srcW, srcH,
                          rasterOp);
}

std::int16_t SaveScreenBits(int x1, int y1, int x2, int y2) {
  if (x2 <= 0 || y2 <= 0) return -2;
  TSnapshotState& s = SnapshotState();
  // The old copy goes before the new buffer is allocated, so the two are never held together;
  // after a -1 from here on nothing is saved.
  s.bits = {};
  const TBitsRect r = BitsGeometry(x1, y1, x2, y2, 2);
  try {
    s.bits.resize(r.Size());
  } catch (const std::bad_alloc&) {
    s.bits = {};
    return -1;
  }
  // The device takes the top-left corner first and the bottom-right second, hence y2 before y1.
  if (!DeviceGetBits(Word(r.x1), Word(r.y2), Word(r.x2), Word(r.y1), s.bits)) {
    s.bits = {};
    return -1;
  }
  return 0;
}

std::int16_t RestoreScreenBits(int x1, int y1, int x2, int y2) {
  TSnapshotState& s = SnapshotState();
  if (x2 <= 0 || y2 <= 0 || s.bits.empty()) return -1;
  const TBitsRect r = BitsGeometry(x1, y1, x2, y2, 2);
  // The geometry is worked out again and only the byte counts are compared, so the caller must
  // pass the save's own corners. After a save of (10, 10, 20, 20), asking for (10, 10, 30, 20)
  // gives 28 x 16 = 448 bytes against 256 and is refused.
  if (r.Size() != s.bits.size()) return -1;
  // A failed write returns before the release, so the copy is still there for another try.
  if (!DevicePutBits(Word(r.x1), Word(r.y2), Word(r.x2), Word(r.y1), s.bits)) return -1;
  s.bits = {};
  return 0;
}

std::size_t SavedScreenBitsSize() { return SnapshotState().bits.size(); }

std::int32_t SaveScreenToBitmap(int x1, int y1, int x2, int y2) {
  TSnapshotState& s = SnapshotState();
  s.bitmap = {};
  s.hasBitmap = false;
  // Unlike the byte copy, the sides are not raised to multiples of 4: 10 to 20 becomes 8 to 22 and
  // stays 15 wide.
  const int left = std::min(x1, x2) - 2, top = std::max(y1, y2) + 2;
  // Every pixel of the widened rectangle, its last column and row included: the frames drawn
  // round a window reach them, and a copy one short would leave them on the screen.
  const int width = std::abs(x2 - x1) + 5, height = std::abs(y2 - y1) + 5;
  try {
    s.bitmap.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    s.bitmap = {};
    return 0;
  }
  const std::int32_t result =
      StretchFromDevice(0, 0, width, height, s.bitmap.data(), width, height, left, top, width, height, kRasterSrcCopy);
  if (result == 0) {
    s.bitmap = {};
    return 0;
  }
  s.bitmapWidth = width;
  s.bitmapHeight = height;
  s.hasBitmap = true;
  return result;
}

std::int32_t RestoreScreenFromBitmap(int x, int y) {
  TSnapshotState& s = SnapshotState();
  if (!s.hasBitmap) return 0;
  const std::int32_t result = StretchOntoDevice(x - 2, y - 2, s.bitmapWidth, s.bitmapHeight, s.bitmap.data(),
                                                s.bitmapWidth, s.bitmapHeight, 0, 0, s.bitmapWidth, s.bitmapHeight,
                                                kRasterSrcCopy);
  // Released whatever the blit answered, so a failed restore cannot be repeated, unlike
  // RestoreScreenBits.
  s.bitmap = {};
  s.hasBitmap = false;
  return result;
}

bool CopyScreenRectToBitmap(int x1, int y1, int x2, platform::TBmpImage& bitmap, int y2) {
  bitmap = {};
  if (CurrentGraphicsDevice() == nullptr || x2 < x1 || y2 < y1) return false;
  // Built in a local image and moved out at the end, so a row that fails to read leaves the
  // caller's bitmap empty rather than half filled.
  platform::TBmpImage image;
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const auto w = static_cast<std::size_t>(image.width);
  // Row by row from the top, as the window messages were let through between rows.
  for (int y = y2, row = 0; y >= y1; --y, ++row) {
    std::span<std::uint8_t> line(image.pixels.data() + static_cast<std::size_t>(row) * w, w);
    if (!DeviceGetBits(Word(x1), Word(y), Word(x2), Word(y), line)) return false;
  }
  image.palette.resize(256);
  for (int i = 0; i < 256; ++i) {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(static_cast<std::int16_t>(i), r, g, b);
    image.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                  static_cast<std::uint8_t>(b)};
  }
  bitmap = std::move(image);
  return true;
}

// Mind the argument order: both x values come first here, while CopyScreenRectToBitmap takes
// corner by corner with the bitmap before y2.
bool CaptureScreenRect(int x1, int x2, int y1, int y2, platform::TBmpImage& bitmap) {
  const TBitsRect r = BitsGeometry(x1, y1, x2, y2, 0);
  return CopyScreenRectToBitmap(r.x1, r.y1, r.x2, bitmap, r.y2);
}

std::int16_t SaveScreenRectToBmpFile(int x1, int x2, int y1, std::string_view name, int y2) {
  platform::TBmpImage bitmap;
  if (!CaptureScreenRect(x1, x2, y1, y2, bitmap)) return 1;
  return platform::WriteBmpFile(name, bitmap) ? 0 : 1;
}

bool LoadBmpFileOntoScreen(int x, int y, std::string_view name) {
  platform::TBmpImage bitmap;
  if (!platform::ReadBmpFile(name, bitmap)) return false;
  const std::int32_t w = bitmap.width, h = bitmap.height;
  // On this path the file's palette is not used; the pixel indices go to the blit as they are.
  if (DeviceCanStretch()) {
    return StretchOntoDevice(x, y, w, h, bitmap.pixels.data(), w, h, 0, 0, w, h, kRasterSrcCopy) != 0;
  }
  // A device without stretch blits shows pictures in the file's own colours: the main window
  // switches the image palette on for exactly such a device. The system's first 16 stay.
  for (std::size_t i = 16; i < bitmap.palette.size(); ++i) {
    const auto& rgb = bitmap.palette[i];
    DeviceSetPaletteRGB(static_cast<std::int16_t>(i), rgb[0], rgb[1], rgb[2]);
  }
  if (bitmap.palette.size() > 16) DeviceRealizePalette();
  // The pixels start with the top row, y + h - 1, so that corner is passed first.
  return DevicePutBits(Word(x), Word(y + h - 1), Word(x + w - 1), Word(y), bitmap.pixels);
}

std::int16_t LoadBmpFileToScreen(int x, int y, std::string_view name) {
  LoadBmpFileOntoScreen(x, y, name);
  return 0;
}

}  // namespace kv
