#pragma once
// A wall's plan outline as its box: the closed footprint of the wall with its two ends fitted to
// its junctions, without openings. Nothing in the store holds these lines; every consumer that
// needs the footprint (measuring, boundary tracing, the stand-in drawing) walks them here, one
// record at a time, and the drawing is never changed.
//
// The walk gives six pieces, always in this order, so that they go once around the footprint:
//   1 the side at acrossMax from start to end, 2 and 3 the end caps (run from the max side to the
//   min side), 4 the side at acrossMin from end to start, 5 and 6 the start caps.
// Each end has two caps: a plain end has one real cap and a second one collapsed to a point, a
// three-wall end has two real caps, one against each of the two walls. So pieces 3 and 6 of a wall
// without such junctions have no length.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/wall_axis.h"
#include "walls/outline/outline_state.h"

namespace kv {

// The four parts of a side box that may be switched off (TAxisBox::faces).
inline constexpr int kBoxSideMin = 0;
inline constexpr int kBoxSideMax = 1;
inline constexpr int kBoxStartCap = 2;
inline constexpr int kBoxEndCap = 3;

// Starts a walk, of the box or of the full outline (wall_outline.h): the wall's box, with the
// junctions' trims and caps at its ends; the full outline's switches as the display wants them by
// default (symbols, generic lines, profiles and sides on; label, layers and the cut test off).
void BeginWallOutline(const TEntityRecord& wall, TWallOutlineState& state);
// The next of the six pieces (a line, an arc or a circle, without style); false after the sixth.
bool NextWallBoxSegment(const TEntityRecord& wall, TWallOutlineState& state, TEntityRecord& piece);

// One side or cap of a box in the wall axis' coordinates (pieces 1 to 4 as above: the max side, the
// end cap, the min side reversed, the start cap); false, and nothing written, when the box has that
// part switched off.
bool WallBoxPiece(const TAxisBox& box, const TWallAxis& axis, int piece, TEntityRecord& record);
// A straight axis as the line from its start to its end, an arc axis as a counter-clockwise arc (a
// circle when it goes all round, a line between its ends when it has no span); heights from base
// at the start to hite at the end.
void WallAxisToEntity(const TWallAxis& axis, TEntityRecord& record);

}  // namespace kv
