#pragma once
// A record kept whole as its stored byte image (the drawing settings, the view state): fields are
// addressed by their offset and read and written little-endian, so that the image is the header
// block's bytes as they stand. An access that would reach beyond the image reads 0 and writes
// nothing, so an offset that came from outside (a macro) cannot touch other memory.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

template <int N>
struct TByteImage {
  static constexpr int kSize = N;
  std::uint8_t bytes[N] = {};

  static constexpr bool Fits(int at, int n) { return at >= 0 && n >= 0 && at <= N - n; }

  std::uint8_t Byte(int at) const { return Fits(at, 1) ? bytes[at] : 0; }
  void SetByte(int at, std::uint8_t v) {
    if (Fits(at, 1)) bytes[at] = v;
  }
  bool Flag(int at) const { return Byte(at) != 0; }
  void SetFlag(int at, bool on) { SetByte(at, on ? 1 : 0); }
  std::uint16_t Word(int at) const { return Fits(at, 2) ? LoadUInt16(bytes + at) : 0; }
  void SetWord(int at, std::uint16_t v) {
    if (Fits(at, 2)) StoreUInt16(bytes + at, v);
  }
  std::int16_t Short(int at) const { return static_cast<std::int16_t>(Word(at)); }
  void SetShort(int at, std::int16_t v) { SetWord(at, static_cast<std::uint16_t>(v)); }
  std::int32_t Long(int at) const { return Fits(at, 4) ? LoadInt32(bytes + at) : 0; }
  void SetLong(int at, std::int32_t v) {
    if (Fits(at, 4)) StoreInt32(bytes + at, v);
  }
  float Real(int at) const { return Fits(at, 4) ? LoadSingle(bytes + at) : 0.0f; }
  void SetReal(int at, float v) {
    if (Fits(at, 4)) StoreSingle(bytes + at, v);
  }
  // Eight bytes little-endian, low word first.
  double Double(int at) const {
    if (!Fits(at, 8)) return 0.0;
    const std::uint64_t bits = LoadUInt32(bytes + at) | (std::uint64_t{LoadUInt32(bytes + at + 4)} << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  void SetDouble(int at, double v) {
    if (!Fits(at, 8)) return;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    StoreUInt32(bytes + at, static_cast<std::uint32_t>(bits));
    StoreUInt32(bytes + at + 4, static_cast<std::uint32_t>(bits >> 32));
  }
  TVec3 Point(int at) const { return TVec3{Real(at), Real(at + 4), Real(at + 8)}; }
  void SetPoint(int at, const TVec3& p) {
    SetReal(at, p.x);
    SetReal(at + 4, p.y);
    SetReal(at + 8, p.z);
  }
  // An address as stored: block, then offset. Outside the image: nil.
  TEntityAddress Address(int at) const {
    return Fits(at, 4) ? LoadAddress(bytes + at) : TEntityAddress{};
  }
  void SetAddress(int at, TEntityAddress a) {
    if (Fits(at, 4)) StoreAddress(bytes + at, a);
  }
  // A length-prefixed string of at most capacity characters: a length byte from a file that
  // exceeds the capacity is cut to it.
  TShortString String(int at, int capacity) const {
    TShortString s;
    if (capacity < 0 || !Fits(at, capacity + 1)) return s;
    const int n = bytes[at] < capacity ? bytes[at] : capacity;
    s.len = static_cast<std::uint8_t>(n);
    std::memcpy(s.ch, bytes + at + 1, static_cast<std::size_t>(n));
    return s;
  }
  // Cut to the capacity; the characters beyond the text are left as they were.
  void SetString(int at, int capacity, std::string_view text) {
    if (capacity < 0 || !Fits(at, capacity + 1)) return;
    const std::size_t n = text.size() < static_cast<std::size_t>(capacity) ? text.size() : capacity;
    bytes[at] = static_cast<std::uint8_t>(n);
    if (n > 0) std::memcpy(bytes + at + 1, text.data(), n);
  }
  // n characters without a length byte (blank-padded names).
  void Chars(int at, char* out, int n) const {
    if (Fits(at, n)) std::memcpy(out, bytes + at, static_cast<std::size_t>(n));
  }
  void SetChars(int at, const char* in, int n) {
    if (Fits(at, n)) std::memcpy(bytes + at, in, static_cast<std::size_t>(n));
  }
};

}  // namespace kv
