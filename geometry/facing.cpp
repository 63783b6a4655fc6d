/*
 * Sorts triangles, points and segments by how they lie to a face, widening float inputs to double
 * for the arithmetic. TriangleFacing sends its corners through a matrix first, while the other
 * functions take coordinates as given and compare them directly. Outlines are vertex arrays closed
 * by the index (i + 1) % n, so the first vertex need not be repeated at the end. The functions
 * keep no state between calls and can be used in any order.
 */
#include "geometry/facing.h"

#include <algorithm>
#include <cmath>

#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr double kFacingEdgeOn = 0.2;
constexpr double kFacingSteep = 0.4;
// Compared with an unnormalised dot product, so a very short segment also counts as parallel.
constexpr double kFacingPlaneParallel = 1e-6;
constexpr double kFacingFullTurn = 6.283185307179586;

struct TFacingPoint {
  double x, y, z;
};

// Maps p with w = 1 and divides by the resulting w; a w within Epsilon of zero is replaced by 1,
// which leaves the coordinates undivided.
TFacingPoint FacingThrough(const TVec3& p, const TMat4& matrix) {
  const TVec4 h = TransformVec4(p, 1.0f, matrix);
  double w = h.w;
  if (std::fabs(w) <= Epsilon) w = 1;
  return TFacingPoint{h.x / w, h.y / w, h.z / w};
}

}  // namespace

bool IsParallelViewKind(std::int16_t kind) { return (kind >= 0 && kind <= 2) || (kind >= 5 && kind <= 8); }

// The cross product of two edges is not normalised, so the class depends on the triangle's
// projected area as well as its tilt: a tiny triangle facing the viewer still answers 0.
int TriangleFacing(const TVec3& p, const TVec3& q, const TVec3& r, bool flip, const TMat4& matrix,
                   std::int16_t viewKind) {
  const bool perspective = viewKind == kPerspectiveViewKind;
  if (!perspective && !IsParallelViewKind(viewKind)) return 0;
  const TFacingPoint a = FacingThrough(p, matrix), b = FacingThrough(q, matrix), c = FacingThrough(r, matrix);
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  // In perspective the eye is the origin, so the normal is dotted with the ray to corner a; in
  // parallel views the ray is the z axis and nz alone is enough.
  double value = perspective ? nx * a.x + ny * a.y + nz * a.z : nz;
  // In the parallel views +z looks at the viewer: a positive normal z is a back face there.
  if (!perspective) value = -value;
  int answer = 0;
  const double size = std::fabs(value);
  if (!(size > kFacingEdgeOn)) answer = 0;  // NaN counts as edge-on
  else if (size <= kFacingSteep) answer = value > 0 ? 1 : -1;
  else answer = value > 0 ? 2 : -2;
  return flip ? -answer : answer;
}

// Compares p with the plane's z at the same x and y, so the distance is measured along z and not
// along the normal.
int PointVsPlane(const TVec3& p, const TPlane& plane, double t) {
  if (plane.c == 0) return 1;
  const double onPlane = -(double{plane.a} * p.x + double{plane.b} * p.y + plane.d) / plane.c;
  const double d = p.z - onPlane;
  // The relative term takes over for large z: at |z| = 1000000 the band is about 1 wide on each
  // side, whatever t is.
  if (std::fabs(d) < t || std::fabs(d) < (std::fabs(double{p.z}) + 1) * 0.000001) return 0;
  // A NaN fails both comparisons above and would otherwise come out as -1.
  if (std::isnan(d)) return 0;
  return d > 0 ? 1 : -1;
}

// Adds up the signed angles under which p sees each edge. They total a full turn either way round
// when p is inside and about 0 when it is outside.
int InsideFaceOutline(const TVec3* vertices, int n, const TVec3& p, double t) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& v = vertices[i];
    const TVec3& w = vertices[(i + 1) % n];
    const double ex = double{w.x} - v.x, ey = double{w.y} - v.y;
    if (std::fabs(ex) <= t && std::fabs(ey) <= t) {
      if (std::fabs(double{p.x} - v.x) <= t && std::fabs(double{p.y} - v.y) <= t) return 0;
      // An edge this short adds almost no angle, and skipping it keeps a zero length out of the
      // division below.
      continue;
    }
    const double ax = double{v.x} - p.x, ay = double{v.y} - p.y;
    const double bx = double{w.x} - p.x, by = double{w.y} - p.y;
    const double cross = ax * by - ay * bx;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (std::fabs(cross) < t * length) {
      // Between the ends of the edge (its foot within the edge): on the outline.
      const double u = (-(ax * ex) - ay * ey) / (length * length);
      // A point on the edge's line but past its ends has u outside 0 to 1 and goes on to the angle
      // sum.
      if (u >= 0 && u <= 1) return 0;
    }
    const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    if (la == 0 || lb == 0) return 0;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const double cosine = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
    const double angle = std::acos(cosine);
    sum += cross >= 0 ? angle : -angle;
  }
  // The centre of a square sums four quarter turns, 6.28, giving 1; an outside point sums to 0,
  // giving -1, as does an empty outline.
  return std::fabs(std::fabs(sum) - kFacingFullTurn) >= 1 ? -1 : 1;
}

bool NearFaceEdge(const TVec3& p, const TVec3* vertices, int n, double t) {
  for (int i = 0; i < n; ++i) {
    const TVec3& v = vertices[i];
    const TVec3& w = vertices[(i + 1) % n];
    const double ex = double{w.x} - v.x, ey = double{w.y} - v.y, ez = double{w.z} - v.z;
    const double px = double{p.x} - v.x, py = double{p.y} - v.y, pz = double{p.z} - v.z;
    const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
    double distance;
    // Too short to give a direction, so the distance to its start point stands in.
    if (length < t) {
      distance = std::sqrt(px * px + py * py + pz * pz);
    } else {
      const double cx = py * ez - pz * ey, cy = pz * ex - px * ez, cz = px * ey - py * ex;
      distance = std::sqrt(cx * cx + cy * cy + cz * cz) / length;
    }
    if (distance < t) return true;
  }
  return false;
}

namespace {
// Tests each axis separately and strictly, so a t of 0 matches nothing.
bool FacingWithin(const TVec3& a, const TVec3& b, double t) {
  return std::fabs(double{a.x} - b.x) < t && std::fabs(double{a.y} - b.y) < t && std::fabs(double{a.z} - b.z) < t;
}
}  // namespace

bool SegmentIsFaceEdge(const TVec3& a, const TVec3& b, const TVec3* vertices, int n, double t) {
  for (int i = 0; i < n; ++i) {
    const TVec3& v = vertices[i];
    const TVec3& w = vertices[(i + 1) % n];
    if ((FacingWithin(a, v, t) && FacingWithin(b, w, t)) || (FacingWithin(a, w, t) && FacingWithin(b, v, t))) return true;
  }
  return false;
}

// A quick rejection only: true does not prove a crossing, since a slanted segment can pass a
// corner of the box. Touching counts as overlap and z is ignored.
bool SegmentBoxOverlap(const TVec3& a, const TVec3& b, const TVec3& min, const TVec3& max) {
  if (a.x < min.x && b.x < min.x) return false;
  if (a.x > max.x && b.x > max.x) return false;
  if (a.y < min.y && b.y < min.y) return false;
  if (a.y > max.y && b.y > max.y) return false;
  return true;
}

// The point may lie beyond a or b, because u is not limited to 0 to 1. On false, point is left
// unchanged.
bool SegmentPlaneIntersection(const TVec3& a, const TVec3& b, const TPlane& plane, TVec3& point) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, dz = double{b.z} - a.z;
  const double denominator = plane.a * dx + plane.b * dy + plane.c * dz;
  if (!(std::fabs(denominator) > kFacingPlaneParallel)) return false;
  const double u = -(plane.a * double{a.x} + plane.b * double{a.y} + plane.c * double{a.z} + plane.d) / denominator;
  point = TVec3{static_cast<float>(a.x + u * dx), static_cast<float>(a.y + u * dy), static_cast<float>(a.z + u * dz)};
  return true;
}

float InterpolateZ(const TVec3& a, const TVec3& b, const TVec3& p, double t) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  if (std::fabs(dx) >= t) return static_cast<float>(a.z + (double{b.z} - a.z) * (double{p.x} - a.x) / dx);
  if (std::fabs(dy) >= t) return static_cast<float>(a.z + (double{b.z} - a.z) * (double{p.y} - a.y) / dy);
  return a.z;
}

}  // namespace kv
