/*
 * Checks the flag sets at their first and last elements and just outside them, where a change must
 * do nothing and a test must give false.
 */
#include "foundation/core/bit_sets.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(BitSets, SixteenAndThirtyTwo) {
  TBitSet16 set = 0;
  set = SetBit16(set, 3);
  set = SetBit16(set, 15);
  EXPECT_EQ(set, 0x8008);
  EXPECT_TRUE(TestBit16(set, 15));
  EXPECT_FALSE(TestBit16(set, 2));
  set = ClearBit16(set, 15);
  EXPECT_EQ(set, 0x0008);
  // Bit numbers outside the set name no element.
  EXPECT_EQ(SetBit16(set, 16), set);
  EXPECT_EQ(SetBit16(set, -1), set);
  EXPECT_FALSE(TestBit16(0xFFFF, 16));
  EXPECT_TRUE(TestBit32(0x80000000u, 31));
  EXPECT_FALSE(TestBit32(0xFFFFFFFFu, 32));
}

TEST(BitSets, SingleBitIndex) {
  const struct {
    // 12 is bits 2 and 3 together, so no single index fits it.
    TBitSet16 set;
    int index;
  } cases[] = {{0, 0}, {1, 0}, {8, 3}, {0x8000, 15}, {12, -1}, {0xFFFF, -1}};
  for (const auto& c : cases) EXPECT_EQ(SingleBitIndex16(c.set), c.index) << c.set;
}

TEST(BitSets, TwoHundredFiftySix) {
  TBitSet256 set;
  SetBit256(set, 0);
  SetBit256(set, 17);
  SetBit256(set, 255);
  // 256 would fall in word 16, one past the array; the word checks below also show that neither
  // refused number altered a neighbour.
  SetBit256(set, 256);
  SetBit256(set, -1);
  EXPECT_EQ(set.words[0], 1);
  EXPECT_EQ(set.words[1], 2);
  EXPECT_EQ(set.words[15], 0x8000);
  EXPECT_TRUE(TestBit256(set, 17));
  EXPECT_FALSE(TestBit256(set, 16));
  EXPECT_FALSE(TestBit256(set, -1));
  EXPECT_FALSE(TestBit256(set, 256));
  ClearBitSet256(set);
  for (int n = 0; n < 256; ++n) EXPECT_FALSE(TestBit256(set, n));
}

}  // namespace
}  // namespace kv
