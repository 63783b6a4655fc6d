#pragma once
// Little-endian access to the fields of a stored 32-byte piece. Every stored record is read and
// written field by field through these, so that the bytes in a file never depend on how the
// compiler lays out a struct or on the machine's byte order.
#include <bit>
#include <cstdint>

#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

inline std::uint8_t GetU8(const std::uint8_t* p, int at) { return p[at]; }
inline std::uint16_t GetU16(const std::uint8_t* p, int at) {
  return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
}
inline std::int16_t GetI16(const std::uint8_t* p, int at) { return static_cast<std::int16_t>(GetU16(p, at)); }
inline std::uint32_t GetU32(const std::uint8_t* p, int at) {
  return static_cast<std::uint32_t>(p[at]) | (static_cast<std::uint32_t>(p[at + 1]) << 8) |
         (static_cast<std::uint32_t>(p[at + 2]) << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}
inline std::int32_t GetI32(const std::uint8_t* p, int at) { return static_cast<std::int32_t>(GetU32(p, at)); }
inline float GetF32(const std::uint8_t* p, int at) { return std::bit_cast<float>(GetU32(p, at)); }
inline TEntityAddress GetAddress(const std::uint8_t* p, int at) {
  return TEntityAddress{GetI16(p, at), GetI16(p, at + 2)};
}
inline TVec3 GetPoint(const std::uint8_t* p, int at) { return TVec3{GetF32(p, at), GetF32(p, at + 4), GetF32(p, at + 8)}; }
// x and y only; z is given.
inline TVec3 GetPoint2(const std::uint8_t* p, int at, float z) { return TVec3{GetF32(p, at), GetF32(p, at + 4), z}; }
inline bool GetBit0(const std::uint8_t* p, int at) { return (p[at] & 1) != 0; }

inline void PutU8(std::uint8_t* p, int at, unsigned v) { p[at] = static_cast<std::uint8_t>(v & 0xFF); }
inline void PutU16(std::uint8_t* p, int at, unsigned v) {
  p[at] = static_cast<std::uint8_t>(v & 0xFF);
  p[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void PutI16(std::uint8_t* p, int at, int v) { PutU16(p, at, static_cast<unsigned>(v)); }
inline void PutU32(std::uint8_t* p, int at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void PutI32(std::uint8_t* p, int at, std::int32_t v) { PutU32(p, at, static_cast<std::uint32_t>(v)); }
inline void PutF32(std::uint8_t* p, int at, float v) { PutU32(p, at, std::bit_cast<std::uint32_t>(v)); }
inline void PutAddress(std::uint8_t* p, int at, const TEntityAddress& a) {
  PutI16(p, at, a.block);
  PutI16(p, at + 2, a.offset);
}
inline void PutPoint(std::uint8_t* p, int at, const TVec3& v) {
  PutF32(p, at, v.x);
  PutF32(p, at + 4, v.y);
  PutF32(p, at + 8, v.z);
}
inline void PutPoint2(std::uint8_t* p, int at, const TVec3& v) {
  PutF32(p, at, v.x);
  PutF32(p, at + 4, v.y);
}
// A flag stored as a whole byte or word holding 0 or 1.
inline void PutFlag8(std::uint8_t* p, int at, bool on) { p[at] = on ? 1 : 0; }
inline void PutFlag16(std::uint8_t* p, int at, bool on) { PutU16(p, at, on ? 1u : 0u); }

}  // namespace kv
