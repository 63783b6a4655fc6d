#pragma once
// The hatch of an identified element: its own hatch header, or that of the hatched group it
// opens.
#include "database/records/entity_record.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {

// The entity's hatch header. An entity whose attr is 1 opens a hatched run: it and the entities
// that follow it while their attr is 1 are searched until one has a header (the walk bounded by
// the store's slots). False, the header left as it was, when none has one.
bool ReadEntityHatchHeader(const TEntityRecord& entity, THatchHeader& header);

}  // namespace kv
