#pragma once
// Wall item chains: the openings (33), junctions (34), roof links (36) and dimension links (37) of
// a wall (32) are entity records of their own, linked by their next and prev fields into a chain
// whose ends are the wall's firstItem and lastItem. Items belong to no layer chain (layer nil) but
// are numbered in the wall's layer. Openings, junctions and roof links stand in ascending order of
// their axis start (Bound.back); an opening and a junction name their wall in ownerWall.
//
// The wall record itself changes in memory only (firstItem, lastItem): the caller writes it.
// Walks are bounded by the store's slot count.
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"

namespace kv {

struct TRecordStore;

// Internal store error: the predecessor of a new item cannot be read.
inline constexpr std::int16_t kWallItemErrorPredecessor = 74;

// The entity readers and the writer the chains use: a whole record from a store, from the drawing
// store, and written into its existing chain without extents.
bool ReadEntityIn(TEntityRecord& record, TEntityAddress address, TRecordStore& store);
bool FetchEntity(TEntityRecord& record, TEntityAddress address);
bool WriteEntityPieces(TEntityRecord& record);

// Allocates the item in the wall's store (false, nothing linked, when no pieces can be had or it
// cannot be written), numbers it in the wall's layer and links it before the first opening,
// junction or roof link whose axis start is at least its key: its own start for those three kinds
// (openings and junctions also take the wall as ownerWall), the wall's start for any other item.
// The item starts without attributes: attach them after adding it.
bool AddWallItem(TEntityRecord& item, TEntityRecord& wall);
// Moves the wall's ends past the item and frees it (FreeEntity, which joins its neighbours).
void UnlinkWallItem(TEntityRecord& item, TEntityRecord& wall);
// Adds a copy of every item of the source wall, with its attributes, to the target wall (whose
// store may be another). False at the first item that cannot be read or added, and for a source
// chain that runs round a cycle. The copies are numbered afresh in the target's layer unless
// keepNumbers is set (a chain rebuilt in its own wall keeps the numbers that name its items).
bool CopyWallItems(const TEntityRecord& source, TEntityRecord& target, bool keepNumbers = false);
// Moves every item of the source wall into the target wall of the same store, in axis order
// among the target's items, keeping their records, numbers and attributes; openings and junctions
// take the target as their wall. The source's chain is empty after. False, nothing moved, when the
// source chain cannot be walked to its end within the slot count; false too when an item cannot be
// linked (that item is freed). The caller stores both.
bool MoveWallItems(TEntityRecord& source, TEntityRecord& target);
// Frees every dimension link (37) of a wall (nothing for any other record): a copy of a wall is
// measured by none of the original's dimensions. The caller stores the wall.
void FreeWallDimLinks(TEntityRecord& wall);
// Frees every item; firstItem and lastItem nil after.
void FreeWallItems(TEntityRecord& wall);

// Calls visit(item) for each item readable along the wall's chain, at most the store's slot
// count; stops early when visit answers false.
template <class Visit>
void ForEachWallItem(const TEntityRecord& wall, Visit&& visit);

// Copies of the wall's items of the type, in chain order: for walks that change the chain.
std::vector<TEntityRecord> WallItemsOf(const TEntityRecord& wall, TEntityType type);

std::int32_t WallItemWalkLimit(const TEntityRecord& wall);
TRecordStore& WallItemStore(const TEntityRecord& wall);

template <class Visit>
void ForEachWallItem(const TEntityRecord& wall, Visit&& visit) {
  TRecordStore& store = WallItemStore(wall);
  const std::int32_t limit = WallItemWalkLimit(wall);
  TEntityAddress at = wall.firstItem;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord item;
    if (!ReadEntityIn(item, at, store)) return;
    if (!visit(static_cast<const TEntityRecord&>(item))) return;
    at = item.next;
  }
}

}  // namespace kv
