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

// The key menu of an identified element's hatch: with found, key 1 its kind, 2 its name, 3 to 5
// scale, angle and origin, for kind 4 key 7 whether its outline shows, key 18 all of them; without,
// message 2086 on the info line. Then the exit key.
void ShowHatchKeys(bool found, const THatchHeader& header);
// Info line: message 2084 and the scale as a length, message 2085 and the angle.
void ShowHatchScaleAngle(const THatchHeader& header);

}  // namespace kv
