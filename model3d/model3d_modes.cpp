#include "model3d/model3d_modes.h"

#include "model3d/inputs/polygon_fence.h"

namespace kv {

void RegisterModel3DModes() { RegisterPolygonFenceMode(); }

}  // namespace kv
