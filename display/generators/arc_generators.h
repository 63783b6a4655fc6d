#pragma once
// The generators of the round entities: circle and arc (types 2 and 4), ellipse (6), 3D arc (13)
// and cylinder (16). In a plain plan view circles, arcs and ellipses get as many chords as their
// size on screen asks for, and circles and arcs lay out the built-in line types along the arc
// themselves; in space they are drawn in their own frame, swept upwards when they have a height.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"

namespace kv {

// Also draws the arc segments of polylines, as arc records.
void VectoriseCircleArc(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix);
void VectoriseEllipse(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix);
void VectoriseArc3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                    TSegmentCallback segment, const TMat4& matrix);
void VectoriseCylinder(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                       TSegmentCallback segment, const TMat4& matrix);

}  // namespace kv
