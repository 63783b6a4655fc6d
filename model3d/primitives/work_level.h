#pragma once
// The working height of the Bezier surface and the contour: the drawing's base or top height or
// one of the two free working heights, as the view state's work level chooses. F9 and F10 of both
// commands move that height itself, so the drawing's base or top changes with it.
#include <cstdint>

namespace kv {

// Level 0 the base height, 1 work height 1, 2 work height 2, anything else the top height.
float WorkLevelHeight();
// The chosen height raised (or lowered) by the view state's height step.
void StepWorkLevelHeight(bool up);
// The info line: message 5426 and the height, with withStop message 5291 after it.
void ShowWorkLevelHeight(bool withStop);

}  // namespace kv
