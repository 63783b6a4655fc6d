/*
 * Carries the text-style change data between its record and the 598-byte macro image. Numbers and
 * flags sit at fixed offsets, the two names are length-prefixed with fixed room, and the font
 * description fills the tail. Encoding cuts names to their room, while decoding accepts any bytes
 * and so has no failure result.
 */
#include "macro/records/text_change_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/store/stored_bytes.h"

namespace kv {
namespace {

constexpr int kStyleNameAt = 20, kFontNameAt = 276, kNameRoom = 255;
constexpr int kBoldAt = 532, kWinFontAt = 533, kItalicAt = 534, kBoldWidthAt = 536, kLogFontAt = 538;
// Holds only while TLogFont is 60 bytes, as 538 + 60 = 598.
static_assert(kLogFontAt + sizeof(TLogFont) == kTextChangeImageSize);
// Each name takes 1 + 255 bytes: 20 + 256 = 276 and 276 + 256 = 532.
static_assert(kFontNameAt == kStyleNameAt + 1 + kNameRoom && kBoldAt == kFontNameAt + 1 + kNameRoom);

// Stores at most 255 characters, the largest count a length byte can hold; a name of 300 keeps its
// first 255. No terminator is written, and the bytes past the name keep what the caller's clearing
// left there.
void PutName(std::uint8_t* image, int at, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kNameRoom);
  image[at] = static_cast<std::uint8_t>(n);
  std::memcpy(image + at + 1, text.data(), n);
}

void PutLogFont(std::uint8_t* p, int at, const TLogFont& f) {
  PutI32(p, at, f.height);
  PutI32(p, at + 4, f.width);
  PutI32(p, at + 8, f.escapement);
  PutI32(p, at + 12, f.orientation);
  PutI32(p, at + 16, f.weight);
  // The five 32-bit fields end at 20, these eight single bytes fill 20 to 27, and the face name
  // follows at 28. GetLogFont must read them in the same order.
  const std::uint8_t bytes[8] = {f.italic,       f.underline,     f.strikeOut, f.charSet,
                                 f.outPrecision, f.clipPrecision, f.quality,   f.pitchAndFamily};
  std::memcpy(p + at + 20, bytes, sizeof bytes);
  std::memcpy(p + at + 28, f.faceName, sizeof f.faceName);
}

TLogFont GetLogFont(const std::uint8_t* p, int at) {
  TLogFont f;
  f.height = GetI32(p, at);
  f.width = GetI32(p, at + 4);
  f.escapement = GetI32(p, at + 8);
  f.orientation = GetI32(p, at + 12);
  f.weight = GetI32(p, at + 16);
  const std::uint8_t* b = p + at + 20;
  f.italic = b[0];
  f.underline = b[1];
  f.strikeOut = b[2];
  f.charSet = b[3];
  f.outPrecision = b[4];
  f.clipPrecision = b[5];
  f.quality = b[6];
  f.pitchAndFamily = b[7];
  std::memcpy(f.faceName, p + at + 28, sizeof f.faceName);
  return f;
}

}  // namespace

void EncodeTextChangeImage(const TChangeData& d, TTextChangeImageBytes& image) {
  // Also zeroes the alignment gaps at 6, 7 and 535, which no field covers.
  std::memset(image, 0, sizeof image);
  PutF32(image, 0, d.Height);
  PutI16(image, 4, d.Weight);
  PutF32(image, 8, d.Slant);
  PutF32(image, 12, d.Aspect);
  PutF32(image, 16, d.ItalicAngle);
  PutName(image, kStyleNameAt, d.StyleName);
  PutName(image, kFontNameAt, d.FontName);
  PutFlag8(image, kBoldAt, d.Bold);
  PutFlag8(image, kWinFontAt, d.WinFont);
  PutFlag8(image, kItalicAt, d.Italic);
  PutI16(image, kBoldWidthAt, d.BoldWidth);
  PutLogFont(image, kLogFontAt, d.LogFont);
}

void DecodeTextChangeImage(const TTextChangeImageBytes& image, TChangeData& d) {
  d.Height = GetF32(image, 0);
  d.Weight = GetI16(image, 4);
  d.Slant = GetF32(image, 8);
  d.Aspect = GetF32(image, 12);
  d.ItalicAngle = GetF32(image, 16);
  // The length byte cannot exceed 255, so the read ends before the font name at 276 whatever the
  // image holds.
  d.StyleName.assign(reinterpret_cast<const char*>(image + kStyleNameAt + 1), image[kStyleNameAt]);
  d.FontName.assign(reinterpret_cast<const char*>(image + kFontNameAt + 1), image[kFontNameAt]);
  d.Bold = image[kBoldAt] != 0;
  d.WinFont = image[kWinFontAt] != 0;
  d.Italic = image[kItalicAt] != 0;
  d.BoldWidth = GetI16(image, kBoldWidthAt);
  d.LogFont = GetLogFont(image, kLogFontAt);
}

}  // namespace kv
