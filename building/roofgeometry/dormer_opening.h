#pragma once
// Cutting a dormer's opening into the main roof, after the roof generator has built the dormer
// from its fitted outline: the main roof faces get the dormer's footprint as a hole or lose the
// part it covers, the main roof lines are clipped to it, and the dormer faces hidden in the main
// roof are removed. A second form cuts an opening traced inside a box of points. Every change is
// journalled in the caller's step; the temporary entities a cut works with leave nothing behind.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

// The dormer faces clipped at the eave and, unless a caller's set is this one, the temporary
// entities.
inline constexpr std::int16_t kDormerClippedSet = 1;
inline constexpr std::int16_t kDormerTempSet = 9;
inline constexpr std::int16_t kDormerTempSetOther = 2;
inline constexpr int kDormerBoxPoints = 36;

// Skips what it cannot do (no eave height, no trace, refusals of the kernel); always true.
bool DormerOpening(TEntityAddress faceLayer, TEntityAddress lineLayer, const TEntityRecord& dormerOutline,
                   std::int16_t roofFaceSet, std::int16_t roofLineSet);
// The first four points describe the box; the opening is traced over the faces of traceSet.
bool DormerBoxOpening(std::int16_t roofFaceSet, std::int16_t traceSet, std::int16_t roofLineSet,
                      const TVec3 (&points)[kDormerBoxPoints]);

}  // namespace kv
