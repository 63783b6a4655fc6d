#pragma once
// Changing the layer list itself: deleting layers with everything on them (mode 557, and mode 558
// for a macro), and the order of the layers (mode 1100): chosen layers moved in front of a target,
// or every layer sorted by name.
//
// A layer is deleted in one step of the undo journal: its entities journalled as deleted, then the
// layer itself, then it leaves the list; undoing the step gives the layer back at its place with
// its settings and attributes, and then its entities.
#include <cstdint>

#include "database/store/entity_address.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kDeleteLayerMode = 557;
inline constexpr std::int16_t kRemoveLayerMode = 558;
inline constexpr std::int16_t kLayerOrderMode = 1100;

inline constexpr std::int16_t kOnlyLayerMessage = Msg(1559);
inline constexpr std::int16_t kCurrentLayerKeptMessage = Msg(1562);
inline constexpr std::int16_t kOnlyLayerOrderMessage = Msg(2416);
inline constexpr std::int16_t kSortProgressMessage = Msg(2419);
inline constexpr std::int16_t kSortProgressEndMessage = Msg(2420);
// The label of the step that deletes a layer.
inline constexpr std::int16_t kDeleteLayerLabel = Msg(3883);

// The layer with its entities in one undo step (label 3883). False, nothing changed, for the only
// layer or one that is not in the list.
bool DeleteLayerUndoable(TEntityAddress layer);
// The same inside a step the caller has begun.
bool RemoveLayerJournalled(TEntityAddress layer);

// A bubble sort of the layer list on the blank-padded 8-character names in plain byte order. Pass
// i of n - 1 shows its progress (message 2419, ((n-1)² - (n-1-i)²) / (n-1)² in percent, message
// 2420) whenever that number changes, and after each pass the break check may stop the sort. The
// passes run on the names in memory and the list is relinked once at the end (or at the stop),
// the layer slots following their layers: n writes, not a renumbering of the list per move. True
// when it ran to the end.
bool SortLayersByName();

TModeEntry DeleteLayerModeEntry();
TModeEntry RemoveLayerModeEntry();
TModeEntry LayerOrderModeEntry();

}  // namespace kv
