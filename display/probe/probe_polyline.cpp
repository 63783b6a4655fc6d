// The probe generator of polylines.
#include <cmath>

#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "display/generators/emitters.h"
#include "display/probe/probe_arcs.h"
#include "display/probe/probe_generators.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// The vertices of one outline (the polyline's own path or a sub-contour's) between the polyline's
// heights; an arc segment by its stations while the context expands bulges.
void ProbePolylineOutline(TDisplayContext& ctx, const TProbeOutput& out, const TEntityRecord& polyline,
                          TEntityAddress pathHead, const TMat4& matrix) {
  const bool withHeight = std::fabs(double{polyline.base} - polyline.hite) > kVanishing;
  WalkPath(RecordStoreOf(polyline), pathHead, [&](const TPathCursor& vertex) {
    TArcOfBulge arc;
    // A bulge that makes no arc is the straight segment between its points, as wherever paths are
    // drawn and measured.
    if (vertex.kind != kSegmentArc || !ctx.bulgeArcs || !ArcFromBulge(vertex.pnt, vertex.nextPnt, vertex.bulge, arc)) {
      ReportProbePoint(ctx, out, TVec3{vertex.pnt.x, vertex.pnt.y, polyline.base}, matrix);
      if (withHeight) ReportProbePoint(ctx, out, TVec3{vertex.pnt.x, vertex.pnt.y, polyline.hite}, matrix);
      return true;
    }
    float start = arc.startAngle, end = arc.endAngle;
    if (!arc.ccw) std::swap(start, end);
    NormaliseArcAngles(start, end);
    const TProbeArcParts parts{.curve = ctx.drawContents != 0, .centre = false, .ends = ctx.markCentres != 0};
    TLocalArc local{.local = MakeTranslation(arc.centre.x, arc.centre.y, polyline.base),
                    .radius = arc.radius,
                    .start = start,
                    .end = end,
                    .height = 0,
                    .segmentsPerTurn = ctx.curveSegs};
    ProbeFlatArc(ctx, out, matrix, local, parts);
    if (withHeight) {
      local.local = MakeTranslation(arc.centre.x, arc.centre.y, polyline.hite);
      ProbeFlatArc(ctx, out, matrix, local, parts);
    }
    return true;
  });
}

}  // namespace

void ProbePolyline(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                   const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  ProbePolylineOutline(ctx, out, entity, entity.firstVertex, matrix);
  TRecordStore& store = RecordStoreOf(entity);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = entity.firstVoid;
  for (std::int32_t i = 0; i < limit && ctx.breakState == kBreakNone; ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store)) return;
    ProbePolylineOutline(ctx, out, entity, contour.firstVertex, matrix);
    at = contour.next;
  }
}

}  // namespace kv
