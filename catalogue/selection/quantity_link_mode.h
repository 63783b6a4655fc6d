#pragma once
// Mode 1142 on the architecture menu: the quantity link switched on or off, its key numbering and
// the quantity length, kept in the drawing. The settings' logic lives with the drawing's links; this
// mode only turns each of its answers into the engine's next request.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kQuantityLinkMode = 1142;

void RegisterQuantityLinkMode();

}  // namespace kv
