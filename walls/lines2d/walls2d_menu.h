#pragma once
// The 2D walls menu (mode 390): the settings of the double lines that the line drawing draws 2D
// walls with (on or off, the side rule, how a chain's ends meet, the emphasised line, the width),
// and the way to the 2D doors (394), windows (393) and the wall cut (392). The root menu's
// architecture key opens it while the building mode (TRV) is off.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kWalls2DMenuMode = 390;
inline constexpr std::int16_t kWallCutMode = 392;
inline constexpr std::int16_t kWindows2DMode = 393;
inline constexpr std::int16_t kDoors2DMode = 394;
// The function-key menu of mode 390 (its title is message 3281); the switches window's W button
// shows in its key 1.
inline constexpr std::int16_t kWalls2DMenuNumber = 34;

void RegisterWalls2DMenuMode();

}  // namespace kv
