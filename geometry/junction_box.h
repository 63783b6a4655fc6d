#pragma once
// The kinds of wall junctions.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kMitreCorner = 1;
inline constexpr std::int16_t kButtCorner = 2;
inline constexpr std::int16_t kTeeEnd = 3;
inline constexpr std::int16_t kTeeSide = 4;
inline constexpr std::int16_t kThreeWallFirst = 5;
inline constexpr std::int16_t kThreeWallSecond = 6;

}  // namespace kv
