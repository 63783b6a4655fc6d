#pragma once
// The editing operations of the drawing database that journal every change for undo
// (entity_journal.h) and keep the associations of walls intact: deleting entities (items taken
// out of their wall, the junctions neighbours hold to a deleted wall removed, wall dimensions
// following their walls), moving and copying by a vector within a layer or into another layer or
// into the same kind of layer of another zone, and moving or copying openings onto other walls.
//
// Commands call them between BeginUndoStep and EndUndoStep (undo_journal.h); DeleteWallUndoable
// and DeleteSelectedWalls make their step themselves. A move or copy runs MoveCopyEntities first
// and, when it met openings and no break was asked, MoveCopyOpenings with the same filter and
// vector; then it may re-validate the junctions of the walls collected in the wall set
// (WallServicesPort().UpdateAllWallJunctions). The commands pass kMoveCopyWallSet.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kMoveCopyWallSet = 12;
// The label of the wall deletions' steps.
inline constexpr std::int16_t kDeleteWallsLabel = Msg(3279);
// ReportEntityError's code after deleting exactly one entity.
inline constexpr std::int16_t kDeletedEntityReport = Msg(98);

// Deletes one entity with journalling. An opening or junction is taken out of its wall (the wall
// journalled, its dimensions collected); any other item is left alone. A wall's dimensions go at
// the end of the step; a wall dimension's wall loses its link to it. Erased first with redraw.
void DeleteEntityUndoable(TEntityRecord& record, bool redraw);
// DeleteEntityUndoable for every entity of the filter; with report, one entity is reported by its
// type, any other count as "<n> prvků ...". The number deleted.
std::int32_t DeleteFilteredEntities(const TEntityFilter& filter, bool redraw, bool report);
// One step: the wall's junction partners lose their junctions to it, then it is deleted.
void DeleteWallUndoable(TEntityRecord& wall);
// One step deleting every entity of selection set a whose layer may be edited; walls with their
// junction partners fixed. Set b is a work set (empty afterwards). Reports the counts.
void DeleteSelectedWalls(std::int16_t setA, std::int16_t setB);
// Info line: the walls and the other entities deleted.
void ReportDeletedCounts(std::int32_t walls, std::int32_t others);

// Moves (or copies) every entity of the filter by the vector, into the target layer unless it is
// nil. Openings are left for MoveCopyOpenings (openingMet becomes 1), wall dimensions follow
// their walls and items without a layer are skipped. Walls moved or copied join selection set
// wallSet when it is above 0; copies join the set the auto-selection word names. Stops after the
// entity during which CheckBreak answered (breakCode). count: the entities moved or copied.
void MoveCopyEntities(const TEntityFilter& filter, const TVec3& vector, TEntityAddress targetLayer,
                      std::int32_t& count, std::int16_t& breakCode, std::uint8_t& openingMet, std::int16_t wallSet,
                      bool copy);
// Moves (or copies) every opening of the filter onto the wall found at its new place; info line:
// the count and message 2754 (copied) or 2755 (moved).
void MoveCopyOpenings(const TEntityFilter& filter, const TVec3& vector, bool copy, std::int32_t& count,
                      std::int16_t& breakCode);
// Journals the opening's wall, then MoveOpeningToWall.
bool MoveCopyOneOpening(TEntityRecord& opening, const TVec3& vector, bool copy, TEntityRecord& newItem);
// Places a new opening made from the old one on the wall nearest to its moved reference point
// (within the pick aperture, in the old opening's height range); moving takes the old one out of
// its wall with its attributes, copying copies them. False, nothing changed, when no wall is met.
bool MoveOpeningToWall(TEntityRecord& opening, const TVec3& vector, bool copy, TEntityRecord& newItem);
// Moves (or copies) every entity of the filter by the vector into the layer of the same kind in
// the target zone (made when missing), its heights following the zone's; then re-validates the
// junctions of the walls in the wall set.
void TransferEntitiesToZone(const TEntityFilter& filter, const TVec3& vector, std::string_view zone,
                            std::int16_t wallSet, bool copy);
// Gives the entity the layer of its kind in the zone and moves its heights with the zones'
// workspaces. Left unchanged without a zone or workspace of its layer, or when the target layer
// cannot be had. Stored, except that a type moved as a whole is left for the caller to store.
void AdjustEntityToZone(TEntityRecord& record, std::string_view zone);

}  // namespace kv
