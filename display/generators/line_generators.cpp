/*
 * Turns stored straight entities and points into marker and segment output. The generators that
 * draw join the callbacks with the entity's attributes through EntityOutput, then hand on
 * untransformed points together with the matrix. The auxiliary line also projects its two points,
 * but only to find which multiples of pt2 - pt1 cross the view window.
 */
#include "display/generators/line_generators.h"

#include <algorithm>
#include <cmath>

#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "geometry/matrices.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

constexpr long kMaxAuxTicks = 1000;
constexpr double kAuxTickRange = 2147483648.0;
constexpr double kAuxTickLimit = 32767.0;

// The repetition nearest to t, as the 16-bit count the ticks are numbered with.
long AuxTickIndex(double t) {
  // Clamping comes before the cast because converting a double outside the range of long is
  // undefined. Halves round away from zero.
  return static_cast<long>(std::clamp(std::round(std::clamp(t, -kAuxTickRange, kAuxTickRange)), -kAuxTickLimit,
                                      kAuxTickLimit));
}

TVec3 AlongAuxLine(const TVec3& origin, double dx, double dy, double dz, double t) {
  return TVec3{Single(origin.x + t * dx), Single(origin.y + t * dy), Single(origin.z + t * dz)};
}

}  // namespace

void VectoriseLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix) {
  EmitPlanLine(ctx, entity.pt1, entity.pt2, EntityOutput(ctx, entity, mode, marker, segment), matrix);
}

// Bypasses EmitPlanLine, so differing heights give one sloping segment and no rectangle.
void VectoriseLine3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                     TSegmentCallback segment, const TMat4& matrix) {
  OutputSegment(ctx, EntityOutput(ctx, entity, mode, marker, segment), entity.pt1, entity.pt2, matrix);
}

void VectoriseAuxLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  const double tolerance = std::sqrt(double{PointToleranceSq()});
  const TVec3& p1 = entity.pt1;
  const double dx = double{entity.pt2.x} - p1.x, dy = double{entity.pt2.y} - p1.y, dz = double{entity.pt2.z} - p1.z;
  const TVec3 p = TransformPoint(p1, matrix), q = TransformPoint(entity.pt2, matrix);
  const double sx = double{q.x} - p.x, sy = double{q.y} - p.y;
  // The stretch across the view window as multiples of pt2 - pt1 from pt1; a line that is a
  // point on the screen is drawn as that point.
  double t0 = 0, t1 = 0;
  // Dividing by the longer screen extent keeps the quotients small for nearly upright or level
  // lines.
  if (std::fabs(sx) > std::fabs(sy)) {
    if (std::fabs(sx) > tolerance) {
      // With pt1 at 0, pt2 at -1 and a window from -5 to 5, t0 is 5 and t1 is -5, so t0 may exceed
      // t1.
      t0 = (ctx.viewMin.x - double{p.x}) / sx;
      t1 = (ctx.viewMax.x - double{p.x}) / sx;
    }
  } else if (std::fabs(sy) > tolerance) {
    t0 = (ctx.viewMin.y - double{p.y}) / sy;
    t1 = (ctx.viewMax.y - double{p.y}) / sy;
  }
  // An infinite window edge ends here too, so AuxTickIndex gets finite values.
  if (!std::isfinite(t0) || !std::isfinite(t1)) t0 = t1 = 0;
  if (ctx.markPoints) {
    const long k0 = AuxTickIndex(t0), k1 = AuxTickIndex(t1);
    // Indices -500 to 499 differ by 999 and give 1000 ticks; one more and none are drawn.
    if (std::labs(k1 - k0) < kMaxAuxTicks) {
      const long direction = k1 >= k0 ? 1 : -1;
      for (long k = k0;; k += direction) {
        OutputMarker(ctx, out, AlongAuxLine(p1, dx, dy, dz, static_cast<double>(k)), kCharacteristicMark, matrix);
        // Tested after the marker, so equal indices still give one tick.
        if (k == k1) break;
      }
    }
  }
  // The span keeps its sign: -5 and 5 become -15 and 15, 5 and -5 become 15 and -15.
  const double span = t1 - t0;
  OutputSegment(ctx, out, AlongAuxLine(p1, dx, dy, dz, t0 - span), AlongAuxLine(p1, dx, dy, dz, t1 + span), matrix);
}

void VectorisePoint(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                    TSegmentCallback segment, const TMat4& matrix) {
  if (!ctx.drawPoints) return;
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  OutputMarker(ctx, out, entity.mrkpnt, entity.mrktyp, matrix);
}

// Keeps the generators' common signature.
void VectoriseCarcass(TDisplayContext&, const TEntityRecord&, std::int16_t, TMarkerCallback, TSegmentCallback,
                      const TMat4&) {}

}  // namespace kv
