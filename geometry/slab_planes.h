#pragma once
// The 3D predicates of planar faces (roofs, slabs, polygons in space): scalars and small
// vectors, planes, points against segments, and the polygon algorithms that work on a plain
// point array. The entity fronts in the database build on these.
//
// Tolerances: tau = sqrt(PointToleranceSq()) for points, SmallTolerance() for angles and
// relative tests; both follow WorldPixelSize.
#include "geometry/vectors.h"

namespace kv {

// Fit codes of FitPlaneToPoints.
inline constexpr int kPlaneFitPlanar = 0;
inline constexpr int kPlaneFitNotPlanar = 1;
inline constexpr int kPlaneFitNoNormal = 2;
inline constexpr int kPlaneFitTooFewPoints = 3;

// Projection codes: the axis that is dropped when an outline is tested in 2D.
inline constexpr int kProjectDropX = 1;  // (y, z)
inline constexpr int kProjectDropY = 2;  // (x, z)
inline constexpr int kProjectDropZ = 3;  // (x, y)

// Point against an outline: inside, on the border, outside (or in a hole), not a face.
inline constexpr int kOutlineInside = 1;
inline constexpr int kOutlineBorder = 0;
inline constexpr int kOutlineOutside = -1;
inline constexpr int kOutlineNotFace = -2;

// --- Scalars and small vectors ---

// The start value of extremum searches: 1e15.
double GetHugeValue();
// |x - y| <= |tol|.
bool NearlyEqual(double x, double y, double tol);
// Strictly within one degree of pi/2 or of 3pi/2.
bool IsNearlyVertical(double angle);
// sign(x) * sqrt(|x|); 0 for 0.
double SignedSqrt(double x);
void SwapVec(TVec3& a, TVec3& b);
// The same as VecLength.
float SlabVecLength(const TVec3& v);
// (v.x, v.y) scaled to the length, z = 0; only z cleared when the x-y length is 0.
TVec3 SetLength2D(const TVec3& v, float length);
// c = (p - q) x (r - q) in x-y: c >= 0 when counterClockwise, c < 0 otherwise.
bool TurnMatches(const TVec3& p, const TVec3& q, const TVec3& r, bool counterClockwise);
// The x-y length is at most tau.
bool IsVerticalVector(const TVec3& v);
// Parallel in plan; two vertical vectors count as parallel, a vertical and a sloping one do not.
bool ParallelXY(const TVec3& a, const TVec3& b);
// Both have length above tau, are parallel within 1/10,000 and point the same way.
bool SameDirection3D(const TVec3& a, const TVec3& b);
// 0 when |a x b| > tol |a| |b|; else 1 when a.b > 0, -1 otherwise.
int DirectionRelation(const TVec3& a, const TVec3& b, float tol);
// The component along axis 1..3 (x, y, z) is below SmallTolerance relative to |v|; false when
// |v| <= tau.
bool PerpendicularToAxis(const TVec3& v, int axis);
// The magnitude is at most 400,000,000 metres in drawing units.
bool IsWithinWorld(double x);
bool IsWithinWorldVec(const TVec3& v);
TVec3 MakeVec3(float x, float y, float z);
TPlane MakePlane(float a, float b, float c, float d);

// --- Planes ---

// The unit-normal plane through the centroid of the three points, normal along
// (p1 - p2) x (p3 - p2). False and a zero plane when that cross product is shorter than tau.
bool PlaneFrom3Points(const TVec3& p1, const TVec3& p2, const TVec3& p3, TPlane& plane);
// Unit normal and d >= 0. False, the plane unchanged, when the normal is zero.
bool NormalisePlane(TPlane& plane);
// Equal after normalisation (normals within 3 SmallTolerance summed, d within PointToleranceSq).
bool SamePlane(const TPlane& plane1, const TPlane& plane2);
TVec3 PlaneNormalOf(const TPlane& plane);
// ZeroVec for a zero normal.
TVec3 PlaneUnitNormal(const TPlane& plane);
TPlane CopyPlane(const TPlane& plane);
// |n.p + d| < 2 tau |n|; false for a zero normal.
bool PointOnPlane(const TVec3& p, const TPlane& plane);
// 0 on the plane, 1 on the side the normal points to, -1 on the other.
int ClassifyPointPlane(const TVec3& p, const TPlane& plane);
bool SegmentOnPlane(const TVec3& p, const TVec3& q, const TPlane& plane);
// The foot of p on the plane; p for a zero normal.
TVec3 ProjectPointToPlane(const TVec3& p, const TPlane& plane);
// The line through p and q cut by the plane; p when p and q coincide within tau or the line runs
// parallel to the plane (relative to SmallTolerance).
TVec3 SegmentPlanePoint(const TVec3& p, const TVec3& q, const TPlane& plane);
// The same, but ZeroVec and false in those two cases.
bool IntersectSegmentPlane(const TVec3& p, const TVec3& q, const TPlane& plane, TVec3& point);
// |n| x > sqrt(a^2 + b^2).
bool PlaneFlatterThan(const TPlane& plane, double x);
// |ArcSin(c / |n|)| < x; false for a zero normal.
bool NormalElevationBelow(const TPlane& plane, double x);
// The projection code (1..3) of the largest of |a|, |b|, |c|, the first on ties.
int DominantAxis(const TPlane& plane);

// --- Points and segments ---

// (a, b) equals (p, q) or (q, p), points by SamePoint3D with tol.
bool SameSegment3D(const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q, float tol);
// False when a and b coincide within tol; else SameSegment3D.
bool SameSegmentNonDegenerate(const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q,
                              float tol);
// p lies on the line a-b in plan; false when a and b coincide in 3D within tau.
bool PointOnLineXY(const TVec3& a, const TVec3& b, const TVec3& p);
// The same, false when a and b coincide in x and y within tau.
bool PointOnLineXYFlat(const TVec3& a, const TVec3& b, const TVec3& p);
// On the line in plan and not outside the segment (LocateOnSegment >= 0).
bool PointOnSegmentXY(const TVec3& a, const TVec3& b, const TVec3& p);
// Strictly between the ends of the 3D segment and on it within tau.
bool PointInsideSegment3D(const TVec3& a, const TVec3& b, const TVec3& p);
// Where the foot of p on the line a-b lies: 1 at a, 2 at b (within tol, a first), 0 between,
// -1 before a, -2 beyond b; for a degenerate segment 0 when p is at a, else -3. The distance of p
// from the line is not examined.
int LocateOnSegment3D(const TVec3& a, const TVec3& b, const TVec3& p, float tol);
// The angle on the left of the path a -> b -> c seen against normal, 0..2pi: pi straight on,
// pi - t after a left turn by t, pi + t after a right turn, 2pi where the path doubles back or
// a leg is shorter than tau.
double InteriorAngle(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& normal);

// --- Point arrays ---

// Fits a plane (unit normal, d from the mean of n.p) to the points by their fan normals and
// returns a fit code; the plane is all zeros for codes 2 and 3 and set for 0 and 1.
int FitPlaneToPoints(const TVec3* points, int count, TPlane& plane);
// (y, z, 0) for code 1, (x, z, 0) for code 2, otherwise (x, y, 0).
TVec3 ProjectToAxisPlane(const TVec3& p, int code);
// The outline (closed, last to first) against p projected by code, by the angle sum: 1 inside,
// 0 on the border (at a vertex or on an edge), -1 outside. Fewer than 3 points: -1.
int ClassifyPointInOutline(const TVec3* points, int count, const TVec3& p, int code);
// Sum of (SignedSqrt x, y, z) over the points, skipping a point that coincides with the next
// (the last with the first) within tau/10. Equal for the same point set in any order.
TVec3 PointsFingerprint(const TVec3* points, int count);

}  // namespace kv
