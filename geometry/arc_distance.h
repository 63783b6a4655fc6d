#pragma once
// The squared distance in x and y from a point to a circular arc, for picking and for the nearest
// segment of a path.
#include "geometry/vectors.h"

namespace kv {

// The arc runs counter-clockwise about the centre from startAngle to endAngle (a sweep whose ends
// lie within 2e-6 of each other is the full circle, as AngleInSweep has it). When the point's
// direction from the centre lies in the sweep, the result is (|point - centre| - radius)^2;
// otherwise the smaller squared distance to the arc's two end points.
float ArcDistanceSq(const TVec3& centre, const TVec3& point, float endAngle, float startAngle, float radius);

}  // namespace kv
