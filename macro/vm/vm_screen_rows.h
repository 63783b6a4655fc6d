#pragma once
// W2SCREEN: a drawing point as pixels of the drawing window. The view's zoom and origin map it to
// window units; the drawing window's left edge is added to x; y is offset by the window's lower
// edge and then scaled by the device's pixel aspect, which a device without one (0 or below)
// counts as 1, as the display's own mapping does, rather than flattening every y to 0.
#include <cstdint>

namespace kv {

// Each coordinate rounded to the nearest and held to 16 bits; a coordinate that is no number
// gives 0.
void VmWorldToScreen(float x, float y, std::int16_t& sx, std::int16_t& sy);

}  // namespace kv
