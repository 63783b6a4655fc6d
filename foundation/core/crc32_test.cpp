/*
 * Checks the CRC against known values and against zlib, both in one call and in pieces.
 */
#include "foundation/core/crc32.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <zlib.h>

namespace kv {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
  // With no bytes the pointer is not read, and the complement of the start value is 0.
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

TEST(Crc32, EqualsZlibOnRandomBuffers) {
  std::mt19937 rng(12345);
  std::vector<std::uint8_t> data(65535);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  for (std::size_t n : {1u, 7u, 255u, 4096u, 32768u, 65534u, 65535u}) {
    std::size_t offset = rng() % 17;
    // The two largest sizes leave little or no room for an offset, so they fall back to 0.
    if (offset + n > data.size()) offset = 0;
    auto zlibCrc = static_cast<std::uint32_t>(crc32(0L, data.data() + offset, static_cast<uInt>(n)));
    EXPECT_EQ(Crc32(data.data() + offset, static_cast<std::uint16_t>(n)), zlibCrc) << "n=" << n;
  }
}

TEST(Crc32, PiecewiseEqualsWhole) {
  std::vector<std::uint8_t> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  std::uint32_t state = kCrc32Start;
  // 100,000 bytes make three pieces of 32,768 and a last one of 1,696.
  for (std::size_t at = 0; at < data.size(); at += 32768)
    state = Crc32Update(state, data.data() + at, std::min<std::size_t>(32768, data.size() - at));
  EXPECT_EQ(~state, static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size()))));
}

}  // namespace
}  // namespace kv
