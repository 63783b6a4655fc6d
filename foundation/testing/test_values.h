#pragma once
// Values many tests use, shared so that test files compiled together (a unity build) do not each
// define their own.
#include <limits>
#include <numbers>

namespace kv::testing {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr double kNaNDouble = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = std::numbers::pi;
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr double kInfDouble = std::numeric_limits<double>::infinity();

}  // namespace kv::testing
