#pragma once
// The selection modes with which every editing command gets the entities it works on: the
// interactive picking (1136: one entity, its group, a window or a polygon, everything), the
// selection through the drawing's criteria into selection set 8 (502) and the same with its prompt
// given as a message number (503). The caller hands its filter and polygon buffer over in the
// request block (database/access/entity_requests.h) and, when the mode leaves with a selection,
// walks the result with that filter.
//
// A selection that cannot be kept whole (set 8 has no room for a member) is not handed on in part:
// set 8 is emptied, the user is told once, and the mode ends as if the back key had been pressed.
#include <cstddef>
#include <cstdint>

#include "database/access/entity_filter.h"
#include "engine/selection/selection_criteria.h"

namespace kv {

inline constexpr std::int16_t kSelectionMode = 502;
inline constexpr std::int16_t kSelectionByMessageMode = 503;
inline constexpr std::int16_t kPickSelectionMode = 1136;
inline constexpr std::int16_t kCriteriaEditorMode = 1137;

// The set that holds what the selection modes selected.
inline constexpr int kSelectionResultSet = 8;

// The state records' sizes, as the engine's size query answers them.
inline constexpr std::size_t kPickSelectionStateSize = 5688;
inline constexpr std::size_t kSelectionStateSize = 5640;
inline constexpr std::size_t kSelectionByMessageStateSize = 288;

// How the last selection was made, for the commands that follow it: everything was taken with F8
// while the window's second corner was asked; a named selection set was taken with F5.
bool SelectAllUsed();
bool SelectionFromSet();
void SetSelectionFromSet(bool on);

// Passes the filter's entities through the criteria into set n. When the filter does not walk set
// n already, set n is emptied and every entity of the filter that passes (every entity when
// criteriaOn is false) joins it; when it walks set n, the members that fail are removed (nothing
// happens with criteria off). False when an entity could not join set n: the walk stops there.
bool ApplySelectionCriteria(TEntityFilter& filter, int n, bool criteriaOn, const TSelectionCriteria& criteria);

// Modes 502, 503 and 1136.
void RegisterSelectionModes();

}  // namespace kv
