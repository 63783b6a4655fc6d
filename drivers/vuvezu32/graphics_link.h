#pragma once
// How VUVEZU32 draws: through the graphics driver the program has already loaded (DEVICE1, found
// in this module's own folder and only when it is loaded, never loaded here), into whichever of
// its devices is selected, in its draw mode. List coordinates are mapped through a viewport (a
// window of list coordinates onto a rectangle of device pixels) and clipped to the viewport.
#include <cmath>
#include <cstdint>
#include <span>

#include "drivers/gdt_abi.h"
#include "drivers/vuvezu32/list_store.h"

namespace kv::vuvezu {

// Window corners in list coordinates, viewport corners in device pixels.
struct TViewport {
  std::int32_t wx1 = 0, wy1 = 0, wx2 = 1, wy2 = 1;
  std::int32_t vx1 = 0, vy1 = 0, vx2 = 1, vy2 = 1;
  std::int32_t displayList = 0;
  bool operator==(const TViewport&) const = default;
};

// Halves away from zero, as lround, without its call for the pixels of a viewport.
inline std::int32_t RoundPixel(double v) {
  return v >= 0 && v < 2147483647.0 ? static_cast<std::int32_t>(v + 0.5) : static_cast<std::int32_t>(std::lround(v));
}

// A viewport's mapping and bounds worked out once, for all the points of a primitive or all the
// primitives of a replay.
struct TViewportMap {
  explicit TViewportMap(const TViewport& v);
  TViewport viewport;
  double kx, ky, ox, oy;          // device = o + list * k
  double xmin, ymin, xmax, ymax;  // the viewport's pixels
  double X(double x) const { return ox + x * kx; }
  double Y(double y) const { return oy + y * ky; }
  bool Inside(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
};

// The 16-bit list coordinates each axis maps inside the viewport: the mapping is monotonic,
// rounding included, so they are one span per axis, found once for the map. A point a recording
// sends is tested against the spans in integers instead of mapped and tested in floating point,
// and only a point inside is mapped, to the numbers the map gives it (the test picks the same
// points as the map's own Inside).
class TInsideSpans {
 public:
  void Build(const TViewportMap& map);
  // The point's pixel; false when it lies beside the viewport (the pixel is then not set).
  bool Pixel(const TViewportMap& map, std::int16_t x, std::int16_t y, std::int32_t& px, std::int32_t& py) const {
    if (x < xLow_ || x > xHigh_ || y < yLow_ || y > yHigh_) return false;
    px = RoundPixel(map.X(x));
    py = RoundPixel(map.Y(y));
    return true;
  }

 private:
  // Empty: low above high.
  std::int32_t xLow_ = 1, xHigh_ = 0, yLow_ = 1, yHigh_ = 0;
};

class TGraphicsLink {
 public:
  TGraphicsLink() = default;
  ~TGraphicsLink() { Release(); }
  TGraphicsLink(const TGraphicsLink&) = delete;
  TGraphicsLink& operator=(const TGraphicsLink&) = delete;

  // Binds the loaded graphics driver of that name (as DEVICE1 gives it: "VEZUR32" is
  // libvezur32.so or vezur32.so beside this module, in any letter case); false when none is loaded.
  bool Attach(const char* name);
  void Release();

  // points: (x, y) pairs.
  void Polyline(const TViewport& v, std::span<const std::int32_t> points, std::int32_t colour) const;
  void Polyline(const TViewportMap& map, std::span<const std::int32_t> points, std::int32_t colour) const;
  // The same for kept points whose box is known: when the box maps inside the viewport, so does
  // every point (the mapping is monotonic, rounding included), and none is tested on its own; when
  // it maps wholly beside it, nothing is drawn.
  void Polyline(const TViewportMap& map, std::span<const std::int32_t> points, const TBox& box,
                std::int32_t colour) const;
  // The same for the points as the system sends them, read where they lie.
  void Polyline(const TViewportMap& map, std::span<const std::int16_t> points, std::int32_t colour) const;
  // The same, the points tested against the map's spans (built for map).
  void Polyline(const TViewportMap& map, const TInsideSpans& spans, std::span<const std::int16_t> points,
                std::int32_t colour) const;
  void Polygon(const TViewport& v, std::span<const std::int32_t> rings, std::span<const std::int32_t> points,
               std::int32_t colour) const;
  // A run of pixels in one row, x1 to x2, in device pixels.
  void Run(std::int32_t x1, std::int32_t y, std::int32_t x2, std::int32_t colour) const {
    if (ln_) ln_(x1, y, x2, y, colour);
  }
  // Kinds 0 and 1 a square, 2 a cross, 3 a diamond, 4 a dot, each pixel drawn once (so exclusive-or
  // drawing twice leaves nothing); other kinds nothing.
  void Marker(const TViewport& v, std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t colour) const;

 private:
  void Segment(const TViewport& v, double x1, double y1, double x2, double y2, std::int32_t colour) const;
  void DeviceSegment(const TViewportMap& map, double ax, double ay, double bx, double by, std::int32_t colour) const;
  template <class T>
  void MappedPolyline(const TViewportMap& map, std::span<const T> points, std::int32_t colour) const;
  void InsidePolyline(const TViewportMap& map, std::span<const std::int32_t> points, std::int32_t colour) const;

  void* module_ = nullptr;
  gdt::TLn* ln_ = nullptr;
  gdt::TPolygn* polygn_ = nullptr;
};

}  // namespace kv::vuvezu
