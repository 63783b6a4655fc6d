#pragma once
// The stretch command (mode 563): a displacement vector by two points or the drawing's last one,
// then areas (a pick box, a window or a fence) one after another, each run moving the points in
// the area by the vector as one undo step.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kStretchMode = 563;

void RegisterStretchMode();

}  // namespace kv
