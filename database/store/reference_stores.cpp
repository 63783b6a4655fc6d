/*
 * Keeps, in the current context's state, a map from a reference entity to the store loaded for it
 * and a set of the entities whose reference was refused. Both use the same key, made of the owning
 * store's pointer and the entity's address packed into one word. Entering a store drops the
 * refusal and refusing drops the store, so a key is not in both at once. Only pointers are held;
 * removing an entry closes nothing.
 */
#include "database/store/reference_stores.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "database/records/entity_record.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

using TLoadedKey = std::pair<const TRecordStore*, std::uint32_t>;

struct TReferenceStoreTable {
  std::map<TLoadedKey, TRecordStore*> stores;
  std::set<TLoadedKey> refused;
};

TLoadedKey KeyOf(const TRecordStore* owner, TEntityAddress entity) {
  // The casts to 16 bits keep a negative block from spreading its sign over the offset's half:
  // block 2, offset 3 packs to 0x00030002.
  const auto block = static_cast<std::uint16_t>(entity.block);
  const auto offset = static_cast<std::uint16_t>(entity.offset);
  return {owner, (static_cast<std::uint32_t>(offset) << 16) | block};
}

std::map<TLoadedKey, TRecordStore*>& Table() { return Ctx().State<TReferenceStoreTable>().stores; }
std::set<TLoadedKey>& Refused() { return Ctx().State<TReferenceStoreTable>().refused; }

}  // namespace

TRecordStore* LoadedReferenceStore(const TRecordStore* owner, TEntityAddress entity) {
  const auto& table = Table();
  const auto found = table.find(KeyOf(owner, entity));
  return found == table.end() ? nullptr : found->second;
}

TRecordStore* LoadedReferenceStore(const TEntityRecord& record) {
  return LoadedReferenceStore(record.store, record.addr);
}

void SetLoadedReferenceStore(const TRecordStore* owner, TEntityAddress entity, TRecordStore* loaded) {
  Refused().erase(KeyOf(owner, entity));
  if (loaded) {
    Table()[KeyOf(owner, entity)] = loaded;
  } else {
    Table().erase(KeyOf(owner, entity));
  }
}

void SetLoadedReferenceStore(const TEntityRecord& record, TRecordStore* loaded) {
  SetLoadedReferenceStore(record.store, record.addr, loaded);
}

bool IsRefusedReference(const TEntityRecord& record) {
  return Refused().count(KeyOf(record.store, record.addr)) != 0;
}

void SetRefusedReference(const TEntityRecord& record) {
  Table().erase(KeyOf(record.store, record.addr));
  Refused().insert(KeyOf(record.store, record.addr));
}

void ForgetReferenceStores(const TRecordStore* owner) {
  auto& table = Table();
  for (auto it = table.begin(); it != table.end();) {
    // erase returns the entry after the removed one; stepping on from an erased iterator would be
    // invalid.
    it = it->first.first == owner ? table.erase(it) : std::next(it);
  }
  auto& refused = Refused();
  for (auto it = refused.begin(); it != refused.end();) {
    it = it->first == owner ? refused.erase(it) : std::next(it);
  }
}

bool HoldsLoadedReferenceStores(const TRecordStore* owner) {
  const auto& table = Table();
  // Keys sort by owner first, so {owner, 0} is the lowest key the owner can have and a single
  // search replaces a walk. Refused marks are not counted.
  const auto first = table.lower_bound(TLoadedKey{owner, 0});
  return first != table.end() && first->first.first == owner;
}

int LoadedReferenceStoreCount() { return static_cast<int>(Table().size()); }

}  // namespace kv
