#pragma once
// Exploding dimensions (mode 311): each selected dimension entity is replaced by the lines, arrows
// and texts its drawing makes, on the dimension's own layer, in one undo step per selection.
#include <cstdint>

#include "database/access/entity_filter.h"

namespace kv {

inline constexpr std::int16_t kExplodeDimensionsMode = 311;

// Every dimension (type 10) of the filter becomes its parts; answers their number and shows it. The
// caller's undo step takes the parts and the deletions; the current layer stays what it was.
int ExplodeDimensionEntities(TEntityFilter& filter);

void RegisterExplodeDimensionsMode();

}  // namespace kv
