#pragma once
// The walls folder's own ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListWallsPorts(TPortList& list);

}  // namespace kv
