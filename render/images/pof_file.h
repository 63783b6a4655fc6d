#pragma once
// The system's own pixel format POF ("Pixel Oriented Format") and the loader that turns a picture
// file into a picture by its extension.
//
// A POF file is little-endian and uncompressed: width and height (u16 each), then either the
// 8-bit variant, a palette of 256 red, green, blue triples (768 bytes) and height rows of width
// palette indices, or the monochrome variant, height rows of (width + 7) div 8 bytes whose highest
// bit is the leftmost pixel. Rows are not padded and the top row comes first. Which variant a file
// is follows from its size alone: one too short for the 8-bit variant is monochrome.
//
// The reader trusts nothing of the header: a side of 0 or a picture of more than kPofMaxPixels is
// refused as damaged, and rows past the file's end read as index 0 (what a cut file leaves out).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/picture_files.h"

namespace kv {

inline constexpr std::int64_t kPofPaletteOffset = 4;
inline constexpr std::int64_t kPofDataOffset = 772;
inline constexpr std::int64_t kPofMaxPixels = std::int64_t{1} << 28;

struct TPofImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool monochrome = false;
  // 8-bit: 256 entries of red, green, blue; unused when monochrome.
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  // Rows from the top, one byte a pixel: a palette index, or 0 and 1 when monochrome.
  std::vector<std::uint8_t> pixels;
};

// The monochrome rule of the format: (file size - 772) / width below the height.
bool PofIsMonochrome(std::int64_t fileSize, std::int32_t width, std::int32_t height);
// Bytes a row takes in the file.
inline std::int64_t PofRowBytes(std::int32_t width, bool monochrome) {
  return monochrome ? (std::int64_t{width} + 7) / 8 : std::int64_t{width};
}

// false, image empty and a message in error, for a damaged header (shorter than 4 bytes, a side
// of 0, too many pixels).
bool DecodePof(std::string_view bytes, TPofImage& image, std::string& error);
// The file's bytes; the variant follows image.monochrome. Empty for sides outside 1..65535 or
// pixels that do not add up.
std::string EncodePof(const TPofImage& image);

// The picture of a POF file's bytes: palette colours, or black for 0 and white for 1 when
// monochrome.
bool PictureFromPof(std::string_view bytes, platform::TPicture& picture, std::string& error);

// Registers ".pof" with the picture files, so that every picture load (the start dialog's and the
// navigator's previews among them) reads it.
void RegisterPofFormat();

// The placeholder of a missing picture: 32 x 32 pixels, a red cross 3 pixels wide on white.
platform::TPicture MissingPicturePlaceholder();

// The picture of a file, the loader by its extension: bitmaps, icons, JPEG (".jpg", ".jpeg"),
// PNG, GIF, TIFF, WebP, and the metafiles where the program's reader knows them. Another extension,
// ".pof" among them, gives an empty picture (POF pictures are streamed from their file). A missing
// file gives MissingPicturePlaceholder(). false with the message in error when the loader fails.
bool LoadImageFile(std::string_view fileName, platform::TPicture& picture, std::string& error);

}  // namespace kv
