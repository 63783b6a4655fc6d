/*
 * Keeps the geometry tolerances in the current context's state, so a change applies to that
 * context and is seen by later reads through GeometryState().
 */
#include "geometry/tolerance.h"

#include "foundation/core/context.h"

namespace kv {

TGeometryState& GeometryState() { return Ctx().State<TGeometryState>(); }

bool SetGeometricTolerance(double tolerance) {
  if (!(tolerance >= kLeastTolerance && tolerance <= kGreatestTolerance)) return false;
  TGeometryState& g = GeometryState();
  g.Tolerance = static_cast<float>(tolerance);
  // Squared in double and rounded once; squaring the stored Single would round twice.
  g.ToleranceSq = static_cast<float>(tolerance * tolerance);
  return true;
}

float PointToleranceSq() {
  const float pixel = GeometryState().WorldPixelSize;
  if (pixel >= 1.0f) return 1.0f;
  return static_cast<float>(double{pixel} * pixel);
}

}  // namespace kv
