// KVSHADE32, our level-3 shading driver: a software z-buffer. Polygons arrive as whole device
// pixels with palette indices, and leave as one-colour horizontal runs through the program's hline
// operation. All arithmetic is on integers (edge functions with a top-left fill rule, depth and
// shade interpolated exactly), so a picture is the same byte for byte on every machine.
//
// A face's hole polygons (attribute bit 5) come before it and are kept: the face is filled where none
// of them covers the pixel. The hole box (bit 6) after the face draws nothing and forgets them; the
// face that follows holes takes them in any case, so they never reach a later face.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/lev3_abi.h"

#define KV_LEV3_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::kvshade32 {
namespace {

using namespace kv::lev3;

// Edges are drawn this many depth units nearer than the faces they lie on, so that the face's own
// pixels (and its neighbour's, sharing the edge) do not hide them.
constexpr std::int32_t kEdgeDepthBias = 48;
constexpr std::int32_t kMaxViewportSide = 16384;

struct TPoint {
  std::int64_t x = 0, y = 0;
  std::int32_t z = 0;
  std::int32_t colour = 0;
};

struct TDriver {
  TDeviceOperations ops;
  bool open = false;
  TViewport viewport;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint16_t> depth;
  std::vector<TPolygonBatch> holes;
};

TDriver& Driver() {
  static TDriver driver;
  return driver;
}

// The run of pixels of one row waiting to go out.
class TRunWriter {
 public:
  explicit TRunWriter(const TDriver& d) : d_(d) {}
  ~TRunWriter() { Flush(); }
  TRunWriter(const TRunWriter&) = delete;
  TRunWriter& operator=(const TRunWriter&) = delete;

  void Pixel(std::int32_t x, std::int32_t y, std::int32_t colour) {
    if (open_ && (y != y_ || x != x2_ + 1 || colour != colour_)) Flush();
    if (!open_) {
      open_ = true;
      x1_ = x;
      y_ = y;
      colour_ = colour;
    }
    x2_ = x;
  }
  void Flush() {
    if (!open_) return;
    open_ = false;
    if (d_.ops.hline)
      d_.ops.hline(static_cast<std::int16_t>(x1_), static_cast<std::int16_t>(x2_), static_cast<std::int16_t>(y_),
                   static_cast<std::int16_t>(colour_));
  }

 private:
  const TDriver& d_;
  bool open_ = false;
  std::int32_t x1_ = 0, x2_ = 0, y_ = 0, colour_ = 0;
};

// A pixel centre lies inside the polygon by the crossing rule (exact on integers).
bool InsidePolygon(const TPoint* p, int n, std::int64_t x, std::int64_t y) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const TPoint& a = p[j];
    const TPoint& b = p[i];
    if ((a.y > y) == (b.y > y)) continue;
    // The crossing's x lies right of the point when the turn from a to b to the point says so.
    const std::int64_t cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if ((b.y > a.y) ? cross > 0 : cross < 0) inside = !inside;
  }
  return inside;
}

struct THolePolygons {
  std::vector<std::vector<TPoint>> rings;
  bool Covers(std::int64_t x, std::int64_t y) const {
    for (const auto& ring : rings)
      if (InsidePolygon(ring.data(), static_cast<int>(ring.size()), x, y)) return true;
    return false;
  }
};

bool TopLeft(const TPoint& a, const TPoint& b) { return b.y < a.y || (b.y == a.y && b.x > a.x); }

std::int64_t EdgeAt(const TPoint& a, const TPoint& b, std::int64_t x, std::int64_t y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void FillTriangle(TDriver& d, TPoint a, TPoint b, TPoint c, bool smooth, std::int32_t flatColour,
                  const THolePolygons* holes, TRunWriter& out) {
  std::int64_t area = EdgeAt(a, b, c.x, c.y);
  if (area == 0) return;
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  const std::int64_t left = std::max<std::int64_t>({std::min({a.x, b.x, c.x}), d.viewport.left});
  const std::int64_t right = std::min<std::int64_t>({std::max({a.x, b.x, c.x}), d.viewport.right});
  const std::int64_t top = std::max<std::int64_t>({std::min({a.y, b.y, c.y}), d.viewport.top});
  const std::int64_t bottom = std::min<std::int64_t>({std::max({a.y, b.y, c.y}), d.viewport.bottom});
  if (left > right || top > bottom) return;
  // A pixel on an edge belongs to the triangle only for its top and left edges: of two triangles
  // sharing an edge exactly one takes it.
  const std::int64_t biasA = TopLeft(b, c) ? 0 : -1;
  const std::int64_t biasB = TopLeft(c, a) ? 0 : -1;
  const std::int64_t biasC = TopLeft(a, b) ? 0 : -1;
  const std::int64_t stepA = -(c.y - b.y), stepB = -(a.y - c.y), stepC = -(b.y - a.y);
  for (std::int64_t y = top; y <= bottom; ++y) {
    std::int64_t wa = EdgeAt(b, c, left, y), wb = EdgeAt(c, a, left, y), wc = EdgeAt(a, b, left, y);
    std::uint16_t* row = d.depth.data() + (y - d.viewport.top) * d.width - d.viewport.left;
    for (std::int64_t x = left; x <= right; ++x, wa += stepA, wb += stepB, wc += stepC) {
      if (wa + biasA < 0 || wb + biasB < 0 || wc + biasC < 0) continue;
      const auto z = static_cast<std::int32_t>((wa * a.z + wb * b.z + wc * c.z) / area);
      if (z < row[x]) continue;
      if (holes && holes->Covers(x, y)) continue;
      row[x] = static_cast<std::uint16_t>(z);
      std::int32_t colour = flatColour;
      if (smooth) {
        const std::int64_t shade = (wa * a.colour + wb * b.colour + wc * c.colour) / area;
        colour = static_cast<std::int32_t>(std::clamp<std::int64_t>((shade + 32) / 64, 0, 255));
      }
      out.Pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
    }
    out.Flush();
  }
}

std::int64_t Turn(const TPoint& a, const TPoint& b, const TPoint& c) { return EdgeAt(a, b, c.x, c.y); }

bool InTriangle(const TPoint& p, const TPoint& a, const TPoint& b, const TPoint& c, int sign) {
  return sign * Turn(a, b, p) >= 0 && sign * Turn(b, c, p) >= 0 && sign * Turn(c, a, p) >= 0;
}

// Triangles of the polygon: a fan for a convex one, ears cut off for the others (a fan again for a
// ring that has no ear left, as a ring that crosses itself may).
void Triangulate(const std::vector<TPoint>& p, bool convex, std::vector<int>& triangles) {
  const int n = static_cast<int>(p.size());
  triangles.clear();
  if (convex || n == 3) {
    for (int i = 1; i + 1 < n; ++i) triangles.insert(triangles.end(), {0, i, i + 1});
    return;
  }
  std::int64_t twice = 0;
  for (int i = 0, j = n - 1; i < n; j = i++) twice += p[j].x * p[i].y - p[i].x * p[j].y;
  if (twice == 0) return;
  const int sign = twice > 0 ? 1 : -1;
  std::vector<int> ring(n);
  for (int i = 0; i < n; ++i) ring[i] = i;
  while (ring.size() > 3) {
    const int m = static_cast<int>(ring.size());
    bool cut = false;
    for (int k = 0; k < m && !cut; ++k) {
      const int ia = ring[(k + m - 1) % m], ib = ring[k], ic = ring[(k + 1) % m];
      if (sign * Turn(p[ia], p[ib], p[ic]) <= 0) continue;
      bool empty = true;
      for (int q : ring) {
        if (q == ia || q == ib || q == ic) continue;
        if (InTriangle(p[q], p[ia], p[ib], p[ic], sign)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      triangles.insert(triangles.end(), {ia, ib, ic});
      ring.erase(ring.begin() + k);
      cut = true;
    }
    if (!cut) {
      for (int i = 1; i + 1 < static_cast<int>(ring.size()); ++i)
        triangles.insert(triangles.end(), {ring[0], ring[i], ring[i + 1]});
      return;
    }
  }
  triangles.insert(triangles.end(), {ring[0], ring[1], ring[2]});
}

std::vector<TPoint> PointsOf(const TDriver& d, const TPolygonBatch& batch) {
  const int n = std::clamp(batch.count, 0, kBatchVertices);
  std::vector<TPoint> points(n);
  for (int i = 0; i < n; ++i) {
    const TBatchVertex& v = batch.vertices[i];
    points[i] = TPoint{v.x, std::int64_t{d.viewport.top} + d.viewport.bottom - v.y, std::clamp(v.z, 0, 32767),
                       v.colour};
  }
  return points;
}

// num / den (den > 0) to the nearest whole number, halves upward.
std::int64_t NearestQuotient(std::int64_t num, std::int64_t den) {
  const std::int64_t twice = 2 * num + den, by = 2 * den;
  return twice >= 0 ? twice / by : -((-twice + by - 1) / by);
}

void DrawLine(TDriver& d, const TPoint& a, const TPoint& b, std::int32_t colour, TRunWriter& out) {
  const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
  const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
  for (std::int64_t i = 0; i <= steps; ++i) {
    const std::int64_t x = steps ? a.x + NearestQuotient(dx * i, steps) : a.x;
    const std::int64_t y = steps ? a.y + NearestQuotient(dy * i, steps) : a.y;
    if (x < d.viewport.left || x > d.viewport.right || y < d.viewport.top || y > d.viewport.bottom) continue;
    const std::int64_t z = (steps ? a.z + (std::int64_t{b.z} - a.z) * i / steps : a.z) + kEdgeDepthBias;
    std::uint16_t& cell = d.depth[(y - d.viewport.top) * d.width + (x - d.viewport.left)];
    if (z < cell) continue;
    cell = static_cast<std::uint16_t>(std::min<std::int64_t>(z, 65535));
    out.Pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
    out.Flush();
  }
}

void DrawEdges(TDriver& d, const TPolygonBatch& batch, const std::vector<TPoint>& p) {
  if ((batch.attributes[0] & kAttrDrawEdges) == 0) return;
  const std::int32_t colour = batch.attributes[2];
  TRunWriter out(d);
  const int n = static_cast<int>(p.size());
  if (n == 2) {
    DrawLine(d, p[0], p[1], colour, out);
    return;
  }
  for (int i = 0; i < n; ++i)
    if (i < 40 && (batch.edges[i / 8] >> (i % 8) & 1) != 0) DrawLine(d, p[i], p[(i + 1) % n], colour, out);
}

void DrawFace(TDriver& d, const TPolygonBatch& batch, const THolePolygons* holes) {
  const std::vector<TPoint> p = PointsOf(d, batch);
  if (p.size() >= 3) {
    std::vector<int> triangles;
    Triangulate(p, (batch.attributes[0] & kAttrConvex) != 0, triangles);
    const bool smooth = (batch.attributes[0] & kAttrSmooth) != 0;
    TRunWriter out(d);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
      FillTriangle(d, p[triangles[t]], p[triangles[t + 1]], p[triangles[t + 2]], smooth, batch.attributes[1], holes,
                   out);
  }
  DrawEdges(d, batch, p);
}

void DrawFaceWithHoles(TDriver& d, const TPolygonBatch& face) {
  if (d.holes.empty()) {
    DrawFace(d, face, nullptr);
    return;
  }
  THolePolygons holes;
  for (const TPolygonBatch& hole : d.holes) holes.rings.push_back(PointsOf(d, hole));
  d.holes.clear();
  DrawFace(d, face, &holes);
}

std::int32_t Polygon(TDriver& d, const TCommand& c) {
  if (d.depth.empty() || c.data == nullptr || c.dataSize < sizeof(TPolygonBatch)) return -1;
  TPolygonBatch batch;
  std::memcpy(&batch, c.data, sizeof batch);
  if (batch.count < 2 || batch.count > kBatchVertices) return -1;
  const std::uint8_t flags = batch.attributes[0];
  if (flags & kAttrHoleBox) {
    d.holes.clear();
    return 0;
  }
  if (flags & kAttrHole) {
    d.holes.push_back(batch);
    DrawEdges(d, batch, PointsOf(d, batch));
    return 0;
  }
  if (batch.count == 2) {
    DrawEdges(d, batch, PointsOf(d, batch));
    return 0;
  }
  DrawFaceWithHoles(d, batch);
  return 0;
}

std::int32_t Viewport(TDriver& d, const TCommand& c) {
  if (c.data == nullptr || c.dataSize < sizeof(TViewport)) return -1;
  TViewport v;
  std::memcpy(&v, c.data, sizeof v);
  if (v.left > v.right) std::swap(v.left, v.right);
  if (v.top > v.bottom) std::swap(v.top, v.bottom);
  const std::int64_t w = std::int64_t{v.right} - v.left + 1, h = std::int64_t{v.bottom} - v.top + 1;
  if (w > kMaxViewportSide || h > kMaxViewportSide || v.left < -32766 || v.right > 32767 || v.top < -32766 ||
      v.bottom > 32767)
    return -1;
  d.viewport = v;
  d.width = static_cast<std::int32_t>(w);
  d.height = static_cast<std::int32_t>(h);
  d.depth.assign(static_cast<std::size_t>(w * h), 0);
  d.holes.clear();
  return 1;
}

}  // namespace
}  // namespace kv::kvshade32

KV_LEV3_EXPORT void lev3_init(kv::lev3::THandshake* block) {
  if (block == nullptr || block->code != kv::lev3::kHandshakeCode) return;
  block->capabilities |= kv::lev3::kCanShade;
}

KV_LEV3_EXPORT void lev3_zf(kv::lev3::TCommand* block) {
  using namespace kv::lev3;
  using namespace kv::kvshade32;
  if (block == nullptr || block->code != kCommandCode) return;
  TDriver& d = Driver();
  switch (block->command) {
    case kOpenDevice: {
      if (block->data == nullptr || block->dataSize < sizeof(TDeviceOperations)) {
        block->result = kDeviceFailed;
        return;
      }
      std::memcpy(&d.ops, block->data, sizeof d.ops);
      d.open = true;
      block->result = 0;  // smooth shading, every attribute taken
      return;
    }
    case kCloseDevice:
      d = TDriver{};
      block->result = 0;
      return;
    case kPolygon:
    case kPolygonWithEdges:
      block->result = d.open ? Polygon(d, *block) : kDeviceFailed;
      return;
    case kViewport:
      block->result = d.open ? Viewport(d, *block) : kDeviceFailed;
      return;
    case kBeginPicture:
      if (!d.open || d.depth.empty()) {
        block->result = -1;
        return;
      }
      std::fill(d.depth.begin(), d.depth.end(), 0);
      d.holes.clear();
      block->result = 0;
      return;
    case kBeginPictureSecond:
      block->result = d.open && !d.depth.empty() ? 0 : -1;
      return;
    case kFinishPicture:
      d.holes.clear();
      block->result = d.open ? 0 : -1;
      return;
    default:
      block->result = -1;
      return;
  }
}
