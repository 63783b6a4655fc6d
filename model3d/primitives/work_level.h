#pragma once
// The working height of the Bezier surface and the contour: the drawing's base or top height or
// one of the two free working heights, as the view state's work level chooses. F9 and F10 of both
// commands move that height itself, so the drawing's base or top changes with it.
#include <cstdint>

#include "foundation/modes/mode_requests.h"

namespace kv {

// Level 0 the base height, 1 work height 1, 2 work height 2, anything else the top height.
float WorkLevelHeight();
// The chosen height raised (or lowered) by the view state's height step.
void StepWorkLevelHeight(bool up);
// The info line: message 5426 and the height, with withStop message 5291 after it.
void ShowWorkLevelHeight(bool withStop);

// The lengths both commands ask for (their states 6, 7 and 8 in this order): a working height or
// the height step, starting from the value in use (prompts 5188, 5195, 5419), and where the typed
// value goes.
enum class TWorkLength : std::int8_t { workHeight1, workHeight2, heightStep };
void AskWorkLength(TWorkLength which, float& typed, TLengthRequest& block, std::int16_t& result);
void StoreWorkLength(TWorkLength which, float value);

}  // namespace kv
