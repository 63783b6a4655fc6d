#pragma once
// The geometry of editing a plane polygon's outline in a view: whether the view sees the polygon
// nearly edge-on, where a point picked on the screen lies in the polygon's plane, and whether the
// outline stays free of crossings around a changed vertex as the view shows it.
#include "geometry/vectors.h"

namespace kv {

// Below this |cosine| between the polygon's normal and the viewing direction a pick cannot be
// placed on the plane reliably.
inline constexpr double kEdgeOnCosine = 0.1;

// The viewing direction, (0, 0, 1) of the view carried into the model by the inverse of the view
// matrix without its translation; false (and no direction) for a matrix that cannot be inverted.
bool ViewingDirection(const TMat4& view, TVec3& direction);
// The cosine between the polygon's plane normal and the viewing direction; 0 when either is
// shorter than 1e-6 (no plane, or no view).
double ViewFacingCosine(const TVec3* points, int count, const TMat4& view);
bool IsSeenEdgeOn(const TVec3* points, int count, const TMat4& view);

// The picked view point carried into the model by the inverse of the view matrix and moved along
// the viewing direction onto the polygon's plane; false, out unchanged, when the line misses the
// plane or the view cannot be inverted.
bool PlaceOnPolygonPlane(const TVec3* points, int count, const TMat4& view, const TVec3& picked, TVec3& out);

// Twice the area of the polygon in space, from the summed cross products about its first vertex.
double PolygonArea3D(const TVec3* points, int count);

// Whether the outline crosses itself at vertex v (0-based): a triangle when its area is exactly 0;
// more vertices when, projected to x and y by the view matrix, one of the two edges at v crosses an
// edge that shares no vertex with it. Fewer than 3 vertices are valid.
bool IsPolygonSelfIntersecting(const TVec3* points, int count, int v, const TMat4& view);

}  // namespace kv
