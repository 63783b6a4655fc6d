#pragma once
// The ports of the walls, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListWallPorts(TPortList& list);

}  // namespace kv
