#include "engine/menu_modes.h"

namespace kv {

void RegisterRootMenuModes() {}

}  // namespace kv
