#pragma once
// The 2D windows (mode 393) and doors (mode 394) of the 2D walls menu: the user picks the two ends
// of an opening on a 2D wall (or its centre and one end) and a side point; the opening is cut into
// the wall lines (mode 391) or, with the cut switched off, a wall of the double-line width is
// assumed at the picked place, and the symbol is drawn as plain lines (a door's swing as an arc) on
// the current layer: one undo step and one closed group each.
//
// Windows: jamb lines, one or two glass lines at the sill and head levels, the outer and inner
// sills and frame lines. Doors: a single or double swing door, a bi-fold or a sliding door. The
// switches and values of both live in settings blob 51 (opening_2d_settings.h); the sill and head
// heights in the drawing settings. While a command runs it sets the base and height of new 2D
// lines to the levels it draws at and gives them back whenever it asks for a new opening and when
// it ends.
#include <cstdint>

namespace kv {

// The function-key menus (their titles are messages 3458 and 3313).
inline constexpr std::int16_t kWindows2DMenuNumber = 211;
inline constexpr std::int16_t kDoors2DMenuNumber = 66;
// The sills lie this far (3 inches) below the sill level of the window.
inline constexpr float kSillDrop = 96;

void RegisterOpenings2DModes();

}  // namespace kv
