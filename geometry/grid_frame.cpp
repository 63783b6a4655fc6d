/*
 * Snaps points to a turned grid by moving them into the grid's frame, rounding x and y there, and
 * moving them back; z is not rounded.
 */
#include "geometry/grid_frame.h"

#include <cmath>

#include "geometry/matrices.h"

namespace kv {

namespace {

float RoundToMultiple(float value, float spacing) {
  if (!(spacing > 0)) return value;
  return static_cast<float>(std::nearbyint(static_cast<double>(value) / spacing) * spacing);
}

}  // namespace

void BuildPlaneRotation(const TVec3& origin, float angle, TMat4& toWorld, TMat4& toFrame) {
  toWorld = MakeRotation(2, angle);
  TranslateMatrix(toWorld, origin.x, origin.y, origin.z);
  // The inverse takes the steps in reverse order: first the origin is moved back, then the turn is
  // undone.
  toFrame = MakeTranslation(-origin.x, -origin.y, -origin.z);
  RotateMatrix(toFrame, 2, -angle);
}

TVec3 SnapToGridFrame(const TVec3& point, float spacingX, float spacingY, const TMat4& toFrame,
                      const TMat4& toWorld) {
  TVec3 p = TransformPoint(point, toFrame);
  p.x = RoundToMultiple(p.x, spacingX);
  p.y = RoundToMultiple(p.y, spacingY);
  return TransformPoint(p, toWorld);
}

}  // namespace kv
