#pragma once
// The drawing's planar and solid objects as writer records: polygons as faces, lines with
// thickness or the kernel's pieces; slabs as bottom, top and sides; the other 3D elements as
// separate faces or one polyface mesh (DXFOUT_ELEMENTE); hatches as hatch records, or as lines
// for the versions without hatches and for patterns the record cannot hold.
#include <optional>
#include <vector>

#include "database/records/entity_record.h"
#include "dxf/export/mesh_lists.h"
#include "dxf/export/writer_records.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::string_view kVxLine = "VX_LINE";
inline constexpr std::int16_t kMeshFaceFailedMessage = Msg(2108);

// A polygon (type 14) as one line with thickness or one face; none for fewer than 3 vertices and
// for a polygon of more than 4 vertices or with holes, whose kernel pieces are sent as polygons.
std::optional<TDxfOutRecord> ConvertPolygonForWriter(const TEntityRecord& polygon);
// A slab (type 23): bottom, top and sides sent as polygons; pieces of the kernel as slabs.
void ConvertSlabForWriter(const TEntityRecord& slab);
// A 3D element's faces, as polygons or as one polyface mesh.
void ExplodeElementForWriter(const TEntityRecord& element);

// One face of an element, its vertices in drawing space.
using TElementFace = std::vector<TVec3>;
// The faces of the element: with asFaces each as a polygon; otherwise faces of 3 or 4 vertices
// into one polyface mesh and the others as polygons. A mesh whose vertices or faces exceed what
// its 16-bit counts and indexes hold is written as separate faces instead.
void SendElementFaces(const TEntityRecord& element, const std::vector<TElementFace>& faces, bool asFaces);
// The mesh as polyface header, vertices, faces and end; nothing for fewer than 3 vertices.
void WritePolyfaceMesh(const TEntityRecord& element, const TMeshLists& mesh);

// The hatch pattern record (kind 1501) of a hatched entity; none without a hatch header, for an
// entity marked "VX_POINT", or for a pattern of more than 100 families or 6 dashes a family.
std::optional<TDxfOutRecord> ConvertHatchForWriter(const TEntityRecord& entity);
// The entity's hatch as line records on its layer.
void HatchAsLines(const TEntityRecord& entity, const TMat4& matrix);
// The outline records of a hatched circle, polygon or polyline (sendBoundary) and its hatch: from
// version 14 announcement, outline and pattern record; before it, and for a pattern the record
// cannot hold, the outline and the hatch as lines.
template <class SendBoundary>
void SendWithHatch(const TEntityRecord& entity, SendBoundary&& sendBoundary);

// ---- inline ----
bool DxfHatchAnnounced(const TEntityRecord& entity, std::optional<TDxfOutRecord>& pattern);
void DxfHatchFinish(const TEntityRecord& entity, std::optional<TDxfOutRecord>& pattern);

template <class SendBoundary>
void SendWithHatch(const TEntityRecord& entity, SendBoundary&& sendBoundary) {
  std::optional<TDxfOutRecord> pattern;
  DxfHatchAnnounced(entity, pattern);
  sendBoundary();
  DxfHatchFinish(entity, pattern);
}

}  // namespace kv
