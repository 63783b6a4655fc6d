#pragma once
// Mode 1088: the palette (".RGB") and the screen-colour table (".PAL") saved to and loaded from
// files of the pen folder (path slot 22). A palette loaded goes to the graphics device, a colour
// table loaded refreshes the screen, and the first 8 characters of the name typed become the name
// the next start loads (Sys().graficRgb, Sys().graficPalette).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kPaletteFilesMode = 1088;

void RegisterPaletteFilesMode();

}  // namespace kv
