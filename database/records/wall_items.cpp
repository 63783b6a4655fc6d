#include "database/records/wall_items.h"

#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_io.h"
#include "database/store/record_chains.h"

namespace kv {
namespace {

// The kinds that stand in axis order; other items (dimension links) are passed over.
bool IsOrderedItem(TEntityType type) {
  return type == TEntityType::wallOpen || type == TEntityType::walljunc || type == TEntityType::wallRoof;
}

bool LinkOrderedItem(TEntityRecord& item, TEntityRecord& wall);

// AddWallItem, with the attributes of another record (in its own store) copied to the item before
// it is written.
bool AddItem(TEntityRecord& item, TEntityRecord& wall, const TEntityRecord* attributeSource,
             TRecordStore* attributeStore, bool keepNumber = false) {
  TRecordStore& store = WallItemStore(wall);
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, TEntityPieceCount(item), true)) return false;
  item.ss = 0;
  item.visLvl = 0;
  for (TEntityAddress* a : {&item.attrHead, &item.attrTail, &item.prev, &item.next, &item.layer}) SetNilAddress(*a);
  item.store = &store;
  item.addr = fresh;
  if (!keepNumber) item.index = NextEntityNumber(wall.layer);

  if (attributeSource && !IsNilAddress(attributeSource->attrHead)) {
    CopyAttributeChainIn(attributeSource->attrHead, *attributeStore, store, item.attrHead, item.attrTail);
  }
  if (LinkOrderedItem(item, wall)) return true;
  if (!IsNilAddress(item.attrHead)) FreeAttributeChain(store, item.attrHead, item.attrTail);
  FreeRecordChain(store, item.addr);
  SetNilAddress(item.addr);
  return false;
}

// Links the item (its pieces already held in the wall's store) into the wall's chain in axis
// order, taking the wall as its owner where the kind names one, and writes it. False, the chain
// untouched, when the item cannot be written.
bool LinkOrderedItem(TEntityRecord& item, TEntityRecord& wall) {
  TRecordStore& store = WallItemStore(wall);
  float key = wall.Bound.back;
  if (item.type == TEntityType::wallOpen || item.type == TEntityType::walljunc) {
    key = item.Bound.back;
    item.ownerWall = wall.addr;
  } else if (item.type == TEntityType::wallRoof) {
    key = item.Bound.back;
  }

  // The place: the first ordered item whose start is at least the key; the end otherwise.
  TEntityAddress place = NoRecord();
  TEntityAddress predecessor = wall.lastItem;
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = wall.firstItem;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord r;
    if (!ReadEntityFrom(r, at, store)) break;
    if (IsOrderedItem(r.type) && r.Bound.back >= key) {
      place = at;
      predecessor = r.prev;
      break;
    }
    at = r.next;
  }

  item.prev = predecessor;
  item.next = place;
  // Written before it is linked, so that an item that cannot be written leaves the chain alone.
  if (!WriteEntityPieces(item)) return false;
  if (IsNilAddress(predecessor)) {
    wall.firstItem = item.addr;
  } else if (IsRecordPiece(store, predecessor)) {
    SetStoredNext(store, predecessor, item.addr);
  } else {
    ReportStoreError(kWallItemErrorPredecessor);
  }
  if (IsNilAddress(place)) {
    wall.lastItem = item.addr;
  } else {
    SetStoredPrev(store, place, item.addr);
  }
  return true;
}

}  // namespace

TRecordStore& WallItemStore(const TEntityRecord& wall) { return RecordStoreOf(wall); }

std::int32_t WallItemWalkLimit(const TEntityRecord& wall) { return StoreWalkLimit(WallItemStore(wall)); }

bool ReadEntityIn(TEntityRecord& record, TEntityAddress address, TRecordStore& store) {
  return ReadEntityFrom(record, address, store);
}

bool FetchEntity(TEntityRecord& record, TEntityAddress address) {
  return ReadEntityFrom(record, address, DrawingStore());
}

bool WriteEntityPieces(TEntityRecord& record) { return WriteEntityRecord(record); }

bool AddWallItem(TEntityRecord& item, TEntityRecord& wall) { return AddItem(item, wall, nullptr, nullptr); }

void UnlinkWallItem(TEntityRecord& item, TEntityRecord& wall) {
  if (IsNilAddress(item.addr)) return;
  if (IsNilAddress(item.prev)) wall.firstItem = item.next;
  if (IsNilAddress(item.next)) wall.lastItem = item.prev;
  FreeEntity(item);
}

bool CopyWallItems(const TEntityRecord& source, TEntityRecord& target, bool keepNumbers) {
  TRecordStore& sourceStore = WallItemStore(source);
  // Counted before anything is added, so that copying into the same store ends too.
  const std::int32_t limit = StoreWalkLimit(sourceStore);
  TEntityAddress at = source.firstItem;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord item;
    if (!ReadEntityFrom(item, at, sourceStore)) return false;
    at = item.next;
    TEntityRecord copy = item;
    if (!AddItem(copy, target, &item, &sourceStore, keepNumbers)) return false;
  }
  return IsNilAddress(at);
}

bool MoveWallItems(TEntityRecord& source, TEntityRecord& target) {
  TRecordStore& store = WallItemStore(source);
  if (&store != &WallItemStore(target)) return false;
  // The chain is taken whole before anything is relinked: linking rewrites the moved items' links.
  std::vector<TEntityAddress> items;
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = source.firstItem;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord item;
    if (!ReadEntityFrom(item, at, store)) break;
    items.push_back(at);
    at = item.next;
  }
  // A chain that does not end (a cycle, an unreadable link) is left as it is.
  if (!IsNilAddress(at)) return false;
  SetNilAddress(source.firstItem);
  SetNilAddress(source.lastItem);
  bool all = true;
  for (TEntityAddress a : items) {
    TEntityRecord item;
    if (!ReadEntityFrom(item, a, store)) {
      all = false;
      continue;
    }
    if (!LinkOrderedItem(item, target)) {
      SetNilAddress(item.prev);
      SetNilAddress(item.next);
      FreeEntity(item);
      all = false;
    }
  }
  return all;
}

void FreeWallDimLinks(TEntityRecord& wall) {
  if (wall.type != TEntityType::wall) return;
  std::vector<TEntityAddress> links;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallDimLink) links.push_back(item.addr);
    return true;
  });
  // Read again one by one: freeing a link rewrites its neighbours' links.
  TRecordStore& store = WallItemStore(wall);
  for (TEntityAddress at : links) {
    TEntityRecord link;
    if (ReadEntityFrom(link, at, store)) UnlinkWallItem(link, wall);
  }
}

void FreeWallItems(TEntityRecord& wall) {
  TRecordStore& store = WallItemStore(wall);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = wall.firstItem;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord item;
    if (!ReadEntityFrom(item, at, store)) break;
    at = item.next;
    FreeEntity(item);
  }
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
}

std::vector<TEntityRecord> WallItemsOf(const TEntityRecord& wall, TEntityType type) {
  std::vector<TEntityRecord> items;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == type) items.push_back(item);
    return true;
  });
  return items;
}

}  // namespace kv
