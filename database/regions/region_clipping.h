#pragma once
// Clipping polygons and slabs (types 14 and 23) of a selection set to the region of a closed
// polyline (type 25): each is intersected with the region and the pieces are stored as new
// polygons or slabs on a target layer; the sources stay as they were. The integer attribute
// "@ClipInside" of the clipping polyline hands the work to the solid kernel (0 keeps the inside,
// 1 cuts it away, other values do nothing); without it the segment chains intersect exact arcs.
//
// The chain path works on temporary polylines (the polygon's outline, working copies of both
// outlines, the loops it walks) on the current layer; every one of them is deleted again on
// every path, whether pieces came of it or not. A loop of more than 36 points is split by the
// kernel into faces rather than cut short (see sub_curves.h).
//
// Also here: moving one straight segment of a closed polyline parallel to itself.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr const char* kClipInsideAttribute = "@ClipInside";

// The working record of one clipping run.
struct TClipContext {
  TEntityRecord clip;     // copy of the clipping polyline's record
  TEntityRecord polygon;  // the polygon or slab being clipped
  std::int16_t selectionSet = 0;
  TEntityAddress targetLayer;  // the current layer when none was given
  TVec3 extrusion{};           // a slab's thick - first vertex; zero for polygons
  TPlane heightPlane{};        // z = a x + b y + c of the polygon (d unused)
};

// The entry. False when the clipping polyline has no address; with the attribute, the kernel
// path's result; otherwise true when any polygon gave a result.
bool ClipPolygonsToContour(const TEntityRecord& clip, std::int16_t set, TEntityAddress layer);
// The kernel path with the attribute's value: 0 keeps the inside, 1 cuts it away; a negative
// value, or one above 1, does nothing (false). False too for a contour that cannot be loaded.
bool ClipWithSubCurve(const TEntityRecord& clip, std::int16_t set, TEntityAddress layer, std::int16_t value);
// The attribute's value (-1 when absent); true when the entity can be read and has it.
bool ReadClipInside(const TEntityRecord& clip, std::int16_t& value);
// The chain path for the context's polygon.
bool ClipOnePolygon(TClipContext& context);
// Intersects the polygon's outline polyline with the clipping polyline and converts the loops.
bool IntersectPolygonWithContour(TEntityRecord& outline, TClipContext& context);
// A new polygon or slab from a loop polyline (which is deleted): the loop's outline, arcs
// flattened, on the height plane. True when a piece was stored.
bool PolygonFromLoop(TEntityRecord& loop, TClipContext& context);
// A new closed polyline of the polygon's outline on the current layer, z 0, every vertex kept.
bool OutlineToPolyline(const TEntityRecord& polygon, TEntityRecord& polyline);
// Moves the straight segment starting at the vertex by d along its normal (outwards for d > 0),
// its neighbours lengthened or shortened to meet it. True when done or for d = 0; false when a
// neighbouring segment is too short or parallel to it.
bool OffsetPolylineSegment(TEntityRecord& polyline, TEntityAddress vertex, float d);

}  // namespace kv
