#pragma once
// Changing a wall's extent with its items kept in step: a piece cut out of a wall (which may split
// it in two), a wall trimmed where its carrier crosses another wall's, a crossing of two walls
// turned into two tees, and two walls on one carrier merged into one. Items that fall outside the
// new extent go (a junction together with its partner's half), items of a new piece are numbered
// afresh with their partners pointed at it, and items of a merged wall are laid on its carrier.
//
// journal: each wall is journalled before it changes (a new wall after it is made); redraw: walls
// are erased before and drawn after. Callers bracket the undo step.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/wall_axis.h"

namespace kv {

inline constexpr std::int16_t kMergeNotOnCarrier = Msg(2821);
inline constexpr std::int16_t kMergeOtherThickness = Msg(2822);
inline constexpr std::int16_t kMergeOverlap = Msg(2823);

// What CutWallPiece did.
enum class TWallCut : std::int8_t {
  kFailed = -1,   // the copy of a splitting wall could not be added: nothing changed
  kShortened = 0,  // one end cut back
  kSplit = 1,      // two walls now, newWall the start part
  kDeleted = 2,    // the interval covered the whole wall, which is deleted with its junction halves
};

// Removes the along interval between t1 and t2 (in either order) from the wall.
TWallCut CutWallPiece(TEntityRecord& wall, TEntityRecord& newWall, bool journal, bool redraw, float t1, float t2);
// The wall's items after its range changed, hi >= lo the interval cut out: openings beyond the range
// (1 unit of slack) unlinked; junctions beyond it unlinked, their partners' halves removed too when
// they reached into the cut; junctions within it renumbered and their partners' halves pointed at
// this wall. The caller stores the wall.
void DropItemsOutsideRange(TEntityRecord& wall, bool journal, bool redraw, float hi, float lo);
// Cuts the wall where its carrier crosses the other's, keeping the part the point lies on (a wall
// that does not reach the crossing is left as it is). point becomes the centre-line point at the
// wall's end nearest the crossing, at its former height.
void TrimWallToWall(TEntityRecord& wall, const TEntityRecord& other, TVec3& point, bool journal);
// The second wall cut where the first crosses it and both pieces joined onto the first as tees.
// False, nothing changed, when the crossing does not lie within both walls by half the other's
// thickness, or when the first tee fails.
bool CrossWalls(TEntityRecord& first, TEntityRecord& second, const TVec3& point, bool journal);
// The second wall merged into the first at the first's end nearest the point: its range taken over,
// a gap bridged, its items moved over. Refused with kMergeNotOnCarrier, kMergeOtherThickness or
// kMergeOverlap on the info line, nothing changed.
bool MergeWalls(TEntityRecord& first, TEntityRecord& second, const TVec3& point, bool journal);
// The item's axis laid on the wall's carrier, its ends and flagged corner kept where they were.
void RefitItemAxis(TWallAxis& itemAxis, const TEntityRecord& wall);
// RefitItemAxis for every opening and junction; the partners' halves pointed at this wall.
void RefitAllItems(TEntityRecord& wall, bool journal);
// Both straight and parallel within a sine of 0.001.
bool WallsParallel(const TWallAxis& a, const TWallAxis& b);

}  // namespace kv
