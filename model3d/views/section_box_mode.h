#pragma once
// The section box of the current view (mode 1042): an axis-parallel box outside of which the
// display clips the drawing. Each view kind keeps its own box and switch in its stored view; the
// command shows the box as a dashed echo, switches it (F1), takes a new one from two corners
// picked in plan (F2: the plan view is shown unclipped while the corners are picked, and the view
// the command started in comes back after), and sets its lower and upper z (F4, F5).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kSectionBoxMode = 1042;

void RegisterSectionBoxMode();

}  // namespace kv
