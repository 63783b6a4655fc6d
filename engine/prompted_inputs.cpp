#include "engine/input_modes.h"

namespace kv {

void RegisterPromptedInputModes() {}

}  // namespace kv
