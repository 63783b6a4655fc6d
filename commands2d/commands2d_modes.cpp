#include "commands2d/commands2d_modes.h"

namespace kv {

void RegisterCommands2dModes() {}

}  // namespace kv
