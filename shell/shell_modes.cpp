#include "shell/shell_modes.h"

namespace kv {

void RegisterShellModes() {}

}  // namespace kv
