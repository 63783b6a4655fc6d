/*
 * Computes a CRC-32 with a table built at compile time; Crc32 is one Crc32Update over the whole
 * buffer, then the complement.
 */
#include "foundation/core/crc32.h"

#include <array>

namespace kv {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t state, const void* buffer, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  // The low byte of the state, mixed with the input byte, picks the entry that replaces eight
  // single-bit steps.
  for (std::size_t i = 0; i < n; ++i) state = kTable[(state ^ p[i]) & 0xFF] ^ (state >> 8);
  return state;
}

std::uint32_t Crc32(const void* buffer, std::uint16_t n) { return ~Crc32Update(kCrc32Start, buffer, n); }

}  // namespace kv
