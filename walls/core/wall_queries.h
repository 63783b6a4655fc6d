#pragma once
// The numeric queries of a wall: radius, direction, footprint area, mean length, volume under its
// roof cuts, and the elevation area of a strip of it. Each answers false, with 0 in its result,
// for an entity of another type; none of them reports.
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

// Arc walls only: |dis|.
bool GetWallRadius(const TEntityRecord& entity, float& radius);
// Straight walls only: the direction of the centre line in [0, pi), so that a wall and the same
// wall drawn the other way have one direction.
bool GetWallDirectionAngle(const TEntityRecord& entity, float& angle);
// The footprint's area over the thickness; false also for a wall without thickness.
bool GetWallMeanLength(const TEntityRecord& entity, float& length);
// The area inside the wall's box outline. An area that is not within half and twice its length
// times its thickness comes from a broken outline, and that product is answered instead.
bool ComputeWallArea(const TEntityRecord& entity, float& area);
// The volume below the wall's roof cuts, sampled in strips along the centre line; the footprint
// times the height for a wall without roof cuts.
bool ComputeWallVolume(const TEntityRecord& entity, float& volume);
// The elevation area over the along interval from `from`, |to - from| long, below the roof cuts;
// maxHeight is the greatest height met, hasRoofCut whether the wall has any roof cut.
bool ComputeWallStripArea(const TEntityRecord& wall, bool& hasRoofCut, float& area, float from, float to,
                          float& maxHeight);
// The height of the roof cut's plane above base at the point's x and y; false for an upright
// plane. A negative height, or one beyond 1e16, is 0.
bool RoofCutHeightAt(const TEntityRecord& roofCut, const TVec3& point, float base, float& height);
// The number of strips of a sampling over the length: one every 20 units, at least 100 and at
// most 1000.
std::int16_t WallSampleCount(float length);

}  // namespace kv
