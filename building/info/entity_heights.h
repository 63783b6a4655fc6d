#pragma once
// The base and top height of an entity by its type, and which of the header values and heights
// the identify commands show for it. Types without a field of their own answer the z range of
// their extents and take no value.
#include "database/records/entity_record.h"

namespace kv {

float GetEntityBaseZ(const TEntityRecord& record);
float GetEntityTopZ(const TEntityRecord& record);
// Write the field of the type into the record (the caller stores it); a point's one z is
// written by both, a type read from its extents is left as it is.
void SetEntityBaseZ(TEntityRecord& record, float z);
void SetEntityTopZ(TEntityRecord& record, float z);

// What the identify commands show of an entity: its heights, how many of them (1 or 2, 3 for a
// type read from its extents) and whether its overshoot, width and line-type factor mean anything.
struct TEntityZValues {
  float base = 0;
  float top = 0;
  int count = 0;
  bool showsOvershoot = false;
  bool showsWidth = false;
  bool showsFactor = false;
};
TEntityZValues GetEntityZValues(const TEntityRecord& record);

}  // namespace kv
