#pragma once
// Objects of the record object model built from records at their addresses in the drawing
// store, and the display names of the record kinds. The caller owns every object returned.
#include <memory>
#include <string_view>

#include "database/objects/record_objects.h"
#include "database/store/entity_address.h"

namespace kv {

// None when the entity cannot be read or its type code has no class.
std::unique_ptr<TEntity> CreateEntityObject(TEntityAddress address);
// None when the layer cannot be read.
std::unique_ptr<TLayer> CreateLayerObject(TEntityAddress address);
// None when the definition cannot be read.
std::unique_ptr<TSymbolDef> CreateSymbolDefObject(TEntityAddress address);
// None for an attribute that cannot be read or whose kind is outside 0..8.
std::unique_ptr<TAttribut> CreateAttributeObject(TEntityAddress address);

// "Drawing", "Attribut", "SymbolDefList" for both groups, the class names of layers and symbol
// definitions, and EntityClassName for every other kind.
std::string_view RecordKindName(int kind);

}  // namespace kv
