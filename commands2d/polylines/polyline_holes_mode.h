#pragma once
// The hole editing of closed polylines (mode 20): the outer polyline is picked (an open one is
// closed first, in an undo step of its own), then other polylines are selected to become its holes,
// or its holes are picked to be deleted or released as polylines of their own, each selection or
// pick one undo step. F8, F9 and F10 choose between the three; the choice is kept for the program's
// run. Only polylines of visible layers the user may edit are picked: one on a locked layer could
// take no holes, and the polylines selected as its holes would be lost.
#include <cstdint>

namespace kv {

// The hole operation chosen last: 0 add holes, 1 delete a hole, 2 release a hole.
std::int16_t& HoleOperation();

void RegisterPolylineHolesMode();

}  // namespace kv
