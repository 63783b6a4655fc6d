/*
 * Turns polygons, slabs, three-dimensional elements and hatches into records for the DXF writer.
 * Simple shapes become one record handed back to the caller, while outlines with holes or too many
 * corners are cut by the solid kernel and their pieces sent on through SendEntity. Elements are
 * first vectorised into faces, which then leave as separate polygons or as one polyface mesh. A
 * hatch takes two steps that share one optional pattern: DxfHatchAnnounced tries to build it, and
 * DxfHatchFinish writes it or falls back to plain lines. Lengths are scaled by the divisor in the
 * shared export state.
 */
#include "dxf/export/solid_conversion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/ports/model3d.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/regions/polygon_triangulation.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/symbols.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/line_type_export.h"
#include "dxf/export/writer_dll.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/frames.h"
#include "geometry/matrices.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {
namespace {
namespace solid_conversion {

constexpr std::uint16_t kPieceSize = 4;  // the kernel's pieces have at most 4 vertices

// A zero or negative divisor counts as 1, so the divisions below cannot blow up or mirror the
// drawing.
double Divisor() {
  const double d = DxfExportState().divisor;
  return d > 0 ? d : 1;
}
// With a divisor of 1000, a length of 2500 becomes 2.5.
float Len(double v) { return static_cast<float>(v / Divisor()); }

// Numbers are compared after rounding, so a real of 0.6 or 1.4 counts as 1. A missing attribute or
// one of another type, even a string "1", gives false.
bool MarkedOne(const TEntityRecord& e, std::string_view name) {
  TAttributeRecord a;
  if (IsNilAddress(e.attrHead) || !FindAttribute(e.attrHead, name, a)) return false;
  switch (a.typ) {
    case kAttrInteger: return a.Int == 1;
    case kAttrReal: return std::lround(a.rl) == 1;
    case kAttrDistance: return std::lround(a.Dis) == 1;
    default: return false;
  }
}

// The common part of a record of the entity, its strings kept here.
struct TSolidCommon {
  std::string layer;
  std::string lineType;
  TDxfOutCommon c;
  explicit TSolidCommon(const TEntityRecord& e) {
    layer = ExportLayerName(e.layer);
    lineType = LineTypeExportName(e.linetype);
    c.layer = layer;
    c.lineType = lineType;
    c.lineTypeScale = Len(e.factor);
    c.colour = MappedExportColour(e.color);
  }
};

bool HasHoles(const TEntityRecord& e) { return !IsNilAddress(e.firstHole); }

// The unit vector from a towards b, as the point of a line is given its extrusion: scaled down by
// its largest component first, not normalised again within 1e-6 of unit length.
TVec3 ExtrusionFrom(const TVec3& a, const TVec3& b) {
  TVec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
  const float big = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  // For (0, 300, 400) this gives (0, 0.75, 1) of length 1.25, and the last step then gives (0,
  // 0.6, 0.8). A straight (0, 0, 3000) is already (0, 0, 1) here and is not divided again.
  if (big > 1) d = TVec3{d.x / big, d.y / big, d.z / big};
  const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  // Coinciding points have no direction, so the z axis is taken.
  if (length <= 0) return TVec3{0, 0, 1};
  if (std::fabs(length - 1) > 1e-6) d = TVec3{float(d.x / length), float(d.y / length), float(d.z / length)};
  return d;
}

// An upright rectangle that came from a line with thickness: P4 above P1 as P3 above P2.
bool IsLineWithThickness(const TEntityRecord& p) {
  // The differences are compared exactly, so a rectangle off by a rounding error is written as a
  // face instead. The corners (0,0,0), (1000,0,0), (1000,0,2500), (0,0,2500) pass: both rises are
  // 2500 and both runs 1000.
  if (p.npnts != 4 || HasHoles(p) || !MarkedOne(p, kVxLine)) return false;
  const TVec3 &p1 = p.poly[0], &p2 = p.poly[1], &p3 = p.poly[2], &p4 = p.poly[3];
  return p4.z - p1.z == p3.z - p2.z && p2.x - p1.x == p3.x - p4.x && p2.y - p1.y == p3.y - p4.y;
}

// P1 and P4 are taken into the frame whose z axis is the extrusion, where their z difference is
// the thickness. In the example above the extrusion is (0,0,1) and the thickness 2500 before
// scaling; the line itself runs from P1 to P2. The common part in k is changed for this record.
TDxfOutRecord LineWithThickness(const TEntityRecord& p, TSolidCommon& k) {
  const TVec3 d = ExtrusionFrom(p.poly[0], p.poly[3]);
  TMat4 inverse;
  if (!InvertMatrix(ArbitraryAxisMatrix(d), inverse)) SetIdentity(inverse);
  const TVec3 a = TransformPoint(p.poly[0], inverse);
  const TVec3 b = TransformPoint(p.poly[3], inverse);
  k.c.hasExtrusion = true;
  k.c.extrusion = {d.x, d.y, d.z};
  k.c.thickness = Len(double(b.z) - a.z);
  return DxfLine(k.c, ToExportUnits(p.poly[0]), ToExportUnits(p.poly[1]));
}

// Expects three or four vertices. A triangle repeats its third corner as the fourth, and its third
// edge flag with it. Bit i marks edge i as invisible, so a triangle with just its third edge
// hidden gets 4 + 8 = 12.
TDxfOutRecord Face(const TEntityRecord& p, TSolidCommon& k) {
  dxfout::TDxfPoint corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = ToExportUnits(p.poly[std::min(i, p.npnts - 1)]);
  std::int16_t invisible = 0;
  for (int i = 0; i < 4; ++i)
    if (!p.isln[std::min(i, p.npnts - 1)]) invisible = static_cast<std::int16_t>(invisible | (1 << i));
  k.c.thickness = 0;
  return DxfFace(k.c, corners, invisible);
}

// The outline with its holes cut by the kernel into pieces of at most four vertices, each handed
// to piece with its vertices and edge flags. A failing step ends it without further pieces.
template <class Piece>
void KernelPieces(const TEntityRecord& e, Piece&& piece) {
  const int n = std::clamp<int>(e.npnts, 0, kMaxPolygonVertices);
  if (n < 3) return;
  std::int32_t holeCount = 0, total = 0;
  CountPolygonPoints(e, holeCount, total);
  std::uint8_t flags[kMaxPolygonVertices];
  for (int i = 0; i < n; ++i) flags[i] = e.isln[i] ? 1 : 0;
  TSolidKernelPort& kernel = SolidKernelPort();
  std::int32_t handle = 0;
  // The kernel is told the number of holes and the total of points up front, before the holes
  // themselves follow. When this call fails there is no polygon to free, so the function simply
  // returns.
  if (!kernel.KernInitPolygon(handle, e.poly, flags, static_cast<std::uint16_t>(n),
                              static_cast<std::uint16_t>(holeCount), static_cast<std::uint16_t>(total)))
    return;
  bool sound = true;
  if (HasHoles(e))
    ForEachHole(RecordStoreOf(e), e.firstHole, [&](const TEntityRecord& hole) {
      const int m = std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices);
      std::uint8_t holeFlags[kMaxPolygonVertices];
      for (int i = 0; i < m; ++i) holeFlags[i] = hole.isln[i] ? 1 : 0;
      sound = kernel.KernAddHoleToPolygon(handle, hole.poly, holeFlags, static_cast<std::uint16_t>(m));
      return sound;
    });
  // Removing the holes comes after the last one is added and before the pieces are asked for; a
  // hole that failed skips both steps.
  sound = sound && kernel.KernRemoveHoles(handle);
  if (sound)
    kernel.EnumerateSolidFaces(
        [&](std::uint16_t count, const TVec3* points, const std::uint8_t* edgeFlags) {
          if (count < 1 || count > kMaxPolygonVertices || points == nullptr) return;
          piece(count, points, edgeFlags);
        },
        handle, kPieceSize);
  // Reached on success and failure alike once the polygon was set up, so the handle is not leaked.
  kernel.KernFreePolygon(handle);
}

// A polygon of the entity's layer and common fields: no hatch, no holes, no attributes.
TEntityRecord PlainPolygon(const TEntityRecord& from, TEntityType type) {
  // Starts as a full copy so layer, colour and line type carry over. Clearing the attributes keeps
  // a line marker from making a piece look like a line with thickness, and clearing the holes
  // keeps the piece from being cut again. The vertices are zeroed, so SetVertices has to follow.
  TEntityRecord p = from;
  p.type = type;
  p.hatched = false;
  p.attrHead = p.attrTail = NilAddress();
  p.firstHole = p.lastHole = NilAddress();
  p.npnts = 0;
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    p.poly[i] = TVec3{0, 0, 0};
    p.isln[i] = false;
  }
  return p;
}

// Points beyond the polygon limit are dropped. allVisible overrides the flags; without it, null
// flags hide each edge.
void SetVertices(TEntityRecord& p, int count, const TVec3* points, const std::uint8_t* flags, bool allVisible) {
  p.npnts = static_cast<std::int16_t>(std::min(count, kMaxPolygonVertices));
  for (int i = 0; i < p.npnts; ++i) {
    p.poly[i] = points[i];
    p.isln[i] = allVisible || (flags != nullptr && flags[i] != 0);
  }
}

// The faces the vectoriser hands back for one element, in drawing space.
struct TFaceRun {
  std::vector<TElementFace>* faces = nullptr;
};

// Expects targetData to point to a TFaceRun. The points are moved into drawing space here, and the
// edge flags are not kept, which is why these faces are later sent with visible edges.
void CollectFace(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                 bool, const TMat4& matrix) {
  auto& run = *static_cast<TFaceRun*>(ctx.targetData);
  const int n = std::clamp<int>(face.npnts, 0, kMaxPolygonVertices);
  TElementFace points(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) points[std::size_t(i)] = TransformPoint(face.poly[i], matrix);
  run.faces->push_back(std::move(points));
}

void SendFaceAsPolygon(const TEntityRecord& element, const TElementFace& face) {
  if (face.size() < 3) return;
  TEntityRecord p = PlainPolygon(element, TEntityType::polygon);
  SetVertices(p, static_cast<int>(face.size()), face.data(), nullptr, true);
  SendEntity(p);
}

// Does no range check: a face passes at most 4, and SendElementFaces compares the mesh sizes with
// the limit before it lets the mesh be written.
std::int16_t Count16(std::size_t n) { return static_cast<std::int16_t>(n); }

void SendHatchLineSegment(TDisplayContext&, const TVec3&, const TVec3&, std::int16_t, const TDrawAttributes&,
                          const TMat4&);
void SkipMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

// Points to the common part on the stack of HatchAsLines, so it is valid just while the hatch is
// being drawn.
struct THatchLineRun {
  TSolidCommon* common = nullptr;
};

// Works on a copy of the common part, so one segment's style does not leak into the next. The
// layer stays that of the hatched entity, while line type, scale and colour come from the
// segment's style.
void SendHatchLineSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t,
                          const TDrawAttributes& style, const TMat4& matrix) {
  auto& run = *static_cast<THatchLineRun*>(ctx.targetData);
  TDxfOutCommon c = run.common->c;
  const std::string lineType = LineTypeExportName(style.linetype);
  c.lineType = lineType;
  c.lineTypeScale = Len(style.factor);
  c.colour = MappedExportColour(style.color);
  c.hasExtrusion = false;
  c.thickness = 0;
  DxfAddVxadEntity(DxfLine(c, ToExportUnits(TransformPoint(from, matrix)), ToExportUnits(TransformPoint(to, matrix))));
}

}  // namespace solid_conversion
}  // namespace

// An empty result is not a failure: the pieces may already have gone out through SendEntity, or
// fewer than three vertices left nothing to write. The test for a line with thickness must come
// first, since such a rectangle has four corners and would also fit the face.
std::optional<TDxfOutRecord> ConvertPolygonForWriter(const TEntityRecord& polygon) {
  using namespace solid_conversion;
  TSolidCommon k(polygon);
  if (IsLineWithThickness(polygon)) return LineWithThickness(polygon, k);
  if ((polygon.npnts == 3 || polygon.npnts == 4) && !HasHoles(polygon)) return Face(polygon, k);
  if (polygon.npnts < 3) return std::nullopt;
  KernelPieces(polygon, [&](std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
    TEntityRecord piece = PlainPolygon(polygon, TEntityType::polygon);
    SetVertices(piece, count, points, flags, false);
    SendEntity(piece);
  });
  return std::nullopt;
}

void ConvertSlabForWriter(const TEntityRecord& slab) {
  using namespace solid_conversion;
  if (slab.npnts < 3) return;
  // The slab stores its thickness as a point, the displaced first vertex. With poly[0] at
  // (0,0,100) and thick at (0,0,300) the vector is (0,0,200).
  const TVec3 thickness = SubVec(slab.thick, slab.poly[0]);
  if (slab.npnts > 4 || HasHoles(slab)) {
    KernelPieces(slab, [&](std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
      TEntityRecord piece = PlainPolygon(slab, TEntityType::slab3d);
      SetVertices(piece, count, points, flags, false);
      // Each piece has its own first vertex, so the point is set anew: a piece starting at
      // (500,0,100) gets (500,0,300) in the example above. Keeping the slab's point would tilt the
      // piece.
      piece.thick = AddVec(piece.poly[0], thickness);
      SendEntity(piece);
    });
    return;
  }
  const int n = slab.npnts;
  TEntityRecord bottom = PlainPolygon(slab, TEntityType::polygon);
  SetVertices(bottom, n, slab.poly, nullptr, false);
  for (int i = 0; i < n; ++i) bottom.isln[i] = slab.isln[i];
  SendEntity(bottom);
  TEntityRecord top = bottom;
  for (int i = 0; i < n; ++i) top.poly[i] = AddVec(slab.poly[i], thickness);
  SendEntity(top);
  // A hidden edge gets no side face. The modulo closes the outline, so with four vertices edge 3
  // runs back to vertex 0; four visible edges give six polygons with top and bottom.
  for (int i = 0; i < n; ++i) {
    if (!slab.isln[i]) continue;
    const TVec3& a = slab.poly[i];
    const TVec3& b = slab.poly[(i + 1) % n];
    const TVec3 side[4] = {a, b, AddVec(b, thickness), AddVec(a, thickness)};
    TEntityRecord s = PlainPolygon(slab, TEntityType::polygon);
    SetVertices(s, 4, side, nullptr, true);
    SendEntity(s);
  }
}

// Hatching and attribute texts are switched off so that just the faces come back. CollectFace
// fills the local list through targetData, which must be set before the vectoriser runs, and the
// whole list is sent afterwards.
void ExplodeElementForWriter(const TEntityRecord& element) {
  using namespace solid_conversion;
  std::vector<TElementFace> faces;
  TFaceRun run{&faces};
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  ctx.hatching = 0;
  ctx.attributeTexts = 0;
  ctx.targetData = &run;
  TMat4 identity;
  SetIdentity(identity);
  VectoriseEntityFaces(ctx, element, identity, false, &CollectFace);
  SendElementFaces(element, faces, DxfExportState().elementsAsFaces);
  ShowInfoText("");
}

// With asFaces each face leaves as its own polygon. Otherwise faces of three or four corners share
// one mesh, larger ones still go out singly because a mesh face holds at most four corners, and
// those with fewer than three are dropped.
void SendElementFaces(const TEntityRecord& element, const std::vector<TElementFace>& faces, bool asFaces) {
  using namespace solid_conversion;
  if (asFaces) {
    for (const TElementFace& face : faces) SendFaceAsPolygon(element, face);
    return;
  }
  TMeshLists mesh;
  OpenMeshLists(mesh);
  // Faces the mesh takes, kept as they came in case the mesh outgrows its 16-bit counts.
  std::vector<const TElementFace*> inMesh;
  for (const TElementFace& face : faces) {
    if (face.size() > 4) {
      SendFaceAsPolygon(element, face);
      continue;
    }
    if (face.size() < 3) continue;
    TMeshFace f;
    f.count = Count16(face.size());
    for (std::size_t i = 0; i < face.size(); ++i) f.index[i] = AddMeshVertex(face[i], true, mesh);
    if (!AddMeshFace(f, mesh)) {
      ShowInfoMessage(kMeshFaceFailedMessage);
      continue;
    }
    // Pointers are enough here, since the caller's list is not changed while they are in use.
    inMesh.push_back(&face);
  }
  // The mesh is written whole or not at all. Past the limit its faces go out as polygons instead;
  // the larger faces were already sent above and are not repeated.
  if (mesh.vertices.size() > std::size_t(kMeshListMost) || mesh.faces.size() > std::size_t(kMeshListMost)) {
    for (const TElementFace* face : inMesh) SendFaceAsPolygon(element, *face);
  } else {
    WritePolyfaceMesh(element, mesh);
  }
  CloseMeshLists(mesh);
}

// The records must follow in this order: header, vertices, faces, end of sequence. With two
// vertices or fewer no face is possible and nothing is written.
void WritePolyfaceMesh(const TEntityRecord& element, const TMeshLists& mesh) {
  using namespace solid_conversion;
  if (mesh.vertices.size() <= 2) return;
  TSolidCommon k(element);
  k.c.hasExtrusion = false;
  k.c.thickness = 0;
  DxfAddVxadEntity(DxfPolylineHeader(k.c, 64, Count16(mesh.vertices.size()), Count16(mesh.faces.size()), 0));
  for (const TVec3& v : mesh.vertices) DxfAddVxadEntity(DxfVertex(k.c, 192, ToExportUnits(v), 0));
  for (const TMeshFace& f : mesh.faces) {
    std::vector<std::int16_t> corners;
    // Mesh indices start at 0 but the file counts vertices from 1, so index 0 is written as 1.
    for (int i = 0; i < f.count; ++i) corners.push_back(static_cast<std::int16_t>(f.index[i] + 1));
    DxfAddVxadEntity(DxfFaceVertex(k.c, corners));
  }
  DxfAddVxadEntity(DxfSeqEnd(k.c));
}

// Gives no record when the header is missing, the entity is marked as a point, or the pattern does
// not fit the writer's record; DxfHatchFinish then decides what happens. Angles are in radians.
std::optional<TDxfOutRecord> ConvertHatchForWriter(const TEntityRecord& entity) {
  using namespace solid_conversion;
  TAttributeRecord headerAttribute;
  if (!ReadHatchHeaderAttribute(entity, headerAttribute) || MarkedOne(entity, kVxPoint)) return std::nullopt;
  THatchHeader header;
  ReadHatchHeader(headerAttribute, header);
  std::string name(HatchHeaderName(header));
  const std::size_t first = name.find_first_not_of(' ');
  // Trims spaces at both ends: "  BRICK " keeps 5 characters from position 2. A name of spaces
  // alone becomes empty.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  const double a = header.angle;
  double s = header.scale / Divisor();
  // A zero scale would collapse the pattern's offsets and dashes to nothing. The replacement
  // reaches the record as 1, because the scale is multiplied by 100 there.
  if (s == 0) s = 0.01;
  std::vector<TDxfHatchFamily> families;
  TRecordStore& store = RecordStoreOf(entity);
  const std::int32_t limit = PathWalkLimit(store);
  TAttributeRecord family;
  TEntityAddress at = entity.attrHead;
  // The walk limit ends the loop even if the attribute chain runs in a circle.
  for (std::int32_t n = 0; n < limit && !IsNilAddress(at) && FindHatchLineAttribute(store, at, family); ++n) {
    // The stored count as it stands: more dashes than the record's slots cannot be written.
    THatchLine line;
    DecodeHatchLine(reinterpret_cast<const std::uint8_t*>(family.str.ch), family.str.len, line);
    if (line.dashCount < 0 || line.dashCount > dxfout::kMaxHatchDashes) return std::nullopt;
    TDxfHatchFamily f;
    const double angle = line.angle + a;
    f.angle = static_cast<float>(angle);
    const double ca = std::cos(a), sa = std::sin(a), cf = std::cos(angle), sf = std::sin(angle);
    // The base point turns with the hatch angle alone, while the offset turns with the family's
    // full angle. At a hatch angle of 90 degrees and scale 2, origin (1,0) becomes (0,2); for a
    // full angle of 90 degrees, offset (0,3) becomes (-6,0).
    f.baseX = static_cast<float>((line.origin.x * ca - line.origin.y * sa) * s);
    f.baseY = static_cast<float>((line.origin.x * sa + line.origin.y * ca) * s);
    f.offsetX = static_cast<float>((line.offset.x * cf - line.offset.y * sf) * s);
    f.offsetY = static_cast<float>((line.offset.x * sf + line.offset.y * cf) * s);
    for (int i = 0; i < line.dashCount; ++i) {
      const float dash = static_cast<float>(line.dashes[std::size_t(i)] * s);
      // The sign carries the pen: with scale 0.1 a stored 5 becomes 0.5 when drawn and -0.5 as a
      // gap.
      f.dashes.push_back(line.pen[std::size_t(i)] == 1 ? dash : -dash);
    }
    families.push_back(std::move(f));
    at = NextAttribute(family);
  }
  TSolidCommon k(entity);
  k.c.thickness = 0;
  TDxfOutRecord record(dxfout::kHatchPattern, k.c);
  // More families than the record's hundred slots cannot be written either.
  if (!DxfHatchPattern(k.c, name, static_cast<float>(a), static_cast<float>(s * 100), families, record))
    return std::nullopt;
  return record;
}

// Lets the hatch port draw the pattern and writes each segment straight to the writer as a line;
// markers are skipped. An entity without a hatch or without a hatch header writes nothing.
void HatchAsLines(const TEntityRecord& entity, const TMat4& matrix) {
  using namespace solid_conversion;
  TAttributeRecord header;
  if (!entity.hatched || !ReadHatchHeaderAttribute(entity, header)) return;
  TSolidCommon k(entity);
  THatchLineRun run{&k};
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  ctx.targetData = &run;
  HatchPort().HatchEntity(ctx, entity, 0, &SkipMarker, &SendHatchLineSegment, matrix, false);
}

// True means that the boundary record is already written and the pattern is waiting, so
// DxfHatchFinish must follow with the same pattern. Below version 14 the pattern stays empty,
// which sends the hatch down the path of plain lines.
bool DxfHatchAnnounced(const TEntityRecord& entity, std::optional<TDxfOutRecord>& pattern) {
  using namespace solid_conversion;
  pattern.reset();
  if (!entity.hatched || DxfExportState().version < 14) return false;
  pattern = ConvertHatchForWriter(entity);
  if (!pattern) return false;
  TSolidCommon k(entity);
  DxfAddVxadEntity(DxfHatchBoundary(k.c));
  return true;
}

// Relies on the pattern left by DxfHatchAnnounced: a filled one is written as it is, an empty one
// means lines. The exception for point fills holds from version 14 on; with version 12 such a
// hatch still goes to HatchAsLines.
void DxfHatchFinish(const TEntityRecord& entity, std::optional<TDxfOutRecord>& pattern) {
  if (!entity.hatched) return;
  if (pattern) {
    DxfAddVxadEntity(*pattern);
    return;
  }
  // Versions without hatches, and patterns the record cannot hold, go as lines. A hatch marked as
  // a point fill has no pattern to write.
  if (DxfExportState().version >= 14 && solid_conversion::MarkedOne(entity, kVxPoint)) return;
  TMat4 identity;
  SetIdentity(identity);
  HatchAsLines(entity, identity);
}

}  // namespace kv
