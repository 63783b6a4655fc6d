#pragma once
// Openings built into a wall from the points the openings command collected: checked against the
// wall, the opening's axis taken from the wall's (points in the wall's axis coordinates, so that
// straight and curved walls follow one rule; on a curved wall the along value is an arc length),
// its heights, depth, floor offset and orientation set, linked to the catalogue, chained to the
// wall, and repeated along the wall while a repeat is pending.
//
// Messages: 6529 coincident points, 6423 a point beyond the wall's range, 5874-5882 what was built
// (6528 after the kind's word when the sill is below 0 or the head above the wall), 6419-6422 the
// number of openings a repeat made. A wall item the store refuses is told once
// (ReportEntityNotStored) and ends the insertion: nothing further is built after it.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"
#include "walls/openings/opening_parameters.h"

namespace kv {

// The undo label of every opening change.
inline constexpr std::int16_t kOpeningsLabel = 2905;

// What one insertion takes: the picked wall as just read again, the first, second and side point
// (world), and the command's block and switches. The catalogue width is refreshed from the block's
// kind; the repeat-pending flag is cleared.
struct TOpeningInsertion {
  TEntityRecord wall;
  TVec3 first{}, second{}, side{};
  TOpeningParameters* params = nullptr;
  float catalogueWidth = 0;
  bool repeatPending = false;
};

// Inside one undo step the caller opens (label kOpeningsLabel): the wall journalled, the catalogue
// width applied (the second point then only gives the direction), the centred flag applied, the
// opening built, and with a pending repeat its copies along the wall by pitch or by gap until the
// count is reached or one is refused. Answers the number of openings made.
int InsertOpenings(TOpeningInsertion& run);

// One opening between first and second along the wall, facing the side point's side (all three in
// the wall's axis coordinates). False when the points are refused or the store refuses the item.
bool InsertWallOpening(TEntityRecord& wall, const TVec3& first, const TVec3& second, const TVec3& side,
                       const TOpeningParameters& p);

// The point (world) moved across onto the face of the wall nearer to it; along and height kept.
TVec3 ProjectToNearFace(const TEntityRecord& wall, const TVec3& point);

}  // namespace kv
