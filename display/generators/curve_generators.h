#pragma once
// The generators of the free-form curves and the curved surfaces: Bezier curves (type 3) and
// B-splines (9) as a fixed number of segments at the height of their base, and the torus (19), the
// dome (20), the Bezier surface (21) and the surface of revolution (26) as wire frames of rings and
// the meridians that join each ring to the one before.
//
// Counts and angles come from drawings, so each is bounded before it drives a loop: a division
// below 1 takes the view's least count, stations are counted by index in double (at most one turn
// and 10,000 stations to a turn), an angle that is not finite draws no curve, a control-point count
// beyond the record's table counts as its size and a B-spline order is clamped to 1..count. A
// ring keeps as many points as it has stations, so any division draws every station.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

void VectoriseSplineCurve(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                          TSegmentCallback segment, const TMat4& matrix);
// In a plain plan view of a torus lying flat only the upper half of its tube is drawn.
void VectoriseTorus(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                    TSegmentCallback segment, const TMat4& matrix);
void VectoriseDome(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix);
// A division of 0 gives the single station 0 in that direction, a negative one nothing.
void VectoriseBezierSurface(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);
// The profile chain is walked at most the store's slot count of vertices: a damaged chain that
// runs round a cycle still ends.
void VectoriseRevolutionSurface(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                                TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);

void RegisterCurveGenerators();

}  // namespace kv
