/*
 * Rebuilds each face or kernel piece it is handed as a new polygon or slab record and passes it to
 * WriteVrmlFace or WriteVrmlSlab together with the writer's current layer. The piece callbacks get
 * no display context, so CurrentDxfWriter must be set before the solid kernel runs. The layer must
 * be set beforehand too, since no callback here sets it.
 */
#include "dxf/ownwriter/face_callbacks.h"

#include <algorithm>

#include "dxf/ownwriter/dxf_writer.h"
#include "dxf/vrml/vrml_export.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
namespace face_callbacks {

// A record of the source's common fields: no hatch, holes, attributes or vertices.
TEntityRecord Piece(const TEntityRecord& source, TEntityType type, std::uint16_t count, const TVec3* vertices,
                    const std::uint8_t* edgeFlags) {
  TEntityRecord p = source;
  p.type = type;
  p.hatched = false;
  // The copied chain addresses still belong to the source; left in place, the piece would claim
  // its attributes and holes.
  p.attrHead = p.attrTail = NilAddress();
  p.firstHole = p.lastHole = NilAddress();
  p.npnts = static_cast<std::int16_t>(std::min<int>(count, kMaxPolygonVertices));
  // Runs over the full array, not just npnts, so no source vertex is left behind the piece's own.
  // Null edgeFlags leave isln false throughout.
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    p.poly[i] = i < p.npnts ? vertices[i] : TVec3{0, 0, 0};
    p.isln[i] = i < p.npnts && edgeFlags != nullptr && edgeFlags[i] != 0;
  }
  return p;
}

TDxfWriter* Running() {
  TDxfWriter* w = CurrentDxfWriter();
  return w != nullptr && !w->Stopped() ? w : nullptr;
}

}  // namespace face_callbacks
}  // namespace

void OwnWriterMarkerCallback(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&,
                             const TMat4&) {}

void OwnWriterSegmentCallback(TDisplayContext&, const TVec3& from, const TVec3& to, std::int16_t,
                              const TDrawAttributes&, const TMat4& matrix) {
  if (!face_callbacks::Running()) return;
  (void)TransformPoint(from, matrix);
  (void)TransformPoint(to, matrix);
}

void OwnWriterFaceCallback(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t,
                           std::uint8_t, bool, const TMat4& matrix) {
  auto* w = static_cast<TDxfWriter*>(ctx.targetData);
  // Without targetData the current export context takes over.
  if (w == nullptr) w = CurrentDxfWriter();
  if (w == nullptr || w->Stopped()) return;
  TEntityRecord p = face;
  p.type = TEntityType::polygon;
  p.hatched = false;
  p.attrHead = p.attrTail = NilAddress();
  p.firstHole = p.lastHole = NilAddress();
  p.npnts = static_cast<std::int16_t>(std::clamp<int>(p.npnts, 0, kMaxPolygonVertices));
  for (int i = 0; i < p.npnts; ++i) {
    p.poly[i] = TransformPoint(p.poly[i], matrix);
    p.isln[i] = true;
  }
  WriteVrmlFace(*w, p, w->layer);
}

void OwnWriterPolygonPieceCallback(std::uint16_t count, const TVec3* vertices, const std::uint8_t* edgeFlags,
                                   const TEntityRecord& source) {
  TDxfWriter* w = face_callbacks::Running();
  if (w == nullptr || vertices == nullptr) return;
  WriteVrmlFace(*w, face_callbacks::Piece(source, TEntityType::polygon, count, vertices, edgeFlags), w->layer);
}

void OwnWriterSlabPieceCallback(std::uint16_t count, const TVec3* vertices, const std::uint8_t* edgeFlags,
                                const TEntityRecord& source) {
  TDxfWriter* w = face_callbacks::Running();
  if (w == nullptr || vertices == nullptr || count == 0) return;
  // thick is a point, not a vector, so it has to move with the first vertex. With poly[0] at
  // (10,0,0) and thick at (10,0,5) the vector is (0,0,5); a piece starting at (20,0,0) gets thick
  // (20,0,5).
  const TVec3 thickness = SubVec(source.thick, source.poly[0]);
  TEntityRecord slab = face_callbacks::Piece(source, TEntityType::slab3d, count, vertices, edgeFlags);
  slab.thick = AddVec(slab.poly[0], thickness);
  WriteVrmlSlab(*w, slab, w->layer);
}

}  // namespace kv
