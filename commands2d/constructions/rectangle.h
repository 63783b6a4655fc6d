#pragma once
// The rectangle command, mode 574: two corner points give an axis-parallel rectangle of four lines,
// one undo step and one group. With double lines on, the same corners give a pair of rectangles one
// double-line spacing apart (a side point chooses the side or the emphasised one where the settings
// ask for it); with walls (building mode and double lines), four walls joined at the corners.
// Polygon mode 539 hands over to it on F10; F10 here hands back.
#include <cstdint>

#include "database/drawing/drawing_state.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kRectangleCommandMode = 574;
// The undo label, the rectangle key's own label.
inline constexpr std::int16_t kRectangleLabel = Msg(3280);
inline constexpr std::int16_t kRectangleMenuNumber = 33;

// The four edges from corner a to corner b as lines (base z to height) on the current layer, each
// drawn and journalled; false at the first that is refused (those before it stay). With add off
// they are only drawn in exclusive-or, as the echo, and the answer is true.
bool AddRectangleLines(const TVec3& a, const TVec3& b, const TEntityStyle& style, bool add);

// Four walls around the rectangle of the corners, the axis moved across by the spacing times the
// wall axis factor, joined at the corners and drawn; false when one was refused.
bool AddRectangleWalls(const TVec3& a, const TVec3& b);

void RegisterRectangleMode();

}  // namespace kv
