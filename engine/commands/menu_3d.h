#pragma once
// The 3D command menu (mode 1000): one page of function keys, each starting a 3D or architecture
// mode, the page shown again whenever that mode ends. While it runs the 3D-menu flag is set.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t k3DMenuMode = 1000;

// Set while the 3D command menu (or the 3D command that runs in its place) is on.
bool Menu3DActive();
void SetMenu3DActive(bool on);

void Register3DMenuMode();

}  // namespace kv
