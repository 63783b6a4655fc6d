#pragma once
// The wall work mode (mode 1140): function keys that switch the wall display flags of the view
// state (ViewState().WallDisplayFlags(), saved with the drawing) and redraw every wall of the
// visible layers with the new flags at once.
#include <cstdint>

#include "walls/menus/building_requests.h"

namespace kv {

// Redraws the walls of the visible layers: each erased as `oldFlags` drew it and drawn with
// `newFlags`. A key pressed meanwhile ends the walk; the new flags are stored either way, so the
// walls not reached yet show their old look only until the next repaint.
void RedrawWallsWithFlags(std::uint16_t oldFlags, std::uint16_t newFlags);

void RegisterWallWorkMode();

}  // namespace kv
