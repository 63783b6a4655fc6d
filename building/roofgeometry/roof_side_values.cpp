/*
 * Forwards seven value-and-flag pairs to the roof kernel port in unchanged order; the references
 * become pointers, so what the kernel writes lands directly in the caller's variables, and its
 * return code passes straight through.
 */
#include "building/roofgeometry/roof_side_values.h"

#include "building/ports/model3d.h"

namespace kv {

std::int32_t RoofSideValues(float& value1, std::int16_t given1, float& value2, std::int16_t given2, float& value3,
                            std::int16_t given3, float& value4, std::int16_t given4, float& value5,
                            std::int16_t given5, float& value6, std::int16_t given6, float& value7,
                            std::int16_t given7) {
  return RoofKernelPort().CalcRoofSide(&value1, given1, &value2, given2, &value3, given3, &value4, given4, &value5,
                                       given5, &value6, given6, &value7, given7);
}

}  // namespace kv
