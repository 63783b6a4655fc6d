#include "commands2d/change/change_modes.h"

namespace kv {

void RegisterChangeModes() {}

}  // namespace kv
