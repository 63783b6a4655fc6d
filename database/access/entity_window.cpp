/*
 * Answers whether an entity lies in a box or a polygon, in x and y only. Without crossing, every
 * point the vectoriser reports must be inside; with crossing, one inside point is enough, and
 * failing that the drawn segments are tried against the edges. The vectoriser hands out points
 * together with a matrix, and the tests apply that matrix before comparing. Both entry points set
 * up a selectTest display context before they ask the vectoriser for anything.
 */
#include "database/access/entity_window.h"

#include <array>

#include "database/access/extents.h"
#include "database/ports/display.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"

namespace kv {
namespace {

// Types whose extents decide the window test in the plan.
bool IsPlanarType(TEntityType type) {
  const int t = static_cast<int>(type);
  return (t >= 1 && t <= 5) || (t >= 7 && t <= 10) || t == 15;
}

bool IsLineType(TEntityType type) { return type == TEntityType::line || type == TEntityType::line3; }

// The comparisons are strict, so a point on the border is not inside.
bool StrictlyInside(const TVec3& p, const TVec3& lo, const TVec3& hi) {
  return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y;
}

// Runs the probe: with allInside every point must pass (and the walk stops deciding at the first
// that does not); otherwise the first point that passes decides. True when the answer is yes and
// a point was seen.
template <class Test>
bool ProbeDecides(const TDisplayContext& context, const TEntityRecord& record, bool allInside, Test&& inside) {
  bool seen = false;
  bool result = allInside;
  VectoriserPort().ProbeEntity(context, record, [&](const TVec3& p, const TMat4& m) {
    // Once the result has left its starting value the answer is settled, and the remaining points
    // are passed over.
    if (result != allInside) return;
    seen = true;
    result = inside(TransformPoint(p, m));
  });
  // With allInside the result starts as true, so without seen an entity that reports no point
  // would count as inside.
  return result && seen;
}

// Whether one of the segments the entity is drawn with crosses one of the edges.
template <std::size_t N>
bool SegmentsCross(const TDisplayContext& context, const TEntityRecord& record,
                   const std::array<std::array<TVec3, 2>, N>& edges) {
  bool hit = false;
  VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    if (hit) return;
    const TVec3 a = TransformPoint(from, m), b = TransformPoint(to, m);
    for (const auto& edge : edges) {
      TVec3 x;
      if (IntersectSegments(a, b, edge[0], edge[1], x)) {
        hit = true;
        return;
      }
    }
  });
  return hit;
}

bool SegmentCrossesPolygon(const TVec3& a, const TVec3& b, const TVec3* points, int n) {
  for (int i = 0; i < n; ++i) {
    TVec3 x;
    // The edge that ends at point i starts at the point before it; for i = 0 the index wraps to n
    // - 1, which gives the closing edge.
    if (IntersectSegments(a, b, points[(i + n - 1) % n], points[i], x)) return true;
  }
  return false;
}

}  // namespace

bool EntityInsideBox(const TEntityRecord& record, const TVec3& a, const TVec3& b, bool crossing, bool ordered) {
  TVec3 lo = a, hi = b;
  if (!ordered) OrderBoxCorners(lo, hi);
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::selectTest);
  // Extents can settle only the question of the whole entity. With crossing they would mislead:
  // the box of a circle can overlap a window that the circle itself never touches.
  if (!crossing && IsPlanarType(record.type) && context.projKind == 0 && !context.sectionBox) {
    TVec3 min, max;
    EntityExtents(record, min, max);
    return min.x > lo.x && max.x < hi.x && min.y > lo.y && max.y < hi.y;
  }
  const auto inside = [&](const TVec3& p) { return StrictlyInside(p, lo, hi); };
  if (ProbeDecides(context, record, !crossing, inside)) return true;
  // Without crossing the probe is final; a segment over an edge could not turn a no into a yes.
  if (!crossing) return false;
  // The two corners missing between lo and hi. For lo (0, 0) and hi (10, 10) they are (10, 0) and
  // (0, 10), and pairing each with lo and hi gives the four sides.
  const TVec3 corner1{hi.x, lo.y, 0}, corner2{lo.x, hi.y, 0};
  const std::array<std::array<TVec3, 2>, 4> edges{{{lo, corner1}, {hi, corner1}, {lo, corner2}, {hi, corner2}}};
  return SegmentsCross(context, record, edges);
}

bool EntityInPolygon(const TEntityRecord& record, const TVec3* points, std::int16_t count, bool crossing,
                     const TVec3& reference, const TVec3& bound) {
  if (!points || count < 1) return false;
  const int n = count;
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::selectTest);
  const auto inside = [&](const TVec3& p) {
    return PointInPolygon(p, points, n, reference, bound) == kPointInside;
  };
  const bool found = ProbeDecides(context, record, !crossing, inside);
  // All points inside is not enough for a line: in a concave polygon both ends can lie inside
  // while the middle runs through the notch.
  if (!crossing) return found && !(IsLineType(record.type) && SegmentCrossesPolygon(record.pt1, record.pt2, points, n));
  if (found) return true;
  // A line is tested directly by its two end points, so only the other types need to be
  // vectorised.
  if (IsLineType(record.type)) return SegmentCrossesPolygon(record.pt1, record.pt2, points, n);
  bool hit = false;
  VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    if (!hit) hit = SegmentCrossesPolygon(TransformPoint(from, m), TransformPoint(to, m), points, n);
  });
  return hit;
}

}  // namespace kv
