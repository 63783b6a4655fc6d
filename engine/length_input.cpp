#include "engine/input_modes.h"

namespace kv {

void RegisterLengthInputModes() {}

}  // namespace kv
