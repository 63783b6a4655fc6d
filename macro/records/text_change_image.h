#pragma once
// The text-style change record as compiled macros hold it (the macro ABI of the style dialog's
// row and the style's apply row), 598 bytes, little-endian, fields at their natural alignment:
//   0 height f32, 4 weight i16, 8 slant f32 (radians), 12 aspect f32, 16 the slant offered for
//   italic f32; 20 style name and 276 font reference (a length byte and 255 characters each);
//   532 bold, 533 the Windows-font flag, 534 italic (bytes); 536 the weight offered for bold i16;
//   538 the LOGFONT in its 60-byte Windows layout.
// The five change flags of the change commands are no part of it: the macro's dialog hides them.
#include <cstdint>

#include "commands2d/ports/annotation.h"

namespace kv {

inline constexpr int kTextChangeImageSize = 598;
using TTextChangeImageBytes = std::uint8_t[kTextChangeImageSize];

void EncodeTextChangeImage(const TChangeData& data, TTextChangeImageBytes& image);
// Every field of the image into data; the change flags are left as they are.
void DecodeTextChangeImage(const TTextChangeImageBytes& image, TChangeData& data);

}  // namespace kv
