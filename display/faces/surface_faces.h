#pragma once
// The faces of the curved surfaces for hidden lines and shading: domes (rings of quads, closed
// at a pole by triangles), Bezier surfaces (two triangles per grid cell, the diagonals hidden)
// and contours (one open edge line per span).
#include "database/records/entity_record.h"
#include "display/pipeline/vectorise.h"

namespace kv {

void DomeFaces(TDisplayContext& ctx, const TEntityRecord& dome, const TMat4& matrix, bool withNormals,
               TFaceCallback face);
void BezierSurfaceFaces(TDisplayContext& ctx, const TEntityRecord& surface, const TMat4& matrix, bool withNormals,
                        TFaceCallback face);
void ContourFaces(TDisplayContext& ctx, const TEntityRecord& contour, const TMat4& matrix, bool withNormals,
                  TFaceCallback face);

// A contour span is sampled in at most this many steps.
inline constexpr int kMaxContourFaceSteps = 35;

void RegisterSurfaceFaceGenerators();

}  // namespace kv
