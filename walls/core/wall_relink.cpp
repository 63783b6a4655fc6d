#include "walls/core/wall_relink.h"

#include "database/access/entity_access.h"
#include "database/records/wall_items.h"
#include "database/store/entity_address.h"

namespace kv {

// The junctions' own axes are not reversed here: the mirror's transform reversed them with the
// wall's axis, and the outline and the junction upkeep read their ranges on the wall's carrier.
// A second reversal would put every junction at the negated along values. The faces were carried
// by the same transform on both walls of a pair, so the pair's faces still coincide.
bool RelinkMirroredWall(TEntityRecord& wall) {
  TEntityRecord rebuilt = wall;
  SetNilAddress(rebuilt.firstItem);
  SetNilAddress(rebuilt.lastItem);
  // Items, dimension links among them, are named by their numbers: they keep them.
  if (!CopyWallItems(wall, rebuilt, true)) {
    FreeWallItems(rebuilt);
    return false;
  }
  FreeWallItems(wall);
  wall.firstItem = rebuilt.firstItem;
  wall.lastItem = rebuilt.lastItem;
  UpdateEntity(wall);
  return true;
}

}  // namespace kv
