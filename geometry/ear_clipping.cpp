#include "geometry/ear_clipping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "geometry/single.h"

namespace kv {
namespace {

struct TEarNode {
  float x = 0, y = 0;  // plane frame
  bool edge = false;  // the edge to next is visible
  std::int32_t source = 0;
  std::int32_t twin = 0;  // the node a bridge created at the same place, 0 when none
  std::int32_t next = 0;
};

// A hole vertex that an ear holds, by its distance from the ear's first edge and from its first
// corner.
struct TEarCandidate {
  double distance = 0, toA = 0;
  std::int32_t hole = 0, vertex = 0;
  bool operator<(const TEarCandidate& other) const {
    return distance != other.distance ? distance < other.distance : toA < other.toA;
  }
};

struct TEarHole {
  std::int32_t count = 0;  // nodes of its ring after duplicates are merged
  std::int32_t first = 0;
  bool pending = true;
};

// The squared edge length below which the first edge cannot give the frame its u axis.
constexpr double kEarShortEdgeSq = 0.001;

double EarCross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The few matrix operations the frame needs, kept here so that this file stands alone.
constexpr double kEarSingleMax = 3.4028234663852886e38;

bool EarFits(double v) { return std::isfinite(v) && std::fabs(v) <= kEarSingleMax; }

void EarIdentity(TMat4& m) {
  for (int i = 0; i < 16; ++i) m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void EarTranspose(TMat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m.m[4 * i + j], m.m[4 * j + i]);
}

// (p, 1) . M, the zero point when a coordinate overflows a Single.
TVec3 EarTransform(const TVec3& p, const TMat4& m) {
  double r[3];
  for (int c = 0; c < 3; ++c) {
    r[c] = double{p.x} * m.m[c] + double{p.y} * m.m[4 + c] + double{p.z} * m.m[8 + c] + m.m[12 + c];
    if (!EarFits(r[c])) return {0, 0, 0};
  }
  return {Single(r[0]), Single(r[1]), Single(r[2])};
}

void EarNormalAdd(const TVec3& p, const TVec3& q, const TVec3& r, double& nx, double& ny, double& nz) {
  const double ax = double{q.x} - p.x, ay = double{q.y} - p.y, az = double{q.z} - p.z;
  const double bx = double{r.x} - q.x, by = double{r.y} - q.y, bz = double{r.z} - q.z;
  nx += ay * bz - az * by;
  ny += az * bx - ax * bz;
  nz += ax * by - ay * bx;
}

TVec3 EarUnit(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {Single(x / length), Single(y / length), Single(z / length)};
}

class TEarClipper {
 public:
  TEarClipper(const TEarContour& outline, std::span<const TEarContour> holes, const TEarTriangleSink& emit)
      : outline_(outline), holes_(holes), emit_(emit) {}

  TEarResult Run() {
    const int outlineCount = ContourCount(outline_);
    std::size_t total = outlineCount;
    for (const TEarContour& hole : holes_) total += ContourCount(hole);
    try {
      nodes_.resize(total + 2 * holes_.size() + 1);
      holeRings_.reserve(holes_.size());
    } catch (const std::bad_alloc&) {
      return TEarResult::noMemory;
    }
    frame_ = EarPlaneFrame(outline_.points.first(outlineCount));
    BuildOuterRing(outlineCount);
    for (std::size_t k = 0; k < holes_.size(); ++k) BuildHoleRing(holes_[k], static_cast<std::int32_t>(k + 1));
    if (ringCount_ < 3) return TEarResult::ringLeft;
    // An outline without area (a bow-tie of equal lobes, points on a line) has no convex corner.
    if (outlineNormal_ == 0) return TEarResult::noConvexCorner;
    if (!ClipEars()) return TEarResult::noConvexCorner;
    if (ringCount_ != 3) return TEarResult::ringLeft;
    const std::int32_t b = nodes_[current_].next;
    const std::int32_t c = nodes_[b].next;
    Emit(current_, b, c, nodes_[current_].edge, nodes_[b].edge, nodes_[c].edge);
    return TEarResult::ok;
  }

 private:
  static int ContourCount(const TEarContour& contour) {
    const std::size_t n = std::min(contour.points.size(), contour.edges.size());
    return static_cast<int>(std::min<std::size_t>(n, kEarSourceStride - 1));
  }

  std::int32_t NewNode(const TVec3& world, bool edge, std::int32_t source) {
    const std::int32_t index = nextFree_++;
    const TVec3 p = EarTransform(world, frame_.worldToPlane);
    TEarNode& node = nodes_[index];
    node.x = p.x;
    node.y = p.y;
    node.edge = edge;
    node.source = source;
    return index;
  }

  // Twice the signed area of the ring from first, in plane coordinates.
  double RingFanArea(std::int32_t first, std::int32_t count) const {
    double sum = 0;
    const TEarNode& p = nodes_[first];
    std::int32_t q = nodes_[first].next;
    for (std::int32_t k = 1; k + 1 < count; ++k) {
      const std::int32_t r = nodes_[q].next;
      sum += EarCross(double{nodes_[q].x} - p.x, double{nodes_[q].y} - p.y, double{nodes_[r].x} - nodes_[q].x,
                      double{nodes_[r].y} - nodes_[q].y);
      q = r;
    }
    return sum;
  }

  void BuildOuterRing(int count) {
    if (count == 0) return;
    const std::int32_t first = nextFree_;
    for (int i = 0; i < count; ++i) {
      const std::int32_t node = NewNode(outline_.points[i], outline_.edges[i], EarSourceCode(0, i + 1));
      nodes_[node].next = node + 1;
    }
    nodes_[nextFree_ - 1].next = first;
    current_ = first;
    ringCount_ = count;
    outlineNormal_ = RingFanArea(first, count);
    MergeDuplicates(current_, ringCount_);
  }

  void BuildHoleRing(const TEarContour& hole, std::int32_t contour) {
    const int count = ContourCount(hole);
    TEarHole ring;
    ring.count = count;
    ring.first = nextFree_;
    if (count == 0) {
      ring.pending = false;
      holeRings_.push_back(ring);
      return;
    }
    for (int i = 0; i < count; ++i) {
      const std::int32_t node = NewNode(hole.points[i], hole.edges[i], EarSourceCode(contour, i + 1));
      nodes_[node].next = node + 1;
    }
    nodes_[nextFree_ - 1].next = ring.first;
    if (RingFanArea(ring.first, count) * outlineNormal_ > 0) {
      // Running the same way as the outline: enter it backwards (vertex 1, then n, n-1, ... 2), so
      // that each node's edge leads to the vertex before it and carries that edge's flag.
      for (int i = 0; i < count; ++i) {
        TEarNode& node = nodes_[ring.first + i];
        const int before = (i + count - 1) % count;
        node.edge = hole.edges[before];
        node.next = ring.first + before;
      }
    }
    MergeDuplicates(ring.first, ring.count);
    ++pendingCount_;
    holeRings_.push_back(ring);
  }

  // A node whose successor lies on it takes the successor's place: the successor's edge is the
  // one that goes on, so its flag is kept.
  void MergeDuplicates(std::int32_t& first, std::int32_t& count) {
    std::int32_t at = first;
    for (std::int32_t visited = 0; visited < count && count > 1;) {
      TEarNode& node = nodes_[at];
      const TEarNode& successor = nodes_[node.next];
      if (std::fabs(double{successor.x} - node.x) < kEarDuplicateTolerance &&
          std::fabs(double{successor.y} - node.y) < kEarDuplicateTolerance) {
        const std::int32_t removed = node.next;
        node.edge = successor.edge;
        node.next = successor.next;
        --count;
        if (removed == first) first = at;
        continue;
      }
      at = node.next;
      ++visited;
    }
  }

  bool Convex(std::int32_t a) const {
    const TEarNode& p = nodes_[a];
    const TEarNode& q = nodes_[p.next];
    const TEarNode& r = nodes_[q.next];
    const double turn = EarCross(double{q.x} - p.x, double{q.y} - p.y, double{r.x} - q.x, double{r.y} - q.y);
    return turn * outlineNormal_ > 0;
  }

  static bool InEar(const TEarNode& a, const TEarNode& b, const TEarNode& c, const TEarNode& p) {
    const double ab = (double{a.y} - b.y) * (double{p.x} - a.x) + (double{b.x} - a.x) * (double{p.y} - a.y);
    const double bc = (double{b.y} - c.y) * (double{p.x} - b.x) + (double{c.x} - b.x) * (double{p.y} - b.y);
    const double ca = (double{c.y} - a.y) * (double{p.x} - c.x) + (double{a.x} - c.x) * (double{p.y} - c.y);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
  }

  // Squared distance of p from the line through a and b (from a when they coincide).
  static double LineDistanceSq(const TEarNode& a, const TEarNode& b, const TEarNode& p) {
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
    const double px = double{p.x} - a.x, py = double{p.y} - a.y;
    const double lengthSq = dx * dx + dy * dy;
    if (lengthSq == 0) return px * px + py * py;
    const double cross = EarCross(dx, dy, px, py);
    return cross * cross / lengthSq;
  }

  static double PointDistanceSq(const TEarNode& a, const TEarNode& p) {
    const double dx = double{p.x} - a.x, dy = double{p.y} - a.y;
    return dx * dx + dy * dy;
  }

  // False when the clipping gave up.
  bool ClipEars() {
    std::int32_t attempts = 0;
    while (ringCount_ > 3 || pendingCount_ > 0) {
      if (ringCount_ == 3) {
        BridgeNearestToLine();
        attempts = 0;
        continue;
      }
      // Tested at every attempt: a ring whose convex corners all hold another of its nodes (only
      // self-overlapping input) would otherwise be walked round for ever.
      if (++attempts > ringCount_) return false;
      if (!Convex(current_)) {
        current_ = nodes_[current_].next;
        continue;
      }
      const std::int32_t a = current_;
      const std::int32_t b = nodes_[a].next;
      const std::int32_t c = nodes_[b].next;
      const TEarNode& na = nodes_[a];
      const TEarNode& nb = nodes_[b];
      const TEarNode& nc = nodes_[c];

      double ringBest = std::numeric_limits<double>::infinity();
      std::int32_t at = nc.next;
      for (std::int32_t k = 0; k < ringCount_ - 3; ++k, at = nodes_[at].next) {
        if (at == na.twin || at == nb.twin || at == nc.twin) continue;
        if (!InEar(na, nb, nc, nodes_[at])) continue;
        ringBest = std::min(ringBest, LineDistanceSq(na, nb, nodes_[at]));
      }

      candidates_.clear();
      for (std::size_t h = 0; h < holeRings_.size(); ++h) {
        if (!holeRings_[h].pending) continue;
        std::int32_t v = holeRings_[h].first;
        for (std::int32_t k = 0; k < holeRings_[h].count; ++k, v = nodes_[v].next) {
          if (!InEar(na, nb, nc, nodes_[v])) continue;
          candidates_.push_back({LineDistanceSq(na, nb, nodes_[v]), PointDistanceSq(na, nodes_[v]),
                                 static_cast<std::int32_t>(h), v});
        }
      }

      if (candidates_.empty()) {
        if (ringBest < std::numeric_limits<double>::infinity()) {
          current_ = b;
          continue;
        }
        Emit(a, b, c, na.edge, nb.edge, false);
        nodes_[a].next = c;
        nodes_[a].edge = false;
        --ringCount_;
      } else {
        // The hole vertex nearest to the edge a-b, unless a ring node is nearer; a bridge whose
        // triangle another edge crosses would overlap it, so the next nearest is tried.
        std::sort(candidates_.begin(), candidates_.end());
        bool bridged = false;
        for (const TEarCandidate& candidate : candidates_) {
          if (ringBest < candidate.distance) break;
          if (!BridgeClear(a, b, candidate.vertex)) continue;
          Bridge(a, candidate.vertex, candidate.hole);
          bridged = true;
          break;
        }
        if (!bridged) {
          current_ = b;
          continue;
        }
      }
      attempts = 0;
    }
    return true;
  }

  // The last ring of three nodes still has holes inside it: the hole vertex nearest to the edge
  // from the current node is joined first, unless another edge crosses its bridge; then the next
  // nearest, then the ring's other edges.
  void BridgeNearestToLine() {
    std::int32_t fallbackHole = -1, fallbackVertex = 0;
    for (int turn = 0; turn < 3; ++turn, current_ = nodes_[current_].next) {
      const TEarNode& a = nodes_[current_];
      const TEarNode& b = nodes_[a.next];
      candidates_.clear();
      for (std::size_t h = 0; h < holeRings_.size(); ++h) {
        if (!holeRings_[h].pending) continue;
        std::int32_t v = holeRings_[h].first;
        for (std::int32_t k = 0; k < holeRings_[h].count; ++k, v = nodes_[v].next) {
          candidates_.push_back({LineDistanceSq(a, b, nodes_[v]), 0, static_cast<std::int32_t>(h), v});
        }
      }
      std::sort(candidates_.begin(), candidates_.end());
      if (turn == 0 && !candidates_.empty()) {
        fallbackHole = candidates_[0].hole;
        fallbackVertex = candidates_[0].vertex;
      }
      for (const TEarCandidate& candidate : candidates_) {
        if (BridgeClear(current_, a.next, candidate.vertex)) {
          Bridge(current_, candidate.vertex, candidate.hole);
          return;
        }
      }
    }
    Bridge(current_, fallbackVertex, fallbackHole);
  }

  // No edge of the ring or of a hole still pending crosses the bridge sides a-h and b-h.
  bool BridgeClear(std::int32_t a, std::int32_t b, std::int32_t h) const {
    auto crosses = [&](std::int32_t p, std::int32_t q) {
      return Crossing(nodes_[a], nodes_[h], nodes_[p], nodes_[q]) || Crossing(nodes_[b], nodes_[h], nodes_[p], nodes_[q]);
    };
    std::int32_t at = current_;
    for (std::int32_t k = 0; k < ringCount_; ++k, at = nodes_[at].next) {
      if (crosses(at, nodes_[at].next)) return false;
    }
    for (const TEarHole& ring : holeRings_) {
      if (!ring.pending) continue;
      std::int32_t v = ring.first;
      for (std::int32_t k = 0; k < ring.count; ++k, v = nodes_[v].next) {
        if (crosses(v, nodes_[v].next)) return false;
      }
    }
    return true;
  }

  // The segments p-q and r-s cross at a point inside both.
  static bool Crossing(const TEarNode& p, const TEarNode& q, const TEarNode& r, const TEarNode& s) {
    const double d1 = EarCross(double{q.x} - p.x, double{q.y} - p.y, double{r.x} - p.x, double{r.y} - p.y);
    const double d2 = EarCross(double{q.x} - p.x, double{q.y} - p.y, double{s.x} - p.x, double{s.y} - p.y);
    const double d3 = EarCross(double{s.x} - r.x, double{s.y} - r.y, double{p.x} - r.x, double{p.y} - r.y);
    const double d4 = EarCross(double{s.x} - r.x, double{s.y} - r.y, double{q.x} - r.x, double{q.y} - r.y);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
  }

  // Cuts the triangle (a, its successor, h) off and walks the ring from a round the hole and back
  // along a twin of h.
  void Bridge(std::int32_t a, std::int32_t h, std::int32_t hole) {
    const std::int32_t b = nodes_[a].next;
    Emit(a, b, h, nodes_[a].edge, false, false);
    std::int32_t before = h;
    while (nodes_[before].next != h) before = nodes_[before].next;
    const std::int32_t twin = nextFree_++;
    nodes_[twin] = nodes_[h];
    nodes_[twin].twin = h;
    nodes_[twin].edge = false;
    nodes_[twin].next = b;
    nodes_[h].twin = twin;
    nodes_[before].next = twin;
    nodes_[a].next = h;
    nodes_[a].edge = false;
    ringCount_ += holeRings_[hole].count + 1;
    holeRings_[hole].pending = false;
    --pendingCount_;
  }

  void Emit(std::int32_t a, std::int32_t b, std::int32_t c, bool ab, bool bc, bool ca) {
    TEarTriangle triangle;
    const std::int32_t corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      const TEarNode& node = nodes_[corners[i]];
      triangle.corners[i] = EarTransform({node.x, node.y, frame_.distance}, frame_.planeToWorld);
      triangle.source[i] = node.source;
    }
    triangle.edges[0] = ab;
    triangle.edges[1] = bc;
    triangle.edges[2] = ca;
    emit_(triangle);
  }

  const TEarContour& outline_;
  std::span<const TEarContour> holes_;
  const TEarTriangleSink& emit_;
  TEarFrame frame_;
  std::vector<TEarNode> nodes_;  // from index 1
  std::vector<TEarHole> holeRings_;
  std::vector<TEarCandidate> candidates_;
  std::int32_t nextFree_ = 1;
  std::int32_t ringCount_ = 0;
  std::int32_t current_ = 0;
  std::int32_t pendingCount_ = 0;
  double outlineNormal_ = 0;  // twice the outline's signed area in the plane frame
};

}  // namespace

TEarFrame EarPlaneFrame(std::span<const TVec3> outline) {
  TEarFrame frame;
  EarIdentity(frame.planeToWorld);
  EarIdentity(frame.worldToPlane);
  const std::size_t n = outline.size();
  if (n == 0) return frame;
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t k = 1; k + 1 < n; ++k) EarNormalAdd(outline[0], outline[k], outline[k + 1], nx, ny, nz);
  const TVec3 normal = EarUnit(nx, ny, nz);
  frame.distance = Single(double{normal.x} * outline[0].x + double{normal.y} * outline[0].y +
                          double{normal.z} * outline[0].z);
  TVec3 from = outline[n - 1], to = outline[0];
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double dx = double{outline[i + 1].x} - outline[i].x, dy = double{outline[i + 1].y} - outline[i].y,
                 dz = double{outline[i + 1].z} - outline[i].z;
    if (dx * dx + dy * dy + dz * dz >= kEarShortEdgeSq) {
      from = outline[i];
      to = outline[i + 1];
      break;
    }
  }
  const TVec3 u = EarUnit(double{to.x} - from.x, double{to.y} - from.y, double{to.z} - from.z);
  const TVec3 w = EarUnit(double{normal.y} * u.z - double{normal.z} * u.y,
                          double{normal.z} * u.x - double{normal.x} * u.z,
                          double{normal.x} * u.y - double{normal.y} * u.x);
  const TVec3 rows[3] = {u, w, normal};
  for (int r = 0; r < 3; ++r) {
    frame.planeToWorld.m[4 * r + 0] = rows[r].x;
    frame.planeToWorld.m[4 * r + 1] = rows[r].y;
    frame.planeToWorld.m[4 * r + 2] = rows[r].z;
    frame.planeToWorld.m[4 * r + 3] = 0;
  }
  frame.worldToPlane = frame.planeToWorld;
  EarTranspose(frame.worldToPlane);
  return frame;
}

TEarResult TriangulateContours(const TEarContour& outline, std::span<const TEarContour> holes,
                               const TEarTriangleSink& emit) {
  TEarClipper clipper(outline, holes, emit);
  return clipper.Run();
}

TEarResult TriangulateContours(const TEarContour& outline, std::span<const TEarContour> holes,
                               std::vector<TEarTriangle>& triangles) {
  return TriangulateContours(outline, holes,
                             [&triangles](const TEarTriangle& triangle) { triangles.push_back(triangle); });
}

}  // namespace kv
