#pragma once
// The selection a client asks the user for (mode 3022): the program's ordinary selection (mode 503)
// run once, or with the client's continue option again and again, the selections gathering in
// selection set 15 until Shift+F8. The client hears the result through OnSelectionFinished: the
// set number and the box around the selected entities in centimetres, sent while the selection
// still exists, so that the client's handler can read it; set 15 is emptied when the mode ends.
#include <cstdint>

#include "database/access/entity_filter.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kAutomationSelectionMode = 3022;
// The set the selections gather in while the client's continue option is on.
inline constexpr std::int16_t kClientSelectionSet = 15;

// Both corners from drawing units into centimetres.
void BoxToClientUnits(TVec3& lower, TVec3& upper);
// The box around every entity the filter walks, from its first one on; an empty walk leaves the
// corners as they were.
void SelectionSetExtents(TEntityFilter& filter, TVec3& lower, TVec3& upper);
// SelectionSetExtents, widened in x and y on both sides by 1/50 of the box's larger plan side.
void BoxWithMargin(TEntityFilter& filter, TVec3& lower, TVec3& upper);
// OnSelectionFinished to a listening client: cancelled gives set -1 and a box of zeros, otherwise
// the filter's set number and its box with margin in centimetres.
void FireSelectionFinished(TEntityFilter& filter, bool cancelled);

void RegisterAutomationSelectionMode();

}  // namespace kv
