#pragma once
// Infinite lines and segments in the plane (x and y). The line through p and q has the
// coefficients A = p.y - q.y, B = q.x - p.x, C = p.y q.x - p.x q.y, so that A x + B y = C on it.
#include "geometry/vectors.h"

namespace kv {

// (A, B, C) of the line through p and q.
TVec3 LineCoefficients(const TVec3& p, const TVec3& q);
// The crossing of the infinite lines p-q and r-s, with z 0. False, and point ZeroVec, when the
// lines are parallel within the pixel size: |A1 B2 - B1 A2| <= WorldPixelSize^2.
bool IntersectLines(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s, TVec3& point);
bool LinesParallel(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s, float tol);
// +1 when p and q lie on the same side of the line a-b, -1 on opposite sides, 0 when either
// lies on it (within Epsilon of the product of the two cross products).
int SameSideOfLine(const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q);

// Where p lies along the segment a-b, for a p on its line: 1 at a, 2 at b (a is tested first),
// 0 between, -1 before a, -2 beyond b. The distance from the line is not examined.
int LocateOnSegmentTol(const TVec3& a, const TVec3& b, const TVec3& p, float tol);
// With the point tolerance.
int LocateOnSegment(const TVec3& a, const TVec3& b, const TVec3& p);
// The crossing of the lines, which must also lie on both segments.
bool IntersectSegments(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s,
                       TVec3& point);
bool IntersectSegmentsTol(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s,
                          float tol, TVec3& point);

// Moves q onto its foot on the line through a and b in x and y, keeping its z; q becomes a when
// a and b coincide in x and y. A resulting coordinate that is not a sane Single becomes 0.
void ProjectPointOnSegment(const TVec3& a, const TVec3& b, TVec3& q);
TVec3 ProjectPointOnSegmentCopy(const TVec3& a, const TVec3& b, const TVec3& q);

}  // namespace kv
