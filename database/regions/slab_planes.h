#pragma once
// Planar faces as the roof and slab routines see them: polygons (type 14) and slabs (type 23)
// with their hole chains. Fitting a plane, classifying points against the outline and holes,
// cutting lines with a face, slopes, heights, fingerprints, containment, and whether the faces of
// a selection set close into a shell. The point-array cores are in geometry/slab_planes.h.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/slab_planes.h"
#include "geometry/vectors.h"

namespace kv {

// The edge table of IsClosedShell; a selection with more edges is never a shell.
inline constexpr int kMaxShellEdges = 2400;
// CheckLineCoordinates: an end of a line lies beyond the world limit.
inline constexpr int kLineOutsideWorld = 12;

// True for polygons and slabs.
bool IsPlanarFaceType(const TEntityRecord& record);

// The plane of the face's vertices (FitPlaneToPoints): 0 planar, 1 not planar (the plane is set
// all the same), 2 no normal, 3 fewer than 3 vertices. Other entity types: 3.
int FitPolygonPlane(const TEntityRecord& polygon, TPlane& plane);
// The outline only (holes not looked at): 1 inside, 0 border, -1 outside; -2 for another type or
// a code outside 1..3.
int ClassifyPointInPolygon2D(const TEntityRecord& polygon, const TVec3& p, int code);
// The first hole that holds p (1) or has it on its border (0) decides; -1 when p is in no hole.
int ClassifyPointInHoles(const TEntityRecord& polygon, const TVec3& p, int code);
// The outline's class; inside the outline with withHoles set, inside a hole gives -1 and on a
// hole's border 0. -2 for another type or a code outside 1..3.
int ClassifyPointInSlab(const TEntityRecord& polygon, const TVec3& p, bool withHoles, int code);
// Where the line through p and q meets a planar face inside or on its border (holes counted).
bool IntersectLineWithSlab(const TEntityRecord& polygon, const TVec3& p, const TVec3& q,
                           TVec3& point);
// The same, and the point must lie on the segment p-q.
bool IntersectSegmentWithSlab(const TEntityRecord& polygon, const TVec3& p, const TVec3& q,
                              TVec3& point);
// The height of the fitted plane (fit code 0 or 1) above p.x, p.y; false for a vertical plane.
bool PolygonHeightAt(const TEntityRecord& polygon, const TVec3& p, float& z);
// The highest and lowest points where the face's edges cross the plane; true only when both
// exist.
bool PolygonPlaneHitRange(const TEntityRecord& polygon, const TPlane& plane, TVec3& highest,
                          TVec3& lowest);
// The elevation of the fitted normal: pi/2 for a horizontal face, 0 for a vertical one, snapped
// within SmallTolerance. False and 0 without a normal.
bool PolygonSlope(const TEntityRecord& polygon, float& angle);
// PointsFingerprint of the face's vertices; ZeroVec for another type.
TVec3 PolygonFingerprint(const TEntityRecord& polygon);
// The inner face lies in the outer one: normals parallel within tolA, every inner vertex inside
// or on the outer (holes counted), planes within tolD.
bool SlabContainsSlab(const TEntityRecord& outer, const TEntityRecord& inner, float tolA,
                      float tolD);
// A polyline (type 25) whose signed area is negative; false when it has none.
bool PolylineIsClockwise(const TEntityRecord& polyline);
// NormalElevationBelow of the fitted plane when the face is planar, else false.
bool PolygonNormalElevationBelow(const TEntityRecord& polygon, double x);
// Lines, 3D lines and auxiliary lines (types 1, 8, 31) with an end beyond the world limit: 12;
// 0 otherwise and for every other type.
int CheckLineCoordinates(const TEntityRecord& record);

// Every edge of the polygons and slabs of selection set n meets exactly one other edge with the
// same ends (either direction, within tau). False under 3 or over kMaxShellEdges edges.
bool IsClosedShell(int n);
// Clears the mark flag of every member of selection set n.
void ClearMarksInSelectionSet(int n);

// Whether a polygon or slab (read again from the store by its address first) is no longer plane:
// fewer than 3 vertices, no normal, or a vertex off the mean plane of the fan's normals by more
// than the squared point tolerance. Stretching and the 3D commands count such faces.
bool IsPolygonNonPlanar(const TEntityRecord& polygon);
// The count with message 6398 on the info line when it is above 0; the count is reset.
void ShowNonPlanarCount(std::int32_t& count);

}  // namespace kv
