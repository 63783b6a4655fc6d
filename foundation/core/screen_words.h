#pragma once
// Words of the system variables that the screen layout and the text console set and macros read:
// a screen-menu cell's size and the distances from one cell to the next (pixels, 0 until the menu
// layout has computed them from the character cell and the screen size), and the console's mode
// word (1 or 2) and row word. Kept apart from the large record so that adding them rebuilt little.
#include <cstdint>

#include "foundation/core/context.h"

namespace kv {

struct TScreenWords {
  std::int16_t menuCellWidth = 0, menuCellHeight = 0, menuCellPitchX = 0, menuCellPitchY = 0;
  std::int16_t consoleMode = 1;
  std::int16_t consoleRow = 0;
};

inline TScreenWords& ScreenWords() { return Ctx().State<TScreenWords>(); }

}  // namespace kv
