#pragma once
// The ports of the 3D views, rendering and raster images, for the listing of every port
// (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListRenderPorts(TPortList& list);

}  // namespace kv
