#pragma once
// The generators of the straight entities and the point: line (type 1), 3D line (8), auxiliary
// line (31), point (5), and the carcass (30), which draws nothing of its own.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"

namespace kv {

// pt1 to pt2 as a 2D line between their heights (EmitPlanLine).
void VectoriseLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix);
void VectoriseLine3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                     TSegmentCallback segment, const TMat4& matrix);
// The endless construction line through pt1 and pt2: the stretch across the view window made
// three times as long, and with markPoints a tick at every repetition of pt2 - pt1 in the view
// when fewer than 1000 of them are.
void VectoriseAuxLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix);
// One marker of the point's own kind, when the context draws points.
void VectorisePoint(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                    TSegmentCallback segment, const TMat4& matrix);
void VectoriseCarcass(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix);

}  // namespace kv
