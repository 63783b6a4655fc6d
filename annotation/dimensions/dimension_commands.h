#pragma once
// The dimensioning menu (mode 300) and the linear dimensioning command (mode 301). The menu makes
// the texts of kind 0 those of dimensions while it runs and puts back everything it changed when
// it is left; the command measures between two points, asks the dimension line's place and stores
// the dimension as one entity, or (DimAsEntity off) as its lines, arrows and value texts.
#include <cstdint>

#include "annotation/dimensions/linear_dimensions.h"

namespace kv {

inline constexpr std::int16_t kDimensioningMenuMode = 300;
inline constexpr std::int16_t kLinearDimensionMode = 301;

// The info line names the drawing's unit system.
void ShowUnitSystemInfo();
// Directions differing by less than 4 degrees, or by pi within 4 degrees.
bool AnglesParallel(float a, float b);
// A continuous chain's next point: its foot on the chain line lies beyond the previous one, seen
// from the chain's first point, and not within the tolerance of it.
bool IsValidChainPoint(const TDimensionChain& chain, const TVec3& point, float tolerance);

void RegisterDimensionCommandModes();

}  // namespace kv
