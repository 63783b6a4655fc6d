#pragma once
// The generator of polylines (type 25): the path, vertex by vertex, straight segments as 2D lines
// between the polyline's two heights and arc segments as arcs; then the sub-contours, each with its
// attribute texts; and the computed texts of rooms, refreshed as they are drawn.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"

namespace kv {

// Selection set 10 highlights the sub-contours it holds.
inline constexpr int kHighlightedContourSet = 10;

void VectorisePolyline(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                       TSegmentCallback segment, const TMat4& matrix);

}  // namespace kv
