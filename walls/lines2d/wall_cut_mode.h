#pragma once
// The wall cut (mode 392): two points across a 2D wall cut an opening into its lines (mode 391).
// Its F6 switches the wall layer on or off and chooses it; Shift+F8 closes a gap in a double line
// (mode 584) with the building mode held off meanwhile. While it runs, cuts always split the lines.
namespace kv {

void RegisterWallCutMode();

}  // namespace kv
