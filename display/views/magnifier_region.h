#pragma once
// Mode 1094: the pixel-zoom window placed by two corners picked on the drawing window, made square
// on its shorter side; the zoom command's F7 calls it. It repeats until Shift+F10 at the first
// corner.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kMagnifierRegionMode = 1094;

void RegisterMagnifierRegionMode();

}  // namespace kv
