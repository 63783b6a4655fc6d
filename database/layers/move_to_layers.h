#pragma once
// Moving the entities of one layer back to the layers they came from, as recorded in an address
// attribute of each (the attribute named by message 166, which the copy of a group to the scratch
// layer leaves on each copied member), or all to one layer.
#include <cstdint>

#include "database/store/entity_address.h"

namespace kv {

// The address is one of the drawing's layers (walking the list from its first layer).
bool IsLayerInList(TEntityAddress address);

// Moves every entity of the layer, from its first on, to the target layer; by attribute, an
// entity with the attribute goes to the layer it names (the current layer when it names no layer
// of the drawing) and one without it to the current layer. An entity that has moved loses the
// attribute, and so does one whose target is the layer itself; each is redrawn, untransformed or
// in a screen context. An entity whose target is the layer itself, is not a layer, or may not be
// edited stays where it is, with its attribute: nothing is deleted. count := the entities met,
// target := the target of the last of them. The number of entities left on the layer.
std::int32_t MoveLayerEntitiesToLayers(TEntityAddress layer, TEntityAddress& target, std::int32_t& count,
                                       bool byAttribute, bool untransformed);

}  // namespace kv
