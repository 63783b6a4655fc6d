/*
 * Turns the raw geometry block of a window or door module into groups of point pairs and reshapes
 * them for drawing. The reader copies out only groups whose records, vertices and numbers hold up
 * against the block's real size, and counts the others as skipped. The remaining functions take
 * one group at a time: one tests for a prism, one rebuilds a four-pair box, and one moves the
 * points into the drawing's axes while widening the extents passed in. Nothing is kept between
 * calls, but the last two change the group in place.
 */
#include "walls/parametric/window_elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {
namespace {
namespace window_elements {

constexpr double kPairTolerance = 1e-5;
constexpr double kCentimetresToUnits = 10.0 / winmod::kMillimetresPerUnit;

bool Near(double a, double b) { return std::fabs(a - b) < kPairTolerance; }

// Testing offset first and then comparing bytes with size - offset avoids both an overflowing sum
// and an unsigned wrap below zero.
bool Fits(std::size_t size, std::uint64_t offset, std::uint64_t bytes) { return offset <= size && bytes <= size - offset; }

bool AllFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace window_elements
}  // namespace

using namespace window_elements;

TWindowElements ReadWindowElements(const std::uint8_t* block, std::size_t size, const winmod::TPolyElementList& list) {
  TWindowElements out;
  if (list.groupCount <= 0) return out;
  const std::uint64_t declared = std::uint64_t(list.groupCount);
  if (block == nullptr) {
    out.skipped = int(std::min<std::uint64_t>(declared, 0x7fffffff));
    return out;
  }
  winmod::TPolyBlockHeader header{};
  // Stays 0 when the block is too short for a header, so the range test below then skips every
  // group.
  std::uint64_t vertexCount = 0;
  if (Fits(size, 0, sizeof header)) {
    std::memcpy(&header, block, sizeof header);
    vertexCount = header.vertexCount;
  }
  // The vertices the block really holds.
  const std::uint64_t room = list.vertexArray <= size ? (size - list.vertexArray) / sizeof(winmod::TPolyVertex) : 0;
  vertexCount = std::min(vertexCount, room);
  // Only the group records inside the block are looked at; the rest are skipped by count.
  const std::uint64_t groupRoom = list.groupArray <= size ? (size - list.groupArray) / sizeof(winmod::TPolyGroup) : 0;
  const std::uint64_t readable = std::min(declared, groupRoom);
  out.skipped = int(std::min<std::uint64_t>(declared - readable, 0x7fffffff));
  for (std::uint64_t g = 0; g < readable; ++g) {
    winmod::TPolyGroup record;
    std::memcpy(&record, block + list.groupArray + g * sizeof record, sizeof record);
    const std::int64_t first = record.firstVertex, n = record.vertexCount;
    // The sign of first is tested before its cast to unsigned. With 12 vertices, first 10 and n 4
    // reach 14, so the group is skipped.
    if (n < kWindowGroupMinVertices || n > kWindowGroupMaxVertices || first < 0 ||
        std::uint64_t(first) + std::uint64_t(n) > vertexCount || !AllFinite(record.matrix, 12)) {
      ++out.skipped;
      continue;
    }
    TWindowGroup group;
    group.material = record.material;
    std::memcpy(group.matrix, record.matrix, sizeof group.matrix);
    bool finite = true;
    for (std::int64_t i = 0; i < n; ++i) {
      winmod::TPolyVertex v;
      std::memcpy(&v, block + list.vertexArray + std::uint64_t(first + i) * sizeof v, sizeof v);
      TWindowPointPair pair;
      std::memcpy(pair.a, v.a, sizeof pair.a);
      std::memcpy(pair.b, v.b, sizeof pair.b);
      finite = finite && AllFinite(pair.a, 3) && AllFinite(pair.b, 3);
      group.pairs.push_back(pair);
    }
    if (!finite) {
      ++out.skipped;
      continue;
    }
    out.groups.push_back(std::move(group));
  }
  return out;
}

bool IsPrismGroup(const TWindowGroup& group) {
  const auto& p = group.pairs;
  if (p.empty()) return false;
  // Every pair must repeat this depth, and its A must share x with the pair before. A pair from 6
  // to 1 beside one from 5 to 0 has the same depth 5, but fails because A moves from 5 to 6.
  const double a = p[0].a[0] - p[0].b[0];
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!Near(p[i].a[1], p[i].b[1]) || !Near(p[i].a[2], p[i].b[2])) return false;
    if (i > 0 && (!Near(p[i].a[0] - p[i].b[0], a) || !Near(p[i].a[0], p[i - 1].a[0]))) return false;
  }
  return true;
}

bool ReorderBoxGroup(TWindowGroup& group) {
  if (group.pairs.size() != 4) return false;
  const auto& r = group.pairs;
  const auto sameXZ = [](const double* u, const double* v) { return Near(u[0], v[0]) && Near(u[2], v[2]); };
  if (!sameXZ(r[1].b, r[2].b) || !sameXZ(r[1].a, r[2].a) || !sameXZ(r[3].b, r[0].b) || !sameXZ(r[3].a, r[0].a))
    return false;
  const double d = r[1].b[1] - r[2].b[1];
  if (!Near(r[1].a[1] - r[2].a[1], d) || !Near(r[0].b[1] - r[3].b[1], d) || !Near(r[0].a[1] - r[3].a[1], d))
    return false;
  if (!Near(r[0].b[1], r[0].a[1]) || !Near(r[0].b[1], r[1].b[1]) || !Near(r[0].b[1], r[1].a[1])) return false;
  // The rebuilt pairs still need points from slots already overwritten, so they are taken from a
  // copy.
  const std::vector<TWindowPointPair> t = group.pairs;
  const auto pair = [](const double* a, const double* b) {
    TWindowPointPair p;
    std::memcpy(p.a, a, sizeof p.a);
    std::memcpy(p.b, b, sizeof p.b);
    return p;
  };
  group.pairs[0] = pair(t[3].b, t[0].b);
  group.pairs[1] = pair(t[3].a, t[0].a);
  group.pairs[2] = pair(t[2].a, t[1].a);
  group.pairs[3] = pair(t[2].b, t[1].b);
  return true;
}

void TransformGroup(TWindowGroup& group, double heightMetres, TWindowExtents& extents) {
  double* m = group.matrix;
  // Lowered before the scaling, while the translation is still in centimetres. The scaled matrix
  // stays in the group, so a second call would scale and move the points again.
  m[11] -= heightMetres * 100;
  for (double& v : group.matrix) v *= kCentimetresToUnits;
  const auto apply = [&](double* p) {
    double q[3];
    // The matrix rows are the axes, so a point multiplies from the left. All of q is finished
    // before p is overwritten, because each component may depend on all three of p.
    for (int k = 0; k < 3; ++k) q[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
    p[0] = SnapWindowCoordinate(-q[0]);
    p[1] = SnapWindowCoordinate(q[2]);
    p[2] = SnapWindowCoordinate(q[1]);
    extents.minX = std::min(extents.minX, p[0]);
    extents.minY = std::min(extents.minY, p[1]);
    extents.maxZ = std::max(extents.maxZ, p[2]);
  };
  for (TWindowPointPair& pair : group.pairs) {
    apply(pair.a);
    apply(pair.b);
  }
}

}  // namespace kv
