#include "engine/menu_modes.h"

namespace kv {

void RegisterLineDrawingMode() {}

}  // namespace kv
