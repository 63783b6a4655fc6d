#include "engine/input_modes.h"

namespace kv {

void RegisterAngleInputModes() {}

}  // namespace kv
