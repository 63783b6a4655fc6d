#pragma once
// The wall axis as compiled macros hold it in their memory, 36 bytes, little-endian, written and
// read field by field in the order a wall record carries it:
//   0 kind (byte: 0 straight, anything else an arc), 1 reserved (0), 2 flags (u16: bit 0 across
//   flip, bit 1 along flip), 4 normal x or centre x, 8 normal y or centre y, 12 offset or signed
//   radius, 16 width, 20 start, 24 end, 28 bottom z, 32 top z (f32 each).
// The reals come back as written: the axis operations answer bad geometry with their error word.
#include <cstdint>

#include "geometry/wall_axis.h"

namespace kv {

inline constexpr int kWallAxisImageSize = 36;
inline constexpr int kWallAxisKindAt = 0;
inline constexpr int kWallAxisFlagsAt = 2;
inline constexpr int kWallAxisRealsAt = 4;
inline constexpr int kWallAxisTopAt = 32;
static_assert(kWallAxisTopAt + 4 == kWallAxisImageSize, "the wall axis image is 36 bytes");

using TWallAxisImageBytes = std::uint8_t[kWallAxisImageSize];

void EncodeWallAxisImage(const TWallAxis& axis, TWallAxisImageBytes& image);
TWallAxis DecodeWallAxisImage(const TWallAxisImageBytes& image);

}  // namespace kv
