#pragma once
// The DXF/DWG exchange's ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListDxfPorts(TPortList& list);

}  // namespace kv
