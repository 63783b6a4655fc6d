#pragma once
// The ports of printing and plotting, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListOutputPorts(TPortList& list);

}  // namespace kv
