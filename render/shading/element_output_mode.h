#pragma once
// Mode 1097, the 3D element output's menu (render/shading/element_output).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kElementOutputMode = 1097;

void RegisterElementOutputMode();
// At the program's end: an output window still open gets its close record.
void CloseElementOutputWindow();

}  // namespace kv
