#pragma once
// The selection criteria editor, mode 1137: it runs the interactive picking (mode 1136) under a
// menu of the criteria, so the user picks at once or first switches criteria on and off and edits
// them: entity types by page, colours and a colour range, a line type from the list, a width, a
// line-type factor range, the text search and an attribute pattern. The criteria are the
// drawing's (engine/selection/selection_criteria.h): loaded on entry, saved whenever the mode ends, with
// criteria-active set when any criterion is on. They can also be saved to and loaded from
// criteria files (TCriteriaFilesPort).
//
// It is called with a selection request block (database/access/entity_requests.h): the prompt,
// filter, polygon buffer and switches are handed to mode 1136; a selection comes back as result
// kind 0 with the picked point, a key that ends the editor as kind 2 with the key.
#include <cstddef>
#include <cstdint>

#include "engine/selection/selection_modes.h"  // the selection modes' numbers, 1137 among them

namespace kv {

// What the mode answers when asked for its state size.
inline constexpr std::size_t kCriteriaEditorStateSize = 2180;

// Registers mode 1137.
void RegisterCriteriaEditorMode();

}  // namespace kv
