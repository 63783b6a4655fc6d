#pragma once
// The annotation folder's own ports, for the listing of every port (foundation/core/port.h).
#include "foundation/core/port.h"

namespace kv {

void ListAnnotationFolderPorts(TPortList& list);

}  // namespace kv
