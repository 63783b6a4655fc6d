#include "drivers/vuvezu32/graphics_link.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "drivers/marker_strokes.h"
#include "drivers/vuvezu32/clip.h"

namespace kv::vuvezu {
namespace {

bool SameCaseFree(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// This module's folder, where the program keeps its modules.
std::filesystem::path OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

double MapX(const TViewport& v, double x) {
  const double span = v.wx2 != v.wx1 ? v.wx2 - v.wx1 : 1;
  return v.vx1 + (x - v.wx1) * (v.vx2 - v.vx1) / span;
}
double MapY(const TViewport& v, double y) {
  const double span = v.wy2 != v.wy1 ? v.wy2 - v.wy1 : 1;
  return v.vy1 + (y - v.wy1) * (v.vy2 - v.vy1) / span;
}

std::int32_t Round(double v) { return RoundPixel(v); }

}  // namespace

TViewportMap::TViewportMap(const TViewport& v)
    : viewport(v),
      kx((v.vx2 - v.vx1) / static_cast<double>(v.wx2 != v.wx1 ? v.wx2 - v.wx1 : 1)),
      ky((v.vy2 - v.vy1) / static_cast<double>(v.wy2 != v.wy1 ? v.wy2 - v.wy1 : 1)),
      ox(v.vx1 - v.wx1 * kx),
      oy(v.vy1 - v.wy1 * ky),
      xmin(std::min(v.vx1, v.vx2)),
      ymin(std::min(v.vy1, v.vy2)),
      xmax(std::max(v.vx1, v.vx2)),
      ymax(std::max(v.vy1, v.vy2)) {}

bool TGraphicsLink::Attach(const char* name) {
  Release();
  if (!name) return false;
  std::string_view base(name);
  if (base.empty() || base.find_first_of("/\\") != std::string_view::npos ||
      base.find("..") != std::string_view::npos) {
    return false;
  }
  if (base.size() > 4 && SameCaseFree(base.substr(base.size() - 4), ".dll")) base.remove_suffix(4);
  const std::string libName = "lib" + std::string(base) + ".so", plainName = std::string(base) + ".so";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(OwnFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!SameCaseFree(file, libName) && !SameCaseFree(file, plainName)) continue;
    // Only a module the program has loaded: this one never loads a graphics driver of its own.
    void* module = dlopen(it->path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module) continue;
    auto* ln = std::bit_cast<gdt::TLn*>(dlsym(module, "LN"));
    if (!ln) {
      dlclose(module);
      continue;
    }
    module_ = module;
    ln_ = ln;
    polygn_ = std::bit_cast<gdt::TPolygn*>(dlsym(module, "POLYGN"));
    return true;
  }
  return false;
}

void TGraphicsLink::Release() {
  if (module_) dlclose(module_);
  module_ = nullptr;
  ln_ = nullptr;
  polygn_ = nullptr;
}

void TGraphicsLink::Segment(const TViewport& v, double x1, double y1, double x2, double y2,
                            std::int32_t colour) const {
  if (!ln_) return;
  DeviceSegment(TViewportMap(v), MapX(v, x1), MapY(v, y1), MapX(v, x2), MapY(v, y2), colour);
}

// Ends already in device pixels; a segment wholly inside the viewport needs no clipping.
void TGraphicsLink::DeviceSegment(const TViewportMap& map, double ax, double ay, double bx, double by,
                                  std::int32_t colour) const {
  const bool inside = std::min(ax, bx) >= map.xmin && std::max(ax, bx) <= map.xmax && std::min(ay, by) >= map.ymin &&
                      std::max(ay, by) <= map.ymax;
  if (!inside && !ClipSegment(map.xmin, map.ymin, map.xmax, map.ymax, ax, ay, bx, by)) return;
  ln_(Round(ax), Round(ay), Round(bx), Round(by), colour);
}

void TGraphicsLink::Polyline(const TViewport& v, std::span<const std::int32_t> points, std::int32_t colour) const {
  Polyline(TViewportMap(v), points, colour);
}

template <class T>
void TGraphicsLink::MappedPolyline(const TViewportMap& map, std::span<const T> points, std::int32_t colour) const {
  if (!ln_) return;
  const std::size_t count = points.size() / 2;
  if (count == 1) Segment(map.viewport, points[0], points[1], points[0], points[1], colour);
  // Each point mapped once, the end of one segment being the start of the next.
  // The viewport's bounds are the same for every segment of the run, and most segments lie
  // wholly inside them, drawn with no clipping (as DeviceSegment draws them).
  // A point inside is rounded once too, for the segment it ends and the one it starts.
  double ax = map.X(points[0]), ay = map.Y(points[1]);
  bool aInside = map.Inside(ax, ay);
  std::int32_t rax = aInside ? Round(ax) : 0, ray = aInside ? Round(ay) : 0;
  for (std::size_t i = 1; i < count; ++i) {
    const double bx = map.X(points[2 * i]), by = map.Y(points[2 * i + 1]);
    const bool bInside = map.Inside(bx, by);
    const std::int32_t rbx = bInside ? Round(bx) : 0, rby = bInside ? Round(by) : 0;
    if (aInside && bInside) {
      ln_(rax, ray, rbx, rby, colour);
    } else {
      DeviceSegment(map, ax, ay, bx, by, colour);
    }
    ax = bx;
    ay = by;
    aInside = bInside;
    rax = rbx;
    ray = rby;
  }
}

void TGraphicsLink::Polyline(const TViewportMap& map, std::span<const std::int32_t> points,
                             std::int32_t colour) const {
  MappedPolyline(map, points, colour);
}

void TGraphicsLink::Polyline(const TViewportMap& map, std::span<const std::int32_t> points, const TBox& box,
                             std::int32_t colour) const {
  const double x1 = map.X(box.x1), x2 = map.X(box.x2), y1 = map.Y(box.y1), y2 = map.Y(box.y2);
  const double left = std::min(x1, x2), right = std::max(x1, x2), low = std::min(y1, y2), high = std::max(y1, y2);
  if (points.size() >= 4) {
    if (left >= map.xmin && right <= map.xmax && low >= map.ymin && high <= map.ymax) {
      InsidePolyline(map, points, colour);
      return;
    }
    // Wholly beside the viewport: every segment would be clipped away.
    if (right < map.xmin || left > map.xmax || high < map.ymin || low > map.ymax) return;
  }
  MappedPolyline(map, points, colour);
}

// Every point inside the viewport: each mapped and rounded once, as MappedPolyline does.
void TGraphicsLink::InsidePolyline(const TViewportMap& map, std::span<const std::int32_t> points,
                                   std::int32_t colour) const {
  if (!ln_) return;
  const std::size_t count = points.size() / 2;
  std::int32_t rax = Round(map.X(points[0])), ray = Round(map.Y(points[1]));
  for (std::size_t i = 1; i < count; ++i) {
    const std::int32_t rbx = Round(map.X(points[2 * i])), rby = Round(map.Y(points[2 * i + 1]));
    ln_(rax, ray, rbx, rby, colour);
    rax = rbx;
    ray = rby;
  }
}

void TGraphicsLink::Polyline(const TViewportMap& map, std::span<const std::int16_t> points,
                             std::int32_t colour) const {
  MappedPolyline(map, points, colour);
}

void TGraphicsLink::Polyline(const TViewportMap& map, const TInsideSpans& spans, std::span<const std::int16_t> points,
                             std::int32_t colour) const {
  if (!ln_) return;
  const std::size_t count = points.size() / 2;
  if (count == 1) Segment(map.viewport, points[0], points[1], points[0], points[1], colour);
  // As MappedPolyline: a segment with both ends inside drawn from their pixels, any other
  // mapped in floating point and clipped.
  std::int32_t rax = 0, ray = 0;
  bool aInside = spans.Pixel(map, points[0], points[1], rax, ray);
  for (std::size_t i = 1; i < count; ++i) {
    std::int32_t rbx = 0, rby = 0;
    const bool bInside = spans.Pixel(map, points[2 * i], points[2 * i + 1], rbx, rby);
    if (aInside && bInside) {
      ln_(rax, ray, rbx, rby, colour);
    } else {
      DeviceSegment(map, map.X(points[2 * i - 2]), map.Y(points[2 * i - 1]), map.X(points[2 * i]),
                    map.Y(points[2 * i + 1]), colour);
    }
    aInside = bInside;
    rax = rbx;
    ray = rby;
  }
}

namespace {

// The span of 16-bit coordinates v whose mapped(v) lies in [low, high], as [first, last] (first
// above last when none does). mapped is monotonic (a product and a sum, each rounded, keep the
// order of their operand), so the coordinates inside are one span: its ends are searched for.
template <class Map>
void InsideSpan(Map&& mapped, double low, double high, std::int32_t& first, std::int32_t& last) {
  const bool rising = mapped(32767) >= mapped(-32768);
  const auto inside = [&](std::int32_t v) {
    const double d = mapped(static_cast<std::int16_t>(v));
    return d >= low && d <= high;
  };
  // The first coordinate from which on a test holds (on the rising side: reached low; on the falling
  // side: come down to high), 32768 when none.
  const auto firstFrom = [](auto&& holds) {
    std::int32_t lo = -32768, hi = 32768;
    while (lo < hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (holds(mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  first = rising ? firstFrom([&](std::int32_t v) { return mapped(static_cast<std::int16_t>(v)) >= low; })
                 : firstFrom([&](std::int32_t v) { return mapped(static_cast<std::int16_t>(v)) <= high; });
  // The first coordinate past the span: where the other bound is passed.
  const std::int32_t past =
      rising ? firstFrom([&](std::int32_t v) { return mapped(static_cast<std::int16_t>(v)) > high; })
             : firstFrom([&](std::int32_t v) { return mapped(static_cast<std::int16_t>(v)) < low; });
  last = past - 1;
  if (first > last || first > 32767 || !inside(first) || !inside(last)) {
    first = 1;
    last = 0;
  }
}

}  // namespace

void TInsideSpans::Build(const TViewportMap& map) {
  InsideSpan([&map](std::int16_t x) { return map.X(x); }, map.xmin, map.xmax, xLow_, xHigh_);
  InsideSpan([&map](std::int16_t y) { return map.Y(y); }, map.ymin, map.ymax, yLow_, yHigh_);
}

void TGraphicsLink::Polygon(const TViewport& v, std::span<const std::int32_t> rings,
                            std::span<const std::int32_t> points, std::int32_t colour) const {
  if (!polygn_) {
    // Without the graphics driver's fill, the outlines.
    std::size_t start = 0;
    for (const std::int32_t size : rings) {
      const auto n = static_cast<std::size_t>(size);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t a = 2 * (start + k), b = 2 * (start + (k + 1) % n);
        Segment(v, points[a], points[a + 1], points[b], points[b + 1], colour);
      }
      start += n;
    }
    return;
  }
  std::vector<std::int32_t> mapped(points.size());
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    mapped[i] = Round(MapX(v, points[i]));
    mapped[i + 1] = Round(MapY(v, points[i + 1]));
  }
  polygn_(static_cast<std::int32_t>(rings.size()), rings.data(), mapped.data(), 0, colour);
}

void TGraphicsLink::Marker(const TViewport& v, std::int32_t x, std::int32_t y, std::int32_t kind,
                           std::int32_t colour) const {
  if (!ln_) return;
  const double mx = MapX(v, x), my = MapY(v, y);
  if (mx < std::min(v.vx1, v.vx2) || mx > std::max(v.vx1, v.vx2) || my < std::min(v.vy1, v.vy2) ||
      my > std::max(v.vy1, v.vy2)) {
    return;
  }
  MarkerStrokes(kind, Round(mx), Round(my),
                [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) { ln_(x1, y1, x2, y2, colour); });
}

}  // namespace kv::vuvezu
