#pragma once
// Flag sets of 16, 32 and 256 elements. Element n of a 16- or 32-bit set is bit n; element n of
// the 256-element set is bit n mod 16 of word n div 16. A bit number outside the set's range names
// no element: it tests false and setting or clearing it changes nothing.
#include <cstdint>

namespace kv {

using TBitSet16 = std::uint16_t;
using TBitSet32 = std::uint32_t;

struct TBitSet256 {
  std::uint16_t words[16] = {};
};
static_assert(sizeof(TBitSet256) == 32, "the 256-element set is stored as sixteen 16-bit words");

TBitSet16 SetBit16(TBitSet16 set, int n);
TBitSet16 ClearBit16(TBitSet16 set, int n);
bool TestBit16(TBitSet16 set, int n);
bool TestBit32(TBitSet32 set, int n);
// n when exactly bit n is set, 0 for the empty set, -1 when more than one bit is set.
std::int16_t SingleBitIndex16(TBitSet16 set);

bool TestBit256(const TBitSet256& set, int n);
void SetBit256(TBitSet256& set, int n);
void ClearBitSet256(TBitSet256& set);

}  // namespace kv
