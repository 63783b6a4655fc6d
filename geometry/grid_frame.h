#pragma once
// The rotated frame of a layer's grid: its origin and angle. Grid display and grid snapping work
// in it, so that a turned grid lines up with its own origin and not with the world's.
#include "geometry/vectors.h"

namespace kv {

// toWorld turns by angle about z, then moves to origin; toFrame undoes it.
void BuildPlaneRotation(const TVec3& origin, float angle, TMat4& toWorld, TMat4& toFrame);
// The point taken into the frame, x and y rounded to the nearest multiples of the spacings (a
// spacing that is not positive leaves its coordinate alone), and taken back.
TVec3 SnapToGridFrame(const TVec3& point, float spacingX, float spacingY, const TMat4& toFrame,
                      const TMat4& toWorld);

}  // namespace kv
