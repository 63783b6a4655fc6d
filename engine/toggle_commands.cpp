#include "engine/menu_modes.h"

namespace kv {

void RegisterToggleAndChoiceModes() {}

}  // namespace kv
