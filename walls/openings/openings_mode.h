#pragma once
// The wall openings command (mode 1106): doors, double doors, windows and holes or recesses put
// into walls between two points picked on a wall, facing the side of a third point; or placed at
// typed distances from a reference point with the placement cursor. Keys switch the kind and
// change its values, which the drawing keeps as the openings' settings block; others centre the
// opening on the first point, repeat it along the wall, flip existing openings and choose
// catalogue entries. While the command runs new openings are linked to the catalogue.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kWallOpeningsMode = 1106;

// Every opening of selection set n steps its orientation by one (side, then hinge end: four steps
// give it back), in one undo step in which each wall is journalled before its openings change.
// The walls are erased before and drawn after. Answers the number of openings flipped.
int FlipOpeningsOfSet(int set);

// Called by RegisterWallModes.
void RegisterWallOpeningsMode();

}  // namespace kv
