#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and final complement
// 0xFFFFFFFF), byte-wise over the standard 256-entry table. "abc" gives 0x352441C2.
#include <cstddef>
#include <cstdint>

namespace kv {

inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;

// The CRC-32 of n bytes (at most 65,535: the count is a 16-bit number).
std::uint32_t Crc32(const void* buffer, std::uint16_t n);

// Runs a CRC over any number of bytes in pieces: start from kCrc32Start, feed every piece,
// complement the result.
std::uint32_t Crc32Update(std::uint32_t state, const void* buffer, std::size_t n);

}  // namespace kv
