#pragma once
// The display-list operations the redraw uses, over the current display-list device.
#include <cstdint>

namespace kv {

void DisplayListClear();
void DisplayListSetColour(std::int16_t colour);
// True when the list itself hid or showed the layer (it holds its recording).
bool DisplayListHideLayer(std::int32_t layerId);
bool DisplayListShowLayer(std::int32_t layerId);
void DisplayListStartLayer(std::int32_t layerId);
void DisplayListStopLayer();
void DisplayListActivateViewport();
void DisplayListReplay();

}  // namespace kv
