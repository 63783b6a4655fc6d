// Polygons with holes cut into tiles. The rings are taken into the plane of the outline's largest
// Newell component, checked to bound one region (an outline that crosses itself or holes that
// cross it, lie outside it or in one another would give overlapping or missing tiles), cut into
// triangles by the program's own ear clipping, and for more points per tile merged greedily into
// convex tiles. A tile hands back the caller's own points, never computed ones.
#include "drivers/vadozuv32/polygon_tiling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "geometry/ear_clipping.h"

namespace {

using kv::TVec3;
using kv::kern::TBoolean;
using kv::kern::TPieceCallback;
using kv::kern::TWord;

// A table of this many live polygons is full: a caller that never frees cannot grow it for ever.
constexpr std::size_t kMostPolygons = 65536;
constexpr int kWholeOutline = 36;  // the tile size at which a simple outline is handed back whole
constexpr int kMostTileVertices = 36;
// Coordinates handed to the ear clipping span this many units, so that its fixed duplicate
// tolerance lies below the kernel's own (1e-6 of the extent) and Singles keep enough digits.
constexpr double kClipSpan = 4096;
// Points are snapped to a grid of 1/256 there (about a millionth of the extent), so that points
// within it are one wherever they lie in the rings, and Singles hold every coordinate exactly.
constexpr double kSameStep = 1.0 / 256;

struct TRing {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

struct TKernPolygon {
  TRing outline;
  std::vector<TRing> holes;
};

struct TTable {
  std::map<std::int32_t, TKernPolygon> polygons;
  std::int32_t next = 1;
};

TTable& Table() {
  static TTable table;
  return table;
}

TKernPolygon* Find(std::int32_t handle) {
  auto at = Table().polygons.find(handle);
  return at == Table().polygons.end() ? nullptr : &at->second;
}

bool TakeRing(TWord count, const TVec3* vertices, const std::uint8_t* flags, TRing& ring) {
  if (count < 3 || vertices == nullptr || flags == nullptr) return false;
  for (TWord i = 0; i < count; ++i) {
    if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z)) return false;
  }
  ring.points.assign(vertices, vertices + count);
  ring.flags.assign(flags, flags + count);
  return true;
}

// ---- the plane frame and the checks ----

struct TPoint2 {
  double x = 0, y = 0;
};

// One ring in the plane after points that are one have been merged: where each kept point came
// from and the flag of the edge that leaves it.
struct TPlaneRing {
  std::vector<TPoint2> points;  // on the grid
  std::vector<TPoint2> exact;   // the same before snapping: convexity is judged on these
  std::vector<std::uint8_t> flags;
  std::vector<std::int32_t> source;  // index into the ring's points
};

double Cross(const TPoint2& o, const TPoint2& a, const TPoint2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double SignedArea(const std::vector<TPoint2>& p) {
  double sum = 0;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const TPoint2& a = p[i];
    const TPoint2& b = p[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}

struct TPlanePolygon {
  std::vector<TPlaneRing> rings;  // the outline first
  std::vector<const TRing*> sources;
  double area = 0;  // the outline's signed area less the holes' areas, with the outline's sign
  double extent = 0;
};

class TPlaneBuilder {
 public:
  explicit TPlaneBuilder(const TKernPolygon& polygon) : polygon_(polygon) {}

  bool Build(TPlanePolygon& out) {
    if (!ChooseAxes()) return false;
    double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
    ForEachRing([&](const TRing& ring) {
      for (const TVec3& p : ring.points) {
        const TPoint2 q = Project(p);
        low[0] = std::min(low[0], q.x), high[0] = std::max(high[0], q.x);
        low[1] = std::min(low[1], q.y), high[1] = std::max(high[1], q.y);
      }
    });
    out.extent = std::max(high[0] - low[0], high[1] - low[1]);
    if (!(out.extent > 0) || !std::isfinite(out.extent)) return false;
    const double scale = kClipSpan / out.extent;
    bool ok = true;
    ForEachRing([&](const TRing& ring) {
      TPlaneRing plane;
      for (std::size_t i = 0; i < ring.points.size(); ++i) {
        const TPoint2 q = Project(ring.points[i]);
        const TPoint2 exact{(q.x - low[0]) * scale, (q.y - low[1]) * scale};
        plane.exact.push_back(exact);
        plane.points.push_back(
            {std::round(exact.x / kSameStep) * kSameStep, std::round(exact.y / kSameStep) * kSameStep});
        plane.flags.push_back(ring.flags[i]);
        plane.source.push_back(static_cast<std::int32_t>(i));
      }
      MergeSame(plane);
      if (plane.points.size() < 3) ok = false;
      out.rings.push_back(std::move(plane));
      out.sources.push_back(&ring);
    });
    return ok;
  }

 private:
  template <class Visit>
  void ForEachRing(Visit&& visit) const {
    visit(polygon_.outline);
    for (const TRing& hole : polygon_.holes) visit(hole);
  }

  // The plane of the outline's largest Newell component: the other two axes, in cyclic order.
  bool ChooseAxes() {
    double n[3] = {0, 0, 0};
    const std::vector<TVec3>& p = polygon_.outline.points;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const TVec3& a = p[i];
      const TVec3& b = p[(i + 1) % p.size()];
      n[0] += (double{a.y} - b.y) * (double{a.z} + b.z);
      n[1] += (double{a.z} - b.z) * (double{a.x} + b.x);
      n[2] += (double{a.x} - b.x) * (double{a.y} + b.y);
    }
    int k = 2;
    if (std::fabs(n[0]) > std::fabs(n[k])) k = 0;
    if (std::fabs(n[1]) > std::fabs(n[k])) k = 1;
    if (!(std::fabs(n[k]) > 0) || !std::isfinite(n[k])) return false;
    first_ = (k + 1) % 3;
    second_ = (k + 2) % 3;
    return true;
  }

  TPoint2 Project(const TVec3& p) const {
    const double c[3] = {p.x, p.y, p.z};
    return {c[first_], c[second_]};
  }

  // A point on its successor is one with it: the successor's edge goes on, so its flag is kept.
  static void MergeSame(TPlaneRing& ring) {
    TPlaneRing kept;
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
      if (!kept.points.empty()) {
        const TPoint2& last = kept.points.back();
        const double dx = ring.points[i].x - last.x, dy = ring.points[i].y - last.y;
        if (dx == 0 && dy == 0) {
          kept.flags.back() = ring.flags[i];
          continue;
        }
      }
      kept.points.push_back(ring.points[i]);
      kept.exact.push_back(ring.exact[i]);
      kept.flags.push_back(ring.flags[i]);
      kept.source.push_back(ring.source[i]);
    }
    // The closing point on the first: the first keeps its place, the edge on is its own.
    while (kept.points.size() > 1) {
      const std::size_t last = kept.points.size() - 1;
      const double dx = kept.points[last].x - kept.points[0].x, dy = kept.points[last].y - kept.points[0].y;
      if (dx != 0 || dy != 0) break;
      kept.points.pop_back();
      kept.exact.pop_back();
      kept.flags.pop_back();
      kept.source.pop_back();
    }
    ring = std::move(kept);
  }

  const TKernPolygon& polygon_;
  int first_ = 0, second_ = 1;
};

struct TEdge {
  TPoint2 a, b;
  double low, high;  // x extent
  std::int32_t ring, index, count;
};

int Sign(double v) { return (v > 0) - (v < 0); }

bool OnSegment(const TPoint2& a, const TPoint2& b, const TPoint2& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

bool SegmentsMeet(const TPoint2& a, const TPoint2& b, const TPoint2& c, const TPoint2& d) {
  const int d1 = Sign(Cross(a, b, c)), d2 = Sign(Cross(a, b, d));
  const int d3 = Sign(Cross(c, d, a)), d4 = Sign(Cross(c, d, b));
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && OnSegment(a, b, c)) || (d2 == 0 && OnSegment(a, b, d)) || (d3 == 0 && OnSegment(c, d, a)) ||
         (d4 == 0 && OnSegment(c, d, b));
}

// Edges of the rings meet only where a ring's consecutive edges share their point, and there they
// do not fold back on each other. Sorted by their x extents, only overlapping ones are compared.
bool RingsApart(const TPlanePolygon& polygon) {
  std::vector<TEdge> edges;
  for (std::size_t r = 0; r < polygon.rings.size(); ++r) {
    const std::vector<TPoint2>& p = polygon.rings[r].points;
    const std::int32_t n = static_cast<std::int32_t>(p.size());
    for (std::int32_t i = 0; i < n; ++i) {
      const TPoint2& a = p[i];
      const TPoint2& b = p[(i + 1) % n];
      edges.push_back({a, b, std::min(a.x, b.x), std::max(a.x, b.x), static_cast<std::int32_t>(r), i, n});
      const TPoint2& c = p[(i + 2) % n];
      if (Cross(a, b, c) == 0 && (a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y) > 0) return false;
    }
  }
  std::sort(edges.begin(), edges.end(), [](const TEdge& e, const TEdge& f) { return e.low < f.low; });
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const TEdge& e = edges[i];
    for (std::size_t j = i + 1; j < edges.size() && edges[j].low <= e.high; ++j) {
      const TEdge& f = edges[j];
      if (e.ring == f.ring) {
        const std::int32_t gap = (f.index - e.index + e.count) % e.count;
        if (gap == 1 || gap == e.count - 1) continue;  // neighbours, checked above
      }
      if (std::max(std::min(e.a.y, e.b.y), std::min(f.a.y, f.b.y)) >
          std::min(std::max(e.a.y, e.b.y), std::max(f.a.y, f.b.y)))
        continue;
      if (SegmentsMeet(e.a, e.b, f.a, f.b)) return false;
    }
  }
  return true;
}

// Strictly inside: the rings are known not to touch.
bool Inside(const std::vector<TPoint2>& ring, const TPoint2& p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const TPoint2& a = ring[i];
    const TPoint2& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

bool Prepare(const TKernPolygon& kernPolygon, TPlanePolygon& polygon) {
  TPlaneBuilder builder(kernPolygon);
  if (!builder.Build(polygon)) return false;
  if (!RingsApart(polygon)) return false;
  const double outlineArea = SignedArea(polygon.rings[0].points);
  if (outlineArea == 0) return false;
  double net = std::fabs(outlineArea);
  for (std::size_t h = 1; h < polygon.rings.size(); ++h) {
    const std::vector<TPoint2>& hole = polygon.rings[h].points;
    if (!Inside(polygon.rings[0].points, hole[0])) return false;
    for (std::size_t k = 1; k < polygon.rings.size(); ++k) {
      if (k != h && Inside(polygon.rings[k].points, hole[0])) return false;
    }
    net -= std::fabs(SignedArea(hole));
  }
  polygon.area = outlineArea > 0 ? net : -net;
  return true;
}

// ---- triangles and their merging ----

// A vertex of the cut: ring and index in the merged ring.
struct TVertexId {
  std::int32_t ring, index;
};

class TTileCutter {
 public:
  TTileCutter(const TPlanePolygon& polygon, int most) : polygon_(polygon), most_(most) {
    for (const TPlaneRing& ring : polygon.rings) {
      firstId_.push_back(static_cast<std::int32_t>(ids_.size()));
      for (std::size_t i = 0; i < ring.points.size(); ++i)
        ids_.push_back({static_cast<std::int32_t>(firstId_.size() - 1), static_cast<std::int32_t>(i)});
    }
  }

  bool Cut() {
    std::vector<std::vector<TVec3>> points(polygon_.rings.size());
    std::vector<std::vector<bool>> flags(polygon_.rings.size());
    std::vector<kv::TEarContour> contours;
    for (std::size_t r = 0; r < polygon_.rings.size(); ++r) {
      const TPlaneRing& ring = polygon_.rings[r];
      for (std::size_t i = 0; i < ring.points.size(); ++i) {
        points[r].push_back({static_cast<float>(ring.points[i].x), static_cast<float>(ring.points[i].y), 0.0f});
        flags[r].push_back(ring.flags[i] != 0);
      }
    }
    // vector<bool> has no span: the ear clipping reads flags it does not need here from a copy.
    std::vector<std::unique_ptr<bool[]>> flagArrays;
    for (std::size_t r = 0; r < polygon_.rings.size(); ++r) {
      flagArrays.emplace_back(new bool[flags[r].size()]);
      std::copy(flags[r].begin(), flags[r].end(), flagArrays.back().get());
      contours.push_back({std::span<const TVec3>(points[r]), std::span<const bool>(flagArrays.back().get(), flags[r].size())});
    }
    bool sourcesOk = true;
    const kv::TEarResult result = kv::TriangulateContours(
        contours[0], std::span<const kv::TEarContour>(contours).subspan(1), [&](const kv::TEarTriangle& triangle) {
          std::vector<std::int32_t> tile;
          for (int i = 0; i < 3; ++i) {
            const std::int32_t contour = kv::EarSourceContour(triangle.source[i]);
            const std::int32_t vertex = kv::EarSourceVertex(triangle.source[i]) - 1;
            if (contour < 0 || contour >= static_cast<std::int32_t>(polygon_.rings.size()) || vertex < 0 ||
                vertex >= static_cast<std::int32_t>(polygon_.rings[contour].points.size())) {
              sourcesOk = false;
              return;
            }
            tile.push_back(firstId_[contour] + vertex);
          }
          tiles_.push_back(std::move(tile));
        });
    if (result != kv::TEarResult::ok || !sourcesOk) return false;
    return Covers();
  }

  // Greedy merging across shared cut edges while the union stays convex and small enough.
  void Merge() {
    if (most_ <= 3) return;
    std::unordered_map<std::uint64_t, std::int32_t> owner;
    for (std::size_t p = 0; p < tiles_.size(); ++p) {
      const std::vector<std::int32_t>& tile = tiles_[p];
      for (std::size_t i = 0; i < tile.size(); ++i) owner[Key(tile[i], tile[(i + 1) % tile.size()])] = std::int32_t(p);
    }
    alive_.assign(tiles_.size(), true);
    for (std::size_t p = 0; p < tiles_.size(); ++p) {
      bool merged = true;
      while (merged) {
        merged = false;
        std::vector<std::int32_t>& tile = tiles_[p];
        for (std::size_t i = 0; i < tile.size() && !merged; ++i) {
          const std::int32_t u = tile[i], v = tile[(i + 1) % tile.size()];
          if (IsSourceEdge(u, v)) continue;
          auto at = owner.find(Key(v, u));
          if (at == owner.end()) continue;
          const std::int32_t q = at->second;
          if (q == static_cast<std::int32_t>(p) || !alive_[q]) continue;
          std::vector<std::int32_t> joined;
          if (!Join(tile, i, tiles_[q], joined)) continue;
          owner.erase(Key(u, v));
          owner.erase(Key(v, u));
          for (std::size_t k = 0; k < tiles_[q].size(); ++k) {
            const std::uint64_t key = Key(tiles_[q][k], tiles_[q][(k + 1) % tiles_[q].size()]);
            auto edge = owner.find(key);
            if (edge != owner.end() && edge->second == q) edge->second = static_cast<std::int32_t>(p);
          }
          alive_[q] = false;
          tiles_[q].clear();
          tile = std::move(joined);
          merged = true;
        }
      }
    }
  }

  void Deliver(TPieceCallback* callback, void* context) const {
    std::vector<TVec3> points;
    std::vector<std::uint8_t> flags;
    for (std::size_t p = 0; p < tiles_.size(); ++p) {
      if (!alive_.empty() && !alive_[p]) continue;
      const std::vector<std::int32_t>& tile = tiles_[p];
      points.clear();
      flags.clear();
      for (std::size_t i = 0; i < tile.size(); ++i) {
        points.push_back(SourcePoint(tile[i]));
        flags.push_back(EdgeFlag(tile[i], tile[(i + 1) % tile.size()]));
      }
      callback(static_cast<TWord>(points.size()), points.data(), flags.data(), context);
    }
  }

  // The outline as one tile.
  void DeliverOutline(TPieceCallback* callback, void* context) const {
    const TPlaneRing& ring = polygon_.rings[0];
    std::vector<TVec3> points;
    for (std::int32_t source : ring.source) points.push_back(polygon_.sources[0]->points[source]);
    callback(static_cast<TWord>(points.size()), points.data(), ring.flags.data(), context);
  }

 private:
  static std::uint64_t Key(std::int32_t u, std::int32_t v) {
    return (std::uint64_t(std::uint32_t(u)) << 32) | std::uint32_t(v);
  }

  const TPoint2& Point(std::int32_t id) const { return polygon_.rings[ids_[id].ring].points[ids_[id].index]; }
  const TPoint2& Exact(std::int32_t id) const { return polygon_.rings[ids_[id].ring].exact[ids_[id].index]; }

  TVec3 SourcePoint(std::int32_t id) const {
    const TVertexId& v = ids_[id];
    return polygon_.sources[v.ring]->points[polygon_.rings[v.ring].source[v.index]];
  }

  bool IsSourceEdge(std::int32_t u, std::int32_t v) const {
    const TVertexId& a = ids_[u];
    const TVertexId& b = ids_[v];
    if (a.ring != b.ring) return false;
    const std::int32_t n = static_cast<std::int32_t>(polygon_.rings[a.ring].points.size());
    return b.index == (a.index + 1) % n || a.index == (b.index + 1) % n;
  }

  std::uint8_t EdgeFlag(std::int32_t u, std::int32_t v) const {
    const TVertexId& a = ids_[u];
    const TVertexId& b = ids_[v];
    if (a.ring != b.ring) return 0;
    const TPlaneRing& ring = polygon_.rings[a.ring];
    const std::int32_t n = static_cast<std::int32_t>(ring.points.size());
    if (b.index == (a.index + 1) % n) return ring.flags[a.index];
    if (a.index == (b.index + 1) % n) return ring.flags[b.index];
    return 0;
  }

  // The triangles all turn the outline's way and their areas sum to the region's: anything else
  // (a cut that went wrong on input the checks let through) is refused rather than handed out. The
  // clipping decides in Singles, so a sliver may turn the other way by their rounding.
  bool Covers() const {
    const double sign = polygon_.area > 0 ? 1 : -1;
    const double slack = 1e-6 * kClipSpan * kClipSpan;
    double sum = 0;
    for (const std::vector<std::int32_t>& tile : tiles_) {
      const double area = Cross(Point(tile[0]), Point(tile[1]), Point(tile[2])) / 2 * sign;
      if (area < -slack) return false;
      sum += area;
    }
    return std::fabs(sum - std::fabs(polygon_.area)) <= 1e-9 * kClipSpan * kClipSpan;
  }

  // p's edge at i (u to v) is q's edge v to u: the union walks p from v round to u, then q from
  // after u to before v. It is kept when small enough and convex at u and v, the only corners
  // that change.
  bool Join(const std::vector<std::int32_t>& p, std::size_t i, const std::vector<std::int32_t>& q,
            std::vector<std::int32_t>& joined) const {
    if (p.size() + q.size() - 2 > static_cast<std::size_t>(most_)) return false;
    const std::size_t np = p.size(), nq = q.size();
    const std::int32_t u = p[i];
    std::size_t uq = 0;
    while (uq < nq && q[uq] != u) ++uq;
    if (uq == nq) return false;
    for (std::size_t k = 0; k < np; ++k) joined.push_back(p[(i + 1 + k) % np]);  // v ... u
    for (std::size_t k = 1; k + 1 < nq; ++k) joined.push_back(q[(uq + k) % nq]);  // after u, before v
    const double sign = polygon_.area > 0 ? 1 : -1;
    const std::size_t n = joined.size();
    const std::size_t corners[2] = {0, np - 1};  // v and u
    for (std::size_t c : corners) {
      const TPoint2& before = Exact(joined[(c + n - 1) % n]);
      const TPoint2& at = Exact(joined[c]);
      const TPoint2& after = Exact(joined[(c + 1) % n]);
      if (Cross(before, at, after) * sign < 0) {
        joined.clear();
        return false;
      }
    }
    return true;
  }

  const TPlanePolygon& polygon_;
  int most_;
  std::vector<TVertexId> ids_;
  std::vector<std::int32_t> firstId_;
  std::vector<std::vector<std::int32_t>> tiles_;
  std::vector<bool> alive_;
};

bool Triangulate(const TKernPolygon& kernPolygon, int most, TPieceCallback* callback, void* context,
                 bool wholeAllowed = true) {
  TPlanePolygon polygon;
  if (!Prepare(kernPolygon, polygon)) return false;
  TTileCutter cutter(polygon, most);
  if (wholeAllowed && most == kWholeOutline && polygon.rings.size() == 1 &&
      polygon.rings[0].points.size() <= static_cast<std::size_t>(kWholeOutline)) {
    cutter.DeliverOutline(callback, context);
    return true;
  }
  if (!cutter.Cut()) return false;
  cutter.Merge();
  cutter.Deliver(callback, context);
  return true;
}

}  // namespace

namespace kv::kern {

bool CutIntoTiles(const std::vector<TTileRing>& rings, int most, bool wholeAllowed, TPieceCallback* callback,
                   void* context) {
  if (rings.empty() || callback == nullptr || most < 3 || most > kMostTileVertices) return false;
  try {
    TKernPolygon polygon;
    for (std::size_t r = 0; r < rings.size(); ++r) {
      TRing ring;
      if (rings[r].points.size() > 0xFFFF ||
          !TakeRing(static_cast<TWord>(rings[r].points.size()), rings[r].points.data(), rings[r].flags.data(), ring))
        return false;
      if (r == 0) {
        polygon.outline = std::move(ring);
      } else {
        polygon.holes.push_back(std::move(ring));
      }
    }
    return Triangulate(polygon, most, callback, context, wholeAllowed);
  } catch (...) {
    return false;
  }
}

}  // namespace kv::kern

KV_KERNEL_EXPORT TBoolean InitPolygon(std::int32_t* handle, TWord count, const TVec3* vertices,
                                      const std::uint8_t* edgeFlags, TWord, TWord) {
  if (handle == nullptr) return 0;
  *handle = 0;
  TTable& table = Table();
  if (table.polygons.size() >= kMostPolygons || table.next <= 0) return 0;
  try {
    TKernPolygon polygon;
    if (!TakeRing(count, vertices, edgeFlags, polygon.outline)) return 0;
    const std::int32_t made = table.next++;
    table.polygons.emplace(made, std::move(polygon));
    *handle = made;
    return 1;
  } catch (...) {
    return 0;
  }
}

KV_KERNEL_EXPORT TBoolean AddHoleToPolygon(std::int32_t handle, TWord count, const TVec3* vertices,
                                           const std::uint8_t* edgeFlags) {
  TKernPolygon* polygon = Find(handle);
  if (polygon == nullptr || polygon->holes.size() >= std::size_t(INT16_MAX)) return 0;
  try {
    TRing hole;
    if (!TakeRing(count, vertices, edgeFlags, hole)) return 0;
    polygon->holes.push_back(std::move(hole));
    return 1;
  } catch (...) {
    return 0;
  }
}

// The holes are bridged in by the cut itself; here they are only checked to lie well.
KV_KERNEL_EXPORT TBoolean RemoveHoles(std::int32_t handle) {
  const TKernPolygon* polygon = Find(handle);
  if (polygon == nullptr) return 0;
  try {
    TPlanePolygon plane;
    return Prepare(*polygon, plane) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

KV_KERNEL_EXPORT TBoolean KvMisc_Triangulate(std::int32_t handle, TWord mostVertices, TPieceCallback* callback,
                                             void* context) {
  const TKernPolygon* polygon = Find(handle);
  if (polygon == nullptr || callback == nullptr || mostVertices < 3 || mostVertices > kMostTileVertices) return 0;
  try {
    return Triangulate(*polygon, mostVertices, callback, context) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

KV_KERNEL_EXPORT void FreePolygon(std::int32_t handle) { Table().polygons.erase(handle); }
