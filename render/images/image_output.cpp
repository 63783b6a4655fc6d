/*
 * Draws raster pictures to the display and prints them. DrawImageFile picks one of two display
 * paths: a name holding .pof is streamed from disk row by row, and other pictures are painted from
 * the pixels already held in their image slot. Both cut to the window that GetOutputWindowRect
 * derives from the device mapping, and both work with device rows that grow upwards while picture
 * rows run from the top down. Printing goes through PrintImageSlots, which has CropSlotBitmap cut
 * each slot's picture to the paper and passes the piece to the print library. The slot path takes
 * its target size from the shared ImagePrintState, so that must be set before DrawImageFile is
 * called.
 */
#include "render/images/image_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "foundation/core/pixel_rows.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "geometry/matrices.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "platform/devices/print_library.h"
#include "render/images/image_slots.h"
#include "render/images/pof_file.h"

namespace kv {
namespace {

constexpr int kOutputCaptionText = 1000;
constexpr std::int16_t kPofOpenError = 2;   // the file cannot be opened
constexpr std::int16_t kPofReadError = 100;  // the file ends before the rows it promises
// Both enlarging and reducing stop at this factor; StreamZoom applies it to the two signs alike.
constexpr int kMaxStreamZoom = 27;
constexpr int kStreamRowPixels = 4200;

// One instance shared by all callers through ImagePrintState(). DrawImageFile reads its
// screenWidth and screenHeight as the size to stretch a slot picture to, and nothing in this file
// sets them.
TImagePrintState imagePrintState;

bool ContainsPof(std::string_view name) {
  return name.find(".pof") != std::string_view::npos || name.find(".POF") != std::string_view::npos;
}

void ShowOutputError(const std::string& text) {
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(text), LoadResourceText(kOutputCaptionText), platform::kMbOk);
}

// One axis of a streamed picture: its size, device start and zoom against the window's extent.
struct TStreamAxis {
  // The range first..last counts source pixels from 1, while screen1..screen2 are device
  // positions, both ends included. The defaults describe an empty range, since each end lies
  // before its start.
  std::int32_t scaled = 0, first = 1, last = 0, screen1 = 0, screen2 = -1;
};

// Cuts one axis to the window, for columns and rows alike. A positive zoom repeats each source
// pixel that many times; a negative one keeps one pixel out of -zoom. With size 10, zoom 3, a
// start 4 before the window and an extent of 20, the scaled picture spans -4..25, so source pixels
// 2 to 8 are used and the screen range is 0..19 from the window's start.
TStreamAxis StreamAxis(std::int32_t size, std::int32_t start, std::int32_t zoom, std::int32_t windowStart,
                       std::int32_t windowExtent) {
  TStreamAxis a;
  const std::int32_t rel = start - windowStart;
  if (zoom > 0) {
    a.scaled = size * zoom;
    const std::int32_t farEnd = rel + a.scaled - 1;
    a.first = rel < 0 ? (-rel) / zoom + 1 : 1;
    a.last = farEnd >= windowExtent ? size - (farEnd - windowExtent + 1) / zoom : size;
    a.screen1 = std::max(rel, 0) + windowStart;
    a.screen2 = std::min(farEnd, windowExtent - 1) + windowStart;
  } else {
    // Division drops the remainder, so a picture smaller than the reduction factor scales to 0 and
    // its screen range ends before it starts.
    const std::int32_t r = -zoom;
    a.scaled = size / r;
    const std::int32_t farEnd = rel + a.scaled - 1;
    // A reduced axis starts on a multiple of r plus 1, which keeps the sampled pixels the same
    // wherever the window cuts: with r = 4 and one device pixel cut off, the first source pixel is
    // 5.
    a.first = rel < 0 ? (-rel) * r + 1 : 1;
    a.last = farEnd >= windowExtent ? (a.scaled - (farEnd - windowExtent + 1)) * r : a.scaled * r;
    a.screen1 = std::max(rel, 0) + windowStart;
    a.screen2 = std::min(farEnd, windowExtent - 1) + windowStart;
  }
  // Keeps the last source pixel inside the picture whatever the rounding above gives.
  a.last = std::min(a.last, size);
  return a;
}

}  // namespace

TImagePrintState& ImagePrintState() { return imagePrintState; }

// The mapping's corners may come in either order, so each axis is sorted first. The y values are
// multiplied by the pixel aspect to give the rows the drawing functions here work in.
TOutputWindow GetOutputWindowRect() {
  const TDeviceMapping& m = DeviceMapping();
  const double aspect = PixelAspect();
  TOutputWindow w;
  w.x1 = static_cast<std::int32_t>(std::lround(std::min(m.deviceX1, m.deviceX2)));
  w.x2 = static_cast<std::int32_t>(std::lround(std::max(m.deviceX1, m.deviceX2)));
  w.y1 = static_cast<std::int32_t>(std::lround(std::min(m.deviceY1, m.deviceY2) * aspect));
  w.y2 = static_cast<std::int32_t>(std::lround(std::max(m.deviceY1, m.deviceY2) * aspect));
  return w;
}

// Stretches the slot's picture over the width by height rectangle whose lower-left corner is (x,
// y), painting only the part inside the window. A slot without a picture, an empty size or a
// rectangle wholly outside the window draws nothing.
void OutputSlotPicture(TImageSlotTable& slots, int n, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, const TOutputWindow& window) {
  TImageSlot* slot = slots.Slot(n);
  if (!slot || !slot->picture || width <= 0 || height <= 0) return;
  const std::vector<std::uint8_t>& indices = SlotIndices(*slot);
  const std::int32_t picW = slot->picture->image.width, picH = slot->picture->image.height;
  if (indices.empty() || picW <= 0 || picH <= 0) return;
  const std::int32_t top = y + height - 1;
  const std::int32_t cx1 = std::max(x, window.x1), cx2 = std::min(x + width - 1, window.x2);
  const std::int32_t cy1 = std::max(y, window.y1), cy2 = std::min(top, window.y2);
  // The device calls below take 16-bit coordinates. A cut rectangle reaching beyond that range is
  // not drawn at all, because the casts would otherwise wrap to other positions.
  if (cx1 > cx2 || cy1 > cy2 || cx1 < -32768 || cx2 > 32767 || cy1 < -32768 || cy2 > 32767) return;
  const std::int32_t outW = cx2 - cx1 + 1, outH = cy2 - cy1 + 1;
  // The source column of every device column, the cut part on the left counted in.
  std::vector<std::int32_t> columns(static_cast<std::size_t>(outW));
  // Working the column table out once spares a division for each pixel. A picture 4 wide drawn 8
  // wide with 3 columns cut off takes source columns 1, 2, 2, 3, 3. The product is formed in 64
  // bits so that large sizes do not overflow.
  for (std::int32_t i = 0; i < outW; ++i)
    columns[std::size_t(i)] = static_cast<std::int32_t>(std::int64_t(cx1 - x + i) * picW / width);
  std::vector<std::uint8_t> buffer(std::size_t(outW) * std::size_t(outH));
  const bool transparent = slot->transparent;
  // The lower-left pixel's colour is the one left out.
  const std::uint8_t clear = indices[std::size_t(picH - 1) * std::size_t(picW)];
  // What is on the device now is read into the buffer first, so that pixels skipped below are
  // written back unchanged.
  if (transparent)
    DeviceGetBits(static_cast<std::int16_t>(cx1), static_cast<std::int16_t>(cy2), static_cast<std::int16_t>(cx2),
                  static_cast<std::int16_t>(cy1), buffer);
  for (std::int32_t r = 0; r < outH; ++r) {
    // The buffer's first row is the top device row cy2, and rows go down from there. With 10
    // picture rows drawn 20 high from y = 0 and the window ending at row 15, the first buffer row
    // lies 4 below the top edge and takes source row 2.
    const std::int32_t fromTop = top - (cy2 - r);
    const std::int32_t sy = static_cast<std::int32_t>(std::int64_t(fromTop) * picH / height);
    const std::uint8_t* source = indices.data() + std::size_t(sy) * std::size_t(picW);
    std::uint8_t* out = buffer.data() + std::size_t(r) * std::size_t(outW);
    if (transparent) {
      for (std::int32_t i = 0; i < outW; ++i) {
        const std::uint8_t v = source[columns[std::size_t(i)]];
        if (v != clear) out[i] = v;
      }
    } else {
      for (std::int32_t i = 0; i < outW; ++i) out[i] = source[columns[std::size_t(i)]];
    }
  }
  DevicePutBits(static_cast<std::int16_t>(cx1), static_cast<std::int16_t>(cy2), static_cast<std::int16_t>(cx2),
                static_cast<std::int16_t>(cy1), buffer);
}

// Returns 0 when the drawing went through, also when nothing lies inside the window, and otherwise
// an error code. The zoom, mirror, inversion, transparency and palette arguments act on the POF
// path, which is also the one that sets monoOut; a slot picture is stretched to the size in
// ImagePrintState and takes its transparency from the slot.
std::int16_t DrawImageFile(std::int32_t x, std::int32_t y, std::int16_t paletteEntries, int slot, bool& monoOut,
                           bool mirror, bool inverted, bool transparent, std::int16_t zoom, bool usePalette,
                           std::string_view fileName) {
  const TOutputWindow window = GetOutputWindowRect();
  if (ContainsPof(fileName))
    return StreamPofImage(x, y, paletteEntries, monoOut, mirror, inverted, transparent, zoom, usePalette, fileName,
                          window);
  TImageSlotTable& slots = ImageSlots();
  TImageSlot* s = slots.Slot(slot);
  if (!s) return kImageNotDrawn;
  // The picture is drawn from memory, but only while its file is still there.
  if (!platform::FileExists(fileName)) return kImageNotDrawn;
  OutputSlotPicture(slots, slot, x, y, ImagePrintState().screenWidth, ImagePrintState().screenHeight, window);
  return 0;
}

// Draws unmirrored and uninverted, and drops the monochrome result for callers that have no use
// for it.
std::int16_t DrawImageFileAt(std::int32_t x, std::int32_t y, std::int16_t paletteEntries, int slot, bool transparent,
                             std::int16_t zoom, bool usePalette, std::string_view fileName) {
  bool mono = false;
  return DrawImageFile(x, y, paletteEntries, slot, mono, false, false, transparent, zoom, usePalette, fileName);
}

// Reads a picture's size without touching the image slots. The outputs are cleared first, so a
// failed call leaves a size of 0 by 0. A POF file needs only its header read, while another file
// is loaded whole and a load failure is also shown in a message box.
std::int16_t GetImageFileInfo(std::string_view fileName, std::int32_t& width, std::int32_t& height,
                              bool& monochrome) {
  width = height = 0;
  monochrome = false;
  if (!platform::FileExists(fileName)) return kImageNotDrawn;
  if (ContainsPof(fileName)) {
    std::ifstream in{std::string(fileName), std::ios::binary};
    unsigned char header[4] = {};
    if (!in || !in.read(reinterpret_cast<char*>(header), 4)) return kPofOpenError;
    // Width and height are two bytes each, low byte first: bytes 44 and 1 give 44 + 256 = 300.
    width = header[0] | (header[1] << 8);
    height = header[2] | (header[3] << 8);
    // The header read here gives only the size, so whether the picture is monochrome is worked out
    // from the file's length against that size.
    monochrome = PofIsMonochrome(platform::FileSizeByName(fileName), width, height);
    return 0;
  }
  platform::TPicture picture;
  std::string error;
  if (!LoadImageFile(fileName, picture, error)) {
    ShowOutputError(error);
    return kImageNotDrawn;
  }
  width = picture.image.width;
  height = picture.image.height;
  monochrome = picture.monochrome;
  return 0;
}

// Callers may rely on the result never being 0, since the streaming code divides by it. Zero
// becomes 1, and 40 becomes 27.
std::int16_t StreamZoom(std::int16_t zoom) {
  if (zoom == 0) return 1;
  if (zoom > kMaxStreamZoom) return kMaxStreamZoom;
  if (zoom < -kMaxStreamZoom) return -kMaxStreamZoom;
  return zoom;
}

// Works out which source rows and columns are needed and which device rectangle they fill. The
// zoom is limited here too, so the result agrees with StreamPofImage for any zoom passed in.
TStreamWindow ComputeStreamWindow(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                                  std::int16_t zoom, const TOutputWindow& window) {
  const std::int32_t z = StreamZoom(zoom);
  TStreamWindow w;
  const TStreamAxis ax = StreamAxis(width, x, z, window.x1, window.Width());
  // Rows count from the picture's top: its top edge is the start seen from the window's top.
  const std::int32_t scaledH = z > 0 ? height * z : height / -z;
  // Turns the upward device y into a distance down from the window's top, which is what StreamAxis
  // needs to count rows from the picture's top. With height 100, zoom 1, y = 0 and a window 80
  // rows high whose top row is 79, the distance is 79 - 99 = -20, so drawing starts at source row
  // 21.
  const std::int32_t topFromWindowTop = window.y2 - (y + scaledH - 1);
  const TStreamAxis ay = StreamAxis(height, topFromWindowTop, z, 0, window.Height());
  w.scaledWidth = ax.scaled;
  w.scaledHeight = ay.scaled;
  w.firstColumn = ax.first;
  w.lastColumn = ax.last;
  w.firstRow = ay.first;
  w.lastRow = ay.last;
  w.screenX1 = ax.screen1;
  w.screenX2 = ax.screen2;
  // Device rows: the window's top less the rows' distance from it.
  w.screenY2 = window.y2 - ay.screen1;
  w.screenY1 = window.y2 - ay.screen2;
  return w;
}

// Draws a POF file straight from disk, holding one row at a time, so memory use depends on the
// width and not the height. An error in the middle returns its code but leaves the rows already
// drawn on the device. A user break ends the drawing early and still returns 0.
std::int16_t StreamPofImage(std::int32_t x, std::int32_t y, std::int16_t paletteEntries, bool& monoOut, bool mirror,
                            bool inverted, bool transparent, std::int16_t zoom, bool usePalette,
                            std::string_view fileName, const TOutputWindow& window) {
  const std::int16_t z = StreamZoom(zoom);
  std::int32_t width = 0, height = 0;
  bool mono = false;
  const std::int16_t info = GetImageFileInfo(fileName, width, height, mono);
  monoOut = mono;
  if (info != 0) return info;
  if (width <= 0 || height <= 0) return kPofReadError;
  const TStreamWindow w = ComputeStreamWindow(width, height, x, y, z, window);
  if (!w.Visible()) return 0;
  std::ifstream in{std::string(fileName), std::ios::binary};
  if (!in) return kPofOpenError;
  // A monochrome file has no palette, so its rows begin where a colour file keeps one.
  const std::int64_t dataOffset = mono ? kPofPaletteOffset : kPofDataOffset;
  const std::int64_t rowBytes = PofRowBytes(width, mono);
  const bool ownPalette = usePalette && !mono && paletteEntries > 16;
  if (ownPalette) {
    std::array<unsigned char, 768> palette{};
    in.seekg(kPofPaletteOffset);
    if (!in.read(reinterpret_cast<char*>(palette.data()), palette.size())) return kPofReadError;
    // Entries 0 to 15 are left as they are; the picture brings its own colours only for 16 to 255.
    // Both the program's palette and the device's are set so that they stay in step.
    for (int i = 16; i < 256; ++i) {
      SetPaletteRed(i, palette[std::size_t(3 * i)]);
      SetPaletteGreen(i, palette[std::size_t(3 * i + 1)]);
      SetPaletteBlue(i, palette[std::size_t(3 * i + 2)]);
      DeviceSetPaletteRGB(static_cast<std::int16_t>(i), palette[std::size_t(3 * i)], palette[std::size_t(3 * i + 1)],
                          palette[std::size_t(3 * i + 2)]);
    }
    DeviceRealizePalette();
  }
  std::uint8_t clear = 0;
  if (transparent) {
    unsigned char first = 0;
    in.seekg(dataOffset);
    if (!in.read(reinterpret_cast<char*>(&first), 1)) return kPofReadError;
    // For a monochrome picture the inversion is applied here as well, because the pixels it is
    // compared with have already been inverted.
    clear = mono ? static_cast<std::uint8_t>(((first & 1) != 0) != inverted) : first;
  }
  // Every source row read whole once, expanded to one byte a pixel.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(rowBytes));
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w.screenX2 - w.screenX1 + 1));
  // Only one of these differs from 1: reducing steps over source rows, enlarging repeats each row
  // on the device.
  const std::int32_t step = z > 0 ? 1 : -z;
  const std::int32_t repeat = z > 0 ? z : 1;
  // The device column of the picture's first column, so that a cut left edge keeps its place.
  const std::int32_t scaledLeft = x;
  std::int32_t deviceRow = w.screenY2;
  const std::int32_t topRow = y + (z > 0 ? height * z : height / -z) - 1;
  // The loop also ends once the window's lowest row has been drawn, as deviceRow then falls below
  // screenY1. Rows stepped over when reducing are never read from disk.
  for (std::int32_t row = w.firstRow; row <= w.lastRow && deviceRow >= w.screenY1; row += step) {
    in.seekg(dataOffset + std::int64_t(row - 1) * rowBytes);
    if (!in.read(reinterpret_cast<char*>(raw.data()), rowBytes)) return kPofReadError;
    for (std::int32_t c = 0; c < width; ++c) {
      // The leftmost pixel of each byte is its highest bit: column 0 is bit 7 and column 8 is bit
      // 7 of the next byte.
      std::uint8_t v = mono ? static_cast<std::uint8_t>(((raw[std::size_t(c / 8)] >> (7 - c % 8)) & 1) ^ (inverted ? 1 : 0))
                            : raw[std::size_t(c)];
      // Keeps colour pixels out of the first 16 entries, which the palette loop above does not
      // load.
      if (usePalette && !mono && v < 16) v = 16;
      // The whole row is mirrored before it is cut, so a cut mirrored picture shows the columns
      // from its other side.
      pixels[std::size_t(mirror ? width - 1 - c : c)] = v;
    }
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(out.size()); ++i) {
      const std::int32_t fromLeft = w.screenX1 + i - scaledLeft;
      // Counts from the picture's own left edge, not the window's. At zoom 3 with x = -4, device
      // column 0 is 4 from the edge and shows source column 1; reduced by 4, the device column 2
      // from the edge shows source column 8.
      const std::int32_t column = z > 0 ? fromLeft / z : fromLeft * step;
      out[std::size_t(i)] = pixels[std::size_t(std::clamp(column, 0, width - 1))];
    }
    // The rows this source row covers on the device, those inside the window.
    const std::int32_t rowTop = topRow - (row - 1) / step * repeat;
    for (std::int32_t k = 0; k < repeat; ++k) {
      const std::int32_t dy = rowTop - k;
      // An enlarged row can be partly cut by the window's edge, so each repeat is tested by
      // itself.
      if (dy > w.screenY2 || dy < w.screenY1) continue;
      if (transparent) {
        PutPixelRuns(w.screenX1, dy, w.screenX2, clear, out.data());
      } else {
        PutPixelRun(w.screenX1, dy, w.screenX2, out.data());
      }
      deviceRow = dy - 1;
    }
    if (BreakPort().CheckBreak() != 0) break;
  }
  return 0;
}

// Cuts out the part of the slot's picture that falls on the paper and gives the device rectangle
// for it, with top greater than bottom. Returns false when there is nothing to print. The work is
// done on a copy, so the slot's own picture stays unturned for the display.
bool CropSlotBitmap(const TImageSlot& slot, const TImagePrintJob& job, TRgbImage& part, std::int32_t& left,
                    std::int32_t& top, std::int32_t& right, std::int32_t& bottom) {
  if (!slot.picture || slot.picture->image.width <= 0 || slot.picture->image.height <= 0) return false;
  std::unique_ptr<TRgbImage> picture = std::make_unique<TRgbImage>(slot.picture->image);
  if (job.rotationRadians != 0) {
    // The corners that turning leaves uncovered are filled with white. The job's angle is in
    // radians and RotateBitmap is given degrees.
    picture = RotateBitmap(std::move(picture), {255, 255, 255}, job.rotationRadians * 180 / 3.14159265358979323846);
    if (!picture) return false;
  }
  // The device rectangle the (turned) picture covers.
  const TVec3 corners[4] = {MakeVec(slot.lowerLeft.x, slot.lowerLeft.y, 0), MakeVec(slot.upperRight.x, slot.lowerLeft.y, 0),
                            MakeVec(slot.upperRight.x, slot.upperRight.y, 0), MakeVec(slot.lowerLeft.x, slot.upperRight.y, 0)};
  // Starting from an inside-out box lets the first corner set all four limits. The box of the four
  // turned corners is taken as the area the turned picture fills.
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (const TVec3& c : corners) {
    const TVec3 d = TransformPoint(TransformPoint(c, job.rotation), job.worldToDevice);
    x1 = std::min<double>(x1, d.x);
    x2 = std::max<double>(x2, d.x);
    y1 = std::min<double>(y1, d.y);
    y2 = std::max<double>(y2, d.y);
  }
  if (!(x2 > x1) || !(y2 > y1)) return false;
  // Cut to the crop window, whole picture pixels, so that what is printed keeps its scale.
  const double cx1 = std::max<double>(x1, std::min(job.paperMin.x, job.paperMax.x));
  const double cx2 = std::min<double>(x2, std::max(job.paperMin.x, job.paperMax.x));
  const double cy1 = std::max<double>(y1, std::min(job.paperMin.y, job.paperMax.y));
  const double cy2 = std::min<double>(y2, std::max(job.paperMin.y, job.paperMax.y));
  if (!(cx2 > cx1) || !(cy2 > cy1)) return false;
  // Picture pixels per device unit. Device y grows upwards and picture rows downwards, so the rows
  // below are measured from y2.
  const double sx = picture->width / (x2 - x1), sy = picture->height / (y2 - y1);
  // The cut is widened outwards to whole pixels, and the device rectangle is later worked back
  // from those pixels. A picture 10 pixels wide over device 0..100, cropped to 25..58, keeps
  // pixels 2 to 5 and prints on 20..60. The lower limit c0 + 1 guarantees at least one column.
  const std::int32_t c0 = std::clamp(static_cast<std::int32_t>(std::floor((cx1 - x1) * sx)), 0, picture->width - 1);
  const std::int32_t c1 = std::clamp(static_cast<std::int32_t>(std::ceil((cx2 - x1) * sx)), c0 + 1, picture->width);
  const std::int32_t r0 = std::clamp(static_cast<std::int32_t>(std::floor((y2 - cy2) * sy)), 0, picture->height - 1);
  const std::int32_t r1 = std::clamp(static_cast<std::int32_t>(std::ceil((y2 - cy1) * sy)), r0 + 1, picture->height);
  part = TRgbImage(c1 - c0, r1 - r0);
  for (std::int32_t r = r0; r < r1; ++r)
    std::copy_n(picture->pixels.data() + (std::size_t(r) * std::size_t(picture->width) + std::size_t(c0)) * 3,
                std::size_t(c1 - c0) * 3, part.pixels.data() + std::size_t(r - r0) * std::size_t(c1 - c0) * 3);
  left = static_cast<std::int32_t>(std::lround(x1 + c0 / sx));
  right = static_cast<std::int32_t>(std::lround(x1 + c1 / sx));
  top = static_cast<std::int32_t>(std::lround(y2 - r0 / sy));
  bottom = static_cast<std::int32_t>(std::lround(y2 - r1 / sy));
  // Nothing lands left of or below the paper's origin.
  left = std::max(left, 0);
  bottom = std::max(bottom, 0);
  // Raising the edges to 0 can leave nothing of the rectangle, so it is tested once more.
  return right > left && top > bottom;
}

// Prints the slots in number order, so a later picture lands over an earlier one. The result
// counts only the pictures the print library turned down; slots that are unused, whose file is
// gone or that lie off the paper are passed over without being counted.
int PrintImageSlots(TImageSlotTable& slots, const TImagePrintJob& job) {
  int refused = 0;
  for (int n = 1; n <= kImageSlots; ++n) {
    const TImageSlot& slot = *slots.Slot(n);
    if (!slot.used || !slot.picture || !platform::FileExists(slot.fileName)) continue;
    TRgbImage part;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (!CropSlotBitmap(slot, job, part, left, top, right, bottom)) continue;
    platform::TPrintBitmap bitmap;
    bitmap.width = part.width;
    bitmap.height = part.height;
    bitmap.pixels.resize(std::size_t(part.width) * std::size_t(part.height));
    const std::uint8_t* p = part.pixels.data();
    for (std::uint32_t& pixel : bitmap.pixels) {
      // The first byte goes into the lowest eight bits: bytes 10, 20, 30 become 0x1E140A.
      pixel = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      p += 3;
    }
    if (platform::PrintLibrary().stretchBmpOut(left, top, right, bottom, bitmap) != 0) ++refused;
  }
  return refused;
}

// Draws a picture's place as a rectangle with both diagonals, needing only its two corners and no
// pixels.
void DrawImageSlotOutline(const TVec3& lowerLeft, const TVec3& upperRight) {
  // The corners go round the rectangle, so that corners d and d + 2 are opposite each other and
  // give the diagonals below.
  const TVec3 corners[4] = {MakeVec(lowerLeft.x, lowerLeft.y, 0), MakeVec(lowerLeft.x, upperRight.y, 0),
                            MakeVec(upperRight.x, upperRight.y, 0), MakeVec(upperRight.x, lowerLeft.y, 0)};
  TEntityRecord polygon;
  InitEntityRecord(polygon, TEntityType::polygon);
  polygon.color = 1;
  polygon.npnts = 4;
  for (int i = 0; i < 4; ++i) {
    polygon.poly[i] = corners[i];
    polygon.isln[i] = true;
  }
  DrawEntity(polygon, kDrawDraw, false);
  for (int d = 0; d < 2; ++d) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.color = 1;
    line.pt1 = corners[d];
    line.pt2 = corners[d + 2];
    DrawEntity(line, kDrawDraw, false);
  }
}

}  // namespace kv
