#pragma once
// The terrain model command (mode 3014): survey data chosen as drawn contour lines and points
// selected into set 10 or as a survey points file, the grid and smoothing settings of the view
// state, and the build.
#include <cstdint>
#include <string_view>

#include "foundation/modes/mode_registry.h"

namespace kv {

inline constexpr std::int16_t kTerrainModelMode = 3014;

// The options INI's section and key of the largest grid division.
inline constexpr std::string_view kTerrainIniSection = "GELAENDE";
inline constexpr std::string_view kTerrainMaxDivisionsKey = "MaxDivisions";
// What the key gives when it is missing or 0 (and is written back then).
inline constexpr std::int16_t kTerrainDefaultMaxDivisions = 100;
// A larger maximum would ask for more triangles than a drawing holds and a build of hours.
inline constexpr std::int16_t kTerrainLeastDivisions = 4;
inline constexpr std::int16_t kTerrainMostDivisions = 200;

// "MaxDivisions" read as the command reads it at entry: a negative value counts as its absolute
// value, a missing or 0 one gives 100 and is written to the file; the result lies in 4..200.
std::int16_t ReadTerrainMaxDivisions();

// The settings line in the info panel.
void ShowTerrainSettings();
// Message 6710 followed by the factor as a length, in the info panel.
void ShowTerrainFactor(float factor);

TModeEntry TerrainModelModeEntry();

}  // namespace kv
