#include "geometry/rounding.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace kv {
namespace {

// Comparisons run in double: a float or int32 comparison with 2147483647 would round the bound
// to 2^31 and let 2^31 through to an undefined conversion.
template <class Int>
Int RoundSaturated(double x, double limit) {
  if (std::isnan(x)) return 0;
  if (x > limit) return static_cast<Int>(limit);
  if (x < -limit) return static_cast<Int>(-limit);
  return static_cast<Int>(std::nearbyint(x));  // the default rounding mode: halves to even
}

// The rounding boundary above the largest Single: from here on rounding gives infinity.
constexpr double kSingleOverflow = 0x1.ffffffp127;

float LoadSingle(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::uint32_t bits = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                             std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  return std::bit_cast<float>(bits);
}

void StoreSingle(std::span<std::uint8_t> bytes, std::size_t at, float s) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(s);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Replaces the Single at `at` by `value` when it is not sane; true when it did. A Single that
// does not fit in the span is left alone.
bool RepairStored(std::span<std::uint8_t> bytes, std::size_t at, float value) {
  if (at + 4 > bytes.size() || IsSaneSingle(LoadSingle(bytes, at))) return false;
  StoreSingle(bytes, at, value);
  return true;
}

}  // namespace

std::int16_t RoundToInt16(double x) { return RoundSaturated<std::int16_t>(x, 32767.0); }

std::int32_t RoundToInt32(double x) { return RoundSaturated<std::int32_t>(x, 2147483647.0); }

bool FitsSingle(double v) { return std::fabs(v) < kSingleOverflow; }

bool IsSaneSingle(float s) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(s);
  const int halfExponent = static_cast<int>((bits >> 23) & 0xFF) / 2;
  if (halfExponent == 0) return (bits & 0xFF) == 0;
  return std::abs(2 * halfExponent - 127) <= 40;
}

bool IsSaneVec(const TVec3& v) { return IsSaneSingle(v.x) && IsSaneSingle(v.y) && IsSaneSingle(v.z); }

bool RepairSingle(float& s) {
  if (IsSaneSingle(s)) return false;
  s = 0.0f;
  return true;
}

void RepairMatrix(TMat4& m) {
  for (float& e : m.m)
    if (!IsSaneSingle(e) || std::fabs(e) < 1e-8) e = 0.0f;
}

bool RepairZoomTable(std::span<std::uint8_t> table) {
  bool repaired = RepairStored(table, 0, -1.0f);
  repaired |= RepairStored(table, 4, -1.0f);
  repaired |= RepairStored(table, 8, 1.0f);
  for (std::size_t i = 0; i < 18; ++i) RepairStored(table, 86 + 4 * i, 1.0f);
  if (table.size() < 304) return repaired;
  std::int16_t count = static_cast<std::int16_t>(table[302] | table[303] << 8);
  if (count > 5) {
    count = 5;
    table[302] = 5;
    table[303] = 0;
  }
  for (int i = 0; i < count; ++i) {
    const std::size_t entry = 306 + 10 * static_cast<std::size_t>(i);
    if (entry + 8 > table.size()) break;
    RepairStored(table, entry, LoadSingle(table, 0));
    RepairStored(table, entry + 4, LoadSingle(table, 4));
  }
  return repaired;
}

}  // namespace kv
