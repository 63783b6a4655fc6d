#pragma once
// The pixel output menu (mode 3004): the settings with which the print/plot command renders the
// drawing into a picture (resolution, three switches), the output itself, the polygon cut of POF
// pictures and the colour range (mode 3008), whose two colours live in the view state.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kPixelOutputMode = 3004;
inline constexpr std::int16_t kColourRangeMode = 3008;

// The colour range's two colours as they count: the view state's words while the settings' colour
// range flag is set, else black to white.
struct TColourRange {
  std::int16_t a[3] = {0, 0, 0};
  std::int16_t b[3] = {255, 255, 255};
};
TColourRange CurrentColourRange();

void RegisterPixelOutputModes();

}  // namespace kv
