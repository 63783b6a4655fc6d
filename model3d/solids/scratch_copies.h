#pragma once
// Moving an entity group to the drawing's scratch layer and deleting what a selection set holds,
// highlighting a group, and two plan-geometry routines for lines and arcs that editing commands
// share.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The name of the address attribute that tells a scratch copy's former layer (at most 12
// characters of it count).
inline constexpr std::int16_t kFormerLayerAttributeName = 166;

// Calls visit with every member of the entity's group, the first one first; stops when visit
// answers false, at the group's end, or at an unreadable link. False when a member could not be read.
template <typename F>
bool ForEachGroupMember(const TEntityRecord& entity, F&& visit);

// Each member of the entity's group is put into selection set n and copied with its child chains
// and attributes into the scratch layer; a copy whose member lies on another layer than the
// current one gets an address attribute (kind 6, named by message 166) holding that layer. The
// scratch layer's group is closed after. True only when every member was copied: otherwise the
// copies made are removed again, the set loses the members, and the group stays as it was.
bool CopyGroupToScratch(int n, const TEntityRecord& entity);

// The copy gets an address attribute (kind 6, named by message 166) holding layer, and its header
// is rewritten. False when the attribute cannot be stored.
bool AddFormerLayerAttribute(TEntityRecord& copy, TEntityAddress layer);

// Every entity of set n is erased from the screen and deleted (journalled); the set is emptied.
void DeleteSetEntities(int n);

// Every member of the entity's group drawn highlighted (on) or normal.
void HighlightGroup(bool on, const TEntityRecord& entity, bool mark, bool redraw);

// Where a line crosses a circle (or an arc's circle) in plan: 0 when the line or the radius is
// shorter than 0.001 or the line misses or touches the circle; 1 with the two points and their
// angles about the centre in [0, 2 pi), the smaller angle first.
int LineArcCrossings(const TEntityRecord& circle, const TEntityRecord& line, TVec3& first, float& firstAngle,
                     float& secondAngle, TVec3& second);

// Which of the arc's start (1), its end (2), p3 (3) or p4 (4) lies nearest to the pick in plan; a
// later candidate wins only when strictly nearer.
int NearestArcEndOrPoint(const TEntityRecord& arc, const TVec3& p3, const TVec3& p4, const TVec3& pick);

}  // namespace kv

#include "model3d/solids/scratch_copies_impl.h"
