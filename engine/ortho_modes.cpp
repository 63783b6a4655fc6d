#include "engine/input_modes.h"

namespace kv {

void RegisterOrthoModes() {}

}  // namespace kv
