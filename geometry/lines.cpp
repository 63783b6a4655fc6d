/*
 * Finds crossings, positions and feet of perpendiculars from x and y alone. Lines become
 * coefficient triples whose determinant decides whether and where they cross. The segment tests
 * cross the infinite lines first, then locate that point along both segments, where a code of 0 or
 * more means on the segment. Sums run in double and are rounded to Single when stored.
 */
#include "geometry/lines.h"

#include <cmath>

#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/rounding.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

double Det(const TVec3& l1, const TVec3& l2) { return double{l1.x} * l2.y - double{l1.y} * l2.x; }

}  // namespace

TVec3 LineCoefficients(const TVec3& p, const TVec3& q) {
  return {Single(double{p.y} - q.y), Single(double{q.x} - p.x), Single(double{p.y} * q.x - double{p.x} * q.y)};
}

bool IntersectLines(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s, TVec3& point) {
  const TVec3 l1 = LineCoefficients(p, q), l2 = LineCoefficients(r, s);
  point = ZeroVec;  // after reading the inputs: point may be one of them
  const double det = Det(l1, l2);
  const double pixel = GeometryState().WorldPixelSize;
  // The determinant grows with both segment lengths as well as the angle, so short segments fail
  // sooner. The negated test also rejects a NaN.
  if (!(std::fabs(det) > pixel * pixel)) return false;
  // Cramer's rule: (0,0)-(10,10) gives (-10, 10, 0) and (0,10)-(10,0) gives (10, 10, 100), so det
  // is -200 and x is -1000 / -200 = 5.
  point.x = Single((double{l2.y} * l1.z - double{l1.y} * l2.z) / det);
  point.y = Single((double{l1.x} * l2.z - double{l1.z} * l2.x) / det);
  return true;
}

bool LinesParallel(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s, float tol) {
  return std::fabs(Det(LineCoefficients(p, q), LineCoefficients(r, s))) < tol;
}

int SameSideOfLine(const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q) {
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double side1 = ux * (double{p.y} - a.y) - uy * (double{p.x} - a.x);
  // Measuring from b instead of a gives the same cross product, because b - a is parallel to u.
  const double side2 = ux * (double{q.y} - b.y) - uy * (double{q.x} - b.x);
  const double product = side1 * side2;
  if (std::fabs(product) < Epsilon) return 0;
  return product > 0 ? 1 : -1;
}

int LocateOnSegmentTol(const TVec3& a, const TVec3& b, const TVec3& p, float tol) {
  if (SamePoint2D(p, a, tol)) return 1;
  if (SamePoint2D(p, b, tol)) return 2;
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double h1 = ux * (double{p.x} - a.x) + uy * (double{p.y} - a.y);
  const double h2 = ux * (double{p.x} - b.x) + uy * (double{p.y} - b.y);
  // Between the ends h1 and h2 differ in sign. For a = 0, b = 10 on the x axis, p = 11 gives 110
  // and 10, hence -2; p = -1 gives -10 and -110, hence -1.
  if (h1 * h2 >= 0) return h1 >= 0 ? -2 : -1;
  return 0;
}

int LocateOnSegment(const TVec3& a, const TVec3& b, const TVec3& p) {
  return LocateOnSegmentTol(a, b, p, Single(std::sqrt(double{PointToleranceSq()})));
}

bool IntersectSegments(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s,
                       TVec3& point) {
  // The endpoints are read again after point is written, so point must not be one of them.
  return IntersectLines(p, q, r, s, point) && LocateOnSegment(p, q, point) >= 0 &&
         LocateOnSegment(r, s, point) >= 0;
}

bool IntersectSegmentsTol(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s,
                          float tol, TVec3& point) {
  return IntersectLines(p, q, r, s, point) && LocateOnSegmentTol(p, q, point, tol) >= 0 &&
         LocateOnSegmentTol(r, s, point, tol) >= 0;
}

void ProjectPointOnSegment(const TVec3& a, const TVec3& b, TVec3& q) {
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double length = ux * ux + uy * uy;
  if (length < EpsilonSq) {
    q = a;
  } else {
    // t is not clamped, so the foot may lie beyond either end.
    const double t = (ux * (double{q.x} - a.x) + uy * (double{q.y} - a.y)) / length;
    q.x = Single(a.x + t * ux);
    q.y = Single(a.y + t * uy);
  }
  RepairSingle(q.x);
  RepairSingle(q.y);
  RepairSingle(q.z);
}

TVec3 ProjectPointOnSegmentCopy(const TVec3& a, const TVec3& b, const TVec3& q) {
  TVec3 r = q;
  ProjectPointOnSegment(a, b, r);
  return r;
}

}  // namespace kv
