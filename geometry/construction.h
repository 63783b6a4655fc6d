#pragma once
// The intersections that drawing, snapping and construction need in the x-y plane: a line with a
// circle or an arc, two circles or arcs, two rays, the circle through three points.
//
// Only x and y of the points are read. Every result point starts as ZeroVec, so its z is 0. The
// intersections return how many points they found (0, 1 or 2) and fill first and second; when
// they find one, it is in first. Failures are counts and booleans, never messages.
//
// Tolerances grow with the circles, one millionth of the radius, but are never below the point
// tolerance (one pixel, at most one drawing unit), so that a tangent on screen counts as touching.
#include "geometry/vectors.h"

namespace kv {

// The crossings of the line through p and q with the circle about c. The first point lies
// further along p -> q than the second. A tangent gives one point, the foot of the perpendicular
// from the centre. With segmentOnly only points on the segment p-q count, and first holds one of
// them whenever the count is not 0.
int IntersectLineCircle(const TVec3& c, float r, const TVec3& p, const TVec3& q, bool segmentOnly,
                        TVec3& first, TVec3& second);
// IntersectLineCircle, then the points off the arc dropped (FilterByArc).
int IntersectLineArc(const TVec3& c, float r, float start, float end, const TVec3& p,
                     const TVec3& q, bool segmentOnly, TVec3& first, TVec3& second);
// The crossings of two circles: first lies to the left of the direction c1 -> c2, second to the
// right. Touching circles give one point.
int IntersectCircles(const TVec3& c1, float r1, const TVec3& c2, float r2, TVec3& first,
                     TVec3& second);
// A full circle and an arc.
int IntersectCircleArc(const TVec3& c1, float r1, const TVec3& c2, float r2, float start2,
                       float end2, TVec3& first, TVec3& second);
// Two arcs.
int IntersectArcs(const TVec3& c1, float r1, float start1, float end1, const TVec3& c2, float r2,
                  float start2, float end2, TVec3& first, TVec3& second);
// Drops the points whose direction from the centre lies neither in the arc's sweep nor within
// 0.001 of one of its ends; a surviving point always ends in first.
void FilterByArc(const TVec3& c, int& count, TVec3& first, TVec3& second, float start, float end);
// True when the angle lies within 0.001 of start or of end, all three wrapped into 0 .. 2pi on
// their own (so 2pi - 0.0005 is not near 0).
bool AngleAtArcEnd(float angle, float start, float end);

// Centre and radius of the circle through three points, computed in double. False for points
// (nearly) on one line, a radius not above Epsilon or of 1e8 and more, or a centre beyond the
// Single range. The centre is written once the points are found not to be collinear.
bool CircleThrough3Points(const TVec3& p1, const TVec3& p2, const TVec3& p3, TVec3& centre,
                          float& radius);
// The crossing of the rays from p1 in direction a1 and from p2 in direction a2 (radians). False,
// and ZeroVec, when they are within some 0.57 degrees of parallel or the point leaves the Single
// range.
bool IntersectRays(const TVec3& p1, float a1, const TVec3& p2, float a2, TVec3& point);
// IntersectLines of the lines p-q and r-s; point may be one of the inputs.
bool IntersectLineLine(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s,
                       TVec3& point);

// The squared point tolerance, the fixed tolerance 0.0001, and an angle wrapped into 0 .. 2pi in
// place, for callers that take them through output arguments.
void GetPointToleranceSq(float& value);
void GetFixedTolerance(float& value);
void ReduceAngle(float& angle);

}  // namespace kv
