#pragma once
// Whether an entity lies in a window or in a polygon, judged by what it is drawn with (through
// TVectoriserPort): the real answers of TEntityWindowPort. Only x and y count.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// Without crossing: the whole entity lies strictly inside the box (the planar types 1..5, 7..10
// and 15 by their extents while the view is the plan, the others by every point they are drawn
// with); with crossing: a point of it lies inside, or one of its segments crosses an edge of the
// box. Unless ordered, the corners are put in order first. An entity drawn with no point is in no
// box.
bool EntityInsideBox(const TEntityRecord& record, const TVec3& a, const TVec3& b, bool crossing, bool ordered);
// The same for a polygon in its normal form (NormalisePolygon) with its box (reference, bound).
// Without crossing every point must lie inside, and a line must not cross an edge; with crossing
// one point inside suffices, or a segment crossing an edge.
bool EntityInPolygon(const TEntityRecord& record, const TVec3* points, std::int16_t count, bool crossing,
                     const TVec3& reference, const TVec3& bound);

}  // namespace kv
