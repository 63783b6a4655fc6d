#pragma once
// The roofs' and building parts' ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListBuildingPorts(TPortList& list);

}  // namespace kv
