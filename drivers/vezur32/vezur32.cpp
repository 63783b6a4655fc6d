// VEZUR32: the standard graphics driver. One device per window, each an 8-bit palette image with
// y counted upward from the bottom; the binding selects a device with SETDRIVERNUM and opens it
// with GINIT. The page is the active rectangle the device-information library holds for the
// device's window (GINIT's own rectangle is the pixel-zoom area, which this driver leaves to the
// system); SETACTRECT takes a changed window size, keeping the pixels at their coordinates.
//
// Lines and rectangles are drawn inclusive of their end pixels, in exclusive-or on the colour
// indices while the draw mode is 1; a colour outside 0..255 draws as colour 1. Polygons (POLYGN)
// are filled by the non-zero rule over all their rings, a pixel being inside when its centre is.
// Out values are 32-bit integers.
//
// The window is repainted from the image: what a call changed is reported to it as a rectangle
// (once at ENDDRAW for everything between BEGINDRAW and ENDDRAW), and CPYMEM2SCR hands it the image
// with the cursors (ARROWCUR, CHCUR) laid over it; the cursors are never written into the image,
// so GETBITS and exclusive-or drawing never see them.
//
// Text (TXT) is drawn in the driver's one device font (glyphs.h), without smoothing.
//
// A thread between BANDBEGIN and BANDEND draws only into its band of rows of the device selected
// when the band began, and keeps what it changed for the band; BANDEND adds that to the device's
// changed rectangle under a lock. So several threads draw one image at once, each into rows of its
// own, and a line drawn in every band leaves the pixels that drawing it once leaves.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "drivers/gdt_abi.h"
#include "drivers/kvdevice32/kvdevice32.h"
#include "drivers/vezur32/glyphs.h"

#define GDT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using std::int32_t;

struct TRect {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1 || y2 < y1; }
  void Add(int32_t x, int32_t y) {
    if (Empty()) {
      *this = {x, y, x, y};
      return;
    }
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
  void Add(const TRect& r) {
    if (r.Empty()) return;
    Add(r.x1, r.y1);
    Add(r.x2, r.y2);
  }
  // Both ends of a line at once, as Add(xa, ya) then Add(xb, yb) leave it: the rectangle is read
  // and written once, so a line does not wait on its own first end's store to read it back.
  void AddEnds(int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    const int32_t lowX = std::min(xa, xb), lowY = std::min(ya, yb), highX = std::max(xa, xb), highY = std::max(ya, yb);
    const bool empty = Empty();
    x1 = empty ? lowX : std::min(x1, lowX);
    y1 = empty ? lowY : std::min(y1, lowY);
    x2 = empty ? highX : std::max(x2, highX);
    y2 = empty ? highY : std::max(y2, highY);
  }
};

struct TDevice;

// The calling thread's band (BANDBEGIN): its device, its rows and what it changed in them.
struct TBand {
  TDevice* device = nullptr;
  int32_t low = 0, high = -1;
  TRect changed;
};
thread_local bool bandedThread = false;
thread_local TBand band;
// Threads in a band now: while none is, no drawing entry looks at its thread's band, whose look-up
// in a loaded module costs a call.
std::atomic<int> bandedThreads{0};

bool Banded() { return bandedThreads.load(std::memory_order_relaxed) != 0 && bandedThread; }
bool OutsideBand(int32_t y) { return Banded() && (y < band.low || y > band.high); }

struct TArrow {
  int32_t x = 0, y = 0, colour = 0;
};
struct TCross {
  int32_t x = 0, y = 0, halfWidth = 0, halfHeight = 0, colour = 0;
};

struct TDevice {
  int32_t number = 0;
  int32_t left = 0, bottom = 0, width = 0, height = 0;  // the page
  std::vector<std::uint8_t> pixels;                    // rows from the top
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  bool exclusiveOr = false;
  bool open = false;
  int drawDepth = 0;  // BEGINDRAW .. ENDDRAW
  TRect changed;
  bool hasArrow = false, hasCross = false;
  TArrow arrow;
  TCross cross;

  bool Inside(int32_t x, int32_t y) const {
    return x >= left && x < left + width && y >= bottom && y < bottom + height;
  }
  std::uint8_t& At(int32_t x, int32_t y) {
    return pixels[static_cast<std::size_t>(height - 1 - (y - bottom)) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x - left)];
  }
  // What the calling thread changes: its band's, or the device's own.
  TRect& Changed() { return Banded() ? band.changed : changed; }
  void Plot(int32_t x, int32_t y, int32_t colour) {
    if (!open || !Inside(x, y) || OutsideBand(y)) return;
    const auto c = static_cast<std::uint8_t>(colour >= 0 && colour <= 255 ? colour : 1);
    std::uint8_t& p = At(x, y);
    p = exclusiveOr ? static_cast<std::uint8_t>(p ^ c) : c;
    Changed().Add(x, y);
  }
  // Tells the window what changed, unless a BEGINDRAW gathers it for its ENDDRAW; a band keeps it
  // for BANDEND.
  void Report() {
    if (Banded() || drawDepth > 0 || changed.Empty()) return;
    KVD_RepaintRect(number, changed.x1, changed.y1, changed.x2, changed.y2);
    changed = {};
  }
};

struct TDriverState {
  std::map<int32_t, TDevice> devices;
  int32_t selected = -1;
  // The selected device, found once per selection: every line of a redraw asks for it, and a
  // device of the map never moves.
  TDevice* current = nullptr;
  TDevice& Current() {
    if (current) [[likely]] return *current;
    const int32_t number = selected < 0 ? 0 : selected;
    TDevice& d = devices[number];
    d.number = number;
    current = &d;
    return d;
  }
  void Select(int32_t device) {
    selected = device;
    current = nullptr;
  }
};

TDriverState& Driver() {
  static TDriverState state;
  return state;
}

// The device a drawing entry draws into: the band's on a banded thread, else the selected one.
// Every line asks, and nearly always no thread is in a band: that answer needs no look-up of the
// thread's own state, and the question no call.
[[gnu::always_inline]] inline TDevice& Drawn() {
  if (bandedThreads.load(std::memory_order_relaxed) == 0) [[likely]] return Driver().Current();
  return bandedThread ? *band.device : Driver().Current();
}

// A row of pixels as Plot would set them one by one, in one pass over the row: a clearing BAR
// covers the whole window.
void Span(TDevice& d, int32_t x1, int32_t x2, int32_t y, int32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, d.left);
  x2 = std::min(x2, d.left + d.width - 1);
  if (!d.open || x1 > x2 || !d.Inside(x1, y) || OutsideBand(y)) return;
  const auto c = static_cast<std::uint8_t>(colour >= 0 && colour <= 255 ? colour : 1);
  std::uint8_t* row = &d.At(x1, y);
  const auto count = static_cast<std::size_t>(x2 - x1) + 1;
  if (d.exclusiveOr) {
    for (std::size_t i = 0; i < count; ++i) row[i] = static_cast<std::uint8_t>(row[i] ^ c);
  } else {
    std::memset(row, c, count);
  }
  d.Changed().AddEnds(x1, y, x2, y);
}

// The pixels of LN's Bresenham walk from p, for a line wholly on the page: dx = |x2 - x1|,
// dy = -|y2 - y1|; sx and stepY move p one pixel along x and along y. The walk takes a step along
// its major axis each time, so it ends after max(dx, -dy) steps, at the far end; counting them
// spares following x and y.
//
// Along the major axis the walk steps every time (a line with dx >= -dy always meets e2 >= dy, a
// steeper one always e2 <= dx), so only the minor step is tested. (A minor step taken through a
// mask instead of a branch was measured slower: it puts the test on the chain from one pixel to
// the next, where the branch is mostly guessed right.)
template <bool kExclusiveOr>
void BresenhamRun(std::uint8_t* p, int32_t dx, int32_t dy, std::ptrdiff_t sx, std::ptrdiff_t stepY, std::uint8_t c) {
  int32_t error = dx + dy;
  const auto put = [c](std::uint8_t* at) { *at = kExclusiveOr ? static_cast<std::uint8_t>(*at ^ c) : c; };
  if (dx >= -dy) {
    for (int32_t steps = dx;; --steps) {
      put(p);
      if (steps == 0) break;
      const bool minor = 2 * error <= dx;
      error += dy + (minor ? dx : 0);
      p += sx + (minor ? stepY : 0);
    }
  } else {
    for (int32_t steps = -dy;; --steps) {
      put(p);
      if (steps == 0) break;
      const bool minor = 2 * error >= dy;
      error += dx + (minor ? dy : 0);
      p += stepY + (minor ? sx : 0);
    }
  }
}

}  // namespace

GDT_EXPORT void SETDRIVERNUM(int32_t device) { Driver().Select(device); }
GDT_EXPORT int32_t GETDRIVERNUM() { return Driver().selected; }

// The page is the window's active rectangle; the status is 1 when the device has no window.
GDT_EXPORT void GINIT(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* status, std::uint8_t* flag) {
  TDevice& d = Driver().Current();
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  GDT_getActRect(d.number, &x1, &y1, &x2, &y2);
  if (flag) *flag = 0;  // the system draws the pixel zoom itself
  if (x2 < x1 || y2 < y1) {
    if (status) *status = 1;
    return;
  }
  d.left = x1;
  d.bottom = y1;
  d.width = x2 - x1 + 1;
  d.height = y2 - y1 + 1;
  d.pixels.assign(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height), 0);
  d.exclusiveOr = false;
  d.drawDepth = 0;
  d.changed = {};
  d.hasArrow = d.hasCross = false;
  d.open = true;
  if (status) *status = 0;
}

GDT_EXPORT void GCLOSE() {
  TDevice& d = Driver().Current();
  d.open = false;
  d.pixels.clear();
}

// A changed window size: the image follows it, every pixel keeping its coordinates.
GDT_EXPORT void SETACTRECT() {
  TDevice& d = Driver().Current();
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  GDT_getActRect(d.number, &x1, &y1, &x2, &y2);
  if (!d.open || x2 < x1 || y2 < y1) return;
  TDevice resized;
  resized.left = x1;
  resized.bottom = y1;
  resized.width = x2 - x1 + 1;
  resized.height = y2 - y1 + 1;
  resized.pixels.assign(static_cast<std::size_t>(resized.width) * static_cast<std::size_t>(resized.height), 0);
  // The rows the two share, each copied whole: the window's first sizes come at every start.
  const int32_t xFrom = std::max(x1, d.left), xTo = std::min(x2, d.left + d.width - 1);
  if (xFrom <= xTo) {
    for (int32_t y = std::max(y1, d.bottom); y <= std::min(y2, d.bottom + d.height - 1); ++y) {
      std::memcpy(&resized.At(xFrom, y), &d.At(xFrom, y), static_cast<std::size_t>(xTo - xFrom + 1));
    }
  }
  d.left = resized.left;
  d.bottom = resized.bottom;
  d.width = resized.width;
  d.height = resized.height;
  d.pixels.swap(resized.pixels);
}

GDT_EXPORT void BANDBEGIN(int32_t lowRow, int32_t highRow) {
  if (bandedThread) return;
  band = {&Driver().Current(), lowRow, highRow, {}};
  bandedThread = true;
  bandedThreads.fetch_add(1);
}

GDT_EXPORT void BANDEND() {
  if (!bandedThread) return;
  static std::mutex joining;
  {
    const std::lock_guard<std::mutex> lock(joining);
    band.device->changed.Add(band.changed);
  }
  bandedThread = false;
  band = {};
  bandedThreads.fetch_sub(1);
}

GDT_EXPORT void BEGINDRAW() { ++Driver().Current().drawDepth; }

GDT_EXPORT void ENDDRAW() {
  TDevice& d = Driver().Current();
  if (d.drawDepth > 0) --d.drawDepth;
  d.Report();
}

GDT_EXPORT void QPGRES(int32_t, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  const TDevice& d = Driver().Current();
  *x1 = d.left;
  *y1 = d.bottom;
  *x2 = d.left + d.width - 1;
  *y2 = d.bottom + d.height - 1;
}

GDT_EXPORT void SDRWMODE(int32_t mode) { Driver().Current().exclusiveOr = mode == 1; }

GDT_EXPORT void LN(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  TDevice& d = Drawn();
  // Bresenham; every pixel once, so a line drawn twice in exclusive-or leaves nothing.
  const int32_t dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int32_t dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int32_t error = dx + dy;
  // Both ends on the page (nearly every line of a drawing): every pixel between them is too, and
  // the changed rectangle is the two ends'.
  // A band passes over a line wholly above or below its rows, and walks one that crosses its edge
  // pixel by pixel, as one that crosses the page's edge.
  if (Banded() && (std::max(y1, y2) < band.low || std::min(y1, y2) > band.high)) return;
  if (d.open && d.Inside(x1, y1) && d.Inside(x2, y2) && !OutsideBand(y1) && !OutsideBand(y2)) {
    const auto c = static_cast<std::uint8_t>(colour >= 0 && colour <= 255 ? colour : 1);
    const auto stepY = -static_cast<std::ptrdiff_t>(d.width) * sy;
    if (d.exclusiveOr) {
      BresenhamRun<true>(&d.At(x1, y1), dx, dy, sx, stepY, c);
    } else {
      BresenhamRun<false>(&d.At(x1, y1), dx, dy, sx, stepY, c);
    }
    d.Changed().AddEnds(x1, y1, x2, y2);
    d.Report();
    return;
  }
  for (int32_t x = x1, y = y1;;) {
    d.Plot(x, y, colour);
    if (x == x2 && y == y2) break;
    const int32_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
  d.Report();
}

GDT_EXPORT void BAR(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  TDevice& d = Drawn();
  if (y1 > y2) std::swap(y1, y2);
  for (int32_t y = std::max(y1, d.bottom); y <= std::min(y2, d.bottom + d.height - 1); ++y) Span(d, x1, x2, y, colour);
  d.Report();
}

GDT_EXPORT void BOX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  TDevice& d = Drawn();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Span(d, x1, x2, y1, colour);
  if (y2 != y1) Span(d, x1, x2, y2, colour);
  for (int32_t y = y1 + 1; y < y2; ++y) {
    d.Plot(x1, y, colour);
    if (x2 != x1) d.Plot(x2, y, colour);
  }
  d.Report();
}

GDT_EXPORT void DOT(int32_t x, int32_t y, int32_t colour) {
  TDevice& d = Drawn();
  d.Plot(x, y, colour);
  d.Report();
}

GDT_EXPORT void HLN(int32_t x1, int32_t x2, int32_t y, int32_t colour) {
  TDevice& d = Drawn();
  Span(d, x1, x2, y, colour);
  d.Report();
}

// Rows of x2 - x1 + 1 bytes from ya down to yb (ya the larger y), as the binding passes them.
// Each row is copied at once between the parts of the page it meets, since a repaint moves
// window-sized pictures through here several times over; the rest of the buffer is left alone
// on writing and read as 0.
GDT_EXPORT void GETBITS(int32_t x1, int32_t ya, int32_t x2, int32_t yb, std::uint8_t* buffer) {
  TDevice& d = Driver().Current();
  if (!buffer || x1 > x2) return;
  const int32_t top = std::max(ya, yb), low = std::min(ya, yb);
  const auto rowBytes = static_cast<std::size_t>(x2 - x1) + 1;
  const int32_t cx1 = std::max(x1, d.left), cx2 = std::min(x2, d.left + d.width - 1);
  for (int32_t y = top; y >= low; --y, buffer += rowBytes) {
    if (!d.open || cx1 > cx2 || y < d.bottom || y >= d.bottom + d.height) {
      std::memset(buffer, 0, rowBytes);
      continue;
    }
    const auto before = static_cast<std::size_t>(cx1 - x1), count = static_cast<std::size_t>(cx2 - cx1) + 1;
    std::memset(buffer, 0, before);
    std::memcpy(buffer + before, &d.At(cx1, y), count);
    std::memset(buffer + before + count, 0, rowBytes - before - count);
  }
}

GDT_EXPORT void PUTBITS(int32_t x1, int32_t ya, int32_t x2, int32_t yb, std::uint8_t* buffer) {
  TDevice& d = Driver().Current();
  if (!buffer || x1 > x2) return;
  const int32_t top = std::max(ya, yb), low = std::min(ya, yb);
  const auto rowBytes = static_cast<std::size_t>(x2 - x1) + 1;
  const int32_t cx1 = std::max(x1, d.left), cx2 = std::min(x2, d.left + d.width - 1);
  const int32_t cyTop = std::min(top, d.bottom + d.height - 1), cyLow = std::max(low, d.bottom);
  if (d.open && cx1 <= cx2 && cyLow <= cyTop) {
    const auto before = static_cast<std::size_t>(cx1 - x1), count = static_cast<std::size_t>(cx2 - cx1) + 1;
    buffer += static_cast<std::size_t>(top - cyTop) * rowBytes;
    for (int32_t y = cyTop; y >= cyLow; --y, buffer += rowBytes) std::memcpy(&d.At(cx1, y), buffer + before, count);
    d.changed.Add(cx1, cyTop);
    d.changed.Add(cx2, cyLow);
  }
  d.Report();
}

// ringCount rings of ringSizes[i] vertices, the vertices as (x, y) pairs one after another.
GDT_EXPORT void POLYGN(int32_t ringCount, const int32_t* ringSizes, const int32_t* points, int32_t, int32_t colour) {
  TDevice& d = Drawn();
  if (!d.open || ringCount <= 0 || !ringSizes || !points) return;
  struct TEdge {
    double x1, y1, x2, y2;
    int winding;
  };
  std::vector<TEdge> edges;
  double low = 1e300, high = -1e300;
  const int32_t* p = points;
  for (int32_t r = 0; r < ringCount; ++r) {
    const int32_t n = ringSizes[r];
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = (i + 1) % n;
      const double ax = p[2 * i], ay = p[2 * i + 1], bx = p[2 * j], by = p[2 * j + 1];
      low = std::min(low, ay);
      high = std::max(high, ay);
      if (ay != by) edges.push_back({ax, ay, bx, by, ay < by ? 1 : -1});
    }
    p += 2 * std::max<int32_t>(n, 0);
  }
  const int32_t first = std::max<int32_t>(d.bottom, static_cast<int32_t>(std::floor(low)));
  const int32_t last = std::min<int32_t>(d.bottom + d.height - 1, static_cast<int32_t>(std::ceil(high)));
  std::vector<std::pair<double, int>> crossings;
  for (int32_t y = first; y <= last; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (const TEdge& e : edges) {
      if ((cy >= e.y1 && cy < e.y2) || (cy >= e.y2 && cy < e.y1)) {
        crossings.emplace_back(e.x1 + (cy - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1), e.winding);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      if (winding == 0) continue;
      // Pixels whose centres lie between this crossing and the next.
      const auto from = static_cast<int32_t>(std::ceil(crossings[k].first - 0.5));
      const auto to = static_cast<int32_t>(std::ceil(crossings[k + 1].first - 0.5)) - 1;
      if (from <= to) Span(d, from, to, y, colour);
    }
  }
  d.Report();
}

GDT_EXPORT void PUTPIX(int32_t, int32_t, int32_t, int32_t, std::uint8_t*) {}

GDT_EXPORT void QPALCAP(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e) {
  for (int32_t* v : {a, b, c, d, e}) {
    if (v) *v = 256;
  }
}

GDT_EXPORT void QPALRGB(int32_t index, int32_t* red, int32_t* green, int32_t* blue) {
  const auto& rgb = Driver().Current().palette[static_cast<std::size_t>(index & 0xFF)];
  *red = rgb[0];
  *green = rgb[1];
  *blue = rgb[2];
}

GDT_EXPORT void SPALRGB(int32_t index, int32_t red, int32_t green, int32_t blue) {
  Driver().Current().palette[static_cast<std::size_t>(index & 0xFF)] = {
      static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
}

GDT_EXPORT void REALIZEPAL() {}
GDT_EXPORT void QTXTN(int32_t* n) { *n = 1; }
// One device font, whatever the number.
GDT_EXPORT void STXT(int32_t) {}

GDT_EXPORT void QTXTRES(int32_t, int32_t* width, int32_t* height) {
  *width = vezur32::FontCell().width;
  *height = vezur32::FontCell().height;
}

// Characters in the OEM code page, one cell each from (x, y), the bottom-left corner of the first;
// flag 1 fills each cell with the background colour first, flag 0 leaves what is under the text.
GDT_EXPORT void TXT(int32_t x, int32_t y, const char* text, int32_t foreground, int32_t background, int32_t flag,
                    int32_t) {
  TDevice& d = Drawn();
  if (!text) return;
  const vezur32::TCell& cell = vezur32::FontCell();
  for (int32_t left = x; *text; ++text, left += cell.width) {
    if (flag == 1) {
      for (int32_t row = y; row < y + cell.height; ++row) Span(d, left, left + cell.width - 1, row, background);
    }
    const vezur32::TGlyph& g = vezur32::GlyphOf(static_cast<std::uint8_t>(*text));
    const int32_t top = y + cell.baseline + g.top - 1;
    for (int32_t r = 0; r < g.rows; ++r) {
      for (int32_t c = 0; c < g.width; ++c) {
        if (g.ink[static_cast<std::size_t>(r * g.width + c)]) d.Plot(left + g.left + c, top - r, foreground);
      }
    }
  }
  d.Report();
}
namespace {

// The arrow: a 12-pixel high wedge with its tip at the cursor point, pointing up and left.
constexpr int32_t kArrowHeight = 12;

TRect ArrowRect(const TArrow& a) { return {a.x, a.y - kArrowHeight + 1, a.x + kArrowHeight / 2, a.y}; }

TRect CrossRect(const TCross& c) {
  return {c.x - c.halfWidth, c.y - c.halfHeight, c.x + c.halfWidth, c.y + c.halfHeight};
}

void ReportCursor(TDevice& d, const TRect& before, const TRect& after) {
  d.changed.Add(before);
  d.changed.Add(after);
  d.Report();
}

// The image as the window shows it: a copy with the cursors laid over it.
std::vector<std::uint8_t> Composed(const TDevice& d) {
  std::vector<std::uint8_t> shown = d.pixels;
  auto put = [&](int32_t x, int32_t y, int32_t colour) {
    if (!d.Inside(x, y)) return;
    shown[static_cast<std::size_t>(d.height - 1 - (y - d.bottom)) * static_cast<std::size_t>(d.width) +
          static_cast<std::size_t>(x - d.left)] = static_cast<std::uint8_t>(colour >= 0 && colour <= 255 ? colour : 1);
  };
  if (d.hasCross) {
    const TCross& c = d.cross;
    for (int32_t x = std::max(c.x - c.halfWidth, d.left); x <= std::min(c.x + c.halfWidth, d.left + d.width - 1); ++x) {
      put(x, c.y, c.colour);
    }
    for (int32_t y = std::max(c.y - c.halfHeight, d.bottom); y <= std::min(c.y + c.halfHeight, d.bottom + d.height - 1);
         ++y) {
      put(c.x, y, c.colour);
    }
  }
  if (d.hasArrow) {
    const TArrow& a = d.arrow;
    for (int32_t row = 0; row < kArrowHeight; ++row) {
      for (int32_t x = 0; x <= row / 2; ++x) put(a.x + x, a.y - row, a.colour);
    }
  }
  return shown;
}

}  // namespace

GDT_EXPORT void ARROWCUR(int32_t x, int32_t y, int32_t colour) {
  TDevice& d = Driver().Current();
  const TRect before = d.hasArrow ? ArrowRect(d.arrow) : TRect{};
  d.arrow = {x, y, colour};
  d.hasArrow = true;
  ReportCursor(d, before, ArrowRect(d.arrow));
}

GDT_EXPORT void RMARROWCUR() {
  TDevice& d = Driver().Current();
  if (!d.hasArrow) return;
  d.hasArrow = false;
  ReportCursor(d, ArrowRect(d.arrow), {});
}

// The cross-hair: width and height are its full extent; the pixel-zoom values are not this driver's.
GDT_EXPORT void CHCUR(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour, int32_t, int32_t, int32_t,
                      int32_t, int32_t) {
  TDevice& d = Driver().Current();
  const TRect before = d.hasCross ? CrossRect(d.cross) : TRect{};
  d.cross = {x, y, std::max(width, 0) / 2, std::max(height, 0) / 2, colour};
  d.hasCross = true;
  ReportCursor(d, before, CrossRect(d.cross));
}

GDT_EXPORT void RMCHCUR() {
  TDevice& d = Driver().Current();
  if (!d.hasCross) return;
  d.hasCross = false;
  ReportCursor(d, CrossRect(d.cross), {});
}

GDT_EXPORT void CPYMEM2SCR() {
  const TDevice& d = Driver().Current();
  if (!d.open) return;
  // Without a cursor on it the page is what shows: no copy of it, which for a window-sized page is
  // a fresh allocation whose pages fault in at every paint (a long regeneration paints some
  // twenty times as it goes).
  if (!d.hasCross && !d.hasArrow) {
    KVD_ShowImage(d.number, d.pixels.data(), d.width, d.height, d.palette.front().data());
    return;
  }
  const std::vector<std::uint8_t> shown = Composed(d);
  KVD_ShowImage(d.number, shown.data(), d.width, d.height, d.palette.front().data());
}

// Copies between the page and a memory image, both addressed from their top-left corner as the
// platform's bitmaps are, scaling by nearest pixel. BLACKNESS fills the target with colour 0 / black.
GDT_EXPORT int32_t STRETCHBITBLT(int32_t toMemory, int32_t dstX, int32_t dstY, int32_t dstW, int32_t dstH,
                                 const kv::gdt::TImageDescriptor* memory, int32_t srcX, int32_t srcY, int32_t srcW,
                                 int32_t srcH, int32_t rasterOp) {
  constexpr int32_t kBlackness = 0x00000042;
  TDevice& d = Driver().Current();
  if (!d.open || !memory || !memory->pixels || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return 0;
  if (memory->bitsPerPixel != 8 && memory->bitsPerPixel != 32) return 0;
  const int32_t bytes = memory->bitsPerPixel / 8;
  auto memoryAt = [&](int32_t x, int32_t y) -> std::uint8_t* {
    if (x < 0 || y < 0 || x >= memory->width || y >= memory->height) return nullptr;
    return memory->pixels + static_cast<std::ptrdiff_t>(y) * memory->bytesPerRow + static_cast<std::ptrdiff_t>(x) * bytes;
  };
  auto pageIndex = [&](int32_t x, int32_t y) -> std::uint8_t* {  // x, y from the page's top-left
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return nullptr;
    return &d.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) + static_cast<std::size_t>(x)];
  };
  auto nearest = [&](std::uint32_t rgb) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
      const long dr = static_cast<long>((rgb >> 16) & 0xFF) - d.palette[i][0];
      const long dg = static_cast<long>((rgb >> 8) & 0xFF) - d.palette[i][1];
      const long db = static_cast<long>(rgb & 0xFF) - d.palette[i][2];
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    return static_cast<std::uint8_t>(best);
  };
  for (int32_t j = 0; j < dstH; ++j) {
    const int32_t sy = srcY + static_cast<int32_t>(static_cast<std::int64_t>(j) * srcH / dstH);
    for (int32_t i = 0; i < dstW; ++i) {
      const int32_t sx = srcX + static_cast<int32_t>(static_cast<std::int64_t>(i) * srcW / dstW);
      if (toMemory) {
        std::uint8_t* target = memoryAt(dstX + i, dstY + j);
        if (!target) continue;
        const std::uint8_t* source = pageIndex(sx, sy);
        const std::uint8_t index = rasterOp == kBlackness || !source ? 0 : *source;
        if (bytes == 1) {
          *target = index;
        } else {
          const auto& rgb = d.palette[rasterOp == kBlackness ? 0 : index];
          const std::uint32_t value = rasterOp == kBlackness ? 0u : (static_cast<std::uint32_t>(rgb[0]) << 16) |
                                                                        (static_cast<std::uint32_t>(rgb[1]) << 8) | rgb[2];
          std::memcpy(target, &value, 4);
        }
      } else {
        std::uint8_t* target = pageIndex(dstX + i, dstY + j);
        if (!target) continue;
        const std::uint8_t* source = memoryAt(sx, sy);
        std::uint8_t index = 0;
        if (rasterOp != kBlackness && source) {
          if (bytes == 1) {
            index = *source;
          } else {
            std::uint32_t value = 0;
            std::memcpy(&value, source, 4);
            index = nearest(value & 0xFFFFFF);
          }
        }
        *target = index;
        d.changed.Add(d.left + dstX + i, d.bottom + d.height - 1 - (dstY + j));
      }
    }
  }
  d.Report();
  return 1;
}
