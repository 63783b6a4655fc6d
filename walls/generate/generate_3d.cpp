/*
 * Builds plain 3D entities from the walls and other entities of a zone's construction layer. The
 * zone generators share one course: find the zone's "CON" layer, create target layers, walk or
 * trace the source, then finish or discard the targets. Wall faces reach a target through a
 * vectoriser callback that finds its sink in the display context. Axis polygons are worked out
 * flat, as (along, height) points, cut there by the solid kernel and only then turned into world
 * points. The facade run traces the outer contour first and passes on just the walls that lie
 * along it, while the run function picks the generators and brackets them in one undo step.
 */
#include "walls/generate/generate_3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/ports/model3d.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/path_chains.h"
#include "database/records/wall_items.h"
#include "database/regions/contour_trace.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"
#include "walls/faces/wall_faces.h"
#include "walls/generate/generation_targets.h"
#include "walls/outline/opening_symbols.h"

namespace kv {

namespace {
namespace generate_3d {

constexpr std::int16_t kRunningMessage = Msg(6475);
constexpr std::int16_t kRunningEndMessage = Msg(6476);
constexpr std::int16_t kAxisRunningMessage = Msg(6588);
constexpr std::int16_t kAxisRunningEndMessage = Msg(6589);
constexpr std::int16_t kFacadeStartMessage = Msg(6472);
constexpr std::int16_t kFacadeFoundMessage = Msg(6473);
constexpr std::uint16_t kNoSymbolsInFaces = 32;
constexpr std::uint16_t kFacadeNoTop = 64;
constexpr std::uint16_t kFacadeNoBottom = 128;
constexpr std::uint16_t kFacadeNoPlus = 256;
constexpr std::uint16_t kFacadeNoMinus = 512;
constexpr float kLevelSlack = 10;
constexpr float kAlongSlack = 10;
constexpr float kAcrossSlack = 100;
// Bounds the points of an outline handed to the solid kernel, whose counts are 16 bits wide. Both
// the cutting and the tiling of outlines hold to it.
constexpr int kOutlinePointsMost = 1000;
constexpr float kPolyOpTolerance = 1e-3f;

// Where the face output puts the polygons of one run.
struct TFaceSink {
  TEntityAddress target;
  // Set at the first polygon that cannot be added. From then on the callback drops further faces
  // for this sink, so a sink shared by several walls stops for all of them.
  bool failed = false;
  std::int16_t made = 0;
  // Refilled from each wall before its faces are output, so the polygons take the style of the
  // wall they come from.
  TEntityStyle style{};
};

void DrawMade3D(const TEntityRecord& r) { DrawEntityIfLayerVisible(r, 1); }

// Receives one face at a time from the vectoriser and stores it as a polygon in world coordinates.
// The point count is clamped to the size of the record's arrays before anything is copied, and a
// face of fewer than three points is dropped without counting as a failure.
void FaceCallback(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                  bool, const TMat4& matrix) {
  auto* sink = static_cast<TFaceSink*>(ctx.targetData);
  if (sink == nullptr || sink->failed) return;
  const int n = std::clamp<int>(face.npnts, 0, kMaxPolygonVertices);
  if (n < 3) return;
  TEntityRecord polygon;
  polygon.type = TEntityType::polygon;
  polygon.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    polygon.poly[i] = TransformPoint(face.poly[i], matrix);
    polygon.isln[i] = face.isln[i];
  }
  if (!AddEntity(polygon, sink->style, sink->target)) {
    sink->failed = true;
    return;
  }
  DrawMade3D(polygon);
  ++sink->made;
}

// The extra flags are the facade's bits for leaving out single sides; the other generators pass 0.
// Symbols are kept out of the faces in every case, because the openings' symbols are inserted as
// entities of their own.
void PrepareFaceContext(TDisplayContext& ctx, std::uint16_t extraFlags) {
  InitDisplayContext(ctx);
  ctx.faceStore = 1;
  ctx.wallFlags = static_cast<std::uint16_t>(kNoSymbolsInFaces | extraFlags);
}

void VectoriseWallFaces(TDisplayContext& ctx, TFaceSink& sink, const TEntityRecord& wall) {
  SaveEntityStyle(sink.style, wall);
  ctx.targetData = &sink;
  VectoriseEntityFaces(ctx, wall, IdentityMatrix, false, FaceCallback);
  // The sink is a local of the caller and the context may be used again, so the pointer does not
  // stay behind after the call.
  ctx.targetData = nullptr;
}

// Adds one insert for each opening that has a 3D symbol to place. An opening that yields none, or
// whose insert cannot be added, is skipped and the others still follow.
void InsertOpeningSymbols3D(const TEntityRecord& wall, TEntityAddress target) {
  for (const TEntityRecord& opening : WallItemsOf(wall, TEntityType::wallOpen)) {
    TEntityRecord insert;
    if (!PlaceOpeningSymbol3D(opening, insert)) continue;
    if (!AddEntity(insert, CurrentEntityStyle(), target)) continue;
    // The factor is set once the entity exists, so it needs the update after it to reach the
    // store.
    insert.factor = 1.0f;
    UpdateEntity(insert);
    DrawMade3D(insert);
  }
}

// Copies an entity with its children first and moves the copy to the target afterwards. If the
// move fails the copy is deleted, otherwise a duplicate would stay in the drawing.
void CopyToTarget(const TEntityRecord& entity, TEntityAddress target) {
  TEntityRecord copy;
  if (!AddEntityWithChildren(entity, copy, false, true)) return;
  UpdateEntity(copy);
  if (!MoveEntityToLayer(copy, target)) {
    DeleteEntity(copy);
    return;
  }
  // Reads the record back after the move, so that the update writes what is stored now and not the
  // image from before the move.
  ReadEntity(copy, copy.addr);
  UpdateEntity(copy);
  DrawMade3D(copy);
}

// The walk of a construction layer, polling the break key after each read.
template <class Each>
void WalkLayer(TEntityAddress layer, Each each) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at);) {
    TEntityRecord e;
    if (!ReadEntity(e, at)) break;
    // The key is polled before the entity is handled but acted on after it, so a break never
    // leaves an entity half done.
    const bool broken = GenerationBroken();
    each(e);
    // The callback may have changed the stored record, so it is read again before the filter steps
    // on from it.
    if (broken || !ReadEntity(e, at)) break;
    at = NextFilteredEntity(e, filter);
  }
}

// Any layer of the zone will do as the source; the result is the zone's "CON" layer in con. False
// when the source has no zone name or the zone has no such layer, and the generators then do
// nothing.
bool ZoneConstruction(TEntityAddress source, std::string& zone, TLayerRecord& con) {
  zone = GetLayerZoneName(source);
  return !zone.empty() && FindZoneLayer(con, zone, "CON", false);
}

std::string ZoneKind(const TLayerRecord& layer) {
  TShortString zone, kind, suffix;
  if (!GetLayerZone(layer, zone, 8, kind, 8, suffix, 8)) return {};
  return std::string(kind.View());
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Every visible construction layer (kind compared upper-cased), read afresh as the walk goes on.
template <class Each>
void ForEachVisibleConstructionLayer(Each each) {
  // The addresses are collected before any generator runs, because a generator hands new layers
  // over when it finishes and the list must not change under its own walk.
  std::vector<TEntityAddress> layers;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    if (layer.Visible && Upper(ZoneKind(layer)) == "CON") layers.push_back(at);
    return true;
  });
  for (TEntityAddress at : layers) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) break;
    each(at);
  }
}

// ---- Axis polygons ------------------------------------------------------------------------------

double Area2D(const std::vector<TVec3>& p) {
  // The shoelace sum, positive for a counter-clockwise loop; the modulo closes the last edge back
  // to the first point. For (0,0), (2,0), (2,3), (0,3) the terms are 0, 6, 6 and 0, giving an area
  // of 6.
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TVec3& u = p[i];
    const TVec3& v = p[(i + 1) % p.size()];
    a += double{u.x} * v.y - double{v.x} * u.y;
  }
  return a / 2;
}

// The plane's height above the axis at along `along`: the axis point at the wall's top height in
// the world, its z from the plane, back in axis coordinates.
double PlaneHeightAt(const TEntityRecord& wall, const TEntityRecord& cut, float along) {
  const TWallAxis& axis = wall.Bound;
  const TVec3 w = AxisLocalToWorld(axis, {axis.dis, along, axis.hite});
  // Solves plane1*x + plane2*y + plane3*z + plane4 = 0 for z, so plane3 must not be zero; the
  // caller skips such planes beforehand. With plane1 = -1, plane2 = 0, plane3 = 1 and plane4 =
  // -100 the height is x + 100.
  const double z = -(double{cut.plane1} * w.x + double{cut.plane2} * w.y + cut.plane4) / cut.plane3;
  return z;
}

// outline less region, by the kernel; the largest loop left, or the outline when they do not cross.
bool Subtract(std::vector<TVec3>& outline, const std::vector<TVec3>& region) {
  TSolidKernelPort& kernel = SolidKernelPort();
  // Goes in as the wanted operation and comes back as the way the two polygons lie. Inside means
  // nothing is left, crossing means there are loops to fetch, and any other answer leaves the
  // outline as it is.
  std::uint16_t op = kKernCutAway;
  if (!kernel.KernPolyOp(outline.data(), static_cast<std::uint16_t>(outline.size()), region.data(),
                         static_cast<std::uint16_t>(region.size()), op, kPolyOpTolerance)) {
    // The kernel's exit call belongs to the refusal as well as to the normal end; the outline is
    // untouched here.
    kernel.KernExplodeExit();
    return false;
  }
  if (op == kKernAInsideB) {
    outline.clear();
  } else if (op == kKernCrossing) {
    std::vector<TVec3> best;
    // Starts below zero so that even a loop without area is taken. If the kernel delivers no loop
    // at all, the outline ends up empty.
    double bestArea = -1;
    const TVec3* points = nullptr;
    std::uint16_t count = 0;
    while (kernel.KernPolyGetLoop(points, count)) {
      std::vector<TVec3> loop(points, points + count);
      const double a = std::fabs(Area2D(loop));
      if (a > bestArea) {
        bestArea = a;
        best = std::move(loop);
      }
    }
    if (best.size() > static_cast<std::size_t>(kOutlinePointsMost)) best.resize(kOutlinePointsMost);
    outline = std::move(best);
  }
  kernel.KernExplodeExit();
  return true;
}

}  // namespace generate_3d
}  // namespace

using namespace generate_3d;

bool IsConstructionLayer(const TLayerRecord& layer) { return ZoneKind(layer) == "CON"; }

// An empty result stands for both an unreadable layer and one without a zone; callers treat the
// two alike.
std::string GetLayerZoneName(TEntityAddress at) {
  TLayerRecord layer;
  TShortString zone, kind, suffix;
  if (!ReadLayer(at, layer) || !GetLayerZone(layer, zone, 8, kind, 8, suffix, 8)) return {};
  return std::string(zone.View());
}

int AxisSliceCount(const TEntityRecord& wall) {
  if (wall.Bound.curved == 0) return 1;
  // For a range of 10 metres this gives 40 slices; 2 metres give 8, which the last line raises to
  // 12.
  const double n = 4.0 / UnitsPerMetre * std::fabs(double{wall.Bound.front} - wall.Bound.back);
  // Written as a negated comparison so that a NaN also ends here and never reaches lround.
  if (!(n <= kAxisSlicesMost)) return kAxisSlicesMost;
  return std::max(kAxisSlicesLeast, static_cast<int>(std::lround(n)));
}

// Starts from the axis range, lets junctions move its ends, takes the requested share of it as a
// rectangle and subtracts the roof cuts one after another. Slices count from 1, and the points are
// (along, height, 0), not world points.
std::vector<TVec3> WallSliceOutline(const TEntityRecord& wall, int slice, int count) {
  const TWallAxis& axis = wall.Bound;
  double s = axis.back, e = axis.front;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc || (item.Kind != 1 && item.Kind != 3)) return true;
    const TWallAxis& j = item.Surf;
    // The midpoint of the junction surface's base line, taken through world coordinates into this
    // wall's own along value, becomes the wall's new end. The item's hinge bit tells which end:
    // set moves the front, clear the back. Where several junctions name the same end, the last one
    // counts.
    const TVec3 a = AxisLocalToWorld(j, {j.dis, j.back, j.base});
    const TVec3 b = AxisLocalToWorld(j, {j.dis, j.front, j.base});
    const TVec3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    const float along = AxisWorldToLocal(axis, mid).y;
    if ((item.Bound.hinge & kHingeAlong) != 0) {
      e = along;
    } else {
      s = along;
    }
    return true;
  });
  count = std::max(count, 1);
  const double d = (e - s) / count;
  // With a range of 0 to 6000 in 12 slices, d is 500 and slice 3 runs from 1000 to 1500. A slice's
  // end and the next one's start come from the same expression, so neighbours meet without a gap.
  const float s0 = static_cast<float>(s + d * (slice - 1));
  const float e0 = static_cast<float>(s + d * slice);
  const float base = axis.base, top = axis.hite;
  std::vector<TVec3> outline = {{s0, base, 0}, {e0, base, 0}, {e0, top, 0}, {s0, top, 0}};
  for (const TEntityRecord& cut : WallItemsOf(wall, TEntityType::wallRoof)) {
    if (outline.empty()) break;
    // The overlap test is strict, so a cut that merely touches the slice is ignored. A plane with
    // plane3 zero has no height to solve for.
    if (!(cut.Bound.back < e0 && cut.Bound.front > s0) || cut.plane3 == 0) continue;
    const float D = std::max(cut.Bound.back, s0);
    const float E = std::min(cut.Bound.front, e0);
    const float h1 = static_cast<float>(PlaneHeightAt(wall, cut, D));
    const float h2 = static_cast<float>(PlaneHeightAt(wall, cut, E));
    // At both ends the plane lies at or above the wall's top, so it takes nothing away.
    if (h1 >= top && h2 >= top) continue;
    // The region's corners at the top reach above it, so that no edge of it runs along the
    // outline's top edge: the kernel then sees a plain crossing.
    const float above = top + std::max(1.0f, std::fabs(top - base));
    std::vector<TVec3> region;
    // The plane drops below the top towards E, so the region is a triangle. With D = 0, E = 4000,
    // h1 = 3500, h2 = 2500, base 0 and top 3000, above is 6000 and the lower edge passes 3000 at
    // along 2000; the wall loses the corner between (2000,3000), (4000,3000) and (4000,2500). The
    // last branch is the mirror case, and the middle one has the plane below the top all the way.
    if (h1 >= top) {
      region = {{D, h1, 0}, {E, above, 0}, {E, h2, 0}};
    } else if (h2 < top) {
      region = {{D, above, 0}, {E, above, 0}, {E, h2, 0}, {D, h1, 0}};
    } else {
      region = {{D, above, 0}, {E, h2, 0}, {D, h1, 0}};
    }
    Subtract(outline, region);
  }
  return outline;
}

// A short outline passes through unchanged. A longer one becomes a temporary kernel polygon whose
// tiles are copied out before it is freed. The result is empty for fewer than three points or when
// the kernel refuses the polygon.
std::vector<std::vector<TVec3>> SplitOutline(const std::vector<TVec3>& outline) {
  std::vector<std::vector<TVec3>> pieces;
  if (outline.size() < 3) return pieces;
  if (outline.size() <= static_cast<std::size_t>(kMaxPolygonVertices)) {
    pieces.push_back(outline);
    return pieces;
  }
  TSolidKernelPort& kernel = SolidKernelPort();
  std::vector<std::uint8_t> flags(outline.size(), 1);
  std::int32_t handle = 0;
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(outline.size(), kOutlinePointsMost));
  if (!kernel.KernInitPolygon(handle, outline.data(), flags.data(), count, 0, count)) return pieces;
  kernel.EnumerateSolidFaces(
      [&](std::uint16_t n, const TVec3* points, const std::uint8_t*) {
        if (n >= 3) pieces.emplace_back(points, points + n);
      },
      handle, kMaxPolygonVertices);
  kernel.KernFreePolygon(handle);
  return pieces;
}

// Maps each outline point back to the world in the plane at axis.dis, x being the along value and
// y the height. A polygon that cannot be added ends the slice, and its remaining pieces are left
// out.
void WallAxisSlicePolygons(const TEntityRecord& wall, TEntityAddress target, int slice, int count) {
  const std::vector<TVec3> outline = WallSliceOutline(wall, slice, count);
  const TWallAxis& axis = wall.Bound;
  for (const std::vector<TVec3>& piece : SplitOutline(outline)) {
    TEntityRecord polygon;
    polygon.type = TEntityType::polygon;
    const int n = std::min<int>(static_cast<int>(piece.size()), kMaxPolygonVertices);
    polygon.npnts = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) {
      polygon.poly[i] = AxisLocalToWorld(axis, {axis.dis, piece[static_cast<std::size_t>(i)].x,
                                                piece[static_cast<std::size_t>(i)].y});
      polygon.isln[i] = true;
    }
    if (!AddEntity(polygon, CurrentEntityStyle(), target)) return;
    // Each piece gets its own copy of the wall's attributes. The chain ends and the colour are set
    // on the record after it was added, so the update below must follow them.
    CopyAttributeChain(wall.attrHead, polygon.attrHead, polygon.attrTail);
    polygon.color = wall.color;
    UpdateEntity(polygon);
    DrawMade3D(polygon);
  }
}

bool GenerateWallFaces3D(const TEntityRecord& wall, bool withSymbols, TEntityAddress faceTarget,
                         TEntityAddress symbolTarget) {
  // Works from a copy, so the wall's data stay fixed while entities are being added.
  const TEntityRecord copy = wall;
  if (copy.type != TEntityType::wall) return false;
  TDisplayContext ctx;
  PrepareFaceContext(ctx, 0);
  TFaceSink sink;
  sink.target = faceTarget;
  if (withSymbols) InsertOpeningSymbols3D(copy, symbolTarget);
  VectoriseWallFaces(ctx, sink, copy);
  // True says that the record was a wall, not that every face was stored; a failed sink is not
  // reported.
  return true;
}

// One walk fills both targets: walls give faces and symbols, everything else is copied to the
// symbol target. If either target cannot be created the walk is left out.
void GenerateFacesAndSymbols(TEntityAddress source, std::string_view name, bool intoDrawing) {
  std::string zone;
  TLayerRecord con;
  if (!ZoneConstruction(source, zone, con)) return;
  ShowOnInputLine(kRunningMessage, zone, kRunningEndMessage);
  bool ok = true;
  TEntityAddress faces, symbols;
  CreateTargetLayer(faces, ok);
  CreateTargetLayer(symbols, ok);
  const std::string faceName = TargetName3D(name, intoDrawing, "PL3", zone);
  const std::string symbolName = TargetName3D(name, intoDrawing, "SM3", zone);
  if (ok) {
    TDisplayContext ctx;
    PrepareFaceContext(ctx, 0);
    // One sink serves all the walls. After a failed polygon no more faces are made, but symbols
    // and copies go on.
    TFaceSink sink;
    sink.target = faces;
    WalkLayer(con.addr, [&](const TEntityRecord& e) {
      if (e.type == TEntityType::wall) {
        InsertOpeningSymbols3D(e, symbols);
        VectoriseWallFaces(ctx, sink, e);
      } else {
        CopyToTarget(e, symbols);
      }
    });
  }
  FinishTarget3D(faces, faceName, name, "PL3", zone, intoDrawing);
  FinishTarget3D(symbols, symbolName, name, "SM3", zone, intoDrawing);
}

// Takes only the walls of the construction layer and makes the slices of each in order, so that
// one wall's polygons follow each other in the target and can be closed as a group.
void GenerateAxisPolygons(TEntityAddress source, std::string_view name, bool intoDrawing) {
  std::string zone;
  TLayerRecord con;
  if (!ZoneConstruction(source, zone, con)) return;
  ShowOnInputLine(kAxisRunningMessage, zone, kAxisRunningEndMessage);
  bool ok = true;
  TEntityAddress target;
  CreateTargetLayer(target, ok);
  const std::string targetName = TargetName3D(name, intoDrawing, "PG3", zone);
  if (ok) {
    WalkLayer(con.addr, [&](const TEntityRecord& e) {
      if (e.type != TEntityType::wall) return;
      const int n = AxisSliceCount(e);
      for (int i = 1; i <= n; ++i) WallAxisSlicePolygons(e, target, i, n);
      // Each wall's polygons are one group; the target lies outside the layer list, so the group
      // end needs no journal of its own.
      TLayerRecord t;
      // The target is read afresh for each wall because its last entity moves on as polygons are
      // added. It is nil as long as nothing has been made.
      if (ReadLayer(target, t) && !IsNilAddress(t.last)) SetGroupEnd(DrawingStore(), t.last, true);
    });
  }
  FinishTarget3D(target, targetName, name, "PG3", zone, intoDrawing);
}

namespace {
namespace generate_3d {

// Spans the workspaces of all construction layers in the list, visible or not, so the facade can
// tell the building's bottom and top from those of a single storey. Both values stay 0 when there
// is none.
void ConstructionHeightRange(float& lowest, float& highest) {
  bool first = true;
  lowest = highest = 0;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    float base = 0, top = 0;
    if (Upper(ZoneKind(layer)) != "CON" || !GetLayerWorkspace(layer, base, top)) return true;
    if (first) {
      lowest = base;
      highest = top;
      first = false;
    } else {
      lowest = std::min(lowest, base);
      highest = std::max(highest, top);
    }
    return true;
  });
}

// The z range of the polylines on the zone's "FLO" layer; 0 to 0 when the zone, the layer or the
// polylines are lacking.
void ZoneFloorExtents(TEntityAddress layer, float& low, float& high) {
  low = high = 0;
  const std::string zone = GetLayerZoneName(layer);
  TLayerRecord floor;
  if (zone.empty() || !FindZoneLayer(floor, zone, "FLO", false)) return;
  bool first = true;
  WalkLayer(floor.addr, [&](const TEntityRecord& e) {
    if (e.type != TEntityType::polyline) return;
    TVec3 min{}, max{};
    EntityExtents(e, min, max);
    low = first ? min.z : std::min(low, min.z);
    high = first ? max.z : std::max(high, max.z);
    first = false;
  });
}

// False when no outer contour was found (message 6474): nothing was made.
bool FacadeFaces(TEntityAddress source, TEntityAddress target, float highest, float lowest) {
  ShowInfoMessage(kFacadeStartMessage);
  float floorMin = 0, floorMax = 0;
  ZoneFloorExtents(source, floorMin, floorMax);
  TVec3 min{}, max{};
  bool first = true;
  // Wall addresses are noted during the walk, since the contour they are compared with can be
  // traced only when the extents are complete.
  std::vector<TEntityAddress> walls;
  WalkLayer(source, [&](const TEntityRecord& e) {
    if (e.type != TEntityType::wall && e.type != TEntityType::polyline) return;
    if (e.type == TEntityType::wall) walls.push_back(e.addr);
    ExtendExtents(e, min, max, first);
    first = false;
  });
  if (first) {
    ShowInfoMessage(kFacadeNoContour);
    return false;
  }
  // One metre to the right of the extents at half their depth: for a box of 0 to 10 m by 0 to 8 m
  // that is (11 m, 4 m).
  const TVec3 start{max.x + UnitsPerMetre, (min.y + max.y) / 2, 0};
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, source);
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  // The start lies outside the building: the room trace would find no outline round it, or the
  // outline of a single wall when the point falls inside one. The outer trace gives the figure the
  // walk went round, which is the building's contour.
  TEntityAddress head, tail;
  if (TraceOuterBoundary(start, head, tail, filter) <= 0) {
    ShowInfoMessage(kFacadeNoContour);
    return false;
  }
  ShowInfoMessage(kFacadeFoundMessage);
  std::vector<TVec3> contour;
  // The points are copied out because they are gone through again for each wall; the chain itself
  // is kept until the end and freed there.
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    contour.push_back(c.pnt);
    return true;
  });
  for (TEntityAddress at : walls) {
    TEntityRecord wall;
    if (!ReadEntity(wall, at)) continue;
    const TWallAxis& axis = wall.Bound;
    bool minus = false, plus = false;
    for (const TVec3& p : contour) {
      if (minus && plus) break;
      const TVec3 local = AxisWorldToLocal(axis, p);
      // A contour point counts for this wall only when it lies within the wall's along range, give
      // or take the slack, and near enough across it.
      if (local.y < axis.back - kAlongSlack || local.y > axis.front + kAlongSlack) continue;
      // The signed distance from the axis, turned round by the hinge bit so that its sign names
      // the same side for both hinges. For a width of 300 the limit is 250, and g = -150 marks the
      // minus side; a point exactly on the axis marks both.
      const float g = (axis.hinge & kHingeAcross) != 0 ? axis.dis - local.x : local.x - axis.dis;
      if (std::fabs(g) > axis.width / 2 + kAcrossSlack) continue;
      if (g <= 0) minus = true;
      if (g >= 0) plus = true;
    }
    // No contour point lies along the wall, so it is an inner wall and gives no facade faces.
    if (!minus && !plus) continue;
    TEntityRecord work = wall;
    const float top = work.Bound.hite;
    // A wall ending within the floor's height is drawn up past it, so its face also covers the
    // edge of the floor. With a floor from 2800 to 3000, a top of 2800 becomes 3010. Only the
    // working copy changes, not the stored wall.
    if (top + kLevelSlack >= floorMin && top <= floorMax) work.Bound.hite = floorMax + kLevelSlack;
    std::uint16_t flags = 0;
    if (!minus) flags |= kFacadeNoMinus;
    if (!plus) flags |= kFacadeNoPlus;
    // Bottom and top faces are kept only where the building itself begins or ends. With lowest 0
    // and highest 6000, a wall from 3000 to 5800 loses both. The test for the top uses the height
    // from before the raising.
    if (lowest + kLevelSlack < work.Bound.base) flags |= kFacadeNoBottom;
    if (highest - kLevelSlack > top) flags |= kFacadeNoTop;
    TDisplayContext ctx;
    PrepareFaceContext(ctx, flags);
    // A fresh sink for each wall, so a failure in one does not hold up the next. The context is
    // new too, as its flags differ from wall to wall.
    TFaceSink sink;
    sink.target = target;
    VectoriseWallFaces(ctx, sink, work);
  }
  FreePathChain(DrawingStore(), head, tail);
  return true;
}

}  // namespace generate_3d
}  // namespace

// The target is filled outside the layer list and finished only when a contour was found. The
// height range comes from all construction layers, though the faces come from this zone alone.
void GenerateFacade(TEntityAddress source, std::string_view name, bool intoDrawing) {
  std::string zone;
  TLayerRecord con;
  if (!ZoneConstruction(source, zone, con)) return;
  ShowOnInputLine(kRunningMessage, zone, kRunningEndMessage);
  bool ok = true;
  TEntityAddress target;
  CreateTargetLayer(target, ok);
  const std::string targetName = TargetName3D(name, intoDrawing, "FAC", zone);
  if (!ok) return;
  float lowest = 0, highest = 0;
  ConstructionHeightRange(lowest, highest);
  if (FacadeFaces(con.addr, target, highest, lowest)) {
    FinishTarget3D(target, targetName, name, "FAC", zone, intoDrawing);
  } else {
    // No contour, no facade: the "FAC" layer keeps what it has.
    DiscardTarget(target);
  }
}

void RunGenerate3D(const TGenerate3DChoice& choice) {
  TLayerRecord current;
  // Checked before the undo step opens, so a refused run leaves no empty step behind. The current
  // layer must qualify even when the run covers all layers.
  if (!ReadLayer(DrawingSettings().CurrentLayer(), current) || !IsConstructionLayer(current)) {
    ShowInfoMessage(kNotConstructionLayer);
    return;
  }
  const bool all = CommandsOnAllLayers();
  // Runs one generator over the chosen layers. Faces are therefore finished for every layer before
  // the axis polygons of the first one begin.
  const auto each = [&](auto generator) {
    if (all) {
      ForEachVisibleConstructionLayer([&](TEntityAddress at) { generator(at, choice.targetName, choice.intoDrawing); });
    } else {
      generator(current.addr, choice.targetName, choice.intoDrawing);
    }
  };
  BeginUndoStep();
  LayerDisplayPort().RepaintDrawing(0);
  if (choice.facade) {
    each(GenerateFacade);
  } else {
    each(GenerateFacesAndSymbols);
    if (choice.axisPolygons) each(GenerateAxisPolygons);
  }
  EndUndoStep(kGenerate3DLabel);
}

}  // namespace kv
