#pragma once
// Windows bitmap files of 8 bits a pixel with their colour table, as the screen snapshots write and
// read them: a 14-byte file header, a 40-byte information header, the colour table (blue, green,
// red, 0 for each entry) and the rows from the bottom up, each padded to a multiple of 4 bytes.
// Two-colour pictures (hard copies in black and white) are 1 bit a pixel, the leftmost pixel in the
// byte's highest bit, with a 2-entry table; true-colour pictures (icons) are 24 bits, no table.
//
// The reader takes nothing on trust: every field of the headers is checked against the length of
// the file before it is used, so that a damaged, cut or foreign file (another depth, a compressed
// one, a size that does not add up) is refused whole and nothing of it is taken. Bottom-up and
// top-down files are both read; larger information headers (V4, V5) are skipped over.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// Sides are limited to what a 16-bit device coordinate reaches.
inline constexpr std::int32_t kBmpMaxSide = 32767;

struct TBmpImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // 8 or 1: one palette index a pixel (0 or 1 at 1 bit); 24: red, green, blue a pixel, no palette.
  std::uint16_t bitsPerPixel = 8;
  // Rows from the top, width pixels each.
  std::vector<std::uint8_t> pixels;
  // Up to 256 entries of red, green, blue.
  std::vector<std::array<std::uint8_t, 3>> palette;
};

// The file's bytes; empty for an image whose sides or pixel count do not add up.
std::string EncodeBmp(const TBmpImage& image);
// false, and image left empty, unless the bytes are a whole and sound 8-bit bitmap; with anyDepth
// also a 1- or 24-bit one. Callers that index a palette with every pixel keep to 8 bits.
bool DecodeBmp(std::string_view bytes, TBmpImage& image, bool anyDepth = false);

// The name with the extension ".bmp": added when it has none, put in place of another one.
std::string BmpFileName(std::string_view name);
// Written under BmpFileName(name), replacing the file as a whole; false when it could not be.
bool WriteBmpFile(std::string_view name, const TBmpImage& image);
// Read from BmpFileName(name); false when it cannot be read or is not a sound bitmap.
bool ReadBmpFile(std::string_view name, TBmpImage& image);

}  // namespace kv::platform
