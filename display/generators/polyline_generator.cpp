#include "display/generators/polyline_generator.h"

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "display/generators/arc_generators.h"
#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/annotation.h"
#include "geometry/chord_mirror.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr std::int16_t kRoomPolyline = 1;

// Calls visit(contour) for the polyline's sub-contours in chain order, at most the store's slot
// count of them, until one cannot be read or visit answers false.
template <class Visit>
void ForEachSubContour(const TEntityRecord& polyline, Visit&& visit) {
  TRecordStore& store = RecordStoreOf(polyline);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t i = 0; i < limit; ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store) || !visit(contour)) return;
    at = contour.next;
  }
}

// The arc of an arc segment in the polyline's style and heights. A clockwise segment is drawn as
// the counter-clockwise arc seen through the mirror of its chord, so that its pattern starts at
// its own first vertex as the segment's direction has it.
void DrawPathArc(TDisplayContext& ctx, const TPathCursor& vertex, const TEntityRecord& polyline,
                 const TGeneratorOutput& out, const TMat4& matrix) {
  // A record is several kilobytes: one scratch arc serves every arc segment of a thread (nothing
  // it calls draws another polyline); the screen's bands each have their own.
  static thread_local TEntityRecord arc;
  PathSegmentToEntity(vertex, arc);
  if (arc.type != TEntityType::arc) return;
  TEntityStyle style;
  SaveEntityStyle(style, polyline);
  ApplyEntityStyle(style, arc);
  arc.base = polyline.base;
  arc.hite = polyline.hite;
  if (vertex.bulge > 0) {
    VectoriseCircleArc(ctx, arc, out.mode, out.marker, out.segment, matrix);
    return;
  }
  TMat4 mirrored;
  MulMatrix(MakeChordMirror(vertex.pnt, vertex.nextPnt), matrix, mirrored);
  // The mirror is a transform of its own: the callbacks must apply it even in plan.
  TRaisedDepth transform(ctx.xformDepth);
  VectoriseCircleArc(ctx, arc, out.mode, out.marker, out.segment, mirrored);
}

// One outline: the polyline's own path or a sub-contour's (closed as that outline says), drawn
// between the polyline's heights.
void WalkOutline(TDisplayContext& ctx, const TEntityRecord& polyline, const TEntityRecord& outline,
                 const TGeneratorOutput& out, const TMat4& matrix) {
  WalkPath(RecordStoreOf(polyline), outline.firstVertex, [&](const TPathCursor& vertex) {
    if (ctx.markPoints) OutputMarker(ctx, out, vertex.pnt, kCharacteristicMark, matrix);
    if ((vertex.last && !outline.pclos) || !ctx.drawContents) return true;
    // An arc segment whose bulge makes no arc is the straight segment between its points, as
    // everywhere else that paths are measured and drawn.
    if (vertex.kind == kSegmentStraight || (vertex.kind == kSegmentArc && !IsArcBulge(vertex.bulge))) {
      EmitPlanLine(ctx, TVec3{vertex.pnt.x, vertex.pnt.y, polyline.base},
                   TVec3{vertex.nextPnt.x, vertex.nextPnt.y, polyline.hite}, out, matrix);
    } else if (vertex.kind == kSegmentArc) {
      DrawPathArc(ctx, vertex, polyline, out, matrix);
    }
    return true;
  });
}

void RefreshComputedTexts(TEntityRecord& entity, bool withVoids) {
  float length = 0, area = 0;
  PolylineLength(entity, length, withVoids);
  PolylineArea(entity, area, withVoids);
  ComputedTextsPort().UpdateComputedTexts(entity, length, area);
}

}  // namespace

void VectorisePolyline(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                       TSegmentCallback segment, const TMat4& matrix) {
  TGeneratorOutput out{marker, segment, mode, {}};
  GetDrawAttributes(ctx, entity, out.attributes);
  {
    // The centres of a polyline's arcs are never marked.
    TContextByteOverride noArcCentres(ctx.drawingFlagH, 0);
    WalkOutline(ctx, entity, entity, out, matrix);
    ForEachSubContour(entity, [&](const TEntityRecord& contour) {
      if (ctx.breakState != kBreakNone) return false;
      TContextByteOverride highlight(ctx.highlight,
                                     ctx.highlight || IsInSelectionSet(kHighlightedContourSet, contour) ? 1 : 0);
      GetDrawAttributes(ctx, entity, out.attributes);
      if (ctx.attributeTexts) DrawAttributeTexts(ctx, contour, out.mode, out.marker, out.segment, matrix, false);
      WalkOutline(ctx, entity, contour, out, matrix);
      PollGeneratorBreak(ctx);
      return true;
    });
  }
  // Rooms show their current length and area; inside symbols and reference drawings they are
  // copies, whose texts are not theirs to rewrite.
  if (ctx.nestDepth != 0 || !ctx.attributeTexts || ctx.textBoxes) return;
  if (entity.Typ == kRoomPolyline) {
    TEntityRecord room = entity;
    RefreshComputedTexts(room, true);
  }
  ForEachSubContour(entity, [&](const TEntityRecord& contour) {
    if (contour.Typ == kRoomPolyline) {
      TEntityRecord room = contour;
      RefreshComputedTexts(room, false);
      DrawAttributeTexts(ctx, room, out.mode, out.marker, out.segment, matrix, false);
    }
    return true;
  });
}

}  // namespace kv
