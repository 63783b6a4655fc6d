#pragma once
// Joining walls: an end of a wall with whatever wall lies at it, two walls at a corner, a wall
// ending on another's side (a tee, or a three-wall join where the side already carries a joint), a
// curved wall closed on itself. A join first constructs and checks everything and adds both halves
// of each pair before it removes the junctions they replace: a refused or failed join leaves the
// walls and their partners as they were. Reports go to the info line when asked for.
//
// x names a wall end: < 0 its start, > 0 its end.
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

// The point of the wall's centre line at the normalised along position x, at base height.
TVec3 WallJoinPoint(const TEntityRecord& wall, float x);
// The join tolerance: the pick aperture in world lengths of the current view.
float JoinTolerance();

// The end of the wall joined to the nearest wall there: a corner when the two ends lie within the
// tolerance and the other's end is free, else a tee (or three-wall join), else a corner. checkEnd:
// an end that already carries a junction is left alone.
bool JoinWallEnd(TEntityRecord& wall, bool journal, bool checkEnd, float x);
bool JoinWallEndUnchecked(TEntityRecord& wall, bool journal, float x);
// JoinWallEnd among the walls of the wall's junction group (the attribute named by groupAttr).
bool JoinWallEndInGroup(TEntityRecord& wall, bool journal, std::int16_t groupAttr, float x);
// Without a tolerance: a tee first, then a corner; a curved wall's end may close it.
bool JoinWallsAtPoint(TEntityRecord& wall, bool journal, bool report, float x);
bool JoinWallsAtCorner(TEntityRecord& a, TEntityRecord& b, const TVec3& p, bool report, bool journal);
// A's end near p onto B's side.
bool JoinWallToWallSide(TEntityRecord& a, TEntityRecord& b, const TVec3& p, bool report, bool journal);
bool CloseCurvedWall(TEntityRecord& wall, bool journal, bool report);

// A junction other than a tee side in the wall's half named by x.
bool HasWallEndJunction(const TEntityRecord& wall, float x);
// The first corner or tee-end junction at the end named by x (x >= 0: the end).
bool HasEndCornerJunction(const TEntityRecord& wall, TEntityRecord& junction, float x);

// The walls of the layers marked with the attribute named by markAttr joined at both ends (by
// group when groupMode > 0), each layer's zone made current first.
void JoinWallsOnMarkedLayers(std::int16_t markAttr, std::int16_t groupMode, bool doJoin);
// The marked layers that are hidden are shown.
void ShowMarkedLayers(std::int16_t markAttr);
// After a drawing is opened: when it asks for it, and the user agrees, its marked walls are joined.
void RejoinMarkedWallsCommand();

}  // namespace kv
