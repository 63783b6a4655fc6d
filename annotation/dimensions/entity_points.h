#pragma once
// The measured points of a linear dimension taken from a picked entity (mode 312): a line's ends, a
// circle's diameter in the dimension direction, an arc's ends.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kDimensionPointsFromEntityMode = 312;

// False for any other type; x and y are set, the points' z stay.
bool DimensionPointsOfEntity(const TEntityRecord& entity, const TVec3& picked, TVec3& first, TVec3& second);

void RegisterDimensionPointsFromEntityMode();

}  // namespace kv
