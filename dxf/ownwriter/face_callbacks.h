#pragma once
// The five callbacks through which the own DXF writer and the VRML export hand the pieces of an
// object back to their face and slab writers: marker and segment of the vectoriser, the face of the
// face vectoriser, and the polygon and slab pieces of the solid kernel. The writer is the current
// export context (CurrentDxfWriter); all five do nothing without one or once it has stopped.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

void OwnWriterMarkerCallback(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                             const TDrawAttributes& attributes, const TMat4& matrix);
// Transforms its ends and writes nothing: the dimension point blocks get no lines.
void OwnWriterSegmentCallback(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                              const TDrawAttributes& attributes, const TMat4& matrix);
// A face of the face vectoriser as a polygon (type 14, its colour kept, every edge visible) to the
// face writer. The writer is the context's targetData.
void OwnWriterFaceCallback(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord& normals,
                           std::uint8_t closed, std::uint8_t side, bool withNormals, const TMat4& matrix);
// A kernel piece of a polygon, with the source's common fields, to the face writer.
void OwnWriterPolygonPieceCallback(std::uint16_t count, const TVec3* vertices, const std::uint8_t* edgeFlags,
                                   const TEntityRecord& source);
// A kernel piece of a slab, keeping the source slab's thickness vector, to the slab writer.
void OwnWriterSlabPieceCallback(std::uint16_t count, const TVec3* vertices, const std::uint8_t* edgeFlags,
                                const TEntityRecord& source);

}  // namespace kv
