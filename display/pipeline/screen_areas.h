#pragma once
// The screen areas of the drawing window (Sys().screenAreas, 0 to 7) and the selection of the
// active one, whose rectangle becomes the device viewport all world output is mapped into, with
// the pixel layout over the drawing window.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kAreaDevice = 0;
inline constexpr std::int16_t kAreaDrawingWindow = 1;
inline constexpr std::int16_t kAreaBesidePanel = 2;
inline constexpr std::int16_t kAreaSidePanel = 3;
inline constexpr std::int16_t kAreaFirstPane = 4;
inline constexpr std::int16_t kAreaLastPane = 7;

// Makes area n (0..7) active: its rectangle becomes the viewport, the clip rectangle of the
// device (or the display list's window) and, for every area but 0, the device window. Nothing
// but the tracking of the drawing window happens while the graphics device is closed; another n
// changes nothing.
void SelectScreenArea(std::int16_t n);
// Fills the active area: area 0 with colour 0, areas 1 to 3 with the background colour; the panes
// are cleared by their own layout.
void ClearActiveScreenArea();
// Maps pixels onto pixels over area 1; unless keepMapping, the windows before are put back.
void SetupScreenLayout(bool keepMapping);

}  // namespace kv
