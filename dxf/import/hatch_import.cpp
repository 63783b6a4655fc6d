/*
 * Brings hatch records into the drawing by looking up the assigned pattern for the file's pattern
 * name and running it over the boundary. One entry point takes a boundary that is already an
 * entity; the other builds the paths on a scratch layer first, then keeps the last path, places it
 * as a symbol or draws lines. Both gather the boundary in the shared set kDxfHatchSet and clear it
 * before and after. MapImportHatch must come before RunImportHatch, which reads scale and angle
 * from the current hatch settings.
 */
#include "dxf/import/hatch_import.h"

#include <cmath>
#include <cstdlib>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_options.h"
#include "dxf/import/import_symbols.h"
#include "dxf/import/polyline_import.h"
#include "dxf/import/record_reading.h"
#include "dxf/mapping/import_mapping.h"
#include "dxf/mapping/mapping_file.h"
#include "foundation/core/context.h"
#include "foundation/files/file_channel.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "symbols/hatch/hatch_generate.h"
#include "symbols/hatch/hatch_pattern_file.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {

// Declared by the mapping tables; their header's own constants clash with the hatching's.
std::string CleanDxfName(std::string_view name);

namespace {

// The set the boundary entities of one hatch gather in, as the hatching commands use it.
constexpr int kDxfHatchSet = 15;
constexpr std::size_t kHatchBlockPattern = 0, kHatchBlockBase = 34, kHatchBlockAngle = 42, kHatchBlockScale = 46;

struct TDxfHatchState {
  std::vector<TDxfHatchAssignment> rows;
};

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The hatch's current settings from the record's data block; false when the pattern is not
// assigned.
bool MapImportHatch(const dxfin::TDxfEntityRecord& h, float& base, float& angle, float& scale) {
  const std::size_t at = dxfin::kBodyOffset;
  // Upper case and the cut to eight characters apply to both sides of the comparison, so
  // BRICKWORK1 in the file meets brickwork2 in the table: both read BRICKWOR.
  const std::string name = UpperAscii(CleanDxfName(DxfRecordText(h, at + kHatchBlockPattern, dxfin::kNameSize)).substr(0, 8));
  base = FiniteOr(DxfRecordValue<float>(h, at + kHatchBlockBase), 0);
  angle = FiniteOr(DxfRecordValue<float>(h, at + kHatchBlockAngle), 0);
  scale = FiniteOr(DxfRecordValue<float>(h, at + kHatchBlockScale), 1);
  for (const TDxfHatchAssignment& row : DxfHatchAssignments()) {
    if (UpperAscii(row.fileName.substr(0, 8)) != name) continue;
    SetHatchPatternName(row.pattern.substr(0, 8));
    scale *= row.scale;
    // Written as a negated test so that NaN is caught along with zero; both become 1. The unit
    // factor is applied afterwards, so this fallback is converted as well.
    if (!(std::fabs(scale) > 1e-9f)) scale = 1;
    // The file's pattern scale counts in the file's units, the drawing's in drawing units: the
    // unit factor that brought the boundary into the drawing brings the pattern with it.
    scale *= DxfUnitFactor();
    SetHatchScale(scale);
    SetHatchAngle(angle);
    return !row.pattern.empty();
  }
  return false;
}

// Every family of the current pattern over the hatch set; style 4 stores them on the members,
// 1 makes lines on the layer. False when the pattern cannot be read.
bool RunImportHatch(std::int16_t style, TEntityAddress layer, std::int16_t colour, float base, float top) {
  TFileChannel channel;
  bool open = false;
  if (!OpenAndFindCurrentPattern(channel, open)) {
    ClosePatternFileIfOpen(channel, open);
    return false;
  }
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterSelectionSet(filter, kDxfHatchSet);
  TVec3 boxMin{}, boxMax{};
  GetEntityExtents(filter, boxMin, boxMax);
  THatchFamily family;
  // The family outlives the loop, so what one pattern line leaves in it is there for the next;
  // headerPending is set just once, before the first line.
  family.headerPending = true;
  std::int16_t breakWord = 0;
  TDrawAttributes attributes = CurrentEntityStyle();
  attributes.color = colour;
  while (breakWord == 0 && ReadHatchPatternLine(channel, family.line)) {
    InitEntityFilterAllLayers(filter);
    SetFilterSelectionSet(filter, kDxfHatchSet);
    THatchRun run;
    run.attributes = attributes;
    run.filter = &filter;
    run.family = &family;
    run.draw = false;
    run.breakWord = &breakWord;
    run.boxMin = boxMin;
    run.boxMax = boxMax;
    run.layer = layer;
    run.style = style;
    run.scale = HatchScale();
    run.angle = HatchAngle();
    run.origin = TVec3{};
    run.zStart = base;
    run.zEnd = top;
    HatchWithPatternLine(run);
  }
  ClosePatternFileIfOpen(channel, open);
  return true;
}

// The pattern file is there and holds the current pattern.
bool CurrentPatternReadable() {
  // Callers ask this before they store anything, so an unreadable pattern file is found while
  // there is still nothing to undo.
  TFileChannel channel;
  bool open = false;
  const bool found = OpenAndFindCurrentPattern(channel, open);
  ClosePatternFileIfOpen(channel, open);
  return found;
}

// Journals the changed entity as the store step does for attributes added after storing.
void JournalHatchedBoundary(TEntityAddress at) {
  TEntityRecord r;
  if (DxfConvertState().scratchDepth > 0 || !ReadEntity(r, at)) return;
  // The entity was journalled when stored, before the hatch was put on it. Deleting and creating
  // it again, in this order, leaves the journal with the record as it now stands.
  JournalEntityDeleted(r);
  JournalEntityCreated(r);
}

// A mirrored plane's paths are carried into the plan (cls 1); a tilted one's stay in their plane.
bool StorePathEntity(const std::uint8_t* node, const dxfin::TDxfEntityRecord& r, const TEntityRecord& style,
                     float thickness, int cls, const TMat4& m) {
  std::int16_t type;
  // The node is raw bytes with no promised alignment, so fields are copied out by offset. The
  // 16-bit kind at offset 0 decides how the rest is read.
  std::memcpy(&type, node, 2);
  const auto f = [&](std::size_t at) {
    float v;
    std::memcpy(&v, node + at, 4);
    return FiniteOr(v, 0);
  };
  const auto p = [&](std::size_t at) { return MakeVec(f(at), f(at + 4), f(at + 8)); };
  TEntityRecord e;
  const auto init = [&](TEntityType t) {
    InitEntityRecord(e, t);
    e.color = style.color;
    e.layer = style.layer;
    e.linetype = style.linetype;
    e.factor = style.factor;
  };
  switch (type) {
    case 0:
      init(TEntityType::line);
      e.pt1 = p(8);
      e.pt2 = p(20);
      e.base = e.hite = e.pt1.z;
      break;
    case 1: {
      init(TEntityType::arc);
      e.Center = p(8);
      e.Radius = f(20);
      float start = f(24), end = f(28);
      NormaliseArcAngles(start, end);
      e.Startang = start;
      e.Endang = end;
      e.base = e.Center.z;
      e.hite = e.Center.z + thickness;
      break;
    }
    case 2: {
      init(TEntityType::ellipse);
      e.cent = p(8);
      const float ax = f(20), ay = f(24);
      const float major = std::hypot(ax, ay);
      e.rads = MakeVec(major, major * f(40), 0);
      // Half a turn comes off the axis direction here and off both end parameters below. Each
      // alone would carry a point to the opposite side of the centre; together they cancel.
      e.ang3 = std::atan2(ay, ax) - static_cast<float>(Pi);
      float a1 = f(32), a2 = f(36);
      // Float steps near 6.28 are about 4.8e-7, so the tolerance forgives two of them. A full turn
      // in either direction is stored as 0 to 2 pi.
      if (std::fabs(std::fabs(a2 - a1) - static_cast<float>(TwoPi)) < 1e-6f) {
        e.ang1 = 0;
        e.ang2 = static_cast<float>(TwoPi);
      } else {
        e.ang1 = a1 - static_cast<float>(Pi);
        e.ang2 = a2 - static_cast<float>(Pi);
      }
      e.base = e.hite = e.cent.z;
      break;
    }
    case 3: {
      init(TEntityType::polyline);
      std::int16_t closed;
      std::memcpy(&closed, node + 12, 2);
      e.pclos = (closed & 1) != 0;
      // DxfLwVertices takes the list head as an offset from the start of the record, so the head's
      // place, 24 bytes into the node, is converted to that.
      const std::size_t headAt = static_cast<std::size_t>(node - reinterpret_cast<const std::uint8_t*>(&r)) + 24;
      const std::vector<TDxfChainVertex> vertices = DxfLwVertices(r, headAt);
      if (!BuildDxfPathChain(vertices, e.pclos, e.firstVertex, e.lastVertex)) return false;
      e.base = vertices.front().point.z;
      e.hite = e.base + thickness;
      break;
    }
    default: return false;
  }
  if (!StoreImportedEntity(e)) {
    // No stored entity owns the vertices after a refusal, so they are freed here.
    if (e.type == TEntityType::polyline) FreePathChain(DrawingStore(), e.firstVertex, e.lastVertex);
    return false;
  }
  if (cls == 1) TransformEntity(e, m, true, false);
  AddToSelectionSet(kDxfHatchSet, e);
  return true;
}

}  // namespace

std::vector<TDxfHatchAssignment>& DxfHatchAssignments() { return Ctx().State<TDxfHatchState>().rows; }

float DxfHatchScaleOf(const std::string& text) {
  // Text such as 2.5x gives 2.5. Text without a leading number, zero, a negative value and
  // infinity all give 1.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end != text.c_str() && std::isfinite(v) && v > 0 ? static_cast<float>(v) : 1.0f;
}

bool HatchImportedBoundary(TEntityRecord& boundary, const dxfin::TDxfEntityRecord& hatch, float thickness) {
  float base = 0, angle = 0, scale = 1;
  // Settled before the store, but a missing pattern does not stop it: the boundary is then kept
  // without hatching and the result is still true.
  const bool mapped = MapImportHatch(hatch, base, angle, scale) && CurrentPatternReadable();
  if (!StoreImportedEntity(boundary)) return false;
  if (!mapped) return true;
  ClearSelectionSet(kDxfHatchSet);
  AddToSelectionSet(kDxfHatchSet, boundary);
  RunImportHatch(4, boundary.layer, 0, base, base + thickness);
  ClearSelectionSet(kDxfHatchSet);
  JournalHatchedBoundary(boundary.addr);
  // Hatching changed the stored record, so the caller's copy is read again and does not stay
  // behind it.
  ReadEntity(boundary, boundary.addr);
  return true;
}

bool ConvertDxfHatch(const dxfin::TDxfEntityRecord& r, TEntityRecord& prepared, float lineTypeFactor,
                     std::int16_t lineType, TEntityAddress layer) {
  const std::int16_t style = DxfRecordValue<std::int16_t>(r, dxfin::at::kHatchStyle);
  if (style == -1) return false;
  float base = 0, angle = 0, scale = 1;
  if (!MapImportHatch(r, base, angle, scale) || !CurrentPatternReadable()) return false;
  InitEntityForDxfKind(prepared, dxfin::kLine, r.colour, lineTypeFactor, lineType, layer);
  const float thickness = FiniteOr(r.thickness, 0);
  TLayerRecord scratch;
  if (!OpenImportScratch(scratch)) return false;
  ClearSelectionSet(kDxfHatchSet);
  TEntityRecord style0 = prepared;
  // Paths take the style prepared for the target layer but are stored on the scratch layer, so
  // helper boundaries do not end up among the layer's own entities.
  style0.layer = scratch.addr;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
  TVec3 direction = MakeVec(r.extrusion.x, r.extrusion.y, r.extrusion.z);
  TMat4 m;
  const int cls = ExtrusionMatrix(direction, m);
  TEntityAddress lastPath;
  for (std::uint32_t offset : DxfListOffsets(r, dxfin::at::kHatchPaths, 4)) {
    // A refused path leaves lastPath at the one before, so it ends as the last path stored, or nil
    // when there was none.
    if (StorePathEntity(bytes + offset, r, style0, thickness, cls, m)) lastPath = DxfConvertState().lastStored;
  }
  bool any = !IsNilAddress(lastPath);
  TEntityRecord last;
  if (any && style == 1 && cls == 2 && ReadEntity(last, lastPath) && last.type == TEntityType::polyline) {
    // A polyline boundary in a tilted plane is kept as a symbol placed by the plane's matrix; the
    // path on the scratch layer goes with it.
    TEntityRecord copy;
    InitEntityForDxfKind(copy, dxfin::kLwPolyline, r.colour, lineTypeFactor, lineType, layer);
    copy.pclos = last.pclos;
    copy.base = last.base;
    copy.hite = last.hite;
    any = CopyPathChain(last.firstVertex, last.lastVertex, copy.firstVertex, copy.lastVertex, DrawingStore(),
                        DrawingStore());
    if (any) {
      any = StorePolylineAsSymbol(copy, m, true, &r);
    } else {
      FreePathChain(DrawingStore(), copy.firstVertex, copy.lastVertex);
    }
  } else if (any && style == 1) {
    any = ReadEntity(last, lastPath) && MoveEntityToLayer(last, layer);
    if (any) {
      RunImportHatch(4, layer, 0, base, base + thickness);
      TEntityRecord moved;
      // Entities on a scratch layer are not journalled, so the kept path is entered now, after the
      // move and the hatching.
      if (ReadEntity(moved, lastPath)) JournalEntityCreated(moved);
    }
  } else if (any) {
    // Colours count from 1, so colour 5 reads slot 4. A colour outside the map leaves the current
    // one in force.
    if (r.colour >= 1 && r.colour <= kDxfColourCount) CurrentEntityStyle().color = DxfColourMap()[r.colour - 1];
    RunImportHatch(1, layer, CurrentEntityStyle().color, base, base + thickness);
  }
  // Every way out after the scratch layer was opened leads through here; an early return above
  // would leave it open and the set filled.
  ClearSelectionSet(kDxfHatchSet);
  CloseImportScratch(scratch);
  return any;
}

}  // namespace kv
