#pragma once
// One step of a dimension chain without any input (mode 310): the next dimension's first point and
// the extension-line gap it needs. The linear dimensioning command takes every chain dimension
// through it, and so do the commands that call the mode.
#include <cstdint>

#include "annotation/dimensions/linear_dimensions.h"

namespace kv {

inline constexpr std::int16_t kDimensionChainStepMode = 310;

// A baseline's next dimension starts at the chain's first point, its first extension line beginning
// past the far end of the previous one (its line moved by the increment when the points come from a
// list); a continuous chain's starts at the previous second point, and after its first dimension the
// first extension line is left out, as the previous second one stands there. While a dimension is
// being built (DimBuilding) its own points are taken; otherwise the second point becomes the origin
// of the rubber line and of relative input.
void DimensionChainStep(TDimensionChain& chain, TVec3& first, TVec3& second, bool firstOfChain, bool fromList);

void RegisterDimensionChainStepMode();

}  // namespace kv
