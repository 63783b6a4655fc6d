#pragma once
// Arcs in the x-y plane built from points the user gives: the arc through three points, and the
// collinearity test that every three-point construction asks first.
#include "geometry/vectors.h"

namespace kv {

// True when every component of the triangle normal of p, q and r is below 1e-6 in magnitude: the
// points lie on one line (or two of them coincide).
bool PointsCollinear(const TVec3& p, const TVec3& q, const TVec3& r);

// The arc from a to b that passes through p: centre and radius of the circle through the three
// points, start and end (counter-clockwise, each -pi..pi as their directions from the centre give
// them; the caller normalises). False for collinear points, no circle, or a p whose direction from
// the centre is (within 1e-6, across the -pi/pi seam too) that of a or of b; then nothing but
// perhaps the centre is written.
bool ArcThroughThreePoints(const TVec3& a, const TVec3& b, const TVec3& p, TVec3& centre, float& radius,
                           float& start, float& end);

}  // namespace kv
