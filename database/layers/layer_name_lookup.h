#pragma once
// Finding a layer of the drawing by its stored 8-character name, as the journals name layers.
#include <string_view>

#include "database/store/entity_address.h"

namespace kv {

// The name is padded with blanks to 8 characters (a longer one never matches) and compared
// upper-cased with each layer's stored name, walking the layer list from its first layer; a "~"
// is an ordinary character here. True and the address of the first layer that matches.
bool FindLayerByNameCaseless(std::string_view name, TEntityAddress& address);

}  // namespace kv
