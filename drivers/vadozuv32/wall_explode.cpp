// The wall explode: one block (a profile in (u, v) extruded across w from w1 to w2), hole blocks
// cut into it, and per stretch [from, to] along u the faces of what is left. Regions are computed
// on an integer grid of the run's tolerance with Clipper; the cut of a ring at a stretch end is
// computed here, the same way from either side, so that neighbouring stretches meet in the same
// points. Faces point out of the material and hold at most 36 points (u, v, w).
//
// A hole block whose range covers the block's goes through it; one that reaches one face of the
// block and ends short of the other is a recess from that face; any other is left out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "drivers/vadozuv32/polygon_tiling.h"
#include "drivers/vadozuv32/wall_explode.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using kv::TVec3;
using kv::kern::TBoolean;
using kv::kern::TPieceCallback;
using kv::kern::TWord;

constexpr int kMostProfile = 36;
constexpr int kMostFace = 36;
constexpr double kGridLimit = 1152921504606846976.0;  // 2^60, as the Booleans keep it
constexpr double kDefaultSnap = 0.0001;

struct TProfile {
  std::vector<TVec3> points;  // (u, v) in x and y
  std::vector<std::uint8_t> flags;
  double low = 0, high = 0;  // across, low <= high
};

struct TRun {
  bool active = false;
  TPieceCallback* callback = nullptr;
  void* context = nullptr;
  double snap = kDefaultSnap;
  TWord mode = 0;
  bool haveBlock = false;
  TProfile block;
  std::vector<TProfile> holes;
  bool haveExtra = false;
  double extra = 0;
};

TRun& Run() {
  static TRun run;
  return run;
}

bool TakeProfile(const TVec3* points, const std::uint8_t* flags, TWord count, float a, float b, TProfile& out) {
  if (points == nullptr || flags == nullptr || count < 3 || count > kMostProfile) return false;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  for (TWord i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
  }
  out.points.assign(points, points + count);
  out.flags.assign(flags, flags + count);
  out.low = std::min(a, b);
  out.high = std::max(a, b);
  return true;
}

// ---- the stretch ----

// Where a grid edge meets the line u = at: computed from the end with the smaller u, so that both
// stretches sharing the line find the same point.
IntPoint CrossAt(const IntPoint& p, const IntPoint& q, cInt at) {
  const IntPoint& a = p.X <= q.X ? p : q;
  const IntPoint& b = p.X <= q.X ? q : p;
  const double t = double(at - a.X) / double(b.X - a.X);
  return IntPoint(at, a.Y + static_cast<cInt>(std::llround(t * double(b.Y - a.Y))));
}

// The ring cut to lo <= u <= hi (Sutherland-Hodgman per side); the pieces of a ring that leave and
// come back are joined along the line, which the union after removes.
Path ClipToStretch(const Path& ring, cInt lo, cInt hi) {
  Path path = ring;
  for (int side = 0; side < 2; ++side) {
    Path out;
    const std::size_t n = path.size();
    auto inside = [&](const IntPoint& p) { return side == 0 ? p.X >= lo : p.X <= hi; };
    const cInt at = side == 0 ? lo : hi;
    for (std::size_t i = 0; i < n; ++i) {
      const IntPoint& p = path[i];
      const IntPoint& q = path[(i + 1) % n];
      const bool pin = inside(p), qin = inside(q);
      if (pin) out.push_back(p);
      if (pin != qin && p.X != at && q.X != at) out.push_back(CrossAt(p, q, at));
    }
    path = std::move(out);
    if (path.size() < 3) return {};
  }
  return path;
}

// Outer loops (counter-clockwise) each with the holes (clockwise) that lie in them.
struct TRegion {
  Path outer;
  Paths holes;
};

std::vector<TRegion> Regions(const Paths& a, const Paths& b, ClipperLib::ClipType type) {
  ClipperLib::Clipper clipper;
  clipper.AddPaths(a, ClipperLib::ptSubject, true);
  if (!b.empty()) clipper.AddPaths(b, ClipperLib::ptClip, true);
  // Loops that touch become separate loops, which the pieces take.
  clipper.StrictlySimple(true);
  ClipperLib::PolyTree tree;
  std::vector<TRegion> regions;
  if (!clipper.Execute(type, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) return regions;
  std::vector<const ClipperLib::PolyNode*> todo(tree.Childs.begin(), tree.Childs.end());
  while (!todo.empty()) {
    const ClipperLib::PolyNode* node = todo.back();
    todo.pop_back();
    TRegion region;
    region.outer = node->Contour;
    for (const ClipperLib::PolyNode* hole : node->Childs) {
      region.holes.push_back(hole->Contour);
      todo.insert(todo.end(), hole->Childs.begin(), hole->Childs.end());
    }
    regions.push_back(std::move(region));
  }
  return regions;
}

double Cross(const IntPoint& o, const IntPoint& a, const IntPoint& b) {
  return double(a.X - o.X) * double(b.Y - o.Y) - double(a.Y - o.Y) * double(b.X - o.X);
}

// p lies on the segment a-b.
bool OnSegment(const IntPoint& a, const IntPoint& b, const IntPoint& p) {
  if (Cross(a, b, p) != 0) return false;
  return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
         p.Y <= std::max(a.Y, b.Y);
}

struct TFace {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

class TStretch {
 public:
  TStretch(TRun& run, double from, bool fromJoined, TWord fromMode, double to, bool toJoined, TWord toMode)
      : run_(run) {
    if (from > to) {
      std::swap(from, to);
      std::swap(fromJoined, toJoined);
      std::swap(fromMode, toMode);
    }
    g_ = run.snap;
    double largest = std::max({std::fabs(from), std::fabs(to), std::fabs(run.block.low), std::fabs(run.block.high)});
    auto grow = [&](const TProfile& p) {
      for (const TVec3& q : p.points) largest = std::max({largest, std::fabs(double(q.x)), std::fabs(double(q.y))});
    };
    grow(run.block);
    for (const TProfile& h : run.holes) grow(h);
    g_ = std::max(g_, largest / kGridLimit);
    lo_ = Grid(from);
    hi_ = Grid(to);
    joined_[0] = fromJoined;
    joined_[1] = toJoined;
    mode_[0] = fromMode;
    mode_[1] = toMode;
  }

  bool Compute() {
    if (hi_ <= lo_) return false;
    const Path block = ClipToStretch(GridRing(run_.block), lo_, hi_);
    if (block.empty()) return true;  // the stretch misses the profile: no face
    blockRing_ = GridRing(run_.block);
    Paths through;
    const double eps = g_;
    for (const TProfile& hole : run_.holes) {
      const double low = std::max(hole.low, run_.block.low), high = std::min(hole.high, run_.block.high);
      if (!(high - low > eps)) continue;
      const bool atLow = low <= run_.block.low + eps, atHigh = high >= run_.block.high - eps;
      Path ring = ClipToStretch(GridRing(hole), lo_, hi_);
      if (ring.empty()) continue;
      holeRings_.push_back(GridRing(hole));
      if (atLow && atHigh) {
        through.push_back(ring);
      } else if (atLow || atHigh) {
        recesses_.push_back({ring, atLow ? 0 : 1, atLow ? high : low});
      }
    }
    const std::vector<TRegion> regions = Regions({block}, through, ClipperLib::ctDifference);
    Paths all;
    for (const TRegion& region : regions) {
      all.push_back(region.outer);
      all.insert(all.end(), region.holes.begin(), region.holes.end());
    }
    // The rim of what is left, across the whole block.
    for (const Path& loop : all) Rim(loop, run_.block.low, run_.block.high, false);
    // Each side less its recesses; each recess's rim and floor.
    for (int side = 0; side < 2; ++side) {
      Paths cut;
      for (const TRecess& recess : recesses_) {
        if (recess.side == side) cut.push_back(recess.ring);
      }
      const std::vector<TRegion> faces = Regions(all, cut, cut.empty() ? ClipperLib::ctUnion : ClipperLib::ctDifference);
      const double w = side == 0 ? run_.block.low : run_.block.high;
      for (const TRegion& region : faces) {
        if (!Flat(region, w, side == 0 ? -1 : 1, false)) return false;
      }
    }
    for (const TRecess& recess : recesses_) {
      const std::vector<TRegion> floors = Regions({recess.ring}, all, ClipperLib::ctIntersection);
      const double w = recess.side == 0 ? run_.block.low : run_.block.high;
      for (const TRegion& region : floors) {
        Rim(region.outer, std::min(w, recess.depth), std::max(w, recess.depth), true, &all);
        for (const Path& hole : region.holes) {
          Rim(hole, std::min(w, recess.depth), std::max(w, recess.depth), true, &all);
        }
        if (!Flat(region, recess.depth, recess.side == 0 ? -1 : 1, true)) return false;
      }
    }
    return true;
  }

  void Deliver() const {
    for (const TFace& face : faces_) {
      run_.callback(static_cast<TWord>(face.points.size()), face.points.data(), face.flags.data(), run_.context);
    }
  }

 private:
  struct TRecess {
    Path ring;
    int side;  // 0 the low face, 1 the high face
    double depth;  // the floor's across
  };

  cInt Grid(double value) const { return static_cast<cInt>(std::llround(value / g_)); }
  double Real(cInt value) const { return double(value) * g_; }

  Path GridRing(const TProfile& profile) const {
    Path path;
    for (const TVec3& p : profile.points) path.emplace_back(Grid(p.x), Grid(p.y));
    return path;
  }

  std::uint8_t Seam(int end) const { return mode_[end] == 0 ? 0 : 1; }

  // The flag of a region edge: its block edge's own, a hole's 1, a stretch end's seam, a cut 0.
  std::uint8_t EdgeFlag(const IntPoint& p, const IntPoint& q) const {
    const std::size_t n = blockRing_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (OnSegment(blockRing_[i], blockRing_[(i + 1) % n], p) && OnSegment(blockRing_[i], blockRing_[(i + 1) % n], q))
        return run_.block.flags[i];
    }
    for (const Path& hole : holeRings_) {
      for (std::size_t i = 0; i < hole.size(); ++i) {
        if (OnSegment(hole[i], hole[(i + 1) % hole.size()], p) && OnSegment(hole[i], hole[(i + 1) % hole.size()], q))
          return 1;
      }
    }
    if (p.X == q.X && (p.X == lo_ || p.X == hi_)) return joined_[p.X == lo_ ? 0 : 1] ? Seam(p.X == lo_ ? 0 : 1) : 1;
    return 0;
  }

  // The edge across the block at a region corner: a seam on a joined end, else drawn where the
  // outline turns.
  std::uint8_t CornerFlag(const IntPoint& before, const IntPoint& at, const IntPoint& after) const {
    if (at.X == lo_ && joined_[0]) return Seam(0);
    if (at.X == hi_ && joined_[1]) return Seam(1);
    return Cross(before, at, after) == 0 ? 0 : 1;
  }

  static bool OnLoops(const Paths& loops, const IntPoint& p, const IntPoint& q) {
    for (const Path& loop : loops) {
      for (std::size_t i = 0; i < loop.size(); ++i) {
        const IntPoint& a = loop[i];
        const IntPoint& b = loop[(i + 1) % loop.size()];
        if (OnSegment(a, b, p) && OnSegment(a, b, q)) return true;
      }
    }
    return false;
  }

  bool OnJoinedEnd(const IntPoint& p, const IntPoint& q) const {
    return p.X == q.X && ((p.X == lo_ && joined_[0]) || (p.X == hi_ && joined_[1]));
  }

  TVec3 Point(const IntPoint& p, double w) const {
    return {static_cast<float>(Real(p.X)), static_cast<float>(Real(p.Y)), static_cast<float>(w)};
  }

  // A face turned so that its normal has a positive part along out.
  void Add(TFace face, const double out[3]) {
    double n[3] = {0, 0, 0};
    const std::size_t k = face.points.size();
    for (std::size_t i = 0; i < k; ++i) {
      const TVec3& a = face.points[i];
      const TVec3& b = face.points[(i + 1) % k];
      n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
      n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
      n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) {
      std::reverse(face.points.begin(), face.points.end());
      std::reverse(face.flags.begin(), face.flags.end());
      std::rotate(face.flags.begin(), face.flags.begin() + 1, face.flags.end());
    }
    faces_.push_back(std::move(face));
  }

  // Quads across from a to b over each edge of the loop (material on its left, or on its right for
  // a recess, whose faces look into it), cut at the extra depth when it lies between.
  void Rim(const Path& loop, double a, double b, bool recess, const Paths* open = nullptr) {
    const std::size_t n = loop.size();
    std::vector<double> cuts = {a};
    if (run_.haveExtra && run_.extra > a + g_ && run_.extra < b - g_) cuts.push_back(run_.extra);
    cuts.push_back(b);
    for (std::size_t i = 0; i < n; ++i) {
      const IntPoint& p = loop[i];
      const IntPoint& q = loop[(i + 1) % n];
      if (p == q || OnJoinedEnd(p, q)) continue;
      // A recess edge on the rim of what is left opens to the outside: no wall there.
      if (open != nullptr && OnLoops(*open, p, q)) continue;
      const double dx = double(q.X - p.X), dy = double(q.Y - p.Y);
      const double out[3] = {recess ? -dy : dy, recess ? dx : -dx, 0};
      const std::uint8_t along = recess ? 1 : EdgeFlag(p, q);
      const std::uint8_t atP = CornerFlag(loop[(i + n - 1) % n], p, q);
      const std::uint8_t atQ = CornerFlag(p, q, loop[(i + 2) % n]);
      for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        TFace face;
        face.points = {Point(p, cuts[c]), Point(q, cuts[c]), Point(q, cuts[c + 1]), Point(p, cuts[c + 1])};
        const std::uint8_t first = c == 0 ? along : 0;
        const std::uint8_t last = c + 2 == cuts.size() ? along : 0;
        face.flags = {first, atQ, last, atP};
        Add(std::move(face), out);
      }
    }
  }

  struct TSink {
    TStretch* stretch;
    double out[3];
    bool ok = true;
  };

  static void TakePiece(TWord count, const TVec3* points, const std::uint8_t* flags, void* context) {
    TSink& sink = *static_cast<TSink*>(context);
    TFace face;
    face.points.assign(points, points + count);
    face.flags.assign(flags, flags + count);
    sink.stretch->Add(std::move(face), sink.out);
  }

  // A flat face at across w looking along out (-1 or +1 across), cut into pieces of at most 36
  // points: convex unless the run's mode is 0.
  bool Flat(const TRegion& region, double w, double out, bool recess) {
    std::vector<kv::kern::TTileRing> rings;
    auto ring = [&](const Path& loop) {
      kv::kern::TTileRing r;
      for (std::size_t i = 0; i < loop.size(); ++i) {
        r.points.push_back(Point(loop[i], w));
        r.flags.push_back(recess ? 1 : EdgeFlag(loop[i], loop[(i + 1) % loop.size()]));
      }
      rings.push_back(std::move(r));
    };
    ring(region.outer);
    for (const Path& hole : region.holes) ring(hole);
    TSink sink{this, {0, 0, out}};
    return kv::kern::CutIntoTiles(rings, kMostFace, run_.mode == 0, &TStretch::TakePiece, &sink);
  }

  TRun& run_;
  double g_ = kDefaultSnap;
  cInt lo_ = 0, hi_ = 0;
  bool joined_[2] = {false, false};
  TWord mode_[2] = {0, 0};
  Path blockRing_;
  Paths holeRings_;
  std::vector<TRecess> recesses_;
  std::vector<TFace> faces_;
};

}  // namespace

KV_KERNEL_EXPORT TBoolean KvExplodeInit(TPieceCallback* faceCallback, void* context, float tolerance, TWord mode) {
  TRun& run = Run();
  run = TRun{};
  if (faceCallback == nullptr || (mode != 0 && mode != 1 && mode != 3)) return 0;
  // The Single's shortest decimal: a grid of 0.001 puts 350 at 350, not at 350.0000166.
  double snap = std::fabs(double(tolerance));
  if (!(snap > 0) || !std::isfinite(snap)) snap = kDefaultSnap;
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", snap);
  snap = std::strtod(text, nullptr);
  run.active = true;
  run.callback = faceCallback;
  run.context = context;
  run.snap = snap;
  run.mode = mode;
  return 1;
}

KV_KERNEL_EXPORT TBoolean KvExplode_addSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, TWord count,
                                                  float depthLow, float depthHigh) {
  TRun& run = Run();
  if (!run.active || run.haveBlock) return 0;
  try {
    TProfile block;
    if (!TakeProfile(profile, edgeFlags, count, depthLow, depthHigh, block)) return 0;
    if (!(block.high - block.low > run.snap)) return 0;
    run.block = std::move(block);
    run.haveBlock = true;
    return 1;
  } catch (...) {
    return 0;
  }
}

KV_KERNEL_EXPORT TBoolean KvExplode_addHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, TWord count,
                                                 float depthLow, float depthHigh) {
  TRun& run = Run();
  if (!run.active || !run.haveBlock) return 0;
  try {
    TProfile hole;
    if (!TakeProfile(profile, edgeFlags, count, depthLow, depthHigh, hole)) return 0;
    run.holes.push_back(std::move(hole));
    return 1;
  } catch (...) {
    return 0;
  }
}

KV_KERNEL_EXPORT void KvExplode_setExtraDepth(float value) {
  TRun& run = Run();
  if (!run.active || !std::isfinite(value)) return;
  run.haveExtra = true;
  run.extra = value;
}

KV_KERNEL_EXPORT TBoolean KvExplode_calcPartial(float from, TBoolean fromJoined, TWord fromMode, float to,
                                                TBoolean toJoined, TWord toMode) {
  TRun& run = Run();
  if (!run.active || !run.haveBlock || !std::isfinite(from) || !std::isfinite(to)) return 0;
  bool ok = false;
  try {
    TStretch stretch(run, from, fromJoined != 0, fromMode, to, toJoined != 0, toMode);
    ok = stretch.Compute();
    if (ok) stretch.Deliver();
  } catch (...) {
    ok = false;
  }
  // The extra depth serves one stretch.
  run.haveExtra = false;
  return ok ? 1 : 0;
}

namespace kv::kern {

void EndExplodeRun() { Run() = TRun{}; }

}  // namespace kv::kern
