#pragma once
// New groups (mode 565). The user selects entities, in one or several selections, anywhere in the
// drawing; each is moved at once behind the ones gathered before it, at the end of the current
// layer, so that the gathered run is always a closed group on a layer of the drawing: a save or a
// crash in the middle of a gathering loses nothing and finds every entity. Shift+F10 (also leaving
// and a cancel) finishes the group: as one group, or with F10 as single groups, each entity a
// group of its own. One undo step holds each finished group.
//
// RegisterNewGroupMode registers mode 565.
#include <cstdint>

#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kNewGroupMode = 565;
// The undo labels of a group and of single groups (also the F10 key's label).
inline constexpr std::int16_t kNewGroupLabel = Msg(3259);
inline constexpr std::int16_t kSingleGroupsLabel = Msg(3817);

// The gathered run of an open group: its last entity, behind which the next one goes, and how many
// it holds. Its entities are highlighted (selection set 10).
struct TGroupRun {
  TEntityAddress tail;
  std::int32_t count = 0;
};
// The entity joins the run, inside the caller's undo step: journalled as deleted from its place,
// moved behind the run's tail (or, for the first, to the end of the current layer), where it ends
// the group, and journalled as created there. A group it ended is closed at its predecessor. A
// protected entity (first user word 100) stays with message 2245; one gathered already is skipped.
void GatherIntoRun(TGroupRun& run, TEntityAddress address);
// Ends the run: with single groups each of its entities ends a group of its own. The highlight
// goes and the current layer's group is closed.
void CloseGroupRun(TGroupRun& run, bool singleGroups);

void RegisterNewGroupMode();

}  // namespace kv
