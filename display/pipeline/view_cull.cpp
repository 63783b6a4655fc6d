#include "display/pipeline/view_cull.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// The margin around the window, in pixels: the largest marker drawn around a point (3 pixels)
// with room to spare, so that no rounding of a clipped end can bring a culled stroke back in.
constexpr double kMarginPixels = 8;
// What single-precision rounding of points computed along the way may move them by, relative to
// their size.
constexpr double kRoundingSlack = 1e-5;
constexpr std::int16_t kFirstFileLineType = 5;

void Widen(TCullBox& box, double by) {
  box.xmin -= by;
  box.ymin -= by;
  box.xmax += by;
  box.ymax += by;
}

void Take(TCullBox& box, bool& empty, double x, double y) {
  if (empty) {
    box = {x, y, x, y};
    empty = false;
    return;
  }
  box.xmin = std::min(box.xmin, x);
  box.ymin = std::min(box.ymin, y);
  box.xmax = std::max(box.xmax, x);
  box.ymax = std::max(box.ymax, y);
}

// The 3D box of what the plain generators draw of the entity, in its own coordinates; false for
// every other type.
bool GeometryBox(const TEntityRecord& e, TVec3& lo, TVec3& hi) {
  const auto around = [&](const TVec3& centre, double r, std::initializer_list<float> heights) {
    r = std::fabs(r);
    lo = {static_cast<float>(centre.x - r), static_cast<float>(centre.y - r), centre.z};
    hi = {static_cast<float>(centre.x + r), static_cast<float>(centre.y + r), centre.z};
    for (float z : heights) {
      lo.z = std::min(lo.z, z);
      hi.z = std::max(hi.z, z);
    }
  };
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3:
      EntityExtents(e, lo, hi);
      return true;
    // The whole circle: an arc's centre mark lies outside the box of the arc itself.
    case TEntityType::circle:
    case TEntityType::arc:
      around(e.Center, e.Radius, {e.base, e.hite});
      return true;
    case TEntityType::ellipse:
      around(e.cent, std::max(std::fabs(e.rads.x), std::fabs(e.rads.y)), {e.base, e.hite});
      return true;
    case TEntityType::pt:
      lo = hi = e.mrkpnt;
      return true;
    default:
      return false;
  }
}

bool Finite(const TCullBox& box) {
  return std::isfinite(box.xmin) && std::isfinite(box.ymin) && std::isfinite(box.xmax) && std::isfinite(box.ymax);
}

}  // namespace

bool ScreenCullBox(const TDisplayContext& ctx, TSegmentCallback segment, TMarkerCallback marker, TCullBox& box) {
  if (!ctx.cullOutside || ctx.projKind != kProjectionPlan || ctx.sectionBox || ctx.sectionFlags != 0 ||
      ctx.plotTarget) {
    return false;
  }
  if (segment != DrawStyledSegment || (marker && marker != DrawViewMarker)) return false;
  const TSystemVariables& s = Sys();
  if (!s.graphicsOpen || s.outputRedirect != 0) return false;
  const TDeviceMapping& m = DeviceMapping();
  double pixel = std::fabs(double{ctx.pixelSize});
  if (m.xScale != 0) pixel = std::max(pixel, 1 / std::fabs(m.xScale));
  if (m.yScale != 0) pixel = std::max(pixel, 1 / std::fabs(m.yScale));
  box = {std::min(m.worldX1, m.worldX2), std::min(m.worldY1, m.worldY2), std::max(m.worldX1, m.worldX2),
         std::max(m.worldY1, m.worldY2)};
  Widen(box, kMarginPixels * pixel);
  return Finite(box);
}

double StrokeReach(const TDisplayContext& ctx, const TDrawAttributes& attributes) {
  if (ctx.lineTypes && attributes.linetype >= kFirstFileLineType) return -1;
  double reach = 0;
  if (ctx.widthCopies && attributes.width > 1) reach += (attributes.width - 1) * std::fabs(double{ctx.widthStep});
  if (ctx.overshoot && attributes.ovrshut > 0) reach += attributes.ovrshut;
  return std::isfinite(reach) ? reach : -1;
}

bool BoxOutside(const TDisplayContext& ctx, const TVec3& lo, const TVec3& hi, double reach, const TMat4& matrix,
                const TCullBox& box) {
  if (reach < 0) return false;
  TCullBox drawn;
  bool empty = true;
  // At the top level the screen callbacks take points as they come; the arc emitters carry them
  // through the walk matrix themselves. Below it both go through the matrix.
  const bool identity = std::memcmp(&matrix, &IdentityMatrix, sizeof matrix) == 0;
  if (ctx.xformDepth == 0) {
    Take(drawn, empty, lo.x, lo.y);
    Take(drawn, empty, hi.x, hi.y);
  }
  if (ctx.xformDepth != 0 || !identity) {
    for (int i = 0; i < 8; ++i) {
      const TVec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
      const TVec3 p = TransformPoint(corner, matrix);
      Take(drawn, empty, p.x, p.y);
    }
  }
  if (!Finite(drawn)) return false;
  const double size = std::max({std::fabs(drawn.xmin), std::fabs(drawn.ymin), std::fabs(drawn.xmax),
                                std::fabs(drawn.ymax)});
  Widen(drawn, reach + size * kRoundingSlack);
  return box.Misses(drawn);
}

bool EntityOutsideBox(const TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix,
                      const TCullBox& box) {
  TVec3 lo, hi;
  if (!GeometryBox(entity, lo, hi)) return false;
  TDrawAttributes attributes;
  GetDrawAttributes(ctx, entity, attributes);
  return BoxOutside(ctx, lo, hi, StrokeReach(ctx, attributes), matrix, box);
}

bool OutputGeometryBox(const TEntityRecord& entity, TVec3& lo, TVec3& hi) {
  if (entity.type != TEntityType::polyline) return GeometryBox(entity, lo, hi);
  // Voids, rooms and texts hang more off a polyline than its path.
  if (!IsNilAddress(entity.firstVoid) || entity.Typ != 0) return false;
  bool empty = true, known = true;
  const auto take = [&](double x, double y) {
    if (empty) {
      lo = hi = TVec3{static_cast<float>(x), static_cast<float>(y), 0};
      empty = false;
      return;
    }
    lo.x = std::min(lo.x, static_cast<float>(x));
    lo.y = std::min(lo.y, static_cast<float>(y));
    hi.x = std::max(hi.x, static_cast<float>(x));
    hi.y = std::max(hi.y, static_cast<float>(y));
  };
  // Every chord of an arc segment lies within the box of its whole circle, however it is drawn.
  static thread_local TEntityRecord arc;
  WalkPath(RecordStoreOf(entity), entity.firstVertex, [&](const TPathCursor& vertex) {
    take(vertex.pnt.x, vertex.pnt.y);
    if (vertex.kind == kSegmentArc && IsArcBulge(vertex.bulge)) {
      PathSegmentToEntity(vertex, arc);
      if (arc.type != TEntityType::arc) {
        known = false;
        return false;
      }
      const double r = std::fabs(double{arc.Radius});
      take(arc.Center.x - r, arc.Center.y - r);
      take(arc.Center.x + r, arc.Center.y + r);
    } else if (vertex.kind != kSegmentStraight && vertex.kind != kSegmentArc) {
      known = false;
      return false;
    }
    return true;
  });
  if (!known || empty) return false;
  lo.z = std::min(entity.base, entity.hite);
  hi.z = std::max(entity.base, entity.hite);
  return true;
}

}  // namespace kv
