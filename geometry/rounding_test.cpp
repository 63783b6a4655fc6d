/*
 * Checks the rounding and repair routines against tables of boundary values and against a zoom
 * table built up in memory. The scalar tests walk arrays of inputs with their expected results.
 * The zoom table tests share a fixture whose Put and Get reach Singles by byte offset in one
 * buffer, which RepairZoomTable then changes in place.
 */
#include "geometry/rounding.h"

#include <array>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "foundation/testing/test_values.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::kInfDouble;
using testing::kNaNDouble;

TEST(Rounding, RoundToIntegersSaturatesSymmetrically) {
  const struct {
    double x;
    std::int16_t i16;
    std::int32_t i32;
  } cases[] = {
      {2.5, 2, 2},
      {3.5, 4, 4},
      {-2.5, -2, -2},
      {-0.4, 0, 0},
      {40000, 32767, 40000},
      {-40000, -32767, -40000},
      {32767.4, 32767, 32767},
      {-32768, -32767, -32768},
      {2147483648.0, 32767, 2147483647},  // 2^31: the bound itself, compared as a double
      {2147483647.5, 32767, 2147483647},
      {-2147483648.0, -32767, -2147483647},
      {1e30, 32767, 2147483647},
      {kInfDouble, 32767, 2147483647},
      {-kInfDouble, -32767, -2147483647},
      {kNaNDouble, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInt16(c.x), c.i16) << c.x;
    EXPECT_EQ(RoundToInt32(c.x), c.i32) << c.x;
  }
  // A Single of 2^31, as a stored real would be, passes through the same bound.
  EXPECT_EQ(RoundToInt32(2147483648.0f), 2147483647);
}

// The edges follow from the halved exponent field: 2^-39 has field 88, half 44, and |88 - 127| =
// 39 passes; one bit pattern lower the field is 87, half 43, and |86 - 127| = 41 fails.
TEST(Rounding, SaneSingles) {
  const struct {
    float s;
    bool sane;
  } cases[] = {
      {0.0f, true},
      {-0.0f, true},
      {1.0f, true},
      {1e12f, true},
      {-1e12f, true},
      {1e-11f, true},
      {1e13f, false},
      {1e-13f, false},
      {std::numeric_limits<float>::infinity(), false},
      {std::numeric_limits<float>::quiet_NaN(), false},
      {std::bit_cast<float>(0x00000100u), true},   // exponent 0, lowest byte 0
      {std::bit_cast<float>(0x00000001u), false},  // the smallest denormal
      {std::bit_cast<float>(0x2C000000u), true},   // 2^-39
      {std::bit_cast<float>(0x2BFFFFFFu), false},
      {std::bit_cast<float>(0x53FFFFFFu), true},   // just under 2^41
      {std::bit_cast<float>(0x54000000u), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSaneSingle(c.s), c.sane) << c.s;
  EXPECT_FALSE(IsSaneVec({1, 2, std::numeric_limits<float>::infinity()}));
  float s = 1e20f;
  EXPECT_TRUE(RepairSingle(s));
  EXPECT_EQ(s, 0.0f);
  s = 5;
  EXPECT_FALSE(RepairSingle(s));
  EXPECT_EQ(s, 5.0f);
}

TEST(Rounding, RepairMatrixClearsTinyAndInsaneElements) {
  TMat4 m = IdentityMatrix;
  // 5e-9 has a sane exponent, so only the 1e-8 threshold clears it; 2e-8 lies just above and must
  // survive.
  m.m[1] = 5e-9f;
  m.m[2] = 2e-8f;
  m.m[12] = std::numeric_limits<float>::quiet_NaN();
  m.m[13] = -1e30f;
  RepairMatrix(m);
  EXPECT_EQ(m.m[1], 0.0f);
  EXPECT_EQ(m.m[2], 2e-8f);
  EXPECT_EQ(m.m[12], 0.0f);
  EXPECT_EQ(m.m[13], 0.0f);
  EXPECT_EQ(m.m[0], 1.0f);
}

class ZoomTable : public ::testing::Test {
 protected:
  // Copied bytewise because offsets such as 86 and 306 are not multiples of 4.
  void Put(std::size_t at, float s) { std::memcpy(&table[at], &s, 4); }  // little-endian host
  float Get(std::size_t at) const {
    float s;
    std::memcpy(&s, &table[at], 4);
    return s;
  }
  // All zeros at the start: a zero Single is sane and a zero count means no entries, so a test
  // sets only what it examines.
  std::array<std::uint8_t, kZoomTableSize> table{};
};

TEST_F(ZoomTable, SaneTableIsUnchanged) {
  Put(0, 100);
  Put(4, 200);
  Put(8, 2);
  table[302] = 3;
  const auto before = table;
  EXPECT_FALSE(RepairZoomTable(table));
  EXPECT_EQ(table, before);
}

TEST_F(ZoomTable, RepairsEachPart) {
  const float bad = std::numeric_limits<float>::infinity();
  Put(0, bad);
  Put(4, 50);
  Put(8, 1e20f);
  Put(86, bad);
  // Offset 154 holds the last of the 18 Singles, so an off-by-one in that loop would show here.
  Put(86 + 17 * 4, 1e-20f);
  table[302] = 9;  // more entries than the table holds
  Put(306, bad);
  Put(310, 7);
  Put(306 + 40, bad);  // the fifth entry
  EXPECT_TRUE(RepairZoomTable(table));
  EXPECT_EQ(Get(0), -1.0f);
  EXPECT_EQ(Get(4), 50.0f);
  EXPECT_EQ(Get(8), 1.0f);
  EXPECT_EQ(Get(86), 1.0f);
  EXPECT_EQ(Get(86 + 17 * 4), 1.0f);
  EXPECT_EQ(table[302], 5);
  EXPECT_EQ(table[303], 0);
  EXPECT_EQ(Get(306), -1.0f);  // the repaired first view value
  EXPECT_EQ(Get(310), 7.0f);
  EXPECT_EQ(Get(306 + 40), -1.0f);

  // Only the first three Singles count towards the result.
  table = {};
  Put(86, bad);
  EXPECT_FALSE(RepairZoomTable(table));
  EXPECT_EQ(Get(86), 1.0f);
}

TEST_F(ZoomTable, ShortTableIsRepairedAsFarAsItGoes) {
  Put(0, std::numeric_limits<float>::infinity());
  table[302] = 2;
  // Eight bytes hold two whole Singles. The third and the count at 302 lie outside the span, so
  // the repair must stop before reading them.
  EXPECT_TRUE(RepairZoomTable(std::span(table).first(8)));
  EXPECT_EQ(Get(0), -1.0f);
}

}  // namespace
}  // namespace kv
