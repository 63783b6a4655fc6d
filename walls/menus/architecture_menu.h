#pragma once
// The architecture menu (mode 1110): the function-key root of the building commands. It only shows
// its menu and calls the command of the key, coming back to the menu when that command leaves; the
// zone key makes the chosen zone's construction layer the one to work on. The root menu's
// architecture key opens it while the TRV switch is on.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kArchitectureMenuMode = 1110;

// Called by RegisterWallModes.
void RegisterArchitectureMenuMode();

}  // namespace kv
