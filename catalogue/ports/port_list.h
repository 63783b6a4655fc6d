#pragma once
// The catalogue's ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListCataloguePorts(TPortList& list);

}  // namespace kv
