#pragma once
// The surface of revolution made from a profile chain and an axis line picked in plan.
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

// Rewrites the profile's vertices relative to the axis a -> b (the axis becomes the profile's y
// axis, z 0) and stores the surface at a on the height the placement switch chooses, in a
// projected view through the inverse view, as one undo step (4375). The surface takes the range,
// kind and segment counts of the view state. Stored, the chain is the surface's; a surface refused
// (5725 on the prompt line) or not stored frees the chain. True when stored.
bool CreateRevolutionSurface(TEntityAddress head, TEntityAddress tail, const TVec3& a, const TVec3& b);

}  // namespace kv
