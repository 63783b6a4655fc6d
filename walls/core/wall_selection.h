#pragma once
// Wall items in selections: openings and junctions belong to no layer, so a selection reaches them
// through their walls. A selection that takes a wall takes the wall whole (its items leave the
// set again); one that asks for openings or junctions takes them beside the walls, or, picking
// at a point with a wall-item pseudo-type, one item or every like item of the wall picked.
#include <cstdint>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "engine/ports/selection.h"
#include "geometry/vectors.h"

namespace kv {

// The entity is in set n, or it is an item whose wall is: an opening always, a junction only with
// withJunctions.
bool IsWallItemSelected(const TEntityRecord& entity, int set, bool withJunctions);
// The filter's entities into set n, except those IsWallItemSelected already holds: an opening when
// withOpenings (and of openingKind unless it is 0), a junction when withJunctions, no other item;
// every entity that is no item, and a wall without its items. False when the set has no room.
bool AddWallItemsToSelection(TEntityFilter& filter, int set, bool withOpenings, bool withJunctions,
                             std::int16_t openingKind);
// The selection of the filter picked at the point into set n, with the items asked for: without a
// pseudo-type the filter's entities and the asked-for items of every wall the filter meets, those
// crossing its window or polygon included; with one, the item of the wall nearest the point that
// lies nearest to it (39), or every item of that wall like it (38: the junctions, or the openings
// of its kind). False when the set has no room.
bool SelectWallItemsAt(TEntityFilter& filter, const TVec3& point, int set, bool withJunctions, bool withOpenings,
                       const TWallItemPick& pick);

}  // namespace kv
