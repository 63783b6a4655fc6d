#pragma once
// The ports of symbols, hatching, line types and pens, for the listing of every port
// (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListSymbolsPorts(TPortList& list);

}  // namespace kv
