/*
 * Copies part of the graphics screen to the printer, a bitmap file or the clipboard, and the text
 * console to a file. The window variants only choose a rectangle; they end in HardcopyScreenArea,
 * which picks the route by kind. Each route gets its pixels from ReadScreenArea, where clipping,
 * inversion and the reduction to two colours take place. Areas, pane layout and device settings
 * are shared state read at the time of the call, and the printer route must bind a plot driver
 * before it starts its job.
 */
#include "output/hardcopy/screen_hardcopy.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/screen_snapshots.h"
#include "display/views/panes.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "output/plot/plot_driver.h"
#include "output/plot/plot_stream.h"
#include "platform/desktop/clipboard.h"
#include "platform/files/ini_file.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

constexpr int kHardcopyCrtColumns = 80;
constexpr int kHardcopyCrtRows = 25;

// The hourglass while a copy runs, the default cursor again however it ends.
class THardcopyWaitCursor {
 public:
  THardcopyWaitCursor() { BeginWaitCursor(); }
  ~THardcopyWaitCursor() { EndWaitCursor(); }
  // A copy would end the wait cursor a second time when destroyed.
  THardcopyWaitCursor(const THardcopyWaitCursor&) = delete;
  THardcopyWaitCursor& operator=(const THardcopyWaitCursor&) = delete;
};

// The rectangle in order and cut to the graphics screen; false when nothing of it is left.
bool HardcopyClipToScreen(int& left, int& top, int& right, int& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The device surface's `bottom` field holds its upper edge, as every area's does.
  const TRect16& screen = Sys().screenAreas[kAreaDevice];
  // The min and max find the screen's true edges whichever way round they are stored. With edges 0
  // and 31, 18..40 becomes 18..31, while 100..200 becomes 100..31 and is refused below because
  // left has passed right.
  left = std::max<int>(left, std::min(screen.left, screen.right));
  right = std::min<int>(right, std::max(screen.left, screen.right));
  top = std::max<int>(top, std::min(screen.top, screen.bottom));
  bottom = std::min<int>(bottom, std::max(screen.top, screen.bottom));
  return left <= right && top <= bottom;
}

std::vector<std::array<std::uint8_t, 3>> HardcopyDevicePalette() {
  // A full 256 entries, so that any 8-bit pixel finds its colour.
  std::vector<std::array<std::uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i) {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(static_cast<std::int16_t>(i), r, g, b);
    palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                            static_cast<std::uint8_t>(b)};
  }
  return palette;
}

// A colour's side of black and white, by its brightness as the eye weighs it.
std::uint8_t HardcopyWhiteBit(const std::array<std::uint8_t, 3>& rgb) {
  // The weights add up to 1000, so the limit is a brightness of 128 out of 255 in whole numbers.
  // Red (200, 0, 0) gives 59800 and is black; its inverse (55, 255, 255) gives 195200 and is
  // white.
  return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] >= 128000 ? 1 : 0;
}

platform::TPrintBitmap HardcopyPrintPicture(const platform::TBmpImage& image) {
  platform::TPrintBitmap picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.reserve(image.pixels.size());
  for (const std::uint8_t index : image.pixels) {
    // Indices must lie inside the palette; the two-colour form keeps to this with indices 0 and 1
    // and two entries. The colour is packed as red, green, blue from the high byte down, so (200,
    // 0, 0) becomes 0xC80000.
    const auto& rgb = image.palette[index];
    picture.pixels.push_back(static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 |
                             rgb[2]);
  }
  return picture;
}

int HardcopyToPrinter(int left, int top, int right, int bottom, const THardcopyOptions& options) {
  platform::TPrintLibrary& library = platform::PrintLibrary();
  TPlotStreamState& plot = PlotStreamState();
  // A bindDriver that is set takes the place of LoadPlotDriver; 0 means success from either.
  const int bound = plot.bindDriver ? plot.bindDriver() : LoadPlotDriver();
  if (bound != 0) {
    // No driver, no job: what was asked for ends without output.
    library.EndPrinting(1);
    return 1;
  }
  int status = library.StartPrinting(0, options.printSize, options.printSize, plot.PlotResolution,
                                     Sys().drawingName.Str(), GetPath(9));
  if (status == 0) {
    platform::TBmpImage image;
    // An area that cannot be read counts as status 1 here, whereas the file and clipboard routes
    // answer 0 for it.
    status = ReadScreenArea(left, top, right, bottom, options.monochrome, options.inverted, image)
                 ? library.bmpOut(options.printerFlag, 0, HardcopyPrintPicture(image))
                 : 1;
  }
  // Reached whether the start, the read or the print failed, with the status that is also
  // returned: a bmpOut answer of 4 ends the job with 4.
  library.EndPrinting(status);
  // The driver may go only after the job has ended; without the old plot style it is not freed
  // here.
  if (OldPlotStyle()) FreePlotDriver();
  return status;
}

int HardcopyToClipboard(int left, int top, int right, int bottom, const THardcopyOptions& options) {
  platform::TBmpImage image;
  // When nothing can be read, the clipboard keeps what it held.
  if (ReadScreenArea(left, top, right, bottom, options.monochrome, options.inverted, image)) {
    platform::Clipboard().SetClipboardImage(image);
  }
  return 0;
}

bool HardcopyPaneLayoutOn() { return PaneLayout().on != 0; }

int HardcopyCopyRect(const TRect16& r, int kind, std::string_view fileName, const THardcopyOptions& options) {
  return HardcopyScreenArea(r.left, r.top, r.right, r.bottom, kind, fileName, options);
}

}  // namespace

bool ReadScreenArea(int left, int top, int right, int bottom, bool monochrome, bool inverted,
                    platform::TBmpImage& image) {
  // Emptied before the first check and filled only by the move at the end, so each failing return
  // leaves an empty image.
  image = {};
  if (CurrentGraphicsDevice() == nullptr || !HardcopyClipToScreen(left, top, right, bottom)) return false;
  platform::TBmpImage read;
  if (DeviceCanStretch()) {
    // Both edges are inclusive: 2..13 is 12 pixels wide.
    read.width = right - left + 1;
    read.height = bottom - top + 1;
    read.pixels.assign(static_cast<std::size_t>(read.width) * static_cast<std::size_t>(read.height), 0);
    // The source starts at `bottom`, the larger y, because y counts upward and the picture's first
    // row is the upper one. Equal sizes on both sides mean nothing is scaled.
    if (StretchFromDevice(0, 0, read.width, read.height, read.pixels.data(), read.width, read.height, left, bottom,
                          read.width, read.height, kRasterSrcCopy) == 0) {
      return false;
    }
    // Stretching delivers only indices, so the colours are fetched here; on the other path the
    // palette has to come from CopyScreenRectToBitmap, as nothing below adds one.
    read.palette = HardcopyDevicePalette();
  } else if (!CopyScreenRectToBitmap(left, top, right, read, bottom)) {
    return false;
  }
  // Inverting the colour table inverts every pixel as shown; the indices stay the device's.
  if (inverted) {
    for (auto& rgb : read.palette) {
      for (auto& c : rgb) c = static_cast<std::uint8_t>(255 - c);
    }
  }
  if (monochrome) {
    // This comes after the inversion, so the choice is made on the colours as shown, and index 1
    // is white in either case. An index beyond the palette would find the table's initial 0,
    // black.
    std::array<std::uint8_t, 256> bit{};
    for (std::size_t i = 0; i < read.palette.size(); ++i) bit[i] = HardcopyWhiteBit(read.palette[i]);
    for (auto& p : read.pixels) p = bit[p];
    read.palette = {{0, 0, 0}, {255, 255, 255}};
    // The pixels stay one to a byte, 0 or 1; only the stated depth changes.
    read.bitsPerPixel = 1;
  }
  image = std::move(read);
  return true;
}

int HardcopyScreenArea(int left, int top, int right, int bottom, int kind, std::string_view fileName,
                       const THardcopyOptions& options) {
  // Lives until the route has returned, so the hourglass covers the reading as well as the output.
  THardcopyWaitCursor cursor;
  switch (kind) {
    case kHardcopyToPrinter:
      return HardcopyToPrinter(left, top, right, bottom, options);
    case kHardcopyToBitmapFile:
      return SaveScreenAreaToBitmap(left, top, right, bottom, options.monochrome, options.inverted, fileName);
    case kHardcopyToClipboard:
      return HardcopyToClipboard(left, top, right, bottom, options);
    default:
      return 0;
  }
}

int HardcopyDrawingWindow(int kind, std::string_view fileName, std::int32_t, const THardcopyOptions& options,
                          double) {
  const TSystemVariables& s = Sys();
  // With the layout on but the active area outside the pane range, the drawing window is copied as
  // a whole.
  const bool pane = HardcopyPaneLayoutOn() && s.activeArea >= kAreaFirstPane && s.activeArea <= kAreaLastPane;
  return HardcopyCopyRect(s.screenAreas[pane ? s.activeArea : kAreaDrawingWindow], kind, fileName, options);
}

int HardcopyScreen(int kind, std::string_view fileName, std::int32_t, const THardcopyOptions& options, double) {
  return HardcopyCopyRect(Sys().screenAreas[kAreaDevice], kind, fileName, options);
}

int HardcopySecondPane(int kind, std::string_view fileName, std::int32_t, const THardcopyOptions& options, double) {
  if (!HardcopyPaneLayoutOn()) return -1;
  return HardcopyCopyRect(PaneLayout().column, kind, fileName, options);
}

int HardcopyWindow(const THardcopyWindow& window, int kind, std::string_view fileName, std::int32_t,
                   const THardcopyOptions& options, double) {
  if (!window.shown) return -1;
  return HardcopyCopyRect(window.rect, kind, fileName, options);
}

int HardcopyRect(int left, int top, int right, int bottom, int kind, std::string_view fileName, std::int32_t,
                 const THardcopyOptions& options, double) {
  // The window's top-left corner is its left edge and its upper edge (its `bottom` field).
  const TRect16& w = Sys().screenAreas[kAreaDrawingWindow];
  // y is subtracted because it runs downward here and upward on the device. For a window with left
  // 2 and upper edge 10, (1, 1) to (4, 3) becomes x 3..6 and y 9 to 7; the reversed y pair is put
  // in order by the clipping.
  return HardcopyScreenArea(w.left + left, w.bottom - top, w.left + right, w.bottom - bottom, kind, fileName,
                            options);
}

std::int32_t GetHardcopyMode() {
  const TDeviceSettings& d = Dev();
  const int kind = d.hardCopyKind >= 2 && d.hardCopyKind <= 4 ? d.hardCopyKind - 1 : 0;
  // Going through 16 unsigned bits keeps a negative value in its own half: -1 with kind 1 gives
  // 0xFFFF0000, which is -65536. Value 7 with kind 3 gives 0x70002.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(d.hardCopyValue)) << 16 |
                                   static_cast<std::uint32_t>(kind));
}

int SaveScreenAreaToBitmap(int left, int top, int right, int bottom, bool monochrome, bool inverted,
                           std::string_view fileName) {
  platform::TBmpImage image;
  if (!ReadScreenArea(left, top, right, bottom, monochrome, inverted, image)) return 0;
  const std::string bytes = platform::EncodeBmp(image);
  // An empty encoding counts as a failed write, and the short circuit then leaves the file
  // untouched.
  if (bytes.empty() || !platform::WriteWholeFile(OemNameToSystem(fileName), bytes)) return kHardcopyWriteFailed;
  return 0;
}

int SaveCrtScreenToText(std::string_view fileName) {
  TTextConsolePort& console = TextConsolePort();
  std::string text;
  text.reserve(kHardcopyCrtColumns * kHardcopyCrtRows);
  for (int row = 1; row <= kHardcopyCrtRows; ++row) {
    for (int column = 1; column <= kHardcopyCrtColumns; ++column) {
      // Console positions count from 1, column first. Rows follow each other directly, so (1, 2)
      // is byte 80, right after (80, 1).
      text += static_cast<char>(console.GetCrtChar(column, row));
    }
  }
  return platform::WriteWholeFile(OemNameToSystem(fileName), text) ? 0 : kHardcopyWriteFailed;
}

}  // namespace kv
