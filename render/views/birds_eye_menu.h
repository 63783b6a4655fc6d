#pragma once
// Mode 1091: the bird's-eye window takes over the function-key menu. The mode relays, event by
// event, what the window asks for (clear the key menu, label a key, repaint it, wait for a key and
// hand it back, zoom to a window, close); the decisions are the window's (shell/birds_eye).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kBirdsEyeMenuMode = 1091;

// F1..F9 give 1..9, Shift+F1..Shift+F10 11..20, any other code 0.
std::int32_t KeyIndexOfCode(std::int16_t code);

void RegisterBirdsEyeMenuMode();

}  // namespace kv
