#pragma once
// The geometry menu (mode 560, root menu page 2 F6): the construction commands on its keys, each
// called from the menu, which shows itself again when the command leaves. A command that is not
// there yet is reported and the menu stays. Leaving the menu switches off the snap into the
// view's working plane that a rotated axis may have left on.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kGeometryMenuMode = 560;

void RegisterGeometryMenuMode();

}  // namespace kv
