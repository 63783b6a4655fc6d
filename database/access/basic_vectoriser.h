#pragma once
// The vectoriser that serves extents, picking and the window tests until the display installs its
// own: lines, circles, arcs, points, texts (their frames), polygons (their drawn edges), polylines
// with their arc segments, and symbol inserts with their members, all in the plan. Circles and
// arcs are drawn with 16 segments to a full turn. Every other type gives nothing.
#include "database/ports/display.h"
#include "database/records/entity_record.h"

namespace kv {

inline constexpr int kBasicSegmentsPerTurn = 16;

// Every point the entity is drawn with (segment ends, and the point of a point entity).
void BasicProbeEntity(const TEntityRecord& record, const TProbePointSink& point);
void BasicVectoriseEntity(const TEntityRecord& record, const TSegmentSink& segment);

}  // namespace kv
