/*
 * Measures distances between points, segments and lines, and builds the point, polygon edge, arc
 * and nearest-point tests on them. Differences are taken in double and results rounded to Single.
 * The plan functions ignore z and mostly stay squared, which saves a root where distances are just
 * compared.
 */
#include "geometry/distances.h"

#include <cmath>

#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// The foot of p on the line a-b at the parameter t (rounded to Single first), as stored.
float DistSqAt(const TVec3& a, const TVec3& b, const TVec3& p, float t) {
  const TVec3 foot{Single(a.x + t * (double{b.x} - a.x)), Single(a.y + t * (double{b.y} - a.y)), 0.0f};
  return DistSq2D(foot, p);
}

}  // namespace

float DistSq2D(const TVec3& p, const TVec3& q) {
  const double dx = double{q.x} - p.x, dy = double{q.y} - p.y;
  return Single(dx * dx + dy * dy);
}

float DistSq3D(const TVec3& p, const TVec3& q) {
  const double dx = double{q.x} - p.x, dy = double{q.y} - p.y, dz = double{q.z} - p.z;
  return Single(dx * dx + dy * dy + dz * dz);
}

bool SamePoint2D(const TVec3& p, const TVec3& q, float tol) {
  // The comparison is strict and per axis: a tol of 0 matches nothing, not even identical points,
  // while two points 0.9 tol apart on both axes still match.
  return std::fabs(double{p.x} - q.x) < tol && std::fabs(double{p.y} - q.y) < tol;
}

bool SamePoint3D(const TVec3& p, const TVec3& q, float tol) {
  return SamePoint2D(p, q, tol) && std::fabs(double{p.z} - q.z) < tol;
}

float DistSqPointSegment(const TVec3& a, const TVec3& b, const TVec3& p) {
  const float length = DistSq2D(a, b);
  if (length < EpsilonSq) return DistSq2D(a, p);
  const float t = Single(DotFrom2D(a, b, p) / double{length});
  // Outside 0..1 the foot lies beyond an end, so that end is nearest. For a (0, 0), b (10, 0) and
  // p (13, 4), t is 1.3 and the result 25, where the infinite line gives 16.
  if (t < 0) return DistSq2D(a, p);
  if (t > 1) return DistSq2D(b, p);
  return DistSqAt(a, b, p, t);
}

float DistSqPointLine(const TVec3& a, const TVec3& b, const TVec3& p) {
  const float length = DistSq2D(a, b);
  if (length < EpsilonSq) return DistSq2D(a, p);
  return DistSqAt(a, b, p, Single(DotFrom2D(a, b, p) / double{length}));
}

float DistPointLine3D(const TVec3& a, const TVec3& b, const TVec3& p, float tol) {
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y, uz = double{b.z} - a.z;
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length <= tol) return std::sqrt(DistSq3D(a, p));
  // The cross product's length is the parallelogram's area, and dividing by the base leaves the
  // height. Measuring p from b instead of a keeps that area, since the two vectors differ by the
  // base itself.
  const double wx = double{p.x} - b.x, wy = double{p.y} - b.y, wz = double{p.z} - b.z;
  const double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
  return Single(std::sqrt(cx * cx + cy * cy + cz * cz) / length);
}

bool PolygonHasEdge(const TVec3& a, const TVec3& b, const TVec3* points, int count, float tol) {
  for (int i = 0; i < count; ++i) {
    const TVec3& p = points[i];
    // The modulo closes the polygon, so with four points the last edge runs from 3 to 0.
    const TVec3& q = points[(i + 1) % count];
    if ((SamePoint3D(a, p, tol) && SamePoint3D(b, q, tol)) ||
        (SamePoint3D(a, q, tol) && SamePoint3D(b, p, tol)))
      return true;
  }
  return false;
}

bool PointOnCircleOrArc(const TVec3& centre, float radius, float start, float end, const TVec3& p,
                        bool ignoreRange) {
  const double distance = std::sqrt(double{DistSq2D(centre, p)});
  // The negated comparison also turns away a radius or point that is not a number.
  if (!(std::fabs(radius - distance) < std::sqrt(double{PointToleranceSq()}))) return false;
  return ignoreRange || AngleInRange(DirectionAngle(centre, p), start, end, SmallTolerance());
}

int NearestOfFourPoints(const TVec3& arcStart, const TVec3& arcEnd, const TVec3& a, const TVec3& b,
                        const TVec3& reference) {
  const TVec3* points[4] = {&arcStart, &arcEnd, &a, &b};
  int best = 1;
  double bestDistance = DistSq2D(arcStart, reference);
  for (int i = 1; i < 4; ++i) {
    const double d = DistSq2D(*points[i], reference);
    // Squared distances rank like plain ones, and best stays 1 when no later point compares
    // nearer.
    if (d < bestDistance) {
      bestDistance = d;
      best = i + 1;
    }
  }
  return best;
}

}  // namespace kv
