#include "engine/input_modes.h"

namespace kv {

void RegisterGridModes() {}

}  // namespace kv
