// Polygon Booleans over Clipper 6.4: the outlines are snapped to an integer grid of step g, which
// Clipper needs, and every answer is computed from the snapped outlines so that the case and the
// loops agree with each other.
#include "drivers/vadozuv32/poly_op.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <polyclipping/clipper.hpp>
#include <vector>

namespace {

using kv::TVec3;
using kv::kern::TBoolean;
using kv::kern::TWord;

// Clipper accepts up to 2^62 - 1 and multiplies in 128 bits; 2^60 leaves room for the points
// it computes at crossings.
constexpr double kGridLimit = 1152921504606846976.0;  // 2^60
constexpr double kDefaultSnap = 0.0001;
constexpr std::size_t kMostLoopPoints = 65535;  // the count is a word

struct TPolyResult {
  std::vector<std::vector<TVec3>> loops;
  std::vector<std::vector<TVec3>> holes;
  std::size_t nextLoop = 0;
  std::size_t nextHole = 0;

  void Clear() {
    loops.clear();
    holes.clear();
    nextLoop = nextHole = 0;
  }
};

TPolyResult& Result() {
  static TPolyResult result;
  return result;
}

bool AllFinite(const TVec3* points, TWord count, double& largest) {
  for (TWord i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    largest = std::max({largest, std::fabs(double(points[i].x)), std::fabs(double(points[i].y))});
  }
  return true;
}

double Perimeter(const TVec3* points, TWord count) {
  double sum = 0;
  for (TWord i = 0; i < count; ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[(i + 1) % count];
    sum += std::hypot(double(q.x) - p.x, double(q.y) - p.y);
  }
  return sum;
}

ClipperLib::Path Snap(const TVec3* points, TWord count, double g) {
  ClipperLib::Path path;
  path.reserve(count);
  for (TWord i = 0; i < count; ++i) {
    path.emplace_back(std::llround(points[i].x / g), std::llround(points[i].y / g));
  }
  return path;
}

// Fewer than three distinct grid points enclose nothing, whatever their order.
bool HasThreeDistinct(const ClipperLib::Path& path) {
  std::size_t second = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] == path[0]) continue;
    if (second == 0) {
      second = i;
    } else if (path[i] != path[second]) {
      return true;
    }
  }
  return false;
}

// Clipper gives outer loops a positive area and holes a negative one.
double SignedSum(const ClipperLib::Paths& paths) {
  double sum = 0;
  for (const ClipperLib::Path& path : paths) sum += ClipperLib::Area(path);
  return sum;
}

ClipperLib::Paths Execute(ClipperLib::ClipType type, const ClipperLib::Path& a, const ClipperLib::Path* b) {
  ClipperLib::Clipper clipper;
  clipper.AddPath(a, ClipperLib::ptSubject, true);
  if (b != nullptr) clipper.AddPath(*b, ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  if (!clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) out.clear();
  return out;
}

bool KeepLoops(const ClipperLib::Paths& paths, double g, float z, TPolyResult& result) {
  for (const ClipperLib::Path& path : paths) {
    if (path.size() > kMostLoopPoints) return false;
    const bool hole = ClipperLib::Area(path) < 0;
    std::vector<TVec3> loop;
    loop.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path) {
      loop.push_back({static_cast<float>(double(p.X) * g), static_cast<float>(double(p.Y) * g), z});
    }
    (hole ? result.holes : result.loops).push_back(std::move(loop));
  }
  return true;
}

bool PolyOp(const TVec3* a, TWord countA, const TVec3* b, TWord countB, TWord& word, float tolerance) {
  ClipperLib::ClipType type;
  switch (word) {
    case kv::kern::kPolyUnion: type = ClipperLib::ctUnion; break;
    case kv::kern::kPolyIntersection: type = ClipperLib::ctIntersection; break;
    case kv::kern::kPolyDifference: type = ClipperLib::ctDifference; break;
    default: return false;
  }
  if (a == nullptr || b == nullptr || countA < 3 || countB < 3) return false;
  double largest = 0;
  if (!AllFinite(a, countA, largest) || !AllFinite(b, countB, largest)) return false;

  double g = std::fabs(double(tolerance));
  if (!(g > 0) || !std::isfinite(g)) g = kDefaultSnap;
  g = std::max(g, largest / kGridLimit);

  const ClipperLib::Path pathA = Snap(a, countA, g);
  const ClipperLib::Path pathB = Snap(b, countB, g);
  if (!HasThreeDistinct(pathA) || !HasThreeDistinct(pathB)) return false;

  // Areas in grid units; the allowance g x perimeter becomes perimeter / g there.
  const double allowance = std::min(Perimeter(a, countA), Perimeter(b, countB)) / g;
  const double areaA = SignedSum(Execute(ClipperLib::ctUnion, pathA, nullptr));
  const double areaB = SignedSum(Execute(ClipperLib::ctUnion, pathB, nullptr));
  const ClipperLib::Paths both = Execute(ClipperLib::ctIntersection, pathA, &pathB);
  const double areaBoth = SignedSum(both);

  TWord found;
  if (areaBoth <= allowance) {
    found = kv::kern::kPolyApart;
  } else if (areaA - areaBoth <= allowance) {
    found = kv::kern::kPolyAInsideB;
  } else if (areaB - areaBoth <= allowance) {
    found = kv::kern::kPolyBInsideA;
  } else {
    found = kv::kern::kPolyCrossing;
    const ClipperLib::Paths out = type == ClipperLib::ctIntersection ? both : Execute(type, pathA, &pathB);
    if (!KeepLoops(out, g, a[0].z, Result())) return false;
  }
  word = found;
  return true;
}

bool Next(const std::vector<std::vector<TVec3>>& loops, std::size_t& next, const TVec3** vertices, TWord* count) {
  if (vertices == nullptr || count == nullptr || next >= loops.size()) return false;
  *vertices = loops[next].data();
  *count = static_cast<TWord>(loops[next].size());
  ++next;
  return true;
}

}  // namespace

KV_KERNEL_EXPORT TBoolean KvExplode_polyOp(const TVec3* a, TWord countA, const TVec3* b, TWord countB, TWord* word,
                                           float tolerance) {
  TPolyResult& result = Result();
  result.Clear();
  if (word == nullptr) return 0;
  try {
    if (PolyOp(a, countA, b, countB, *word, tolerance)) return 1;
  } catch (...) {
    // Clipper throws on coordinates out of its range, and allocation may fail: a refusal either way.
  }
  result.Clear();
  return 0;
}

KV_KERNEL_EXPORT TBoolean KvExplode_polyGetLoop(const TVec3** vertices, TWord* count) {
  TPolyResult& result = Result();
  return Next(result.loops, result.nextLoop, vertices, count) ? 1 : 0;
}

KV_KERNEL_EXPORT TBoolean KvExplode_polyGetHole(const TVec3** vertices, TWord* count) {
  TPolyResult& result = Result();
  return Next(result.holes, result.nextHole, vertices, count) ? 1 : 0;
}

// Ends a polygon Boolean and a wall explode run alike.
KV_KERNEL_EXPORT TBoolean KvExplodeExit() {
  Result().Clear();
  kv::kern::EndExplodeRun();
  return 1;
}
