#pragma once
// Partial areas for area schedules: a closed polyline (with its hole contours) split into pieces
// whose sizes can be checked by hand, each written as a closed polyline of its own and tagged in
// user0 with its shape; and two adjoining closed polylines united into one outline.
//
// Shape kinds (user0): 1 triangle, 2 rectangle, 3 other polygon, 4 circular segment of positive
// signed area, -4 one of negative signed area (an arc bending into the outline), 5 the whole
// outline (a circle of two arcs). user1 is 0 for a piece of the outer contour and 1 for one of a
// hole contour; user2 and user3 are the source's. Every piece is closed, covered, has base and
// hite equal to the source's base and the source's style.
//
// Everything the split stores for its own work (the counter-clockwise copy, the copy with arcs as
// chords, the polylines of single contours) is deleted again on every way out. The pieces and the
// united outline are journalled as created in the caller's undo step when one is open.
#include <cstdint>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The shape kinds written into user0.
inline constexpr std::int16_t kPartialTriangle = 1;
inline constexpr std::int16_t kPartialRectangle = 2;
inline constexpr std::int16_t kPartialPolygon = 3;
inline constexpr std::int16_t kPartialSegment = 4;  // negated for a segment of negative area
inline constexpr std::int16_t kPartialCircle = 5;

// The selection sets the automatic split collects its two trial splits in.
inline constexpr int kPartialFirstSet = 12;
inline constexpr int kPartialSecondSet = 15;

// A face with more points than this (after collinear points are merged) is not written.
inline constexpr int kPartialMaxFacePoints = 35;
// Outlines of more vertices than this are not split.
inline constexpr int kPartialMaxVertices = 3000;

// Splits the polyline into partial areas on the layer (the current layer when it names none; the
// layer used is given back). Not automatic: the cuts run parallel to the outline segment nearest
// the reference point; automatic: along the outline's two principal directions, keeping the split
// of fewer pieces (the second on equal counts). False for a source that is no closed polyline, an
// outline too small or too large, or an automatic split of which one direction gave nothing (the
// pieces of the other stay).
bool PartialAreas(const TEntityRecord& polyline, const TVec3& reference, TEntityAddress& layer, bool automatic);

// The filter must yield exactly two closed polylines; when they adjoin, their common outline is
// traced into a new closed polyline on the current layer (the drawing's default base and height),
// stored, drawn and given back in result. False when they do not adjoin.
bool UniteAreaOutlines(TEntityRecord& result, const TEntityFilter& filter);

}  // namespace kv
