#pragma once
// Measurements of path chains, polylines, polygons, slabs and skew boxes for the measuring
// commands, the room and roof tools and the exchange formats: areas (less their voids or holes),
// lengths, perimeters, volumes, centroids and value ranges. Lengths are drawing units, areas
// square units.
//
// A path is given by its head vertex and walked in a store (the drawing's unless given); its
// closing segment counts. An arc segment (kind 1 with a bulge that makes an arc) is measured
// exactly from its bulge in double precision; any other segment is straight. Walks are bounded by
// the store's slot count.
//
// Operations on records answer false, with 0 in their outputs, for a record of the wrong type
// (PolylineArea also for an open polyline).
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "geometry/vectors.h"

namespace kv {

// ---- Path segments and chains ----

// Half the segment's Green term: its share of the signed area of a closed path.
void PathSegmentArea(const TPathCursor& cursor, float& area);
// The signed area of the closed path: positive when it runs counter-clockwise.
void PathArea(TEntityAddress head, float& area, TRecordStore& store = DrawingStore());
// Straight: the 2D distance to the following point; arc: radius x sweep.
void PathSegmentLength(const TPathCursor& cursor, float& length);
void PathLength(TEntityAddress head, float& length, TRecordStore& store = DrawingStore());
// The integral of a x + b y + c over the region of the closed path, the same for both directions
// of travel.
void PlaneVolumeOverPath(TEntityAddress head, float a, float b, float c, float& value,
                         TRecordStore& store = DrawingStore());
// The least and greatest a x + b y + c at each vertex that begins a straight segment and at the
// points 1/200, 2/200, ... 199/200 along each arc; 1e25 and -1e25 for an empty path.
void PlaneRangeOverPath(TEntityAddress head, float a, float b, float c, float& min, float& max,
                        TRecordStore& store = DrawingStore());
// The centroid of the path's region (arcs as chords of 5 degrees, an arc of 5 degrees or less as
// its one chord) accumulated over several paths: first sets area and moments from this path,
// otherwise add adds them and !add subtracts them (a void). The centroid is moments / area,
// (0, 0, 0) while the area is 0.
void PathCentroid(TEntityAddress head, float& area, bool add, bool first, TVec3& centroid, TVec3& moments,
                  TRecordStore& store = DrawingStore());
// The same in the order macros pass it: reset starts the sums from this path, otherwise add adds
// it and !add takes it off (a hole), so an outline with holes is one call with reset and one per hole.
void AccumulatePathCentroid(TEntityAddress head, float& area, TVec3& moments, TVec3& centroid, bool reset, bool add,
                            TRecordStore& store = DrawingStore());

// ---- Polylines (type 25) ----

// The signed area of a closed polyline; with voids, the areas of its sub-contours taken off
// (the sign of the outline kept).
bool PolylineArea(const TEntityRecord& record, float& area, bool withVoids);
// The length of its path (the closing segment only when pclos is set); with voids and pclos, the
// lengths of the sub-contours added.
bool PolylineLength(const TEntityRecord& record, float& length, bool withVoids);
// abs((base - hite) x PolylineArea).
bool PolylineVolume(const TEntityRecord& record, float& volume, bool withVoids);

// ---- Polygons (14), slabs (23), holes and skew boxes (22) ----

// The closed perimeter of the vertices, in 3D.
float PolygonPerimeter(const TEntityRecord& record);
// Polygon or slab: PolygonPerimeter, plus the perimeters of the holes when asked.
bool PolygonLength(const TEntityRecord& record, float& length, bool withHoles);
// The area of the planar 3D vertex polygon by Newell's method.
float NewellArea(const TEntityRecord& record);
// Polygon or slab: NewellArea less the holes' when asked, as an absolute value.
bool PolygonArea(const TEntityRecord& record, float& area, bool withHoles);
// Slab: abs(PolygonArea x extrusion . unit normal).
bool SlabVolume(const TEntityRecord& record, float& volume, bool withHoles);
// The area of the fan of triangles from vertex 0, leaving out triangles with an edge from vertex 0
// within the point tolerance and triangles that are nearly flat; 0 below three vertices.
float FanArea(const TEntityRecord& record);
// The surface and volume of the parallelepiped on the edges spnt1-spnt2, spnt1-spnt3, spnt1-spnt4.
bool SkewBoxMeasures(const TEntityRecord& record, float& surface, float& volume);

float Vec3Length(const TVec3& v);
// Widens min and max by the value.
void UpdateMinMax(float value, float& min, float& max);

}  // namespace kv
