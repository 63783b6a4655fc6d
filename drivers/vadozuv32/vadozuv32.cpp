// The kernel's one entry without work: cmovesl is bound, never called. The polygon Booleans live
// in poly_op.cpp, the pieces of polygons with holes in polygon_tiling.cpp, the wall explode in
// wall_explode.cpp, the roof side in roof_side.cpp.
#include "drivers/vadozuv32/poly_op.h"

KV_KERNEL_EXPORT void cmovesl() {}
