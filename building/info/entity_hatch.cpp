#include "building/info/entity_hatch.h"

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"

namespace kv {
namespace {

bool OwnHeader(const TEntityRecord& entity, THatchHeader& header) {
  TAttributeRecord attribute;
  if (!ReadHatchHeaderAttribute(entity, attribute)) return false;
  ReadHatchHeader(attribute, header);
  return true;
}

}  // namespace

bool ReadEntityHatchHeader(const TEntityRecord& entity, THatchHeader& header) {
  if (OwnHeader(entity, header)) return true;
  if (entity.attr != 1) return false;
  TEntityRecord r = entity;
  for (std::int32_t walked = 0, limit = TotalSlotCount(); walked < limit; ++walked) {
    TEntityRecord next;
    if (IsNilAddress(r.next) || !ReadEntity(next, r.next) || next.attr != 1) return false;
    if (OwnHeader(next, header)) return true;
    r = next;
  }
  return false;
}

}  // namespace kv
