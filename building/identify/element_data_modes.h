#pragma once
// The small modes behind the identify commands: 1126 makes one of the named selection sets an
// element belongs to the current set, 1127 writes changed element data into the members of a set,
// 1133 selects the elements whose data match the element data
// sheet's criteria, starting from the identified element.
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kSelectByDataMode = 1133;
// Writes the changed element data (its block: the entity sheet and the set) into every member.
inline constexpr std::int16_t kUpdateElementsMode = 1127;
inline constexpr std::int16_t kChooseSetMenuNumber = 232;

// The named sets (0 to 7) the element belongs to, in key order; their count.
int ElementNamedSets(const TEntityRecord& element, int (&sets)[8]);

void RegisterElementDataModes();

}  // namespace kv
