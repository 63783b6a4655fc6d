#pragma once
// The attribute record as compiled macros hold it in their memory (the macro ABI), 170 bytes,
// little-endian, written and read field by field:
//   0 kind i16, 2 own address, 6 store (0), 10 next, 14 previous, 18 name (a length byte and 12
//   characters), 31 visible (byte), 32 state (byte), 33 text position (three f32), 45 text colour
//   i16, 47 text size, 51 angle, 55 slant, 59 aspect (f32 each);
//   63 the value field, shared by the kinds: the i16 of kind 0, the f32 of kinds 1, 3 and 4, the
//      point of kind 5, the address of kind 6, the string of kinds 2 and 8 (a length byte and 80
//      characters); kind 8 adds its font at 144 (a length byte and 8); kind 7 holds its table at
//      63 (length and 8), extension at 72 (length and 3), type byte 76, key flags 77 and key at 78
//      (length and 80); the rest of the record 0.
// Strings keep every byte they hold, a 0 among them, so binary values survive the round trip.
#include <cstdint>

#include "database/records/attributes.h"

namespace kv {

inline constexpr int kAttributeImageSize = 170;
inline constexpr int kAttributeImageNameAt = 18;
inline constexpr int kAttributeImageValueAt = 63;
inline constexpr int kAttributeImageFontAt = 144;

using TAttributeImageBytes = std::uint8_t[kAttributeImageSize];

void EncodeAttributeImage(const TAttributeRecord& record, TAttributeImageBytes& image);
// False, with the record untouched, for a kind outside 0..8 or a name or string longer than its
// field.
bool DecodeAttributeImage(const TAttributeImageBytes& image, TAttributeRecord& record);

}  // namespace kv
