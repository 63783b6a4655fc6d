#pragma once
// How a record names another entity of the drawing: by the 8-character name of the entity's
// layer and its number on that layer (0 names nothing). Junctions name their partner wall so, roof
// cuts the roof that made them, and a wall's dimension links the wall dimensions that measure it.
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

// Numbers the entity on its layer when it has no number yet (storing it), then gives its layer's
// stored name and its number; number 0 when the layer cannot be read.
void GetEntityReference(TEntityRecord& entity, char (&layerName)[kLayerNameLength], std::int32_t& number);
// The entity with the number on the named layer (trailing blanks of the name do not count); false
// for number 0, a name no layer has, or a number nobody on the layer has.
bool FindEntityByReference(TEntityRecord& record, const char (&layerName)[kLayerNameLength], std::int32_t number);

// While one lives, FindEntityByReference answers from an index of each layer's numbers, built the
// first time the layer is asked for: a junction upkeep over thousands of walls resolves each
// reference at once instead of walking the layer. Scopes nest; the index goes with the outermost.
// A number given or an entity moved while it lives is found all the same (the index of a layer is
// built again when an answer no longer fits or its last number grew).
class TReferenceIndexScope {
 public:
  TReferenceIndexScope();
  ~TReferenceIndexScope();
  TReferenceIndexScope(const TReferenceIndexScope&) = delete;
  TReferenceIndexScope& operator=(const TReferenceIndexScope&) = delete;
};

// A dimension link (type 37) naming the dimension, added to the wall's chain before its first
// opening, junction or roof cut at or beyond the wall's start; the wall is stored. False when the
// item cannot be stored.
bool AddWallDimLink(TEntityRecord& wall, TEntityRecord& dimension);
// Removes every dimension link of the wall naming the dimension, duplicates too, storing the wall
// after each.
void RemoveWallDimLink(TEntityRecord& wall, TEntityRecord& dimension);

}  // namespace kv
