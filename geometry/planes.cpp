/*
 * Derives planes and normals from points and cuts lines with planes. Differences and sums are
 * formed in double and rounded to float through Single at the end, which limits cancellation for
 * coordinates far from the origin. The three line cuts solve the same equation but differ in their
 * test for parallel lines and in what they leave in the point on failure, so they can't be
 * exchanged freely. OutlinePlane's normal points opposite to that of PolygonNormal for the same
 * outline.
 */
#include "geometry/planes.h"

#include <cmath>

#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

struct TSum {
  double x = 0, y = 0, z = 0;
};

// (u x v) added to s, the vectors given by their differences in double.
void AddCross(TSum& s, double ux, double uy, double uz, double vx, double vy, double vz) {
  s.x += uy * vz - uz * vy;
  s.y += uz * vx - ux * vz;
  s.z += ux * vy - uy * vx;
}

double Length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

// The coefficients are the expanded cross product, and det is p1 · (p2 x p3), which equals the
// normal's dot product with any of the three points. For (1, 0, 2), (3, 1, 2), (0, 4, 2) c = -3 +
// 12 = 9 and det = -6 + 24 = 18, giving 9z - 18 = 0. Points on one line give a zero normal.
TPlane PlaneThroughPoints(const TVec3& p1, const TVec3& p2, const TVec3& p3) {
  const double z23 = double{p2.z} - p3.z, z31 = double{p3.z} - p1.z, z12 = double{p1.z} - p2.z;
  const double y23 = double{p2.y} - p3.y, y31 = double{p3.y} - p1.y, y12 = double{p1.y} - p2.y;
  const double a = z23 * p1.y + z31 * p2.y + z12 * p3.y;
  const double b = -(z23 * p1.x + z31 * p2.x + z12 * p3.x);
  const double c = y23 * p1.x + y31 * p2.x + y12 * p3.x;
  const double det = double{p1.x} * (double{p2.y} * p3.z - double{p2.z} * p3.y) -
                     double{p1.y} * (double{p2.x} * p3.z - double{p2.z} * p3.x) +
                     double{p1.z} * (double{p2.x} * p3.y - double{p2.y} * p3.x);
  return {Single(a), Single(b), Single(c), Single(-det)};
}

TVec3 PolygonNormal(const TVec3* points, int count) {
  if (count < 3) return ZeroVec;
  const TVec3& p0 = points[0];
  TSum s;
  // Sums a fan of triangles around the first point. Triangles in a dent come out with the opposite
  // sign and cancel the surplus, so concave outlines work too.
  for (int i = 1; i <= count; ++i) {
    const TVec3& prev = points[i - 1];
    const TVec3& cur = points[i % count];
    AddCross(s, double{prev.x} - p0.x, double{prev.y} - p0.y, double{prev.z} - p0.z,
             double{cur.x} - prev.x, double{cur.y} - prev.y, double{cur.z} - prev.z);
  }
  const double length = Length(s.x, s.y, s.z);
  // Written as a negation so that a NaN length also ends in ZeroVec.
  if (!(length > 0)) return ZeroVec;
  return {Single(s.x / length), Single(s.y / length), Single(s.z / length)};
}

TVec3 PolygonAreaVector(const TVec3* points, int count) {
  if (count < 3) return ZeroVec;
  const TVec3& p0 = points[0];
  TSum s;
  // A polygon of count points has count - 2 fan triangles; for a 4 by 3 rectangle the two add 12
  // each, 24 in all.
  for (int i = 1; i <= count - 2; ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[i + 1];
    AddCross(s, double{p.x} - p0.x, double{p.y} - p0.y, double{p.z} - p0.z, double{q.x} - p0.x,
             double{q.y} - p0.y, double{q.z} - p0.z);
  }
  return {Single(s.x), Single(s.y), Single(s.z)};
}

// Averaging the offsets spreads the error when the points are not quite flat. A polygon without
// area has a zero normal and so gets a zero plane.
TPlane PolygonPlane(const TVec3* points, int count) {
  const TVec3 n = PolygonNormal(points, count);
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += DotVec(n, points[i]);
  return {n.x, n.y, n.z, Single(count > 0 ? -sum / count : -sum)};
}

void MakePlaneBasis(const TVec3& n, const TVec3& p, TVec3& origin, TVec3& uPoint, TVec3& vPoint) {
  // 0.12 in double, not as a Single: 0.12f lies below 0.12 and so counts as small.
  TVec3 v;
  // Each of the first three cases zeroes one component of v and swaps the other two with one sign
  // changed, so n · v = 0. The last solves n · v = 0 for z with x = y = 1, dividing by an n.z of
  // at least 0.12 in size: (0.6, 0.6, 0.5) gives z = -2.4.
  if (std::fabs(n.x) < 0.12)
    v = {0.0f, -n.z, n.y};
  else if (std::fabs(n.y) < 0.12)
    v = {-n.z, 0.0f, n.x};
  else if (std::fabs(n.z) < 0.12)
    v = {-n.y, n.x, 0.0f};
  else
    v = {1.0f, 1.0f, Single(-(double{n.x} + n.y) / n.z)};
  const TVec3 w = CrossVec(n, v);
  const TVec3 base = p;  // an output may be p itself
  origin = base;
  uPoint = AddVec(base, w);
  vPoint = AddVec(base, v);
}

bool IntersectPointsLinePlane(const TVec3& p, const TVec3& q, const TPlane& plane, float tol,
                              TVec3& point) {
  const TVec3 from = p;  // point may be p or q
  const double dx = double{q.x} - p.x, dy = double{q.y} - p.y, dz = double{q.z} - p.z;
  const double along = plane.a * dx + plane.b * dy + plane.c * dz;
  // Scaled by both lengths, so the test depends on the angle alone and not on the plane's scale or
  // the distance from p to q.
  const double limit = SmallTolerance() * Length(plane.a, plane.b, plane.c) * Length(dx, dy, dz);
  if (SamePoint3D(p, q, tol) || !(std::fabs(along) > limit)) {
    point = from;
    return false;
  }
  // Solves the plane equation for p + t(q - p). With 2z - 4 = 0, p = (0, 0, 4) and q = (2, 0, 3),
  // along is -2 and t = (4 - 8) / -2 = 2, giving (4, 0, 2), beyond q.
  const double t =
      (-double{plane.d} - (plane.a * double{from.x} + plane.b * double{from.y} +
                           plane.c * double{from.z})) / along;
  point = {Single(from.x + t * dx), Single(from.y + t * dy), Single(from.z + t * dz)};
  return true;
}

bool IntersectLinePlane(const TPlane& plane, TVec3& point, const TVec3& dir) {
  const double along = double{plane.a} * dir.x + double{plane.b} * dir.y + double{plane.c} * dir.z;
  // Relative like the limit above, but with a fixed factor; a zero direction gives 0 > 0 and
  // counts as parallel.
  const double limit = 0.0001 * Length(plane.a, plane.b, plane.c) * Length(dir.x, dir.y, dir.z);
  if (!(std::fabs(along) > limit)) return false;
  const double t = (-double{plane.d} - (plane.a * double{point.x} + plane.b * double{point.y} +
                                        plane.c * double{point.z})) / along;
  point = {Single(point.x + t * dir.x), Single(point.y + t * dir.y), Single(point.z + t * dir.z)};
  SnapTinyVec(point);
  return true;
}

bool IntersectLineWithPlane(const TVec3& p1, const TVec3& p2, const TPlane& plane, TVec3& point) {
  const double ux = double{p2.x} - p1.x, uy = double{p2.y} - p1.y, uz = double{p2.z} - p1.z;
  const double den = plane.a * ux + plane.b * uy + plane.c * uz;
  if (std::fabs(den) <= 1e-6) return false;
  // For 2z - 10 = 0 and the line from (1, 2, 0) to (1, 3, 1), den is 2 and t = 5, giving (1, 7,
  // 5).
  const double t = -(plane.a * double{p1.x} + plane.b * double{p1.y} + plane.c * double{p1.z} + plane.d) / den;
  point = {Single(p1.x + t * ux), Single(p1.y + t * uy), Single(p1.z + t * uz)};
  return true;
}

TPlane OutlinePlane(const TVec3* points, int count) {
  double a = 0, b = 0, c = 0;
  for (int i = 0; i < count; ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[(i + 1) % count];
    // Each edge adds a trapezoid: the sum of its ends in one axis times their difference in
    // another. For the clockwise square of side 5 from the origin, c sums to 50 and halves to 25,
    // its area.
    a += (double{p.z} + q.z) * (double{q.y} - p.y);
    b += (double{p.x} + q.x) * (double{q.z} - p.z);
    c += (double{p.y} + q.y) * (double{q.x} - p.x);
  }
  a *= 0.5;
  b *= 0.5;
  c *= 0.5;
  // Has to come before points[0] is read; the loop above does nothing for an empty outline.
  if (count < 1) return TPlane{0, 0, 0, 0};
  const double d = -(a * points[0].x + b * points[0].y + c * points[0].z);
  return TPlane{Single(a), Single(b), Single(c), Single(d)};
}

}  // namespace kv
