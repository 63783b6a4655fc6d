#pragma once
// The item chain of a mirrored wall. A mirror reverses the wall's axis and its items' axes with it,
// so the items' starts, which the chain keeps ascending, now run down the chain: the chain is
// built again.
#include "database/records/entity_record.h"

namespace kv {

// Every item of the wall's chain (openings, junctions, roof cuts, dimension links) is added anew
// in ascending order with its number and attributes; when all of them were added the old items
// are freed, otherwise the new ones are and the wall keeps its old chain. The wall is stored.
// False when the old chain stayed.
bool RelinkMirroredWall(TEntityRecord& wall);

}  // namespace kv
