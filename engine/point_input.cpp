#include "engine/input_modes.h"

namespace kv {

void RegisterPointInputMode() {}

}  // namespace kv
