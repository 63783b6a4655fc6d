// VEZUR32: the standard graphics driver. One device per window, each an 8-bit palette image with
// y counted upward from the bottom; the binding selects a device with SETDRIVERNUM and opens it
// with GINIT on its page rectangle. Lines and rectangles are drawn inclusive of their end pixels,
// in exclusive-or on the colour indices while the draw mode is 1; a colour outside 0..255 draws
// as colour 1. Out values are 32-bit integers.
//
// Polygons (POLYGN) are filled by the non-zero rule over all their rings, a pixel being inside when
// its centre is.
//
// Not yet here: the text (TXT), the cursor overlays (ARROWCUR, CHCUR), STRETCHBITBLT and the copy to
// the window (CPYMEM2SCR), which come with the device-information library.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "drivers/gdt_abi.h"

#define GDT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using std::int32_t;

struct TDevice {
  int32_t left = 0, bottom = 0, width = 0, height = 0;  // the page
  std::vector<std::uint8_t> pixels;                    // rows from the top
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  bool exclusiveOr = false;
  bool open = false;

  bool Inside(int32_t x, int32_t y) const {
    return x >= left && x < left + width && y >= bottom && y < bottom + height;
  }
  std::uint8_t& At(int32_t x, int32_t y) {
    return pixels[static_cast<std::size_t>(height - 1 - (y - bottom)) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x - left)];
  }
  void Plot(int32_t x, int32_t y, int32_t colour) {
    if (!open || !Inside(x, y)) return;
    const auto c = static_cast<std::uint8_t>(colour >= 0 && colour <= 255 ? colour : 1);
    std::uint8_t& p = At(x, y);
    p = exclusiveOr ? static_cast<std::uint8_t>(p ^ c) : c;
  }
};

struct TDriverState {
  std::map<int32_t, TDevice> devices;
  int32_t selected = -1;
  TDevice& Current() { return devices[selected < 0 ? 0 : selected]; }
};

TDriverState& Driver() {
  static TDriverState state;
  return state;
}

void Span(TDevice& d, int32_t x1, int32_t x2, int32_t y, int32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, d.left);
  x2 = std::min(x2, d.left + d.width - 1);
  for (int32_t x = x1; x <= x2; ++x) d.Plot(x, y, colour);
}

}  // namespace

GDT_EXPORT void SETDRIVERNUM(int32_t device) { Driver().selected = device; }
GDT_EXPORT int32_t GETDRIVERNUM() { return Driver().selected; }

GDT_EXPORT void GINIT(int32_t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* status, std::uint8_t* flag) {
  TDevice& d = Driver().Current();
  d.left = std::min(x1, x2);
  d.bottom = std::min(y1, y2);
  d.width = std::abs(x2 - x1) + 1;
  d.height = std::abs(y2 - y1) + 1;
  d.pixels.assign(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height), 0);
  d.exclusiveOr = false;
  d.open = true;
  if (status) *status = 0;
  if (flag) *flag = 1;
}

GDT_EXPORT void GCLOSE() {
  TDevice& d = Driver().Current();
  d.open = false;
  d.pixels.clear();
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
  TDevice& d = Driver().Current();
  // Bresenham; every pixel once, so a line drawn twice in exclusive-or leaves nothing.
  const int32_t dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int32_t dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int32_t error = dx + dy;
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
}

GDT_EXPORT void BAR(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  TDevice& d = Driver().Current();
  if (y1 > y2) std::swap(y1, y2);
  for (int32_t y = std::max(y1, d.bottom); y <= std::min(y2, d.bottom + d.height - 1); ++y) Span(d, x1, x2, y, colour);
}

GDT_EXPORT void BOX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  TDevice& d = Driver().Current();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Span(d, x1, x2, y1, colour);
  if (y2 != y1) Span(d, x1, x2, y2, colour);
  for (int32_t y = y1 + 1; y < y2; ++y) {
    d.Plot(x1, y, colour);
    if (x2 != x1) d.Plot(x2, y, colour);
  }
}

GDT_EXPORT void DOT(int32_t x, int32_t y, int32_t colour) { Driver().Current().Plot(x, y, colour); }

GDT_EXPORT void HLN(int32_t x1, int32_t x2, int32_t y, int32_t colour) { Span(Driver().Current(), x1, x2, y, colour); }

// Rows of x2 - x1 + 1 bytes from ya down to yb (ya the larger y), as the binding passes them.
GDT_EXPORT void GETBITS(int32_t x1, int32_t ya, int32_t x2, int32_t yb, std::uint8_t* buffer) {
  TDevice& d = Driver().Current();
  if (!buffer) return;
  const int32_t top = std::max(ya, yb), low = std::min(ya, yb);
  for (int32_t y = top; y >= low; --y) {
    for (int32_t x = x1; x <= x2; ++x) *buffer++ = d.open && d.Inside(x, y) ? d.At(x, y) : 0;
  }
}

GDT_EXPORT void PUTBITS(int32_t x1, int32_t ya, int32_t x2, int32_t yb, std::uint8_t* buffer) {
  TDevice& d = Driver().Current();
  if (!buffer) return;
  const int32_t top = std::max(ya, yb), low = std::min(ya, yb);
  for (int32_t y = top; y >= low; --y) {
    for (int32_t x = x1; x <= x2; ++x, ++buffer) {
      if (d.open && d.Inside(x, y)) d.At(x, y) = *buffer;
    }
  }
}

// ringCount rings of ringSizes[i] vertices, the vertices as (x, y) pairs one after another.
GDT_EXPORT void POLYGN(int32_t ringCount, const int32_t* ringSizes, const int32_t* points, int32_t, int32_t colour) {
  TDevice& d = Driver().Current();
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
GDT_EXPORT void STXT(int32_t) {}
GDT_EXPORT void QTXTRES(int32_t, int32_t* width, int32_t* height) {
  *width = 8;
  *height = 16;
}
GDT_EXPORT void TXT(int32_t, int32_t, const char*, int32_t, int32_t, int32_t, int32_t) {}
GDT_EXPORT void ARROWCUR(int32_t, int32_t, int32_t) {}
GDT_EXPORT void RMARROWCUR() {}
GDT_EXPORT void CHCUR(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
GDT_EXPORT void RMCHCUR() {}
