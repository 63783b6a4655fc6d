#pragma once
// Distances in the plane and in space, and point identity.
#include "geometry/vectors.h"

namespace kv {

float DistSq2D(const TVec3& p, const TVec3& q);
float DistSq3D(const TVec3& p, const TVec3& q);
// |dx| < tol and |dy| < tol (and |dz| < tol).
bool SamePoint2D(const TVec3& p, const TVec3& q, float tol);
bool SamePoint3D(const TVec3& p, const TVec3& q, float tol);

// Squared 2D distance of p from the segment a-b; from a when the segment has no length.
float DistSqPointSegment(const TVec3& a, const TVec3& b, const TVec3& p);
// Squared 2D distance of p from the infinite line through a and b; from a when they coincide.
float DistSqPointLine(const TVec3& a, const TVec3& b, const TVec3& p);
// Distance of p from the 3D line through a and b; from a when a and b are not tol apart.
float DistPointLine3D(const TVec3& a, const TVec3& b, const TVec3& p, float tol);

// True when an edge of the closed polygon (point i to point i+1, the last back to the first)
// joins a and b in either direction, points compared with SamePoint3D and tol.
bool PolygonHasEdge(const TVec3& a, const TVec3& b, const TVec3* points, int count, float tol);

// True when p lies on the circle about centre within the point tolerance and, unless ignoreRange
// is set, its direction from the centre lies in the arc from start to end (AngleInRange with
// SmallTolerance). A full circle passes ignoreRange.
bool PointOnCircleOrArc(const TVec3& centre, float radius, float start, float end, const TVec3& p,
                        bool ignoreRange);

// Which of four points lies nearest the reference in plan: 1 the arc's start point, 2 its end
// point, 3 a, 4 b; the first of them on a tie.
int NearestOfFourPoints(const TVec3& arcStart, const TVec3& arcEnd, const TVec3& a, const TVec3& b,
                        const TVec3& reference);

}  // namespace kv
