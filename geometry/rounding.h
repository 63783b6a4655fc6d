#pragma once
// Rounding of reals to stored integers, and the screening of reals read from files: a value
// with an absurd magnitude, an infinity or a NaN is repaired rather than trusted.
#include <cstdint>
#include <span>

#include "geometry/vectors.h"

namespace kv {

// x rounded to the nearest integer, halves to even, saturated at +-32767 (never -32768); NaN
// gives 0.
std::int16_t RoundToInt16(double x);
// The same saturated at +-2147483647.
std::int32_t RoundToInt32(double x);

// True when v is finite and stays finite when rounded to Single.
bool FitsSingle(double v);

// A stored Single is sane when its magnitude lies from 2^-39 to just under 2^41, or when it is
// zero (or a denormal whose lowest mantissa byte is 0). Infinities and NaNs are not sane.
bool IsSaneSingle(float s);
bool IsSaneVec(const TVec3& v);
// An insane s becomes 0; true when it did.
bool RepairSingle(float& s);
// Every element that is not sane or below 1e-8 in magnitude becomes 0.
void RepairMatrix(TMat4& m);

// The zoom table as the drawing header stores it: three Singles of the current view at offsets
// 0, 4 and 8, 18 Singles from offset 86, a 16-bit count at 302 and up to five entries of
// 10 bytes from 306 (two Singles each, then two more bytes).
inline constexpr std::size_t kZoomTableSize = 356;
// Repairs the table in place (little-endian, as stored); true when one of the first three
// Singles was repaired. Bytes beyond the end of the span are not touched.
bool RepairZoomTable(std::span<std::uint8_t> table);

}  // namespace kv
