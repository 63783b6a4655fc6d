#include "engine/menu_modes.h"

namespace kv {

void RegisterGlobalCommandMode() {}

}  // namespace kv
