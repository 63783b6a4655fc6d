#pragma once
// Arcs that start from two picked points. Three of them take a third value: a radius (375), an
// included angle (376) or a point that gives the tangent at the first point (377); the arc they
// build goes to mode 362, so it comes out as a single curve, a double line or a curved wall like
// every other arc. The fourth (378) stands a 3D arc upright on the line between the two points and
// stores it itself; the 3D arc command starts it, the curves menu does not.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kArcRadiusMode = 375;
inline constexpr std::int16_t kArcIncludedAngleMode = 376;
inline constexpr std::int16_t kArcTangentPointMode = 377;
inline constexpr std::int16_t kVerticalArcMode = 378;
// The undo label of a vertical arc.
inline constexpr std::int16_t kVerticalArcLabel = Msg(4381);

// Registers modes 375 to 378.
void RegisterArcByPointsModes();

}  // namespace kv
