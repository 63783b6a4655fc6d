/*
 * Relates a plane polygon to a view matrix: how squarely the view faces it, where a picked point
 * falls on its plane, and whether the edges at one vertex cross others in projection. The facing
 * and placing functions both take the viewing direction from the inverted matrix and the plane
 * from the polygon's points. The crossing test instead projects the points forward and works in
 * the view's x and y.
 */
#include "geometry/polygon_vertex_edit.h"

#include <cmath>
#include <vector>

#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/planes.h"

namespace kv {
namespace {
namespace polygon_vertex_edit {

double Length(const TVec3& v) { return std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z); }

}  // namespace polygon_vertex_edit
}  // namespace

bool ViewingDirection(const TMat4& view, TVec3& direction) {
  TMat4 inverse;
  if (!InvertMatrix(view, inverse)) return false;
  // Both points carry the same translation, so their difference leaves only the direction. It is
  // not normalised; callers that need a cosine divide by its length.
  const TVec3 o = TransformPoint(MakeVec(0, 0, 0), inverse);
  const TVec3 z = TransformPoint(MakeVec(0, 0, 1), inverse);
  direction = MakeVec(z.x - o.x, z.y - o.y, z.z - o.z);
  return true;
}

double ViewFacingCosine(const TVec3* points, int count, const TMat4& view) {
  using namespace polygon_vertex_edit;
  const TPlane plane = PolygonPlane(points, count);
  const TVec3 n = MakeVec(plane.a, plane.b, plane.c);
  TVec3 d{};
  if (!ViewingDirection(view, d)) return 0;
  const double ln = Length(n), ld = Length(d);
  // Guards the division below. The 0 returned here, as for a view without an inverse, is under
  // kEdgeOnCosine, so IsSeenEdgeOn answers true.
  if (ln < 1e-6 || ld < 1e-6) return 0;
  return (double{n.x} * d.x + double{n.y} * d.y + double{n.z} * d.z) / (ln * ld);
}

bool IsSeenEdgeOn(const TVec3* points, int count, const TMat4& view) {
  return std::fabs(ViewFacingCosine(points, count, view)) < kEdgeOnCosine;
}

bool PlaceOnPolygonPlane(const TVec3* points, int count, const TMat4& view, const TVec3& picked, TVec3& out) {
  TMat4 inverse;
  TVec3 d{};
  if (!InvertMatrix(view, inverse) || !ViewingDirection(view, d)) return false;
  // Works on a copy, so out is written only once the plane has been hit.
  TVec3 p = TransformPoint(picked, inverse);
  if (!IntersectLinePlane(PolygonPlane(points, count), p, d)) return false;
  out = p;
  return true;
}

double PolygonArea3D(const TVec3* points, int count) {
  double x = 0, y = 0, z = 0;
  // A fan of triangles about the first vertex. The cross products are summed as vectors before the
  // length is taken, so parts turning the other way subtract, as a concave outline needs. A unit
  // square gives 1 + 1 = 2; fewer than three points give 0.
  for (int i = 1; i + 1 < count; ++i) {
    const double ax = double{points[i].x} - points[0].x, ay = double{points[i].y} - points[0].y,
                 az = double{points[i].z} - points[0].z;
    const double bx = double{points[i + 1].x} - points[0].x, by = double{points[i + 1].y} - points[0].y,
                 bz = double{points[i + 1].z} - points[0].z;
    x += ay * bz - az * by;
    y += az * bx - ax * bz;
    z += ax * by - ay * bx;
  }
  return std::sqrt(x * x + y * y + z * z);
}

bool IsPolygonSelfIntersecting(const TVec3* points, int count, int v, const TMat4& view) {
  if (count < 3) return false;
  // In a triangle every pair of edges shares a vertex, so the search below would find nothing to
  // compare.
  if (count == 3) return PolygonArea3D(points, count) == 0;
  std::vector<TVec3> flat(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    flat[i] = MakeVec(0, 0, 0);
    ProjectPointXY(points[i], view, flat[i]);
  }
  const auto next = [count](int i) { return (i + 1) % count; };
  const int before = (v + count - 1) % count;
  // The two edges at v: (before, v) and (v, next(v)).
  for (const int e : {before, v}) {
    const int a = e, b = next(e);
    for (int k = 0; k < count; ++k) {
      const int c = k, d = next(k);
      // Neighbouring edges meet at their common vertex, which would otherwise count as a hit. With
      // four vertices and v = 1, edge 0-1 is tested only against 2-3, and edge 1-2 only against
      // 3-0.
      if (c == a || c == b || d == a || d == b) continue;
      TVec3 hit{};
      if (IntersectSegments(flat[a], flat[b], flat[c], flat[d], hit)) return true;
    }
  }
  return false;
}

}  // namespace kv
