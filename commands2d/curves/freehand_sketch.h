#pragma once
// The freehand sketch (mode 550): after a start point every drawing of the rubber band at the
// cursor adds a vertex to a path in the drawing store, shown as it grows; a second point or
// Shift+F10 ends it, and the path is stored as lines, as 3D lines or as one polyline by the output
// kind (stretch_settings). A path no entity took is freed on every way out, so nothing of it stays
// in the store without an owner.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kFreehandSketchMode = 550;
inline constexpr std::int16_t kEchoSketchPath = 52;

// The sketch's path: the ends of its vertex chain in the drawing store (none while no sketch runs).
struct TSketchPath {
  TEntityAddress head, tail;
};
TSketchPath& SketchPath();

// The path emptied and started at the point, the rubber band set to the sketch's echo; false when
// the vertex could not be stored.
bool StartSketchPath(const TVec3& point);
// The rubber band of kind 52: the cursor appended as a vertex and the piece to it drawn.
void EchoSketchPath(const TVec3& cursor);
// The path's pieces drawn (or, drawn again, taken away: exclusive-or strokes).
void DrawSketchPolyline(bool closed);
// A line (type 1) or 3D line (8) from the last vertex to the first, added to the current layer;
// false when the layer refused it.
bool AddSketchClosingSegment(TEntityType type);
// The three ways of storing; each answers the entities added and leaves the path empty.
int StoreSketchAsSegments(bool closed);
int StoreSketchAs3DLines(bool closed);
int StoreSketchAsPolyline(bool closed);
// The echo taken off the screen and the path freed, when a sketch runs.
void DropSketchPath();

void RegisterFreehandSketchMode();

}  // namespace kv
