#pragma once
// The faces of the flat solids for hidden lines and shading: polygons (with their holes; while
// rendering cut into pieces by the solid kernel), slabs (sides, bottom and top, the holes before
// each cap) and skew boxes (six quads). Vertices stay in entity coordinates, the caller's matrix
// goes with them.
#include "database/records/entity_record.h"
#include "display/pipeline/vectorise.h"

namespace kv {

void PolygonFaces(TDisplayContext& ctx, const TEntityRecord& polygon, const TMat4& matrix, bool withNormals,
                  TFaceCallback face);
void SlabFaces(TDisplayContext& ctx, const TEntityRecord& slab, const TMat4& matrix, bool withNormals,
               TFaceCallback face);
void SlabFrontFaces(TDisplayContext& ctx, const TEntityRecord& slab, const TMat4& matrix, bool withNormals,
                    TFaceCallback face);
void SkewBoxFaces(TDisplayContext& ctx, const TEntityRecord& box, const TMat4& matrix, bool withNormals,
                  TFaceCallback face);
void SkewBoxFrontFaces(TDisplayContext& ctx, const TEntityRecord& box, const TMat4& matrix, bool withNormals,
                       TFaceCallback face);

void RegisterFlatSolidFaceGenerators();

}  // namespace kv
