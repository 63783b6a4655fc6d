#pragma once
// How a junction at a wall's end cuts the wall's box. The kinds are the junction records' own
// numbers: the faces are built and the records kept by the walls, but the box of a segment is
// trimmed wherever a wall's footprint is needed, so the rule lives with the box.
#include <cstdint>

#include "geometry/wall_axis.h"

namespace kv {

// The kinds of a wall junction.
inline constexpr std::int16_t kMitreCorner = 1;      // a corner cut along the line of the side crossings
inline constexpr std::int16_t kButtCorner = 2;       // a continuation, cut square
inline constexpr std::int16_t kTeeEnd = 3;           // an end landing on another wall's side
inline constexpr std::int16_t kTeeSide = 4;          // the side that receives a tee end
inline constexpr std::int16_t kThreeWallFirst = 5;   // an end landing on a joint of two walls
inline constexpr std::int16_t kThreeWallSecond = 6;  // as 5, the other order of the three walls

// Moves the box's ends to the junction whose own axis (range and the flag bits of its corner) is
// given; a tee side and an unknown kind leave the box alone.
void TrimBoxByJunction(TAxisBox& box, std::int16_t kind, const TWallAxis& own);

}  // namespace kv
