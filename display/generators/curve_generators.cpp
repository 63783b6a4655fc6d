#include "display/generators/curve_generators.h"

#include <algorithm>

#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "geometry/curves.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace curve_generators {

constexpr std::int16_t kControlPointMark = 3;
// Points along the curve: enough to look round at any size, and a known cost for every curve.
constexpr int kBezierSteps = 20;
constexpr int kSplineSteps = 25;

TVec3 AtBase(const TVec3& p, float base) { return TVec3{p.x, p.y, base}; }

void VectoriseSplineCurve(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                          TSegmentCallback segment, const TMat4& matrix) {
  TGeneratorOutput out{marker, segment, mode, {}};
  GetDrawAttributes(ctx, entity, out.attributes);
  // A count beyond the record's table comes from a damaged drawing: only what the table holds.
  const int count = std::clamp<int>(entity.num, 0, std::min<int>(kMaxControlPoints, kMaxCurveControlPoints));
  const float base = entity.base;
  if (ctx.markPoints) {
    for (int i = 0; i < count; ++i) OutputMarker(ctx, out, AtBase(entity.control[i], base), kControlPointMark, matrix);
  }
  if (!ctx.drawContents || count <= 1) return;
  if (count == 2) {
    OutputSegment(ctx, out, AtBase(entity.control[0], base), AtBase(entity.control[1], base), matrix);
    return;
  }
  TVec3 previous{};
  if (entity.type == TEntityType::bezier) {
    for (int i = 0; i <= kBezierSteps; ++i) {
      const TVec3 p = AtBase(BezierPoint(entity.control, count, static_cast<double>(i) / kBezierSteps), base);
      if (i > 0) OutputSegment(ctx, out, previous, p, matrix);
      previous = p;
    }
    return;
  }
  const int order = ClampCurveOrder(entity.ordr, count);
  const double range = count - order + 1;
  for (int i = 0; i < kSplineSteps; ++i) {
    const TVec3 p = AtBase(BSplinePoint(entity.control, count, order, i * range / kSplineSteps), base);
    if (i > 0) OutputSegment(ctx, out, previous, p, matrix);
    previous = p;
  }
  // The basis vanishes at the range's right end: the curve is closed off at the last control point.
  OutputSegment(ctx, out, previous, AtBase(entity.control[count - 1], base), matrix);
}

}  // namespace curve_generators
}  // namespace

void RegisterCurveGenerators() {
  using namespace curve_generators;
  RegisterDrawGenerator(TEntityType::bezier, VectoriseSplineCurve);
  RegisterDrawGenerator(TEntityType::bSpline, VectoriseSplineCurve);
}

}  // namespace kv
