#pragma once
// Which entity lies nearest to a picked point: the distance of an entity from a point, the pick
// within the aperture with cycling through equally near entities on repeated picks, and the pick
// of wall lines crossed by a line.
//
// Candidates come from the display list's pick window around the point while the display list
// answers picks (TDisplayListPort) and the filter's scope is one layer or the visible layers;
// otherwise the filter is walked. Distances are squared, in x and y.
#include <cstdint>

#include "database/ports/display.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// The drawing settings' pick aperture, in pixels (0: no limit).
inline constexpr int kPickApertureAt = 304;
std::int16_t PickAperture();

// The squared distance of the entity from the point: in the plan, lines, curves (their control
// points), points, texts (frame corners and the middles of its bottom and top), dimensions (their
// frame with the middles) and properties (10^10) by their record; everything else, and every type
// in another view, by the segments the pick context draws it with.
float EntityDistanceSq(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point);

// The display list answers picks and the filter's scope is neither all layers, a chain nor a
// selection set.
bool CanPickThroughDisplayList(const TEntityFilter& filter);

// The nearest entity of the filter (the earlier of equally near ones). With a previous pick, the
// next equally near entity after it in walk order, the first of them when none follows. True, and
// the record read, when it lies within the pick aperture of the point. Otherwise false, and with
// report message 1057 (nothing found) or 101 (outside the aperture); message 6567 when a hit of
// the display list cannot be read.
bool PickNearestEntityIn(TEntityRecord& record, const TVec3& point, const TEntityFilter& filter, bool report,
                         TEntityAddress previous);
bool PickNearestEntity(TEntityRecord& record, const TVec3& point, const TEntityFilter& filter, bool report);

// While one lives, a pick that would walk one layer or the visible layers itself (not the display
// list's window) for walls alone, testing at most their mark, z range and an attribute, takes its
// candidates from a grid of the walls' drawn extents: only the walls near enough to be taken, or
// to tie with the one taken, are read, in the walk's order, so the answer is the walk's. A wall
// written while it lives (or an item of it written or freed) is measured again before the next
// pick; a wall added, deleted or moved in a layer's chain has the grid built again. Layers shown,
// hidden or locked while it lives are not followed. When the pick context draws every wall with
// nothing, all tie and only the walls the walk's order makes the answer are read. A pick the grid
// cannot answer exactly (a candidate that cannot be read, many walls drawn with nothing among
// drawn ones), walks. For joins of thousands of wall ends, one pick or a few each. Scopes nest;
// the grids go with the outermost.
class TWallPickIndexScope {
 public:
  TWallPickIndexScope();
  ~TWallPickIndexScope();
  TWallPickIndexScope(const TWallPickIndexScope&) = delete;
  TWallPickIndexScope& operator=(const TWallPickIndexScope&) = delete;
};
// For tests: picks the grid has answered so far, and a switch that leaves every pick to the walk.
std::int64_t WallPickIndexAnswers();
void SetWallPickIndexDisabled(bool disabled);

// The wall lines (lines of types 1 and 8 whose user0 is 100) near the pick point that the line
// from the first point through the pick point crosses within their segment: nearest, the one
// whose crossing lies nearest to the first point; nearestInside (foundInside), the nearest whose
// crossing also lies in the square of the pick aperture around the pick point. Through the display
// list every member of a hit line's group is tried. False when no line qualifies.
bool PickWallLineCrossing(TEntityRecord& nearest, TEntityRecord& nearestInside, bool& foundInside,
                          const TEntityFilter& filter, const TVec3& firstPoint, const TVec3& pickPoint);

}  // namespace kv
