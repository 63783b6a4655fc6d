#pragma once
// Wall junctions: where two walls meet, each carries a junction item (type 34) that says how it is
// cut there: its own axis (Bound) is the wall's carrier over the cut's extent, with hinge bit 1 for
// the wall's end (clear: its start) and bit 0 naming a side; its face (Surf) is the cut itself; it
// names the other wall by layer name and number. The two junctions of a pair carry coinciding
// faces, which is how a junction finds its partner's half when the reference no longer resolves.
//
// Every function here reads and stores walls as it goes; a wall record passed in is the caller's
// copy and is read again where the function's own stores may have changed it.
#include <cstdint>
#include <span>

#include "database/records/entity_record.h"
#include "geometry/junction_box.h"
#include "geometry/wall_axis.h"

namespace kv {

// The switch that gives tee and three-wall junctions the colour of their wall instead of 9.
bool JunctionColourFollowsWall();
void SetJunctionColourFollowsWall(bool on);

// A kind that cuts its wall's end: all but the tee side.
bool IsEndJunctionKind(std::int16_t kind);
// Hinge bit 1: the junction shapes its wall's end (else its start).
inline bool JunctionAtEnd(const TEntityRecord& junction) { return (junction.Bound.hinge & 2) != 0; }

// The junction at the address when it is still there (a live slot holding a junction).
bool ReadJunction(TEntityAddress address, TEntityRecord& junction);

// Builds the junction, appends it to the wall's chain and moves the wall's end to the junction's
// region (a tee side leaves the range alone); the wall is changed in memory only, the caller
// stores it. False, the wall's range untouched, when the store refuses the item.
bool AddWallJunction(TEntityRecord& wall, std::int16_t kind, const TWallAxis& own, const TWallAxis& face,
                     TEntityRecord& partner, TEntityRecord* added = nullptr);
// The wall's reference into the junction's partner fields (numbering the wall when needed).
void SetJunctionPartner(TEntityRecord& junction, TEntityRecord& wall);

// The wall the junction names.
bool FindJunctionPartnerWall(const TEntityRecord& junction, TEntityRecord& wall);
// The first other junction of the wall whose face coincides with the junction's.
bool FindBackJunction(const TEntityRecord& junction, const TEntityRecord& wall, TEntityRecord& back);
bool FindJunctionPartner(const TEntityRecord& junction, TEntityRecord& wall, TEntityRecord& back);
// The named partner's junction that names the wall back but whose face matches none of the wall's:
// the other half of a pair one of whose walls has since changed.
bool FindStaleBackJunction(const TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord& partner,
                           TEntityRecord& back);
// The first wall meeting the junction's heights that carries a junction with the same face.
bool FindLostJunctionPartner(const TEntityRecord& junction, TEntityRecord& wall, TEntityRecord& back);

// Results of CheckJunctionSlot.
inline constexpr int kSlotFree = 0;
inline constexpr int kSlotReplacesEnd = 1;  // an end junction is there and will be replaced
inline constexpr int kSlotTaken = 2;
// Whether a new junction with the own axis fits the wall's other junctions.
int CheckJunctionSlot(const TEntityRecord& wall, const TWallAxis& own);
// The item of the wall in the way of a junction over the range: overlapping junctions on its side,
// butt corners, and openings overlapping along and in height; a mitre on the other side that
// leaves less than a unit clears what came before it. The one reaching farthest wins.
// Items named in skip do not count (the end junctions a join is about to replace).
bool FindWallItemAtRegion(const TEntityRecord& wall, const TWallAxis& range, TEntityRecord& item,
                          std::span<const TEntityAddress> skip = {});
// Removing junctions. x names an end: > 0 the wall's end, < 0 its start, 0 none. Each removes the
// partner's half as well and stores both walls; tee sides stay.
void RemoveEndJunctions(TEntityRecord& wall, bool redraw, bool journal, float x);
// As RemoveEndJunctions, for corners and tee ends only, always redrawing the partner.
void RemoveEndCornerJunctions(TEntityRecord& wall, bool journal, float x);
// The end junctions of both walls at the point.
void RemoveJunctionsAtPoint(TEntityRecord& a, TEntityRecord& b, const TVec3& point, bool journal);
// Every junction of the wall with its partner's half; the caller stores the wall.
void DetachWallJunctions(TEntityRecord& wall);
// One junction and its partner's half (when found), both walls stored; the wall is read again.
void RemoveJunctionPair(TEntityRecord& wall, const TEntityRecord& junction, bool journal);
// Lengthens the wall to the along value t, dropping the end junctions there; memory only.
void ExtendWallRangeTo(TEntityRecord& wall, bool redraw, bool journal, float t);

// The point of the junction's own axis on its centre line at its flagged end, at base height.
TVec3 JunctionJoinPoint(const TEntityRecord& junction);
// Gives the first junction of the wall like the old one (kind and partner) the old one's number.
void RestoreJunctionNumber(TEntityRecord& wall, const TEntityRecord& old);

// Junction upkeep after walls changed. Level 0 drops pairs whose walls' thickness changed; 1 also
// re-links pairs whose partner moved or was renumbered, by their coinciding faces; 2 also drops
// junctions whose partner is gone; 3 also joins tee ends again; 4 also rebuilds corners and tee
// sides.
void UpdateWallJunctions(TEntityRecord& wall, std::int16_t level, bool journal, bool report);
// Level 1 on every wall of the selection set.
void UpdateAllWallJunctions(std::int16_t set);

}  // namespace kv
