#pragma once
// A wall stretched: the ends of its axis in the area move by the vector and the axis is rebuilt
// through them (an arc keeps its bulge, the heights stay); each opening, junction and roof item
// follows by its own corners, or keeps its distance from the end of the wall that stayed.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/stretch_area.h"
#include "geometry/wall_axis.h"

namespace kv {

// Which ends of the axis lay in the area.
inline constexpr std::uint8_t kStretchedAxisStart = 1;
inline constexpr std::uint8_t kStretchedAxisEnd = 2;

// The axis with its ends in the area moved (the strict test); which ends moved. An axis whose ends
// would meet stays as it was and answers 0: a wall has no length to stand on.
std::uint8_t StretchWallAxis(TWallAxis& axis, const TStretchArea& area, const TVec3& vector);

// The item's placement moved from the wall's old axis onto its new one: the corners of an end in
// the area move both, the range is the ends' midpoints projected onto the new axis. An item none
// of whose corners moved keeps its length, and its distance from the wall end that stayed when
// only one end moved; an opening the catalogue fixes (`ElementInfoHasField`) always keeps its
// length. Whether a corner lay in the area. The record changes in memory only.
bool StretchWallItemPlacement(TEntityRecord& item, const TWallAxis& oldAxis, const TWallAxis& newAxis,
                              std::uint8_t movedEnds, const TStretchArea& area, const TVec3& vector);

// The stretch of the wall and its items. Without write the wall and its items are left as they
// are; the answer is whether an axis end or an item corner lay in the area. With write the wall's
// axis changes in memory (the caller journals before and writes after) and every item that moved
// is written.
bool StretchWall(TEntityRecord& wall, const TStretchArea& area, const TVec3& vector, bool write);

}  // namespace kv
