#pragma once
// The drawing database's ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListDatabasePorts(TPortList& list);

}  // namespace kv
