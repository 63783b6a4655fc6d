#pragma once
// The direction of a line regardless of which way it runs: what an angle measured off a drawn
// line means, whichever end was drawn first.
#include "geometry/vectors.h"

namespace kv {

// The angle of the line through p1 and p2 against +x, folded into (-pi/2, pi/2]: p1 and p2
// swapped give the same angle. Coincident points give 0.
double LineDirectionAngle(const TVec3& p1, const TVec3& p2);

}  // namespace kv
