/*
 * Walks a group along its next links on a working copy, so the caller's record stays untouched,
 * and hands the members one by one to a callback.
 */
#pragma once
// The group walk of scratch_copies.h.
#include "database/access/entity_access.h"
#include "database/store/record_store.h"

namespace kv {

template <typename F>
bool ForEachGroupMember(const TEntityRecord& entity, F&& visit) {
  TEntityRecord r = entity;
  if (!ReadEntity(r, entity.addr)) return false;
  ReadGroupStart(r);
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  for (std::int32_t walked = 0; walked < limit; ++walked) {
    // Taken before the call, since visit may change r.
    const bool last = r.last || IsNilAddress(r.next);
    const TEntityAddress next = r.next;
    if (!visit(r) || last) return true;
    if (!ReadEntity(r, next)) return false;
  }
  return true;
}

}  // namespace kv
