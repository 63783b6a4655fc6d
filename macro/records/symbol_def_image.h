#pragma once
// The first 130 bytes of a symbol definition record as macros hold it (the macro ABI):
//   0 name (a length byte and 63 characters), 64 member chain head, 68 its tail, 72 attribute
//   chain head, 76 its tail, 80 min, 92 max (three f32 each), 104 next, 108 prev, 112 own address,
//   116 store (0), 120 num i16, 122 used mark (byte), 123 reserved, 124 cnt i32, 128 the low half
//   of serialno.
#include <cstdint>

#include "database/symbols/symbol_defs.h"

namespace kv {

inline constexpr int kSymbolDefImageSize = 130;
inline constexpr int kSymbolDefImageChainAt = 64;

using TSymbolDefImageBytes = std::uint8_t[kSymbolDefImageSize];

void EncodeSymbolDefImage(const TSymbolDefRecord& record, TSymbolDefImageBytes& image);
// False, with the record untouched, when the name is longer than 63 characters or an extent is
// not finite.
bool DecodeSymbolDefImage(const TSymbolDefImageBytes& image, TSymbolDefRecord& record);

}  // namespace kv
