#pragma once
// The orientation of a point polygon and its normal form (counter-clockwise, starting at its
// lowest vertex), boxes of points, and whether a point lies inside a polygon. Polygons are arrays
// of points used in x and y; n is their point count.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// A turn whose cross product is below this in magnitude counts as straight.
inline constexpr float kStraightTurn = 1e-6f;

inline constexpr int kPolygonCounterClockwise = 1;
inline constexpr int kPolygonClockwise = -1;
inline constexpr int kPolygonDegenerate = 0;

// By the turns at its vertices: degenerate when every turn is straight, clockwise when right turns
// outnumber left turns, otherwise counter-clockwise (a tie too). Convex unless it turns both ways.
// Three points are judged by their one turn and are always convex.
void GetPolygonOrientation(const TVec3* points, int n, bool& convex, int& orientation);
void ReversePolygon(TVec3* points, int n);
// The 2D box; the z of both corners is that of the first point.
void GetPolygonBounds(const TVec3* points, int n, TVec3& min, TVec3& max);
// Made counter-clockwise (a clockwise polygon is reversed) and rotated to start at its lowest
// vertex (the smallest y, of those the smallest x, of those the first); its box.
void NormalisePolygon(TVec3* points, int n, TVec3& min, TVec3& max);

// Component-wise minimum (maximum) of a and b into b.
void MinVec(const TVec3& a, TVec3& b);
void MaxVec(const TVec3& a, TVec3& b);

// Answers of PointInPolygon.
inline constexpr int kPointInside = 1;
inline constexpr int kPointOutside = -1;
inline constexpr int kPointOnEdge = 0;
inline constexpr int kPointUndecided = 99;  // a crossing fell on the far end of the test ray

// Where the point lies against the polygon, whose box (min and max as NormalisePolygon gives them)
// is handed in: a point not strictly inside the box is outside, even on an edge. Otherwise the
// crossings of a ray from the point towards +x decide; a ray through a vertex counts once when
// the polygon passes through the ray there and not when it only touches it. The test relies on
// the normal form: its first vertex, the lowest, can never lie on the ray.
int PointInPolygon(const TVec3& point, const TVec3* vertices, int n, const TVec3& boxMin, const TVec3& boxMax);

}  // namespace kv
