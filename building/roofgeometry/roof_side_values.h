#pragma once
// The roof side's seven related quantities, completed by the solid kernel from those the macro
// knows: slope, run, rise, rafter, eave length, plan area and roof area, in this order.
#include <cstdint>

namespace kv {

// Each value with its given flag (nonzero: given) goes unchanged to the kernel, which fills the
// values not given; its result is the answer (-1 without a kernel).
std::int32_t RoofSideValues(float& value1, std::int16_t given1, float& value2, std::int16_t given2, float& value3,
                            std::int16_t given3, float& value4, std::int16_t given4, float& value5,
                            std::int16_t given5, float& value6, std::int16_t given6, float& value7,
                            std::int16_t given7);

}  // namespace kv
