#include "building/info/entity_links.h"

#include <string>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"

namespace kv {

bool HasDbLink(const TEntityRecord& entity) {
  const std::string prefix = MessageText(2155);
  if (prefix.empty()) return false;
  TRecordStore& store = entity.store != nullptr ? *entity.store : DrawingStore();
  TAttributeRecord attribute;
  TEntityAddress at = entity.attrHead;
  // A damaged chain that runs round ends with the store's slots.
  for (std::int64_t steps = TotalSlotCount(); steps > 0 && !IsNilAddress(at); --steps) {
    if (!ReadAttributeIn(attribute, store, at)) return false;
    if (attribute.name.View().substr(0, prefix.size()) == prefix) return true;
    at = NextAttribute(attribute);
  }
  return false;
}

}  // namespace kv

namespace kv {

std::string XrefDisplayName(const TEntityRecord& entity) {
  TRecordStore& store = entity.store != nullptr ? *entity.store : DrawingStore();
  TAttributeRecord attribute;
  std::string name;
  if (FindAttributeIn(store, entity.attrHead, "VX-XREF", attribute)) name = attribute.str.Str();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  FilterAllowType(filter, static_cast<int>(TEntityType::xref));
  int place = 0;
  TEntityRecord other;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at); at = NextFilteredEntity(other, filter)) {
    if (SameAddress(at, entity.addr) || !ReadEntity(other, at)) break;
    ++place;
  }
  if (place > 0) name += "(" + std::to_string(place) + ")";
  return name;
}

}  // namespace kv
