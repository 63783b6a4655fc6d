/*
 * Fills a numbered selection set from a filter, with a wall standing for its items: once the wall
 * is in the set, its openings, and its junctions where these are asked for, count as held and are
 * not added beside it. SelectWallItemsAt decides which filter is walked, the caller's own or one
 * built around a picked item, and AddWallItemsToSelection does the adding. AddItemsOfMetWalls is a
 * second pass for walls the first left out. When the set has no room the walk stops with false,
 * and what was added before stays in the set.
 */
#include "walls/core/wall_selection.h"

#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"

namespace kv {

namespace {

// Items hang on a wall's chain and not on a layer's, so the nil layer address marks them whatever
// their type.
bool IsItem(const TEntityRecord& entity) { return IsNilAddress(entity.layer); }

// A filter over the wall's items that keeps the caller's window or polygon.
TEntityFilter ItemsInside(const TEntityFilter& area, const TEntityRecord& wall) {
  // The filter starts fresh, so the caller's allowed types do not carry over to the items; only
  // the area does.
  TEntityFilter items;
  InitEntityFilter(items);
  SetFilterWallItems(items, wall);
  items.windowFlag = area.windowFlag;
  items.windowMin = area.windowMin;
  items.windowMax = area.windowMax;
  items.polygonFlag = area.polygonFlag;
  items.polygonCount = area.polygonCount;
  items.polygonReference = area.polygonReference;
  items.polygonBound = area.polygonBound;
  items.polygonPoints = area.polygonPoints;
  return items;
}

// The filter with its types narrowed to the one given (its type flags are the caller's).
TEntityFilter OnlyType(const TEntityFilter& filter, TEntityType type) {
  TEntityFilter narrowed = filter;
  for (std::uint8_t& allowed : narrowed.allowedTypes) allowed = 0;
  FilterAllowType(narrowed, static_cast<int>(type));
  return narrowed;
}

// The items of every wall the filter meets, crossing ones included, that is not in the set.
bool AddItemsOfMetWalls(const TEntityFilter& filter, int set, bool withOpenings, bool withJunctions) {
  TEntityFilter walls = OnlyType(filter, TEntityType::wall);
  SetFilterCrossing(walls);
  TEntityRecord wall;
  for (TEntityAddress a = FirstFilteredEntity(walls); ReadEntity(wall, a); a = NextFilteredEntity(wall, walls)) {
    // A wall in the set already stands for its items, so its chain is not walked.
    if (IsInSelectionSet(set, wall)) continue;
    TEntityFilter items = ItemsInside(filter, wall);
    if (!AddWallItemsToSelection(items, set, withOpenings, withJunctions, 0)) return false;
  }
  return true;
}

}  // namespace

bool IsWallItemSelected(const TEntityRecord& entity, int set, bool withJunctions) {
  if (IsInSelectionSet(set, entity)) return true;
  if (!IsItem(entity)) return false;
  // An item of another type counts only when it is itself in the set, which the first test has
  // settled.
  if (entity.type != TEntityType::wallOpen && !(withJunctions && entity.type == TEntityType::walljunc)) return false;
  TEntityRecord wall;
  return ReadEntity(wall, entity.ownerWall) && IsInSelectionSet(set, wall);
}

bool AddWallItemsToSelection(TEntityFilter& filter, int set, bool withOpenings, bool withJunctions,
                             std::int16_t openingKind) {
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (IsWallItemSelected(r, set, withJunctions)) continue;
    if (IsItem(r)) {
      const bool opening = r.type == TEntityType::wallOpen && withOpenings && (openingKind == 0 || r.Kind == openingKind);
      const bool junction = r.type == TEntityType::walljunc && withJunctions;
      if ((opening || junction) && !AddToSelectionSet(set, r)) return false;
      continue;
    }
    if (!AddToSelectionSet(set, r)) return false;
    if (r.type == TEntityType::wall) {
      // Items picked singly before their wall leave the set when the wall enters it, or they would
      // be held twice. An opening selected first and then its wall leaves just the wall.
      ForEachWallItem(r, [set](const TEntityRecord& item) {
        TEntityRecord member = item;
        RemoveFromSelectionSet(set, member);
        return true;
      });
    }
  }
  return true;
}

bool SelectWallItemsAt(TEntityFilter& filter, const TVec3& point, int set, bool withJunctions, bool withOpenings,
                       const TWallItemPick& pick) {
  if (!(pick.singleItem || pick.likeItems) || !(withJunctions || withOpenings)) {
    // The filter's own entities go first, so the second pass can skip the walls that are now in
    // the set.
    return AddWallItemsToSelection(filter, set, withOpenings, withJunctions, 0) &&
           AddItemsOfMetWalls(filter, set, withOpenings, withJunctions);
  }
  TEntityRecord wall, item;
  bool picked = PickNearestEntity(wall, point, OnlyType(filter, TEntityType::wall), false);
  if (picked) {
    TEntityFilter items;
    InitEntityFilter(items);
    SetFilterWallItems(items, wall);
    // Only the kinds asked for can be picked, so a nearer junction does not hide an opening when
    // junctions are not wanted.
    if (withJunctions) FilterAllowType(items, static_cast<int>(TEntityType::walljunc));
    if (withOpenings) FilterAllowType(items, static_cast<int>(TEntityType::wallOpen));
    picked = PickNearestEntity(item, point, items, false);
  }
  if (!picked) return AddWallItemsToSelection(filter, set, withOpenings, withJunctions, 0);
  const bool opening = item.type == TEntityType::wallOpen;
  TEntityFilter offered;
  InitEntityFilter(offered);
  if (pick.singleItem) {
    SetFilterSingle(offered, item);
  } else {
    SetFilterWallItems(offered, wall);
  }
  // The picked item decides what is taken. On a wall with openings of kinds 3, 1 and 3, picking
  // the first passes kind 3 and takes the first and third; with singleItem the filter offers the
  // picked one alone.
  return AddWallItemsToSelection(offered, set, opening, !opening, opening ? item.Kind : std::int16_t{0});
}

}  // namespace kv
