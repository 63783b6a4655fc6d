#pragma once
// The generators of the faceted and conical solids and the spline contour as wire frames: polygons
// (type 14) and slabs (23) with their holes, skew boxes (22), cones (17), truncated cones (24) and
// contours (18). Counts and angles read from the record are bounded before they drive a loop.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

void VectorisePolygon(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix);
void VectoriseSlab(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix);
void VectoriseSkewBox(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix);
void VectoriseCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix);
void VectoriseTruncatedCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);
void VectoriseContour(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix);

void RegisterSolidGenerators();

}  // namespace kv
