/*
 * Draws a magnified view of the pixels around a device point into a window on the same screen, and
 * looks after that window's settings and the pixels it covers. One record in the context's state
 * holds the rectangle, scale and switches; without it the setters do nothing and the getters
 * answer defaults. Settings are loaded first, and the rectangle is checked against the page only
 * once the device is open. Opening the window keeps the covered pixels, each magnification draws
 * over them, and closing puts them back. The rectangle therefore has to stay the same from opening
 * to closing. Other code reaches all this through the port installed at the end.
 */
#include "display/views/pixel_zoom.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/screen_snapshots.h"
#include "engine/feedback/cursor.h"
#include "engine/ports/display.h"
#include "foundation/core/context.h"
#include "foundation/core/pixel_rows.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "platform/pictures/bmp_file.h"
#include "platform/files/files.h"

namespace kv {

namespace {

// Serves both as the reset values and as the answer while there is no record, so changing an
// initializer in the struct changes both.
constexpr TPixelZoom kDefaults{};
constexpr int kFrameColourElement = 66;
constexpr int kFirstSettingsKeyword = 70;  // PIXELZOOM_LEFT; then BOTTOM, RIGHT, TOP, ZOOMSCALE, ON

struct TPixelZoomState {
  std::unique_ptr<TPixelZoom> record;
  bool shown = false;  // the window is open and what it covers is kept
};
TPixelZoomState& PixelZoomState() { return Ctx().State<TPixelZoomState>(); }

std::string SettingsKey(int n) { return std::string(ConfigKeyword(kFirstSettingsKeyword + n).View()); }

// Saturates instead of wrapping: 32769 becomes 32767, where a plain cast would give -32767 and
// throw a frame to the other side of the screen.
std::int16_t Word(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// A style colour outside 0..255 does not fit a pixel byte, so index 1 stands in for it; 256 would
// otherwise be cut to 0.
std::uint8_t StyleColour() {
  const int colour = CurrentEntityStyle().color;
  return static_cast<std::uint8_t>(colour >= 0 && colour <= 255 ? colour : 1);
}

// Both frames lie outside the window: with left at 30 they run at 29 and 28. The background file
// captures the same margin of 2, so a third frame would need a wider margin there too.
void DrawFrames(const TPixelZoom& z) {
  const std::int16_t colour = ScreenColours()[kFrameColourElement];
  for (int widen = 1; widen <= 2; ++widen) {
    DeviceFrameRect(Word(z.left - widen), Word(z.bottom - widen), Word(z.right + widen), Word(z.top + widen), colour);
  }
}

// Copies a small block of the screen at its own size, draws the cross-hair into that copy, then
// stretches it over the window, which makes the cross-hair one magnified pixel thick. A side of
// 101 at scale 2 gives 50.5, hence 50 source pixels spread over all 101.
void DrawByStretching(const TPixelZoom& z, int x, int y) {
  const int w = z.right - z.left + 1, h = z.top - z.bottom + 1, scale = z.scale;
  // Halves go to the even neighbour, as the rounding of the processor does.
  const int bw = static_cast<int>(std::nearbyint(static_cast<double>(w) / scale));
  const int bh = static_cast<int>(std::nearbyint(static_cast<double>(h) / scale));
  // A scale of at least twice a side rounds to no source pixels: 10 / 20 is 0.5, which goes to 0.
  if (bw < 1 || bh < 1) return;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
  // The block is placed so that its cross-hair column is x: with x = 10 and bw = 5 it starts at 10
  // - 3 + 1 = 8, and column 2 is 10.
  StretchFromDevice(0, 0, bw, bh, picture.data(), bw, bh, x - (bw + 1) / 2 + 1, y + bh / 2, bw, bh, kRasterSrcCopy);
  // Happens only when the sides differ, as they can when the record is filled without
  // SetPixelZoomRect. A window 12 by 15 at scale 3 gives 4 by 5 source pixels and a strip 3 wide,
  // starting at left + 12.
  if (bw < bh) {
    std::vector<std::uint8_t> black(static_cast<std::size_t>(bh - bw) * static_cast<std::size_t>(bh), 0);
    StretchOntoDevice(z.left + scale * bw, z.bottom, scale * (bh - bw), h, black.data(), bh - bw, bh, 0, 0, bh - bw, bh,
                      kRasterBlackness);
  }
  const std::uint8_t colour = StyleColour();
  const int row = bh / 2 - 1, column = (bw + 1) / 2 - 1;  // rows counted from the top
  // A block one row high gives row -1 and gets no horizontal line.
  if (row >= 0) std::fill_n(picture.begin() + static_cast<std::ptrdiff_t>(row) * bw, bw, colour);
  if (column >= 0) {
    for (int r = 0; r < bh; ++r) picture[static_cast<std::size_t>(r) * static_cast<std::size_t>(bw) + column] = colour;
  }
  StretchOntoDevice(z.left, z.bottom, w, h, picture.data(), bw, bh, 0, 0, bw, bh, kRasterSrcCopy);
}

// Builds the picture row by row from repeated bytes, for devices that cannot stretch. Lowering the
// scale changes the record itself, so the getter and the saved settings show the lowered value
// afterwards.
void DrawByReplicating(TPixelZoom& z, int x, int y) {
  if (z.scale > kReplicationMaxScale) z.scale = kReplicationMaxScale;
  const int scale = z.scale;
  const int w = z.right - z.left + 1, h = z.top - z.bottom + 1;
  if (w < 1 || h < 1) return;
  // Rounded up so that a partial block still fills the edge: 10 pixels at scale 3 take 4 columns,
  // the last one a single pixel wide.
  const int columns = (w + scale - 1) / scale, rows = (h + scale - 1) / scale;
  const TRect16& drawing = Sys().screenAreas[kAreaDrawingWindow];
  const int sx1 = x - columns / 2;
  const int sx2 = std::min(sx1 + columns - 1, static_cast<int>(drawing.right));
  if (sx2 < sx1) return;
  const int count = sx2 - sx1 + 1;
  const int topRow = y + rows / 2;
  // The row buffers are sized from the window, so no window is too large for them.
  std::vector<std::uint8_t> source(static_cast<std::size_t>(count));
  std::vector<std::uint8_t> wide(static_cast<std::size_t>(w));
  const std::uint8_t colour = StyleColour();
  for (int i = 0; i < rows; ++i) {
    const int sy = topRow - i;
    // The bottom field holds the upper edge here, since y grows upwards; rows above the drawing
    // window are filled with 0 instead of being read.
    if (sy > drawing.bottom) {
      std::fill(source.begin(), source.end(), 0);
    } else {
      GetPixelRow(sx1, sy, sx2, source.data());
    }
    if (sy == y) {
      std::fill(source.begin(), source.end(), colour);
    } else {
      // In a row that is not clipped at the right this is the pointer's column, since sx1 +
      // columns / 2 is x.
      source[static_cast<std::size_t>(count / 2)] = colour;
    }
    // The limit w keeps the last partial block inside the buffer. When the source row was clipped,
    // n can be less than w and the rest of the window row is left as it was.
    const int n = std::min(count * scale, w);
    for (int p = 0; p < n; ++p) wide[static_cast<std::size_t>(p)] = source[static_cast<std::size_t>(p / scale)];
    for (int k = 0; k < scale; ++k) {
      const int wy = z.top - i * scale - k;
      if (wy < z.bottom) break;
      PutPixelRun(z.left, wy, z.left + n - 1, wide.data());
    }
  }
}

// The cursor is not copied with the screen: the callers hide it around their copies.
class TCursorHidden {
 public:
  // Guards can nest: the one in OpenPixelZoomWindow is still alive when SavePixelZoomBackground
  // makes its own.
  TCursorHidden() { HideCursorAtPointer(); }
  ~TCursorHidden() { ShowCursorAtPointer(); }
  TCursorHidden(const TCursorHidden&) = delete;
  TCursorHidden& operator=(const TCursorHidden&) = delete;
};

class TPixelZoomDisplay final : public TPixelZoomPort {
 public:
  bool PixelZoomExists() override { return GetPixelZoomOn(); }
  bool PixelZoomShown() override { return PixelZoomWindowShown(); }
  void MagnifyPixelZoom(int x, int y) override {
    TPixelZoom* z = PixelZoomRecord();
    // A driver that draws the zoom does it with its cross-hair cursor.
    if (z == nullptr || !z->on || z->driverZoom) return;
    TCursorHidden hidden;
    DrawPixelZoom(x, y);
  }
  // The window stays where it was placed; a driver that draws the zoom carries it with its cursor.
  void FollowPixelZoom(int, int) override {}
  // The corners passed in are ignored; the window opens over the record's own rectangle.
  void OpenPixelZoom(int, int, int, int) override { OpenPixelZoomWindow(); }
  void ClosePixelZoom() override { ClosePixelZoomWindow(); }
  bool PixelZoomOn() override { return GetPixelZoomOn(); }
  // The kv:: is needed because the member hides the free function of the same name; without it the
  // call would recurse without end.
  void SetPixelZoomOn(bool on) override { kv::SetPixelZoomOn(on); }
  std::int16_t PixelZoomScale() override { return GetPixelZoomScale(); }
  void SetPixelZoomScale(std::int16_t scale) override { kv::SetPixelZoomScale(scale); }
  bool PixelZoomDrawnByDriver() override {
    const TPixelZoom* z = PixelZoomRecord();
    return z != nullptr && z->driverZoom != 0;
  }
};

}  // namespace

bool AllocPixelZoom() {
  TPixelZoomState& s = PixelZoomState();
  s.record.reset(new (std::nothrow) TPixelZoom{});
  s.shown = false;
  return s.record != nullptr;
}

void FreePixelZoom() {
  // Has to come before the state is cleared, because the record holds the only name of the
  // temporary file.
  DiscardPixelZoomBackground();
  PixelZoomState() = {};
}

TPixelZoom* PixelZoomRecord() { return PixelZoomState().record.get(); }

void LoadPixelZoomSettings() {
  TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr) return;
  z->backgroundFile = TShortString();
  z->driverZoom = 1;
  const auto defaults = [z] {
    z->left = kDefaults.left;
    z->bottom = kDefaults.bottom;
    z->right = kDefaults.right;
    z->top = kDefaults.top;
    z->scale = kDefaults.scale;
    z->on = kDefaults.on;
  };
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) != 0) {
    defaults();
    return;
  }
  // The sides are collected apart and stored only when all four were read, so a rectangle never
  // mixes read and default sides. They are not checked against the page here.
  std::int16_t sides[4] = {};
  for (int n = 0; n < 4; ++n) {
    if (ReadIniInt16(file, SettingsKey(n), sides[n]) != 0) {
      defaults();
      return;
    }
  }
  z->left = sides[0];
  z->bottom = sides[1];
  z->right = sides[2];
  z->top = sides[3];
  if (ReadIniInt16(file, SettingsKey(4), z->scale) != 0) z->scale = kDefaults.scale;
  bool on = false;
  // The read runs before the && looks at its result, so a failed read and a stored false both give
  // off.
  z->on = ReadIniBoolean(file, SettingsKey(5), on) == 0 && on ? 1 : 0;
}

void SavePixelZoomSettings() {
  const TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr) return;
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) != 0) return;
  // The order must follow the keywords from LEFT to ZOOMSCALE, as the index picks the key.
  const std::int16_t values[5] = {z->left, z->bottom, z->right, z->top, z->scale};
  for (int n = 0; n < 5; ++n) WriteIniInt16(file, SettingsKey(n), values[n]);
  WriteIniBoolean(file, SettingsKey(5), z->on != 0);
  CloseIniFile(file);
}

void ApplyPixelZoomRect() {
  const TPixelZoom* z = PixelZoomRecord();
  if (z != nullptr) SetPixelZoomRect(z->left, z->bottom, z->right, z->top);
}

// The lower left corner stays fixed while the sides are cut. With driverZoom, (10, 10, 500, 200)
// first has x2 cut to 349, then the height of 190 steps decides and x2 becomes 200.
void SetPixelZoomRect(int x1, int y1, int x2, int y2) {
  TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr) return;
  const TRect16& page = Sys().screenAreas[kAreaDevice];  // its bottom field holds the top edge
  if (x1 < 0 || y1 < 0 || x1 >= x2 || y1 >= y2 || x2 > page.right || y2 > page.bottom) {
    x1 = kDefaults.left;
    y1 = kDefaults.bottom;
    x2 = kDefaults.right;
    y2 = kDefaults.top;
  }
  if (z->driverZoom) {
    if (x2 - x1 + 1 > kDriverZoomMaxSide) x2 = x1 + kDriverZoomMaxSide - 1;
    if (y2 - y1 + 1 > kDriverZoomMaxSide) y2 = y1 + kDriverZoomMaxSide - 1;
  }
  if (x2 - x1 < y2 - y1) {
    y2 = y1 + (x2 - x1);
  } else {
    x2 = x1 + (y2 - y1);
  }
  z->left = Word(x1);
  z->bottom = Word(y1);
  z->right = Word(x2);
  z->top = Word(y2);
}

void GetPixelZoomRect(int& x1, int& y1, int& x2, int& y2) {
  const TPixelZoom& z = PixelZoomRecord() ? *PixelZoomRecord() : kDefaults;
  x1 = z.left;
  y1 = z.bottom;
  x2 = z.right;
  y2 = z.top;
}

std::int16_t GetPixelZoomScale() { return PixelZoomRecord() ? PixelZoomRecord()->scale : kDefaults.scale; }

// Stores any value unchecked; the limits are applied when drawing.
void SetPixelZoomScale(std::int16_t scale) {
  if (TPixelZoom* z = PixelZoomRecord()) z->scale = scale;
}

bool GetPixelZoomOn() { return PixelZoomRecord() != nullptr && PixelZoomRecord()->on != 0; }

void SetPixelZoomOn(bool on) {
  TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr) return;
  // Closing comes first so that the covered pixels return while the window still counts as shown;
  // switching on opens nothing.
  if (!on && PixelZoomState().shown) ClosePixelZoomWindow();
  z->on = on ? 1 : 0;
}

// Does not hide the cursor itself, so a caller must do so or the cursor may be magnified too. The
// scale is tested before anything is drawn, since it is a divisor in both ways of drawing.
void DrawPixelZoom(int x, int y) {
  TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr || z->scale < 1) return;
  DrawFrames(*z);
  if (DeviceCanStretch()) {
    DrawByStretching(*z, x, y);
  } else {
    DrawByReplicating(*z, x, y);
  }
}

void OpenPixelZoomWindow() {
  TPixelZoom* z = PixelZoomRecord();
  TPixelZoomState& s = PixelZoomState();
  // A second opening would keep the zoom's own picture in place of the pixels beneath it.
  if (z == nullptr || s.shown) return;
  {
    TCursorHidden hidden;
    if (!DeviceCanStretch() || SaveScreenToBitmap(z->left, z->bottom, z->right, z->top) == 0) {
      if (SaveScreenBits(z->left, z->bottom, z->right, z->top) == -1) SavePixelZoomBackground();
    }
  }
  s.shown = true;
}

void ClosePixelZoomWindow() {
  TPixelZoom* z = PixelZoomRecord();
  TPixelZoomState& s = PixelZoomState();
  if (z == nullptr || !s.shown) return;
  s.shown = false;
  TCursorHidden hidden;
  // Tries the stores in the order used for opening; each later one is reached only when the
  // earlier one reports that it restored nothing.
  if (DeviceCanStretch() && RestoreScreenFromBitmap(z->left, z->bottom) != 0) return;
  if (RestoreScreenBits(z->left, z->bottom, z->right, z->top) != -1) return;
  RestorePixelZoomBackground();
  // Removes a file that failed to load; after a successful restore the name is already empty and
  // this does nothing.
  DiscardPixelZoomBackground();
}

bool PixelZoomWindowShown() { return PixelZoomRecord() != nullptr && PixelZoomState().shown; }

void SavePixelZoomBackground() {
  TPixelZoom* z = PixelZoomRecord();
  // A name already present means the covered pixels are on file, and a new capture could hold the
  // zoom itself.
  if (z == nullptr || !z->backgroundFile.Empty()) return;
  TCursorHidden hidden;
  platform::TBmpImage bitmap;
  // This call takes both x sides before both y sides, unlike the other rectangle calls here.
  if (!CaptureScreenRect(z->left - 2, z->right + 2, z->bottom - 2, z->top + 2, bitmap)) return;
  const std::string bytes = platform::EncodeBmp(bitmap);
  if (bytes.empty()) return;
  // A name of its own in the private folder, made exclusively: never a file of the user's, and
  // never a folder the program cannot write.
  std::string path;
  const platform::THandle file = platform::CreateUniqueFile(GetPath(11), "PZ", ".bmp", path);
  if (file == platform::kInvalidHandle) return;
  const bool written = platform::WriteFile(file, bytes.data(), static_cast<std::int64_t>(bytes.size())) ==
                       static_cast<std::int64_t>(bytes.size());
  const bool closed = platform::CloseFile(file);
  // The file is closed before this test even after a short write, and a failed one is deleted, so
  // a stored name stands for a completely written file.
  if (!written || !closed || path.size() > 255) {
    platform::DeleteFile(path);
    return;
  }
  z->backgroundFile = TShortString(path);
}

void RestorePixelZoomBackground() {
  TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr || z->backgroundFile.Empty()) return;
  // The offset of 2 matches the captured margin: a window with left at 20 is loaded back from 18.
  if (!LoadBmpFileOntoScreen(z->left - 2, z->bottom - 2, z->backgroundFile.View())) return;
  platform::DeleteFile(z->backgroundFile.View());
  z->backgroundFile = TShortString();
}

void DiscardPixelZoomBackground() {
  TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr || z->backgroundFile.Empty()) return;
  if (platform::FileExists(z->backgroundFile.View())) platform::DeleteFile(z->backgroundFile.View());
  z->backgroundFile = TShortString();
}

bool PixelZoomWindowArea(TIntRect& rect) {
  const TPixelZoom* z = PixelZoomRecord();
  if (z == nullptr || !z->on) return false;
  // Sides are inclusive, so 10 to 110 is 101 wide; the frames are not counted. The area is given
  // while the zoom is on, whether or not the window is open.
  rect = {z->left, z->bottom, z->right - z->left + 1, z->top - z->bottom + 1};
  return true;
}

void InstallPixelZoomServices() {
  // Static because the port is installed by address and must outlive this call; it holds no data
  // and looks up the record each time.
  static TPixelZoomDisplay port;
  InstallPort<TPixelZoomPort>(&port);
}

}  // namespace kv
