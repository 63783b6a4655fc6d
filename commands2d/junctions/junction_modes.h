#pragma once
// The double-line junction commands of the modify menu, each on one window input: two corners
// (the second with a rubber rectangle from the first), then the run, and again.
//
// Mode 547 (tee, F10 of the menu) asks a third point after the window: the line picked there is
// opened where the two lines ending in the window meet it. Mode 548 (corner, Shift+F1), mode 582
// (cross, Shift+F2) and mode 584 (close a gap, F8) run on the window alone. Mode 584 takes an option
// byte (TMode584Request): 1, as the 2D wall commands ask it, deletes the window's content once the
// gap is closed. F6 extends the commands to every editable layer.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kTeeJunctionMode = 547;
inline constexpr std::int16_t kCornerJunctionMode = 548;
inline constexpr std::int16_t kCrossJunctionMode = 582;
inline constexpr std::int16_t kCloseGapMode = 584;

void RegisterJunctionModes();

}  // namespace kv
