#pragma once
// Addresses of stored records and the 32-byte pieces they are made of. These are the drawing
// file's byte format: a store is a file of 4096-byte blocks of 128 slots of 32 bytes; every record
// is a chain of pieces, each holding the address of the next piece in bytes 0-3 and 28 data bytes.
#include <cstdint>
#include <cstring>

namespace kv {

inline constexpr int kBlockSize = 4096;
inline constexpr int kSlotSize = 32;
inline constexpr int kSlotsPerBlock = 128;
inline constexpr int kPieceDataBytes = 28;

// Block number and byte offset of a record's first piece; stored as 4 bytes (block, offset, each
// little-endian 16-bit). Nil: block -1 (whatever the offset), or block 0 offset 0.
struct TEntityAddress {
  std::int16_t block = -1;
  std::int16_t offset = 0;
};
static_assert(sizeof(TEntityAddress) == 4, "an address is stored as 4 bytes");

// The nil address in its stored form (block -1, offset 0).
inline TEntityAddress NilAddress() { return TEntityAddress{}; }

// The address as one number, for sets and maps of addresses.
inline std::uint32_t AddressKey(TEntityAddress a) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) << 16) | static_cast<std::uint16_t>(a.offset);
}

// One slot of a block as a record's piece: bytes 0-3 the next piece's address (little-endian),
// bytes 4-31 data. Kept as raw bytes so that what is read is exactly what the file holds.
struct TRecordPiece {
  std::uint8_t bytes[kSlotSize];
};
static_assert(sizeof(TRecordPiece) == kSlotSize, "a piece is one 32-byte slot");

// Little-endian fields of stored bytes. Every stored record is read and written field by field
// through these, whatever the host's byte order.
inline std::uint16_t LoadUInt16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t LoadInt16(const std::uint8_t* p) { return static_cast<std::int16_t>(LoadUInt16(p)); }
inline std::uint32_t LoadUInt32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LoadInt32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadUInt32(p)); }
inline float LoadSingle(const std::uint8_t* p) {
  const std::uint32_t bits = LoadUInt32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void StoreUInt16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreInt16(std::uint8_t* p, std::int16_t v) { StoreUInt16(p, static_cast<std::uint16_t>(v)); }
inline void StoreUInt32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void StoreInt32(std::uint8_t* p, std::int32_t v) { StoreUInt32(p, static_cast<std::uint32_t>(v)); }
inline void StoreSingle(std::uint8_t* p, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  StoreUInt32(p, bits);
}
// An address as stored: block, then offset.
inline TEntityAddress LoadAddress(const std::uint8_t* p) { return {LoadInt16(p), LoadInt16(p + 2)}; }
inline void StoreAddress(std::uint8_t* p, TEntityAddress a) {
  StoreInt16(p, a.block);
  StoreInt16(p + 2, a.offset);
}

}  // namespace kv
