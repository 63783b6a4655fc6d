#pragma once
// The 2D commands' ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListCommands2dPorts(TPortList& list);

}  // namespace kv
