#pragma once
// Stored zoom levels and the ten named views of the drawing: picking a level from the keys, zooming
// level by level, the menu of the named views and the restoring of one of them. A named view keeps
// the pan origin, the zoom level and the current layer; every layer's on/off word keeps, in bit
// n - 1, whether the layer was visible when view n was stored, so that a view can bring its layer
// set back when the drawing's setting asks for it.
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kScalePickMode = 534;     // io TScalePickRequest
inline constexpr std::int16_t kScaleZoomMode = 535;     // no io
inline constexpr std::int16_t kNamedViewMenuMode = 536;  // no io
inline constexpr std::int16_t kRestoreViewMode = 537;   // io TMode537Request: the slot 1..10

// The current view into slot n (1..10): zoom level, pan origin, the current layer's position in the
// layer list (from 0), and every layer's visibility into bit n - 1 of its on/off word. Nothing for
// another n.
void StoreViewSlot(int n);
// The first slot whose name equals `name` exactly; false when none has it.
bool FindViewSlotByName(std::string_view name, int& n);
// The slot names on keys 1 to 10 (an empty name leaves its key unset).
void ShowViewSlotLabels();

// Registers 534 to 537; false when a number was taken.
bool RegisterNamedViewModes();

}  // namespace kv
