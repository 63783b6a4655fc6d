#include "geometry/tolerance.h"

#include "foundation/core/context.h"

namespace kv {

TGeometryState& GeometryState() { return Ctx().State<TGeometryState>(); }

float PointToleranceSq() {
  const float pixel = GeometryState().WorldPixelSize;
  if (pixel >= 1.0f) return 1.0f;
  return static_cast<float>(double{pixel} * pixel);
}

}  // namespace kv
