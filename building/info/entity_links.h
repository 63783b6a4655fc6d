#pragma once
// Whether an identified element carries database links.
#include "database/records/entity_record.h"

namespace kv {

// True when one of the entity's attributes is named with the database-link prefix (message 2155).
bool HasDbLink(const TEntityRecord& entity);

}  // namespace kv
