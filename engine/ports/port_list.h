#pragma once
// The command engine's ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListEnginePorts(TPortList& list);

}  // namespace kv
