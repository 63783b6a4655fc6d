/*
 * Turns the reader's polylines into drawing entities. A classic polyline arrives in pieces, so its
 * header, vertices and end record work on one pending state: the start fills it, the vertices
 * gather in it, and the end stores the result and empties it. A light-weight polyline arrives
 * whole and is converted in one call, its associated hatches first and the outline after them.
 * Both ways build a path chain in the drawing store for 2D shapes, and that chain must be freed by
 * hand whenever the entity meant to own it is not stored.
 */
#include "dxf/import/polyline_import.h"

#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/hatch_import.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_symbols.h"
#include "dxf/import/reader_dll.h"
#include "dxf/import/record_reading.h"
#include "foundation/core/context.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// Header flags.
constexpr int kPolyClosed = 1, kPolyCurveFit = 2, kPolySplineFit = 4, kPoly3d = 8, kPolyMesh = 16;
constexpr int kPolyMeshClosedN = 32, kPolyFaceMesh = 64;
// Vertex flags.
constexpr int kVertexCurveFit = 1, kVertexSplineFit = 8, kVertexMesh = 64, kVertexFace = 128;

// What is known of the classic polyline between its header and its end record. The vertices stay
// in file order, because faces and meshes address them by position. The entity supplies the style
// of whatever is stored from it.
struct TPendingPolyline {
  bool pending = false;
  std::int16_t flags = 0, meshM = 0, meshN = 0;
  float elevation = 0, thickness = 0;
  TEntityRecord entity;
  std::vector<TDxfChainVertex> vertices;
};

// The state lives in the current context, so the calls for header, vertex and end must run under
// the same one.
TPendingPolyline& PendingDxfPolyline() { return Ctx().State<TPendingPolyline>(); }

// A polygon of the pending polyline's style from three or four corners.
TEntityRecord PendingDxfPolygon(const TPendingPolyline& p) {
  TEntityRecord f;
  InitEntityRecord(f, TEntityType::polygon);
  f.color = p.entity.color;
  f.linetype = p.entity.linetype;
  f.factor = p.entity.factor;
  f.layer = p.entity.layer;
  return f;
}

// Edge k runs from corner k to the next corner, and from the last back to the first. The edge
// numbered hiddenEdge gets a false isln, the other two a true one.
bool StoreDxfTriangle(const TPendingPolyline& p, const TVec3& a, const TVec3& b, const TVec3& c, int hiddenEdge) {
  TEntityRecord f = PendingDxfPolygon(p);
  f.npnts = 3;
  f.poly[0] = a;
  f.poly[1] = b;
  f.poly[2] = c;
  for (int k = 0; k < 3; ++k) f.isln[k] = k != hiddenEdge;
  return StoreImportedEntity(f);
}

// Stores one face of a face mesh at once, so the vertices it names must have been added before it.
// The indices count from 1, and a negative one hides the edge that starts at that corner: -3 takes
// the third vertex and clears isln there.
bool StoreFaceRecord(const TPendingPolyline& p, const dxfin::TDxfEntityRecord& r) {
  const int corners = DxfRecordValue<std::int16_t>(r, dxfin::at::kFaceCorners);
  if (corners < 3) return false;
  TEntityRecord f = PendingDxfPolygon(p);
  const int n = static_cast<int>(p.vertices.size());
  int used = 0;
  for (int k = 0; k < std::min(corners, 4); ++k) {
    const int index = DxfRecordValue<std::int16_t>(r, dxfin::at::kFaceIndices + 2 * k);
    const int at = std::abs(index);
    if (at < 1 || at > n) {
      // A bad index among the first three corners drops the face, while a bad fourth one leaves a
      // triangle.
      if (k < 3) return false;
      break;
    }
    f.poly[k] = p.vertices[at - 1].point;
    f.isln[k] = index > 0;
    ++used;
  }
  f.npnts = static_cast<std::int16_t>(used);
  return StoreImportedEntity(f);
}

// Splits a grid of m rows by n columns into two triangles per cell. Answers true when at least one
// triangle was stored.
bool StoreDxfMesh(const TPendingPolyline& p) {
  const int m = p.meshM, n = p.meshN;
  const int count = static_cast<int>(p.vertices.size());
  if (m < 1 || n < 1) return false;
  const auto at = [&](int i, int j, TVec3& out) {
    // The vertices lie row by row, i and j counting from 1. With n = 4, row 2 and column 3 give
    // index 7, which is element 6 of the vector.
    const int index = (i - 1) * n + j;
    if (index < 1 || index > count) return false;
    out = p.vertices[index - 1].point;
    return true;
  };
  // A closed direction has one more step, from the last line back to the first. An open grid of 3
  // by 4 has 2 * 3 = 6 cells, and one closed both ways has 3 * 4 = 12.
  const int rows = (p.flags & kPolyClosed) ? m : m - 1;
  const int columns = (p.flags & kPolyMeshClosedN) ? n : n - 1;
  bool any = false;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= columns; ++j) {
      const int i1 = i == m ? 1 : i + 1, j1 = j == n ? 1 : j + 1;
      TVec3 a, b, c, d;
      // A cell with a corner beyond the vertices received is left out, so a short list still gives
      // the cells it covers.
      if (!at(i, j, a) || !at(i, j1, b) || !at(i1, j, c) || !at(i1, j1, d)) continue;
      // The cell's diagonal b-c is edge 1 of the first triangle and edge 2 of the second. Hiding
      // it in both leaves only the cell's outline.
      any |= StoreDxfTriangle(p, a, b, c, 1);
      any |= StoreDxfTriangle(p, b, d, c, 2);
    }
  return any;
}

bool Store3dLines(const TPendingPolyline& p) {
  const std::size_t n = p.vertices.size();
  bool any = false;
  const auto line = [&](const TVec3& a, const TVec3& b) {
    TEntityRecord l;
    InitEntityRecord(l, TEntityType::line3);
    l.color = p.entity.color;
    l.linetype = p.entity.linetype;
    l.factor = p.entity.factor;
    l.layer = p.entity.layer;
    l.pt1 = a;
    l.pt2 = b;
    any |= StoreImportedEntity(l);
  };
  for (std::size_t i = 0; i + 1 < n; ++i) line(p.vertices[i].point, p.vertices[i + 1].point);
  // The closing line needs two vertices at least, or it would run from a point to itself.
  if ((p.flags & kPolyClosed) && n > 1) line(p.vertices[n - 1].point, p.vertices[0].point);
  return any;
}

// Works on a copy of the prepared entity, so the pending one never refers to the chain built here.
// Once the entity is stored the chain belongs to it; until then it has to be freed here.
bool Store2dPolyline(TPendingPolyline& p) {
  TEntityRecord e = p.entity;
  if (!BuildDxfPathChain(p.vertices, (p.flags & kPolyClosed) != 0, e.firstVertex, e.lastVertex)) return false;
  e.pclos = (p.flags & kPolyClosed) != 0;
  // The top lies the thickness above the base, as for every other imported entity.
  e.base = p.elevation;
  e.hite = p.elevation + p.thickness;
  if (StoreImportedEntity(e)) return true;
  FreePathChain(DrawingStore(), e.firstVertex, e.lastVertex);
  return false;
}

// The insert takes colour and layer from the source, but line type 1 and factor 1, since the
// member inside the definition carries its own.
TEntityRecord DxfInsertOf(const TEntityRecord& source, const std::string& name, const TMat4& m) {
  TEntityRecord insert;
  InitEntityRecord(insert, TEntityType::symbol);
  insert.color = source.color;
  insert.layer = source.layer;
  insert.linetype = 1;
  insert.factor = 1.0f;
  insert.symname = TShortString(name);
  insert.modmat = m;
  return insert;
}

}  // namespace

std::vector<TDxfChainVertex> DxfLwVertices(const dxfin::TDxfEntityRecord& r, std::size_t at) {
  // The list walked as DxfListOffsets walks it, the vertices taken on the way.
  std::vector<TDxfChainVertex> out;
  std::uint32_t offset = DxfRecordValue<std::uint32_t>(r, at);
  std::uint32_t previous = 0;
  while (offset >= dxfin::kEntityRecordSize && static_cast<int>(out.size()) < kDxfListNodeLimit) {
    // Offsets must grow along the list, so a damaged link that points back ends the walk instead
    // of going round in it.
    if (!out.empty() && offset <= previous) break;
    const auto v = DxfRecordValue<dxfin::TDxfLwVertex>(r, offset);
    // A bulge that is not a finite number makes the segment straight.
    out.push_back({DxfInVec(v.point), std::isfinite(v.bulge) ? v.bulge : 0.0f});
    previous = offset;
    // The link to the next vertex lies 24 bytes into the node, behind the vertex's own values.
    // Zero ends the list, being smaller than a record.
    offset = DxfRecordValue<std::uint32_t>(r, offset + 24);
  }
  return out;
}

bool BuildDxfPathChain(const std::vector<TDxfChainVertex>& vertices, bool closed, TEntityAddress& head,
                       TEntityAddress& tail) {
  SetNilAddress(head);
  SetNilAddress(tail);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    TPathCursor cursor;
    InitPathCursor(cursor);
    cursor.pnt = vertices[i].point;
    // With three vertices the third one's bulge counts only when the path is closed, as only then
    // does a segment start there.
    const bool lastOpen = i + 1 == vertices.size() && !closed;
    if (!lastOpen && IsArcBulge(vertices[i].bulge)) {
      cursor.kind = kSegmentArc;
      cursor.bulge = vertices[i].bulge;
    }
    if (!AppendPathVertex(cursor, head, tail)) {
      ReportEntityNotStored();
      FreePathChain(DrawingStore(), head, tail);
      return false;
    }
  }
  // An empty list answers false too, with both addresses nil and nothing reported.
  return !vertices.empty();
}

bool StartPendingPolyline(const dxfin::TDxfEntityRecord& header, const TEntityRecord& prepared) {
  TPendingPolyline& p = PendingDxfPolyline();
  // A polyline still pending from before, for want of an end record, is dropped here without being
  // stored.
  p = TPendingPolyline{};
  p.pending = true;
  p.flags = DxfRecordValue<std::int16_t>(header, dxfin::at::kPolylineFlags);
  p.meshM = DxfRecordValue<std::int16_t>(header, dxfin::at::kMeshM);
  p.meshN = DxfRecordValue<std::int16_t>(header, dxfin::at::kMeshN);
  p.elevation = DxfRecordValue<float>(header, dxfin::at::kElevation);
  p.thickness = header.thickness;
  if (!std::isfinite(p.elevation)) p.elevation = 0;
  if (!std::isfinite(p.thickness)) p.thickness = 0;
  p.entity = prepared;
  return true;
}

// Adds a vertex, or stores a face straight away, depending on the flags. Without a pending
// polyline the record is refused.
bool AddPendingVertex(const dxfin::TDxfEntityRecord& r) {
  TPendingPolyline& p = PendingDxfPolyline();
  if (!p.pending) return false;
  const int f = p.flags;
  const int v = DxfRecordValue<std::int16_t>(r, dxfin::at::kVertexFlags);
  // A fitted polyline also carries the control points it was fitted from. For header flags 4 + 16
  // a vertex with flag 8 is used and one without it is not; a polyline without fitting uses them
  // all.
  const bool used = !(f & (kPolyCurveFit | kPolySplineFit)) || ((v & kVertexSplineFit) && (f & kPolySplineFit)) ||
                    ((v & kVertexCurveFit) && (f & kPolyCurveFit));
  const TVec3 point = DxfRecordVec(r, dxfin::at::kVertexPoint);
  // Every vertex counts for the faces' indices; a chain never outgrows what a count can name.
  if (p.vertices.size() >= static_cast<std::size_t>(kDxfListNodeLimit) && !(v & kVertexFace && !(v & kVertexMesh)))
    return false;
  // Both flags together (64 + 128) mark a corner point of a face mesh, while 128 alone marks a
  // face that names such points.
  if (v & kVertexFace) {
    if (v & kVertexMesh) {
      if (used) p.vertices.push_back({point, 0});
      return true;
    }
    return StoreFaceRecord(p, r);
  }
  if (f & kPolyMesh) {
    if (used) p.vertices.push_back({point, 0});
  } else if (f & kPoly3d) {
    p.vertices.push_back({point, 0});
  } else {
    const float bulge = DxfRecordValue<float>(r, dxfin::at::kBulge);
    p.vertices.push_back({point, std::isfinite(bulge) ? bulge : 0.0f});
  }
  return true;
}

// The 2D case is the one with none of the three kind flags. A face mesh has no branch here, as its
// faces were stored when their records came, so the answer for it is false.
bool FinishPendingPolyline() {
  TPendingPolyline& p = PendingDxfPolyline();
  if (!p.pending) return false;
  bool stored = false;
  if (!p.vertices.empty()) {
    if (!(p.flags & (kPoly3d | kPolyMesh | kPolyFaceMesh)))
      stored = Store2dPolyline(p);
    else if (p.flags & kPoly3d)
      stored = Store3dLines(p);
    else if (p.flags & kPolyMesh)
      stored = StoreDxfMesh(p);
  }
  // The state is emptied whether or not anything was stored, so a later vertex without a header is
  // refused.
  p = TPendingPolyline{};
  return stored;
}

void ReleasePendingPolyline() { PendingDxfPolyline() = TPendingPolyline{}; }

bool StorePolylineAsSymbol(TEntityRecord& polyline, const TMat4& m, bool hatch,
                           const dxfin::TDxfEntityRecord* hatchRecord) {
  const std::string name = FreeImportSymbolName("VX_POLYLINE\\");
  // The copy keeps the layer the polyline came with, which the insert needs after the polyline
  // itself has moved to the scratch layer.
  const TEntityRecord shape = polyline;
  TLayerRecord scratch;
  if (!OpenImportScratch(scratch)) {
    FreePathChain(DrawingStore(), polyline.firstVertex, polyline.lastVertex);
    return false;
  }
  polyline.layer = scratch.addr;
  const bool stored = hatch && hatchRecord ? HatchImportedBoundary(polyline, *hatchRecord, polyline.hite - polyline.base)
                                           : StoreImportedEntity(polyline);
  if (!stored) FreePathChain(DrawingStore(), polyline.firstVertex, polyline.lastVertex);
  TSymbolDefRecord def;
  const bool defined = stored && DefineImportSymbol(name, scratch, "VX_POLYLINE", def);
  // The scratch layer is closed on success and failure alike, before the result is looked at.
  CloseImportScratch(scratch);
  if (!defined) return false;
  TEntityRecord insert = DxfInsertOf(shape, name, m);
  // The marker is added before the insert is stored, so that it is the insert that receives it.
  AddImportAttribute("VX_POLYLINE", std::int16_t{1});
  return StoreImportedEntity(insert);
}

// With cls 1 the vertices are transformed by m and stored flat. With cls 2 they stay in their own
// plane, and the shape goes into a definition that an insert places by m. For other values m is
// not used.
bool ConvertDxfLwPolyline(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int cls, const TMat4& m) {
  const std::int16_t flags = DxfRecordValue<std::int16_t>(r, dxfin::at::kLwFlags);
  float elevation = DxfRecordValue<float>(r, dxfin::at::kLwElevation);
  float thickness = r.thickness;
  if (!std::isfinite(elevation)) elevation = 0;
  if (!std::isfinite(thickness)) thickness = 0;
  TDrawingSettings& settings = DrawingSettings();
  settings.SetDefaultBase(elevation);
  settings.SetDefaultHeight(elevation + thickness);
  e.base = elevation;
  e.hite = elevation + thickness;
  e.pclos = (flags & 1) != 0;
  std::vector<TDxfChainVertex> vertices = DxfLwVertices(r, dxfin::at::kLwVertices);
  if (vertices.empty()) return false;
  if (cls == 1)
    for (TDxfChainVertex& v : vertices) {
      v.point = TransformPoint(v.point, m);
      // The turned plane reverses the direction in which an arc runs, so a bulge of 0.5 becomes
      // -0.5.
      v.bulge = -v.bulge;
    }
  const std::int16_t widthKind = DxfRecordValue<std::int16_t>(r, dxfin::at::kWidthKind);
  if (widthKind != 0) {
    AddImportAttribute("VX_Widthtype", widthKind);
    if (widthKind == 1) {
      AddImportAttribute("VX_Cwidth", DxfRecordValue<float>(r, dxfin::at::kConstantWidth));
    } else {
      // Numbering starts at 1, so the first vertex's start and end width go to VX_Vert_1 as x and
      // y.
      int n = 0;
      for (const auto& v : DxfListNodes<dxfin::TDxfLwVertex>(r, dxfin::at::kLwVertices, 24))
        AddImportAttribute("VX_Vert_" + std::to_string(++n), MakeVec(v.startWidth, v.endWidth, 0));
    }
  }
  // The hatches' copies are made before the polyline's own attributes are attached to it.
  std::vector<TAttributeRecord> own;
  own.swap(DxfConvertState().pendingAttributes);
  if (DxfReaderLoaded() && DxfReader.hasAssociativeHatch != nullptr) {
    dxfin::TDxfEntityNode* hatches = DxfReader.hasAssociativeHatch();
    if (hatches != nullptr) {
      const auto* base = reinterpret_cast<const std::uint8_t*>(hatches);
      std::uint32_t offset = 0;
      for (int n = 0; n < kDxfListNodeLimit; ++n) {
        // Node offsets count from the first node of the list, not from the node that holds them.
        const auto* node = reinterpret_cast<const dxfin::TDxfEntityNode*>(base + offset);
        const dxfin::TDxfEntityRecord& h = node->record;
        TEntityRecord copy = e;
        copy.color = h.colour;
        copy.factor = h.lineTypeScale;
        copy.linetype = DxfLineTypeNumber(DxfRecordText(h, 24, dxfin::kNameSize));
        copy.layer = DxfLayerForEntity(DxfRecordText(h, 58, dxfin::kNameSize));
        std::vector<TDxfChainVertex> at = vertices;
        const float z = DxfRecordValue<float>(h, dxfin::at::kHatchBase);
        // The copy takes the height given by the hatch, which may differ from the polyline's
        // elevation.
        for (TDxfChainVertex& v : at) v.point.z = std::isfinite(z) ? z : 0.0f;
        if (BuildDxfPathChain(at, copy.pclos, copy.firstVertex, copy.lastVertex)) {
          if (cls == 2) {
            // This call frees the copy's chain itself when it fails; in the other branch that is
            // left to this function.
            StorePolylineAsSymbol(copy, m, true, &h);
          } else if (!HatchImportedBoundary(copy, h, thickness)) {
            FreePathChain(DrawingStore(), copy.firstVertex, copy.lastVertex);
          }
        }
        const std::uint32_t next = node->next;
        // Zero ends the list, and an offset that does not grow ends it as well.
        if (next == 0 || next <= offset) break;
        offset = next;
      }
      // The list comes from the module and goes back to it, once no record in it is needed any
      // more.
      DxfReader.FreeLwHatch(hatches);
    }
  }
  // The defaults are set to the polyline's own base and height again before the outline is stored.
  settings.SetDefaultBase(e.base);
  settings.SetDefaultHeight(e.hite);
  if (!BuildDxfPathChain(vertices, e.pclos, e.firstVertex, e.lastVertex)) return false;
  // The attributes set aside before the hatches are put back, so that the outline stored next gets
  // them.
  DxfConvertState().pendingAttributes = own;
  if (cls == 2) {
    // The definition keeps the polyline's own attributes; the insert gets its marker.
    return StorePolylineAsSymbol(e, m, false, nullptr);
  }
  if (StoreImportedEntity(e)) return true;
  FreePathChain(DrawingStore(), e.firstVertex, e.lastVertex);
  return false;
}

}  // namespace kv
