#pragma once
// Planes and point polygons in space. A polygon is an array of points and their count; the
// entity records hold at most 36.
#include "geometry/vectors.h"

namespace kv {

// The plane through three points, not normalised; (a, b, c) points along (p2 - p1) x (p3 - p1).
TPlane PlaneThroughPoints(const TVec3& p1, const TVec3& p2, const TVec3& p3);
// The unit normal by the right-hand rule (counter-clockwise seen from +z gives +z); ZeroVec for
// fewer than three points or no area.
TVec3 PolygonNormal(const TVec3* points, int count);
// Twice the polygon's area vector, not normalised; ZeroVec below three points.
TVec3 PolygonAreaVector(const TVec3* points, int count);
// The plane with the polygon's unit normal through the mean of its points.
TPlane PolygonPlane(const TVec3* points, int count);
// Two directions in the plane through p with normal n, as points: origin = p, uPoint = p + w,
// vPoint = p + v, with v perpendicular to n and w = n x v (neither normalised).
void MakePlaneBasis(const TVec3& n, const TVec3& p, TVec3& origin, TVec3& uPoint, TVec3& vPoint);
// The line through p and q cut by the plane. False, and point = p, when p and q are the same
// within tol or the line runs parallel to the plane (relative to SmallTolerance).
bool IntersectPointsLinePlane(const TVec3& p, const TVec3& q, const TPlane& plane, float tol,
                              TVec3& point);
// Moves point along dir onto the plane (then SnapTinyVec); false, the point unchanged, when dir
// runs parallel to the plane.
bool IntersectLinePlane(const TPlane& plane, TVec3& point, const TVec3& dir);
// The infinite line through p1 and p2 cut by the plane, also beyond the segment. False, and point
// untouched, when the line's direction meets the plane's (a, b, c) at |dot| <= 1e-6: an absolute
// test, so a short line or an unnormalised plane with a small normal counts as parallel sooner.
bool IntersectLineWithPlane(const TVec3& p1, const TVec3& p2, const TPlane& plane, TVec3& point);
// The plane of a polygon's outline: the Newell normal with its sign reversed and halved,
// a = 1/2 sum (zi + zj)(yj - yi) and its turns, through the first point. Not normalised, so a
// clockwise outline seen from +z has c > 0 and the magnitude is the outline's area.
TPlane OutlinePlane(const TVec3* points, int count);

}  // namespace kv
