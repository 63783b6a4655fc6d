#pragma once
// The drawing password (mode 106): typed twice, masked, and stored only when both entries agree.
// The stored password is never put into the input line, so nobody at the screen reads it there;
// an empty password lets the drawing open without the question.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kDrawingPasswordMode = 106;
inline constexpr std::int16_t kPasswordTypedMax = 10;

void RegisterPasswordMode();

}  // namespace kv
