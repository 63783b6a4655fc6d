#pragma once
// Whether an identified element carries database links.
#include <string>

#include "database/records/entity_record.h"

namespace kv {

// True when one of the entity's attributes is named with the database-link prefix (message 2155).
bool HasDbLink(const TEntityRecord& entity);

}  // namespace kv

namespace kv {

// The file name of a reference drawing (its attribute "VX-XREF") with its place among the
// drawing's reference drawings, "(n)" counted from 0, after every one but the first.
std::string XrefDisplayName(const TEntityRecord& entity);

}  // namespace kv
