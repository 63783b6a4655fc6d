#pragma once
// The display's ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListDisplayPorts(TPortList& list);

}  // namespace kv
