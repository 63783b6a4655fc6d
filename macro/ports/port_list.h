#pragma once
// The ports of the macro language, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListMacroPorts(TPortList& list);

}  // namespace kv
