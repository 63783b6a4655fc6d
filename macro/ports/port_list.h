#pragma once
// The macro folder's ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListMacroPorts(TPortList& list);

}  // namespace kv
