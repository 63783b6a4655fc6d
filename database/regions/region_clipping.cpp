/*
 * Clips the polygons and slabs of a selection set to a closed contour, and shifts single polyline
 * segments sideways. An attribute on the contour chooses the route: if present, its value selects
 * a cut by TSubCurve; if absent, the face outline is flattened to a polyline and intersected with
 * the contour. On the second route the crossing loops, or one whole ring when no loop gives a
 * piece, go through PolygonFromLoop, which stores them with the source's height plane and holes.
 * The polylines in between are real entities in the store, so the steps that create them also have
 * to erase them, on failure too.
 */
#include "database/regions/region_clipping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/ports/model3d.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/regions/chain_flatten.h"
#include "database/regions/region_entities.h"
#include "database/regions/segment_chains.h"
#include "database/regions/sub_curves.h"
#include "geometry/construction.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

bool ClipIsFace(const TEntityRecord& record) {
  return record.type == TEntityType::polygon || record.type == TEntityType::slab3d;
}

// Every polygon and slab of the set, unmarked, read afresh.
template <class Visit>
void ClipForEachFace(std::int16_t set, Visit&& visit) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  SetFilterSkipMarked(filter);
  TEntityRecord record;
  // The loop ends when a read fails. The record just read is also the starting point of the search
  // for the next one.
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(record, at);
       at = NextFilteredEntity(record, filter)) {
    visit(record);
  }
}

// The height plane z = a x + b y + c as the plane a x + b y - z + c = 0 that outlines are set on.
TPlane ClipHeightAsPlane(const TPlane& height) { return TPlane{height.a, height.b, -1, height.c}; }

}  // namespace

// True means that the attribute exists, not that its value is usable: a non-integer attribute
// returns true with value -1, which ClipWithSubCurve then refuses.
bool ReadClipInside(const TEntityRecord& clip, std::int16_t& value) {
  value = -1;
  TEntityRecord record;
  if (IsNilAddress(clip.addr) || !ReadEntity(record, clip.addr)) return false;
  TAttributeRecord attribute;
  if (!FindAttribute(record.attrHead, kClipInsideAttribute, attribute)) return false;
  // Only an integer names an operation; any other kind of value selects none.
  if (attribute.typ == kAttrInteger) value = attribute.Int;
  return true;
}

// Returns true if at least one face was clipped; a face that fails does not stop the others.
bool ClipPolygonsToContour(const TEntityRecord& clip, std::int16_t set, TEntityAddress layer) {
  if (IsNilAddress(clip.addr)) return false;
  std::int16_t value = -1;
  if (ReadClipInside(clip, value)) return ClipWithSubCurve(clip, set, layer, value);
  TClipContext context;
  if (!ReadEntity(context.clip, clip.addr)) return false;
  context.selectionSet = set;
  context.targetLayer = ValidLayerOrCurrent(layer);
  bool any = false;
  ClipForEachFace(set, [&](const TEntityRecord& face) {
    context.polygon = face;
    context.extrusion = face.type == TEntityType::slab3d ? SubVec(face.thick, face.poly[0]) : TVec3{};
    // Both records are read again for each face, since clipping the previous one has changed the
    // store. A face that can no longer be read is skipped.
    if (!ReadEntity(context.polygon, face.addr) || !ReadEntity(context.clip, clip.addr)) return;
    if (ClipOnePolygon(context)) any = true;
  });
  return any;
}

// Value 0 keeps the part inside the contour and 1 cuts it away; anything else is refused before a
// face is touched. The contour must be a polyline and is loaded once for all faces.
bool ClipWithSubCurve(const TEntityRecord& clip, std::int16_t set, TEntityAddress layer, std::int16_t value) {
  if (value < 0 || value > 1) return false;
  TEntityRecord record;
  if (!ReadEntity(record, clip.addr) || record.type != TEntityType::polyline) return false;
  TSubCurve contour;
  if (!contour.LoadFromChain(record.firstVertex)) return false;
  const std::uint16_t code = value == 1 ? kKernCutAway : kKernKeepInside;
  bool any = false;
  ClipForEachFace(set, [&](const TEntityRecord& face) {
    if (contour.CutEntity(face, layer, code)) any = true;
  });
  return any;
}

// The height plane is taken first because the outline loses its z. The outline is a working entity
// and is erased whether or not the intersection succeeds.
bool ClipOnePolygon(TClipContext& context) {
  if (!PolygonHeightPlane(context.polygon, context.heightPlane)) return false;
  TEntityRecord outline;
  if (!OutlineToPolyline(context.polygon, outline)) return false;
  const bool done = IntersectPolygonWithContour(outline, context);
  EraseAndDeleteEntity(outline, false);
  return done;
}

// On success the caller owns a stored closed polyline and has to erase it; on failure nothing is
// left in the store.
bool OutlineToPolyline(const TEntityRecord& polygon, TEntityRecord& polyline) {
  if (!ClipIsFace(polygon)) return false;
  InitEntityRecord(polyline, TEntityType::polyline);
  polyline.pclos = true;
  SetNilAddress(polyline.firstVertex);
  SetNilAddress(polyline.lastVertex);
  if (!AddEntity(polyline, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    ReportEntityNotStored();
    return false;
  }
  const int n = std::clamp<int>(polygon.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    TPathCursor cursor;
    InitPathCursor(cursor);
    // Intersection is done in plan, so z is dropped here; PolygonFromLoop brings it back from the
    // height plane.
    cursor.pnt = TVec3{polygon.poly[i].x, polygon.poly[i].y, 0};
    // The record is written after each vertex, so its stored chain ends keep pace with the chain,
    // and erasing it halfway finds the vertices added so far.
    if (!AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex) || !UpdateEntityInPlace(polyline)) {
      ReportEntityNotStored();
      EraseAndDeleteEntity(polyline, false);
      return false;
    }
  }
  return true;
}

bool IntersectPolygonWithContour(TEntityRecord& outline, TClipContext& context) {
  if (!ReadEntity(outline, outline.addr) || !ReadEntity(context.clip, context.clip.addr)) return false;
  // The crossing steps work on copies, so the caller's outline and the user's contour keep their
  // own vertices and tags.
  TEntityRecord outlineCopy, clipCopy;
  if (!AddEntityWithChildren(outline, outlineCopy, true, false)) return false;
  if (!AddEntityWithChildren(context.clip, clipCopy, true, false)) {
    EraseAndDeleteEntity(outlineCopy, false);
    return false;
  }
  // Both rings must run the same way round before the crossings are signed, as the walk chooses
  // its starts by the sign of the tag.
  MakePolylineCounterClockwise(outlineCopy);
  MakePolylineCounterClockwise(clipCopy);
  const bool crossed = IntersectChains(outlineCopy, clipCopy) && SignChainTags(outlineCopy, clipCopy);
  bool converted = false;
  if (crossed) {
    ReadEntity(outlineCopy, outlineCopy.addr);
    ReadEntity(clipCopy, clipCopy.addr);
    // The walks only clear tags, so the outline's vertices and links stay as they are.
    std::vector<TPathCursor> starts;
    WalkPath(DrawingStore(), outlineCopy.firstVertex, [&](const TPathCursor& cursor) {
      starts.push_back(cursor);
      return true;
    });
    for (const TPathCursor& start : starts) {
      TPathCursor at;
      // The start is read again because an earlier walk may have cleared its tag. Without this a
      // loop passing through several starts would be stored more than once.
      if (!ReadPathVertex(at, start.addr, outlineCopy.firstVertex) || at.tag <= 0) continue;
      TEntityRecord loop;
      if (!WalkIntersectionLoop(outlineCopy, clipCopy, at, loop)) continue;
      if (!AddEntity(loop, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
        ReportEntityNotStored();
        // The loop did not become an entity, so its vertex chain has no owner and must be freed
        // directly.
        FreePathChain(DrawingStore(), loop.firstVertex, loop.lastVertex);
        continue;
      }
      if (PolygonFromLoop(loop, context)) converted = true;
    }
  }
  if (converted) {
    EraseAndDeleteEntity(outlineCopy, false);
    EraseAndDeleteEntity(clipCopy, false);
    return true;
  }
  // Reached when the chains do not cross, and also when they do but no loop gave a polygon.
  // Relation 1 uses the polygon's own outline as the piece, relation 2 the contour.
  int relation = 0;
  ClosedPolylineRelation(outlineCopy, clipCopy, relation);
  if (relation == 1) {
    // Just the other copy is erased here, because PolygonFromLoop erases the one it is given.
    EraseAndDeleteEntity(clipCopy, false);
    return PolygonFromLoop(outlineCopy, context);
  }
  if (relation == 2) {
    EraseAndDeleteEntity(outlineCopy, false);
    return PolygonFromLoop(clipCopy, context);
  }
  EraseAndDeleteEntity(outlineCopy, false);
  EraseAndDeleteEntity(clipCopy, false);
  return crossed;
}

// Takes over a polyline loop and erases it, so the caller must not use it afterwards. The pieces
// are stored on the target layer.
bool PolygonFromLoop(TEntityRecord& loop, TClipContext& context) {
  if (loop.type != TEntityType::polyline) return false;
  // The loop goes whatever comes of it: it is a working entity on the current layer.
  std::int32_t count = 0;
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
  // Flattening must come before the erase, which takes the vertices away; from here on the local
  // points are the sole copy.
  const bool flattened = FlattenPolyline(loop, count, points, flags, 0);
  EraseAndDeleteEntity(loop, false);
  count = flattened ? std::min<std::int32_t>(count, static_cast<std::int32_t>(points.size())) : 0;
  points.resize(static_cast<std::size_t>(count));
  // A closing arc ends on the first point again, and a walk may pass a crossing twice: a repeated
  // point would make an edge of no length.
  const float tolSq = PointToleranceSq();
  const auto same = [tolSq](const TVec3& p, const TVec3& q) {
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    return dx * dx + dy * dy <= tolSq;
  };
  // Neighbours are merged first, then the end is compared with the start: A A B C A becomes A B C
  // A and then A B C.
  points.erase(std::unique(points.begin(), points.end(), same), points.end());
  while (points.size() > 1 && same(points.front(), points.back())) points.pop_back();
  count = static_cast<std::int32_t>(points.size());
  // Fewer than three distinct points enclose no area, so nothing is stored.
  if (count < 3) return false;
  const TEntityRecord& source = context.polygon;
  // Gives the flat points their height again: on z = 0.5x + 3 a point with x = 4 gets z = 5, since
  // 0.5 * 4 - 5 + 3 = 0.
  const TPlane plane = ClipHeightAsPlane(context.heightPlane);
  // A single record holds at most kMaxPolygonVertices points, so a longer outline is divided, with
  // the source's holes handed along.
  if (count > kMaxPolygonVertices) {
    return TSubCurve::StoreAsPieces(source, points.data(), count,
                                    TSubCurve::SourceHoles(source, points.data(), count, true), plane,
                                    context.targetLayer);
  }
  // A hole of the polygon that does not lie in this piece is no hole of it.
  return TSubCurve::StoreOutlineCopy(source, points.data(), count, plane, context.targetLayer, true);
}

// Moves the segment starting at vertex sideways by d and slides its two ends along the
// neighbouring segments' lines, so the neighbours keep their direction. A d of 0 succeeds without
// looking at the vertex.
bool OffsetPolylineSegment(TEntityRecord& polyline, TEntityAddress vertex, float d) {
  if (!ReadEntity(polyline, polyline.addr)) return false;
  if (d == 0) return true;
  TPathCursor segment, previous, next;
  if (!ReadPathVertex(segment, vertex, polyline.firstVertex) ||
      !ReadPreviousVertex(previous, segment, polyline.firstVertex, polyline.lastVertex) ||
      !ReadNextVertexCyclic(next, segment, polyline.firstVertex)) {
    return false;
  }
  const TVec3 a = segment.pnt, b = segment.nextPnt;
  const float tolSq = PointToleranceSq();
  const auto lengthSq = [](const TVec3& p, const TVec3& q) {
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    return dx * dx + dy * dy;
  };
  // A segment or predecessor without length has no direction to offset or intersect.
  if (lengthSq(previous.pnt, a) <= tolSq || lengthSq(a, b) <= tolSq) return false;
  const float parallelTol = 10 * std::sqrt(GeometryState().WorldPixelSize);
  // A neighbour parallel to the segment never meets the shifted line in one point, so this is
  // refused before anything is drawn or written.
  if (LinesParallel(previous.pnt, a, a, b, parallelTol) || LinesParallel(next.pnt, next.nextPnt, a, b, parallelTol)) {
    return false;
  }
  const bool shown = IsLayerOn(polyline.layer);
  // The old shape must be erased from the display while the stored vertices still describe it.
  if (shown) EditDisplayPort().DrawEntity(polyline, kDrawErase);
  TVec3 n{-(b.y - a.y), b.x - a.x, 0};
  float area = 0;
  PathArea(polyline.firstVertex, area);
  // The normal starts on the left of a -> b and is reversed for a positive area, so the side does
  // not depend on the direction of travel. With a positive area, a = (0, 0), b = (10, 0) and d =
  // 2, n goes from (0, 10) to (0, -10) and is then scaled to (0, -2).
  if (area > 0) n = ScaleVec(n, -1);
  const float length = VecLength(n);
  if (length > std::sqrt(tolSq)) n = ScaleVec(n, d / length);
  const TVec3 a1 = AddVec(a, n), b1 = AddVec(b, n);
  TVec3 p{}, q{};
  if (IntersectLineLine(previous.pnt, a, a1, b1, p)) {
    // The old a and b were saved above, so writing the new start does not disturb the second
    // intersection. Heights stay those of the old ends.
    segment.pnt = TVec3{p.x, p.y, a.z};
    WritePathVertex(segment);
    if (IntersectLineLine(next.pnt, next.nextPnt, a1, b1, q)) {
      next.pnt = TVec3{q.x, q.y, b.z};
      WritePathVertex(next);
    }
  }
  ReadEntity(polyline, polyline.addr);
  if (shown) EditDisplayPort().DrawEntity(polyline, kDrawDraw);
  return true;
}

}  // namespace kv
