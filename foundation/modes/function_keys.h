#pragma once
// The 20 keys of the function-key menu and their program key codes: F1 to F10 are 315 to 324
// (menu keys 1 to 10), Shift+F1 to Shift+F10 are 340 to 349 (menu keys 11 to 20). Key 20,
// Shift+F10, is by convention the back key.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kKeyF1 = 315;
inline constexpr std::int16_t kKeyShiftF1 = 340;
inline constexpr std::int16_t kBackKey = 349;

constexpr bool IsFunctionKey(std::int16_t code) {
  return (code >= 315 && code <= 324) || (code >= 340 && code <= 349);
}

// The menu key of a code: 1 to 20, else -1.
constexpr std::int16_t FunctionKeyIndex(std::int16_t code) {
  if (code >= 315 && code <= 324) return static_cast<std::int16_t>(code - 314);
  if (code >= 340 && code <= 349) return static_cast<std::int16_t>(code - 329);
  return -1;
}

// The code of menu key n (1 to 20); 0 for any other n.
constexpr std::int16_t FunctionKeyCode(int n) {
  if (n >= 1 && n <= 10) return static_cast<std::int16_t>(314 + n);
  if (n >= 11 && n <= 20) return static_cast<std::int16_t>(329 + n);
  return 0;
}

static_assert(FunctionKeyIndex(349) == 20 && FunctionKeyIndex(325) == -1 && !IsFunctionKey(339));
static_assert(FunctionKeyCode(1) == 315 && FunctionKeyCode(11) == 340 && FunctionKeyCode(20) == kBackKey);

}  // namespace kv
