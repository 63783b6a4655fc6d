/*
 * Exercises the row transfers against a fake display that records the calls reaching the device,
 * and the bit packing on plain byte vectors. The fake takes the display port's place while it
 * lives, so each transfer test declares its own before calling anything.
 */
#include "foundation/core/pixel_rows.h"

#include <gtest/gtest.h>
#include <vector>

#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PixelRows, TransparentBytesSplitTheRuns) {
  testing::FakeDisplay display;
  // Index i of the row lies at x = 10 + i, so the two sevens at indices 3 and 4 come out as the
  // run 13..14.
  const Bytes row = {5, 0, 0, 7, 7, 0};
  PutPixelRuns(10, 4, 15, 0, row.data());
  ASSERT_EQ(display.puts.size(), 2u);
  EXPECT_EQ(display.puts[0].x1, 10);
  EXPECT_EQ(display.puts[0].x2, 10);
  EXPECT_EQ(display.puts[0].bytes, Bytes{5});
  EXPECT_EQ(display.puts[1].x1, 13);
  EXPECT_EQ(display.puts[1].x2, 14);
  EXPECT_EQ(display.puts[1].y, 4);
  EXPECT_EQ(display.puts[1].bytes, (Bytes{7, 7}));

  // Emptied so that the last check sees only the next two calls: a row that is transparent
  // throughout, and a range whose end lies before its start.
  display.puts.clear();
  PutPixelRuns(0, 0, 2, 9, Bytes{9, 9, 9}.data());
  PutPixelRun(5, 0, 4, row.data());
  EXPECT_TRUE(display.puts.empty());
}

TEST(PixelRows, ReadingBackwardsReversesTheRow) {
  testing::FakeDisplay display;
  display.rows[2] = {0, 1, 2, 3, 4, 5};
  Bytes buffer(4);
  GetPixelRow(1, 2, 4, buffer.data());
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
  GetPixelRow(4, 2, 1, buffer.data());
  EXPECT_EQ(buffer, (Bytes{4, 3, 2, 1}));
  // The device is always asked in ascending order.
  EXPECT_EQ(display.gets.back().x1, 1);
  EXPECT_EQ(display.gets.back().x2, 4);
}

TEST(PixelRows, PackAndUnpackInPlace) {
  // Pixels 0 and 7 give 1 + 128 = 129; pixel 8 opens the second byte as its bit 0.
  Bytes bytes = {1, 0, 0, 0, 0, 0, 0, 1, 1};
  PackBits(9, bytes.data());
  EXPECT_EQ(bytes[0], 129);
  EXPECT_EQ(bytes[1], 1);

  Bytes packed = {129, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UnpackBits(2, false, packed.data());
  EXPECT_EQ(packed, (Bytes{1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  Bytes inverted = {0x0F, 0};
  // One packed byte unpacks to eight, so the buffer must have that room beforehand.
  inverted.resize(8);
  UnpackBits(1, true, inverted.data());
  EXPECT_EQ(inverted, (Bytes{0, 0, 0, 0, 1, 1, 1, 1}));

  // A round trip over every bit pattern of a byte plus one trailing bit.
  for (int pattern = 0; pattern < 512; ++pattern) {
    // Nine pixels pack into two bytes, and those unpack to 16.
    Bytes row(16, 0);
    for (int i = 0; i < 9; ++i) row[i] = (pattern >> i) & 1 ? 200 : 0;
    PackBits(9, row.data());
    UnpackBits(2, false, row.data());
    for (int i = 0; i < 9; ++i) ASSERT_EQ(row[i], (pattern >> i) & 1) << pattern;
  }
}

}  // namespace
}  // namespace kv
