#pragma once
// The raster output flags: the switch that tells the plot command its plot goes to a bitmap, and
// the raster resolution kept with the drawing.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kDefaultRasterResolution = 300;  // dots per inch
inline constexpr std::int16_t kMaxRasterResolution = 2400;

void SetRasterPlot();
void ClearRasterPlot();
bool IsRasterPlot();

// Dots per inch, 0..2400 (the settings' repair keeps stored values in that range).
std::int16_t GetRasterResolution();
void SetRasterResolution(std::int16_t dpi);

}  // namespace kv
