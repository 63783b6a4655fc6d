#pragma once
// The plotter driver module (kvplot32.dll, libkvplot32.so here) as the program and the module
// both see it: one C entry, callDevice, called again and again with the same 72-byte plot record
// until the record's kind field answers 0.
//
//   void callDevice(std::uint8_t* record, const std::uint8_t* driverName, const char* penFile,
//                   std::uint8_t* buffer, std::uint32_t capacity);
//
// The record is a byte image, little-endian, read and written field by field at the offsets
// below. Offset 68 held the address of the driver's output bytes in the 32-bit original: the
// program writes 0 there and never reads it; the driver writes its output into the program's
// buffer instead (at most `capacity` bytes) and answers their number at offset 4.
// The driver name is length-prefixed (one length byte, at most 255 characters); the pen file is
// the zero-terminated path of the working pen table.
#include <cstdint>
#include <cstring>

namespace kv::plotabi {

inline constexpr int kRecordSize = 72;
inline constexpr std::uint32_t kBufferCapacity = 65535;

// Header offsets.
inline constexpr int kKind = 0;      // to the driver: the record kind; back: the port action
inline constexpr int kReserved = 2;
inline constexpr int kWord4 = 4;     // pen up / the output count / port data
inline constexpr int kWord6 = 6;     // to file / port data
inline constexpr int kCurX = 8;
inline constexpr int kCurY = 12;
inline constexpr int kPayload = 16;
inline constexpr int kAddress = 68;  // written 0, never read

// Record kinds.
inline constexpr int kQuery = 0;
inline constexpr int kBeginJob = 5;
inline constexpr int kMoveDraw = 6;
inline constexpr int kPenUp = 7;
inline constexpr int kPenDown = 8;
inline constexpr int kPenChange = 9;
inline constexpr int kEndJob = 10;
inline constexpr int kFillStart = 12;
inline constexpr int kFillEnd = 13;
inline constexpr int kHoleStart = 14;
inline constexpr int kHoleEnd = 15;

// The begin word bit that says the driver draws fills itself.
inline constexpr std::uint16_t kBeginWordFills = 0x10;

using TCallDevice = void(std::uint8_t* record, const std::uint8_t* driverName, const char* penFile,
                         std::uint8_t* buffer, std::uint32_t capacity);

inline std::int16_t GetWord(const std::uint8_t* record, int offset) {
  return static_cast<std::int16_t>(record[offset] | (record[offset + 1] << 8));
}
inline void PutWord(std::uint8_t* record, int offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  record[offset] = static_cast<std::uint8_t>(bits);
  record[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}
inline std::int32_t GetLong(const std::uint8_t* record, int offset) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | record[offset + i];
  return static_cast<std::int32_t>(bits);
}
inline void PutLong(std::uint8_t* record, int offset, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i, bits >>= 8) record[offset + i] = static_cast<std::uint8_t>(bits);
}

}  // namespace kv::plotabi
