#pragma once
// The generators of the probe walk: each reports the points that characterise an entity (ends,
// corners, vertices, centres, the stations of its curves) through the probe callback, one at a
// time, with the matrix they are given in. Generators without a frame of their own report entity
// coordinates with the walk matrix; those with one (circles, ellipses, the solids) report in their
// frame with the frame times the walk matrix, and raise the context's xformDepth while they do, as
// every wall-family generator does.
//
// Chains below an entity (holes, path vertices, sub-contours, wall items, dimension items) are
// walked at most the store's slot count of records, and a record that cannot be read ends its
// chain. Symbol inserts and reference drawings are walked by ProbeEntity itself; types 0, 15, 27
// to 31 and 37 and above report nothing.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

// Registers every probe generator with ProbeEntity.
void RegisterProbeGenerators();

// Lines, points, texts, dimensions, curves by their control points, contours, Bezier surfaces,
// skew boxes, polygons and slabs with their holes.
void ProbeLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix);
void ProbeLine3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                 const TMat4& matrix);
void ProbePoint(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                const TMat4& matrix);
void ProbeText(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix);
void ProbeDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                    const TMat4& matrix);
void ProbeControlPoints(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix);
void ProbeContour(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix);
void ProbeBezierSurface(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix);
void ProbeSkewBox(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix);
void ProbePolygon(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix);
void ProbeSlab(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix);

// The round entities: circles and arcs, ellipses, 3D arcs, cylinders, cones, truncated cones,
// tori, domes and surfaces of revolution.
void ProbeCircleArc(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                    const TMat4& matrix);
void ProbeEllipse(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix);
void ProbeArc3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                const TMat4& matrix);
void ProbeCylinder(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                   const TMat4& matrix);
void ProbeCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix);
void ProbeTruncatedCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix);
void ProbeTorus(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                const TMat4& matrix);
void ProbeDome(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix);
void ProbeRevolution(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                     const TMat4& matrix);

// Polylines with their sub-contours; arc segments by their stations while the context expands
// bulges.
void ProbePolyline(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                   const TMat4& matrix);

// The wall family, in the coordinates of their axes: walls with their openings and junctions,
// openings, junctions, roof cuts, and wall dimensions (their lines and recess items).
void ProbeWall(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix);
void ProbeWallOpening(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                      const TMat4& matrix);
void ProbeWallJunction(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                       const TMat4& matrix);
void ProbeWallRoof(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                   const TMat4& matrix);
void ProbeWallDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix);

}  // namespace kv
