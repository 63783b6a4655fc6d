/*
 * Tests and changes single elements of flag sets, checking the range before each shift, because a
 * shift by a negative or too large count is undefined.
 */
#include "foundation/core/bit_sets.h"

namespace kv {

TBitSet16 SetBit16(TBitSet16 set, int n) {
  if (n < 0 || n > 15) return set;
  return static_cast<TBitSet16>(set | (1u << n));
}

TBitSet16 ClearBit16(TBitSet16 set, int n) {
  if (n < 0 || n > 15) return set;
  return static_cast<TBitSet16>(set & ~(1u << n));
}

bool TestBit16(TBitSet16 set, int n) { return n >= 0 && n <= 15 && (set >> n) & 1u; }

bool TestBit32(TBitSet32 set, int n) { return n >= 0 && n <= 31 && (set >> n) & 1u; }

// Looks for a bit whose mask leaves the set unchanged: 8 matches at 3, while 12 has two bits and
// matches nowhere.
std::int16_t SingleBitIndex16(TBitSet16 set) {
  // The empty set matches bit 0, as 0 and (1 shl 0) equals 0.
  for (int i = 0; i < 16; ++i)
    if ((set & (1u << i)) == set) return static_cast<std::int16_t>(i);
  return -1;
}

// Element 17 is bit 1 of word 1.
bool TestBit256(const TBitSet256& set, int n) {
  return n >= 0 && n <= 255 && (set.words[n / 16] >> (n % 16)) & 1u;
}

void SetBit256(TBitSet256& set, int n) {
  if (n < 0 || n > 255) return;
  set.words[n / 16] = static_cast<std::uint16_t>(set.words[n / 16] | (1u << (n % 16)));
}

void ClearBitSet256(TBitSet256& set) {
  for (auto& word : set.words) word = 0;
}

}  // namespace kv
