#pragma once
// The perspective walk-through (mode 1065): keys move the perspective's eye and target (the view
// state's WalkEye and WalkTarget) forward and back, sideways, up and down, turn the eye about the
// target and tilt it on a vertical circle about the target, each step rebuilding the perspective
// and redrawing. The step sizes are the view state's, kept with the drawing. Without a perspective
// view (or with defaults just applied) the perspective command (1073) defines one first.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kWalkThroughMode = 1065;

// What one key of the walk does to the eye and the target (nothing for a key of no move); false
// for a move that needs a horizontal direction when the eye stands straight above or below the
// target.
bool WalkMove(std::int16_t key, TVec3& eye, TVec3& target);
// The perspective from the eye towards the target, tilted by `tilt` (the view state's
// PerspectiveTilt, -pi/2 looking straight along the line), made current and redrawn.
void SetWalkPerspective(const TVec3& eye, const TVec3& target, float tilt);

void RegisterWalkThroughMode();

}  // namespace kv
