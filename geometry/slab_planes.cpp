/*
 * Answers geometric questions about planes, segments and outlines given in single precision.
 * Inputs are widened to double, intermediate vectors stay in PlanesVec, and Single rounds what is
 * handed back. A typical path fits a plane with FitPlaneToPoints, picks a projection code with
 * DominantAxis and passes that code to ClassifyPointInOutline, which works in 2D. The functions
 * keep no state of their own, but their answers depend on the point and angle tolerances in force
 * at the time of the call.
 */
#include "geometry/slab_planes.h"

#include <algorithm>
#include <cmath>

#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/planes.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Worked out on each call rather than kept, so that a changed point tolerance takes effect at
// once.
double PlanesTau() { return std::sqrt(double{PointToleranceSq()}); }

struct PlanesVec {
  double x, y, z;
};

PlanesVec PlanesD(const TVec3& v) { return {v.x, v.y, v.z}; }
// The first operand is widened before the subtraction, so the difference is formed in double and
// not rounded to a Single.
PlanesVec PlanesSub(const TVec3& p, const TVec3& q) {
  return {double{p.x} - q.x, double{p.y} - q.y, double{p.z} - q.z};
}
double PlanesDot(const PlanesVec& a, const PlanesVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
PlanesVec PlanesCross(const PlanesVec& a, const PlanesVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double PlanesLength(const PlanesVec& v) { return std::sqrt(PlanesDot(v, v)); }
PlanesVec PlanesNormal(const TPlane& plane) { return {plane.a, plane.b, plane.c}; }
TVec3 PlanesSingle(const PlanesVec& v) { return {Single(v.x), Single(v.y), Single(v.z)}; }
// n.p + d
double PlanesValue(const TPlane& plane, const TVec3& p) {
  return PlanesDot(PlanesNormal(plane), PlanesD(p)) + plane.d;
}
// Rounding can push a computed sine or cosine slightly past 1, where asin and acos would give NaN.
double PlanesClamp1(double x) { return std::clamp(x, -1.0, 1.0); }

// The point p + t (q - p). t is not clamped, so values outside 0..1 give points on the line beyond
// the segment.
TVec3 PlanesAt(const TVec3& p, const TVec3& q, double t) {
  return {Single(p.x + t * (double{q.x} - p.x)), Single(p.y + t * (double{q.y} - p.y)),
          Single(p.z + t * (double{q.z} - p.z))};
}

}  // namespace

// --- Scalars and small vectors ---

double GetHugeValue() { return 1e15; }

// The sign of tol does not matter and the bound itself counts as equal. A NaN on either side gives
// false.
bool NearlyEqual(double x, double y, double tol) { return std::fabs(x - y) <= std::fabs(tol); }

// The angle is not reduced first: -pi/2 gives false although it points the same way as 3pi/2, so
// callers need an angle in 0..2pi.
bool IsNearlyVertical(double angle) {
  const double degree = double{Pi} / 180.0;
  return std::fabs(angle - double{HalfPi}) < degree || std::fabs(angle - double{ThreeHalfPi}) < degree;
}

double SignedSqrt(double x) {
  if (x > 0) return std::sqrt(x);
  if (x < 0) return -std::sqrt(-x);
  return 0.0;
}

void SwapVec(TVec3& a, TVec3& b) { std::swap(a, b); }

float SlabVecLength(const TVec3& v) { return VecLength(v); }

// For example (3, 4, 7) with length 10 has a flat length of 5 and becomes (6, 8, 0). A negative
// length reverses the direction.
TVec3 SetLength2D(const TVec3& v, float length) {
  const double flat = std::hypot(double{v.x}, double{v.y});
  if (flat == 0) return {v.x, v.y, 0.0f};
  return {Single(v.x * (length / flat)), Single(v.y * (length / flat)), 0.0f};
}

bool TurnMatches(const TVec3& p, const TVec3& q, const TVec3& r, bool counterClockwise) {
  const PlanesVec a = PlanesSub(p, q), b = PlanesSub(r, q);
  const double c = a.x * b.y - a.y * b.x;
  // Three points in line give c = 0, which matches only the counterclockwise request.
  return counterClockwise ? c >= 0 : c < 0;
}

// A zero vector counts as vertical too, since only the x-y length is examined.
bool IsVerticalVector(const TVec3& v) { return std::hypot(double{v.x}, double{v.y}) <= PlanesTau(); }

bool ParallelXY(const TVec3& a, const TVec3& b) {
  const double tolSq = PointToleranceSq();
  const double aSq = double{a.x} * a.x + double{a.y} * a.y;
  const double bSq = double{b.x} * b.x + double{b.y} * b.y;
  // Short vectors are settled before the cross product: their plan direction means nothing, and
  // two zero vectors would fail the strict comparison below.
  const bool aShort = aSq <= tolSq, bShort = bSq <= tolSq;
  if (aShort && bShort) return true;
  if (aShort || bShort) return false;
  const double cross = double{b.x} * a.y - double{a.x} * b.y;
  return std::fabs(cross) < SmallTolerance() * std::sqrt(aSq) * std::sqrt(bSq);
}

bool SameDirection3D(const TVec3& a, const TVec3& b) {
  const PlanesVec u = PlanesD(a), v = PlanesD(b);
  const double lu = PlanesLength(u), lv = PlanesLength(v), tau = PlanesTau();
  if (lu <= tau || lv <= tau) return false;
  // |u x v| / (|u| |v|) is the sine of the angle between them, so this rejects sines of 1/10,000
  // and more. Opposite vectors pass here and are told apart by the dot product.
  if (PlanesLength(PlanesCross(u, v)) * 10000.0 >= lu * lv) return false;
  return PlanesDot(u, v) > 0;
}

// A zero vector makes both sides of the comparison 0, so it is not rejected as unparallel; its dot
// product is 0 too and the result is -1.
int DirectionRelation(const TVec3& a, const TVec3& b, float tol) {
  const PlanesVec u = PlanesD(a), v = PlanesD(b);
  if (PlanesLength(PlanesCross(u, v)) > double{tol} * PlanesLength(u) * PlanesLength(v)) return 0;
  return PlanesDot(u, v) > 0 ? 1 : -1;
}

bool PerpendicularToAxis(const TVec3& v, int axis) {
  const double length = PlanesLength(PlanesD(v));
  if (length <= PlanesTau()) return false;
  // Any axis other than 1 or 2 is taken as z.
  const double component = axis == 1 ? v.x : axis == 2 ? v.y : v.z;
  return std::fabs(component / length) < SmallTolerance();
}

bool IsWithinWorld(double x) {
  // 400,000 km in drawing units, as the Single it has always been compared with.
  const double limit = Single(400.0 * 100.0 * 100.0 * 100.0 * double{UnitsPerMetre});
  return std::fabs(x) <= limit;
}

bool IsWithinWorldVec(const TVec3& v) { return IsWithinWorld(v.x) && IsWithinWorld(v.y) && IsWithinWorld(v.z); }

TVec3 MakeVec3(float x, float y, float z) { return {x, y, z}; }

TPlane MakePlane(float a, float b, float c, float d) { return {a, b, c, d}; }

// --- Planes ---

bool PlaneFrom3Points(const TVec3& p1, const TVec3& p2, const TVec3& p3, TPlane& plane) {
  const PlanesVec n = PlanesCross(PlanesSub(p1, p2), PlanesSub(p3, p2));
  const double length = PlanesLength(n);
  // Written as a negated comparison so that a NaN length is rejected as well.
  if (!(length >= PlanesTau())) {
    plane = {0, 0, 0, 0};
    return false;
  }
  const PlanesVec u{n.x / length, n.y / length, n.z / length};
  const PlanesVec sum{double{p1.x} + p2.x + p3.x, double{p1.y} + p2.y + p3.y, double{p1.z} + p2.z + p3.z};
  // d is minus the mean of u.p over the three points, which spreads the rounding error among them.
  // With (1, 0, 5), (0, 0, 5) and (0, 1, 5) the normal is (0, 0, 1) and d = -15 / 3 = -5.
  plane = {Single(u.x), Single(u.y), Single(u.z), Single(-PlanesDot(u, sum) / 3.0)};
  return true;
}

bool NormalisePlane(TPlane& plane) {
  const double length = PlanesLength(PlanesNormal(plane));
  if (!(length > 0)) return false;
  double a = plane.a / length, b = plane.b / length, c = plane.c / length, d = plane.d / length;
  // Turning all four signs keeps the same set of points and gives one form for both orientations:
  // (0, 0, 2, -6) becomes (0, 0, 1, -3), then (0, 0, -1, 3). The side that the normal points to
  // may therefore change.
  if (d < 0) {
    a = -a, b = -b, c = -c, d = -d;
  }
  plane = {Single(a), Single(b), Single(c), Single(d)};
  return true;
}

bool SamePlane(const TPlane& plane1, const TPlane& plane2) {
  // Copies are normalised, so the caller's planes keep their scale and sign.
  TPlane p = plane1, q = plane2;
  if (!NormalisePlane(p) || !NormalisePlane(q)) return false;
  const double tolSq = PointToleranceSq();
  const double same = std::fabs(double{p.a} - q.a) + std::fabs(double{p.b} - q.b) + std::fabs(double{p.c} - q.c);
  if (same < 3 * SmallTolerance() && std::fabs(double{p.d} - q.d) < tolSq) return true;
  // Through the origin (d = 0) the canonical sign says nothing, so the opposite normal is the
  // same plane too.
  const double opposite =
      std::fabs(double{p.a} + q.a) + std::fabs(double{p.b} + q.b) + std::fabs(double{p.c} + q.c);
  return opposite < 3 * SmallTolerance() && std::fabs(double{p.d} + q.d) < tolSq;
}

TVec3 PlaneNormalOf(const TPlane& plane) { return {plane.a, plane.b, plane.c}; }

TVec3 PlaneUnitNormal(const TPlane& plane) {
  const PlanesVec n = PlanesNormal(plane);
  const double length = PlanesLength(n);
  if (!(length > 0)) return ZeroVec;
  return PlanesSingle({n.x / length, n.y / length, n.z / length});
}

TPlane CopyPlane(const TPlane& plane) { return plane; }

bool PointOnPlane(const TVec3& p, const TPlane& plane) {
  const double length = PlanesLength(PlanesNormal(plane));
  if (!(length > 0)) return false;
  // n.p + d is the distance times |n|, so the tolerance is scaled by |n| instead of normalising
  // the plane.
  return std::fabs(PlanesValue(plane, p)) < 2 * PlanesTau() * length;
}

// The tolerance band is tested first; the sign decides only for points outside it. A zero normal
// never counts as on the plane, so there the sign of d alone decides.
int ClassifyPointPlane(const TVec3& p, const TPlane& plane) {
  if (PointOnPlane(p, plane)) return 0;
  return PlanesValue(plane, p) > 0 ? 1 : -1;
}

bool SegmentOnPlane(const TVec3& p, const TVec3& q, const TPlane& plane) {
  return PointOnPlane(p, plane) && PointOnPlane(q, plane);
}

TVec3 ProjectPointToPlane(const TVec3& p, const TPlane& plane) {
  const PlanesVec n = PlanesNormal(plane);
  const double lengthSq = PlanesDot(n, n);
  if (!(lengthSq > 0)) return p;
  // Dividing by |n|^2 lets the normal have any length. For (1, 2, 5) and the plane (0, 0, 2, -6)
  // the value is 4 and |n|^2 is 4, so s = 1 and z becomes 5 - 2 = 3.
  const double s = PlanesValue(plane, p) / lengthSq;
  return PlanesSingle({p.x - s * n.x, p.y - s * n.y, p.z - s * n.z});
}

TVec3 SegmentPlanePoint(const TVec3& p, const TVec3& q, const TPlane& plane) {
  TVec3 point{};
  // The returned flag is dropped: point is passed on as the call left it, whereas
  // IntersectSegmentPlane replaces it by ZeroVec on failure.
  IntersectPointsLinePlane(p, q, plane, Single(PlanesTau()), point);
  return point;
}

bool IntersectSegmentPlane(const TVec3& p, const TVec3& q, const TPlane& plane, TVec3& point) {
  if (IntersectPointsLinePlane(p, q, plane, Single(PlanesTau()), point)) return true;
  point = ZeroVec;
  return false;
}

bool PlaneFlatterThan(const TPlane& plane, double x) {
  // sqrt(a^2 + b^2) / |n| is the sine of the plane's tilt from the horizontal, so x = 0.5 accepts
  // tilts below 30 degrees. Multiplying instead of dividing makes a zero normal give false.
  return PlanesLength(PlanesNormal(plane)) * x > std::hypot(double{plane.a}, double{plane.b});
}

bool NormalElevationBelow(const TPlane& plane, double x) {
  const double length = PlanesLength(PlanesNormal(plane));
  if (!(length > 0)) return false;
  // The elevation of the normal above the x-y plane, in radians: 0 for an upright wall, pi/2 for a
  // horizontal plane.
  return std::fabs(std::asin(PlanesClamp1(plane.c / length))) < x;
}

// Dropping the axis with the largest component keeps the projected outline as large as possible;
// dropping an axis whose component is 0 would flatten it to a line.
int DominantAxis(const TPlane& plane) {
  const double a = std::fabs(plane.a), b = std::fabs(plane.b), c = std::fabs(plane.c);
  if (a >= b && a >= c) return kProjectDropX;
  if (b >= c) return kProjectDropY;
  return kProjectDropZ;
}

// --- Points and segments ---

bool SameSegment3D(const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q, float tol) {
  return (SamePoint3D(a, p, tol) && SamePoint3D(b, q, tol)) ||
         (SamePoint3D(a, q, tol) && SamePoint3D(b, p, tol));
}

bool SameSegmentNonDegenerate(const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q,
                              float tol) {
  if (SamePoint3D(a, b, tol)) return false;
  return SameSegment3D(a, b, p, q, tol);
}

bool PointOnLineXY(const TVec3& a, const TVec3& b, const TVec3& p) {
  // The ends are compared in 3D, so a vertical segment gets past this check although its ends
  // coincide in plan. PointOnLineXYFlat turns it away.
  if (SamePoint3D(a, b, Single(PlanesTau()))) return false;
  return DistSq2D(p, ProjectPointOnSegmentCopy(a, b, p)) < PointToleranceSq();
}

bool PointOnLineXYFlat(const TVec3& a, const TVec3& b, const TVec3& p) {
  if (SamePoint2D(a, b, Single(PlanesTau()))) return false;
  return DistSq2D(p, ProjectPointOnSegmentCopy(a, b, p)) < PointToleranceSq();
}

bool PointOnSegmentXY(const TVec3& a, const TVec3& b, const TVec3& p) {
  return PointOnLineXYFlat(a, b, p) && LocateOnSegment(a, b, p) >= 0;
}

bool PointInsideSegment3D(const TVec3& a, const TVec3& b, const TVec3& p) {
  // A segment whose ends coincide has no inside (and fails the plan test anyway).
  if (!PointOnLineXY(a, b, p)) return false;
  const float tau = Single(PlanesTau());
  if (SamePoint3D(p, a, tau) || SamePoint3D(p, b, tau)) return false;
  const PlanesVec ab = PlanesSub(b, a);
  const double t = PlanesDot(PlanesSub(p, a), ab) / PlanesDot(ab, ab);
  if (!(t > 0 && t < 1)) return false;
  // The plan test cannot see heights, so the distance is checked again in 3D. For a = (0, 0, 0), b
  // = (10, 0, 10) and p = (5, 0, 0), t is 50 / 200 = 0.25 and the point at t is (2.5, 0, 2.5), a
  // squared distance of 12.5 from p.
  return DistSq3D(p, PlanesAt(a, b, t)) < PointToleranceSq();
}

int LocateOnSegment3D(const TVec3& a, const TVec3& b, const TVec3& p, float tol) {
  if (SamePoint3D(a, b, tol)) return SamePoint3D(p, a, tol) ? 0 : -3;
  const PlanesVec ab = PlanesSub(b, a);
  const double t = PlanesDot(PlanesSub(p, a), ab) / PlanesDot(ab, ab);
  const TVec3 foot = PlanesAt(a, b, t);
  // The ends are tested before t, so a foot within tol of an end reports that end even when it
  // lies slightly outside the segment. With a = (0, 0, 0), b = (10, 0, 0), p = (12, 3, 0) and a
  // small tol, t = 1.2 and the result is -2.
  if (SamePoint3D(foot, a, tol)) return 1;
  if (SamePoint3D(foot, b, tol)) return 2;
  if (t > 0 && t < 1) return 0;
  return t > 1 ? -2 : -1;
}

double InteriorAngle(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& normal) {
  const double twoPi = 2 * double{Pi}, tau = PlanesTau();
  const PlanesVec u = PlanesSub(b, a), v = PlanesSub(c, b);
  const PlanesVec w = PlanesCross(u, v);
  const double lu = PlanesLength(u), lv = PlanesLength(v);
  if (lu <= tau || lv <= tau) return twoPi;
  // The unsigned turn folded into 0..pi/2; the sign of u.v tells the half.
  const double s = std::asin(PlanesClamp1(PlanesLength(w) / lu / lv));
  const double along = PlanesDot(u, v);
  if (along < 0 && s < SmallTolerance()) return twoPi;
  const bool left = PlanesDot(w, PlanesD(normal)) > 0;
  // For a turn t up to pi/2, s equals t; beyond that s = pi - t. A left turn of 120 degrees thus
  // has s = 60 degrees and returns s, which is pi - t again.
  if (along > 0) return left ? double{Pi} - s : double{Pi} + s;
  return left ? s : twoPi - s;
}

// --- Point arrays ---

int FitPlaneToPoints(const TVec3* points, int count, TPlane& plane) {
  plane = {0, 0, 0, 0};
  if (count < 3) return kPlaneFitTooFewPoints;
  const double tolSq = PointToleranceSq();
  PlanesVec sum{0, 0, 0};
  // Each triangle of the fan from points[0] adds a cross product of twice its area, so large
  // triangles weigh more and those on the far side of a concave corner subtract.
  for (int i = 1; i + 1 < count; ++i) {
    const PlanesVec e1 = PlanesSub(points[i], points[0]);
    const PlanesVec e2 = PlanesSub(points[i + 1], points[0]);
    const double l1 = PlanesDot(e1, e1), l2 = PlanesDot(e2, e2);
    if (l1 <= tolSq || l2 <= tolSq) continue;
    const PlanesVec c = PlanesCross(e1, e2);
    // Nearly degenerate triangles would only add noise to the direction.
    if (!(PlanesLength(c) > SmallTolerance() * std::sqrt(l1) * std::sqrt(l2))) continue;
    sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
  }
  const double length = PlanesLength(sum);
  // Reached with length 0 when every triangle was skipped or their normals cancel.
  if (!(length > 0)) return kPlaneFitNoNormal;
  const PlanesVec n{sum.x / length, sum.y / length, sum.z / length};
  double total = 0;
  for (int k = 0; k < count; ++k) total += PlanesDot(n, PlanesD(points[k]));
  plane = {Single(n.x), Single(n.y), Single(n.z), Single(-total / count)};
  for (int k = 0; k < count; ++k) {
    // Measured against the plane as rounded to Singles, so the check covers what the caller
    // receives. The plane stays set when it fails.
    if (std::fabs(PlanesValue(plane, points[k])) > 10.0 * tolSq) return kPlaneFitNotPlanar;
  }
  return kPlaneFitPlanar;
}

TVec3 ProjectToAxisPlane(const TVec3& p, int code) {
  // The (y, z) and (x, y) pairs keep the winding seen from the positive dropped axis, while (x, z)
  // mirrors it. ClassifyPointInOutline is unaffected because it takes the absolute angle sum.
  if (code == kProjectDropX) return {p.y, p.z, 0.0f};
  if (code == kProjectDropY) return {p.x, p.z, 0.0f};
  return {p.x, p.y, 0.0f};
}

int ClassifyPointInOutline(const TVec3* points, int count, const TVec3& p, int code) {
  if (count <= 0) return kOutlineOutside;
  const double tau = PlanesTau();
  const TVec3 q = ProjectToAxisPlane(p, code);
  int result = kOutlineInside;
  double sum = 0;
  for (int i = 0; i < count && result != kOutlineBorder; ++i) {
    const TVec3 v1 = ProjectToAxisPlane(points[i], code);
    const TVec3 v2 = ProjectToAxisPlane(points[(i + 1) % count], code);
    if (SamePoint2D(q, v1, Single(tau)) || SamePoint2D(q, v2, Single(tau))) {
      result = kOutlineBorder;
      break;
    }
    const PlanesVec a = PlanesSub(v1, q), b = PlanesSub(v2, q), e = PlanesSub(v1, v2);
    const double c = a.x * b.y - a.y * b.x;
    // |c| divided by the edge length is the distance of q from the edge's line. LocateOnSegment is
    // still needed, because that line runs on past both ends.
    if (std::fabs(c) <= tau * std::hypot(e.x, e.y) && LocateOnSegment(v1, v2, q) >= 0) {
      result = kOutlineBorder;
      break;
    }
    const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
    if (!(la > 0 && lb > 0)) continue;
    const double angle = std::acos(PlanesClamp1((a.x * b.x + a.y * b.y) / (la * lb)));
    // The signed angle under which q sees the edge. From the centre of a square four quarter turns
    // add up to 2pi; from outside the angles cancel to 0.
    sum += c >= 0 ? angle : -angle;
  }
  // The sum is near a multiple of 2pi, so a margin of 1.0 separates the cases in spite of
  // rounding. The absolute value makes the winding direction irrelevant.
  if (result == kOutlineInside && std::fabs(std::fabs(sum) - 2 * double{Pi}) >= 1.0) {
    result = kOutlineOutside;
  }
  return result;
}

TVec3 PointsFingerprint(const TVec3* points, int count) {
  const float tol = Single(PlanesTau() / 10.0);
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < count; ++i) {
    // Without the count test a single point would be its own neighbour and be skipped.
    if (count > 1 && SamePoint3D(points[i], points[(i + 1) % count], tol)) continue;
    // The root makes the sum depend on more than the centroid: x values 1 and 9 give 1 + 3 = 4,
    // while 5 and 5 give about 4.47.
    x += SignedSqrt(points[i].x);
    y += SignedSqrt(points[i].y);
    z += SignedSqrt(points[i].z);
  }
  return {Single(x), Single(y), Single(z)};
}

}  // namespace kv
