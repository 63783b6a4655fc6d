#pragma once
// The holes of polygons and slabs (mode 1023): the owner is picked first among the visible layers
// the user may edit, then one of three ways works on it, kept with the drawing's view state:
//   0  selected polygons and slabs become its holes: each is laid into the owner's plane along the
//      plane's normal, carries the owner's extrusion from its own first vertex and leaves the drawing;
//   1  the hole whose edge lies nearest to a picked point (within the pick aperture, as the view
//      shows it) is deleted;
//   2  that hole is released as an entity of the owner's type and style on the owner's layer.
// Each selection or pick is one undo step labelled with its key. Selection set 9 holds the owner
// while the mode runs, and its highlight shows it.
//
// Nothing is lost to a full store: a hole is added before its entity is deleted, and a released
// hole is stored as an entity before it leaves its owner; a refusal is reported and changes
// nothing.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kSlabHoleMode = 1023;
// The menu number of every state of the mode.
inline constexpr int kSlabHoleMenu = -57;
// The undo labels (and key labels) of the three ways.
inline constexpr std::int16_t kMakeHolesLabel = 4480;
inline constexpr std::int16_t kDeleteHoleLabel = 4481;
inline constexpr std::int16_t kReleaseHoleLabel = 4482;

// What MakeHoleFromEntity did with the entity.
enum class THoleMaking { skipped, made, refused };

// The entity becomes a hole of the target, which is journalled before its first hole (count 0);
// count + 1 when it does. Skipped: neither a polygon nor a slab, holes of its own, or the target
// itself. Refused (reported): the store took no hole; target and entity stay as they were.
THoleMaking MakeHoleFromEntity(TEntityRecord& target, TEntityRecord& entity, int& count);
// Every polygon and slab of the filter through MakeHoleFromEntity, up to a break or a refusal; the
// target must be set 9's only member (else message 1602). Then its heights and the count are
// shown. The holes made.
int MakeHolesFromSelection(TEntityRecord& target, TEntityFilter& filter);
// The hole with an edge, as the current view shows it, nearest to the point and within the pick
// aperture (the first of equally near ones).
bool FindNearestHole(const TEntityRecord& target, TEntityRecord& hole, const TVec3& point);
// The hole leaves the target, which is stored and shown highlighted again.
void DeleteHole(TEntityRecord& target, const TEntityRecord& hole);
// The hole becomes an entity of the target's type, style and layer, then leaves the target. False,
// reported and nothing changed, when the entity cannot be stored.
bool ReleaseHoleAsEntity(TEntityRecord& target, const TEntityRecord& hole);

void RegisterSlabHoleMode();

}  // namespace kv
