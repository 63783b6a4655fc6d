/*
 * Converts between the bytes of a POF file, a picture of indices and the general colour picture,
 * and loads picture files of other formats by their extension. Decoding checks the header, picks
 * the variant from the file's size and fills the index rows; the colour picture is then built from
 * those indices. Encoding takes the opposite way with the same row layout, so both must change
 * together. Nothing is shared between calls except the format registration.
 */
#include "render/images/pof_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files/files.h"

namespace kv {
namespace {

// The bytes go through uint8_t because char may be signed, and a byte such as 0xFF would otherwise
// fill the upper bits. The caller makes sure that at + 1 lies inside bytes. 2C 01 gives 0x012C =
// 300.
std::uint16_t PofWord(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

void AppendPofWord(std::string& out, std::int32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

// A width of 0 or less is answered first, since it would be a bad divisor. For 9 x 6 pixels, 54
// data bytes give 54 / 9 = 6 and mean 8-bit, while 53 give 5 and mean monochrome.
bool PofIsMonochrome(std::int64_t fileSize, std::int32_t width, std::int32_t height) {
  if (width <= 0) return true;
  return (fileSize - kPofDataOffset) / width < height;
}

bool DecodePof(std::string_view bytes, TPofImage& image, std::string& error) {
  image = TPofImage{};
  if (bytes.size() < 4) {
    error = "Soubor POF je poškozen: chybí hlavička.";
    return false;
  }
  const std::int32_t width = PofWord(bytes, 0);
  const std::int32_t height = PofWord(bytes, 2);
  // The product is taken in 64 bits, as 65535 * 65535 does not fit into 32. The limit stands
  // before the allocation, so a short file cannot claim gigabytes.
  if (width == 0 || height == 0 || std::int64_t{width} * height > kPofMaxPixels) {
    error = "Soubor POF je poškozen: neplatná velikost obrázku.";
    return false;
  }
  image.width = width;
  image.height = height;
  image.monochrome = PofIsMonochrome(static_cast<std::int64_t>(bytes.size()), width, height);
  // All pixels start as 0, so whatever the loop below does not reach already has its final value.
  image.pixels.assign(std::size_t(width) * std::size_t(height), 0);
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  std::int64_t at = kPofPaletteOffset;
  if (!image.monochrome) {
    // A file shorter than its palette leaves the missing entries zero.
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c, ++at)
        if (at < size) image.palette[i][c] = static_cast<std::uint8_t>(bytes[at]);
    at = kPofDataOffset;
  }
  const std::int64_t rowBytes = PofRowBytes(width, image.monochrome);
  for (std::int32_t y = 0; y < height; ++y, at += rowBytes) {
    if (at >= size) break;
    std::uint8_t* row = image.pixels.data() + std::size_t(y) * std::size_t(width);
    const std::int64_t available = std::min<std::int64_t>(rowBytes, size - at);
    if (image.monochrome) {
      // Pixel 9 is bit 6 of the row's byte 1. The second condition stops at the last byte present
      // when the file ends within a row.
      for (std::int32_t x = 0; x < width && x / 8 < available; ++x)
        row[x] = (static_cast<std::uint8_t>(bytes[at + x / 8]) >> (7 - x % 8)) & 1;
    } else {
      std::memcpy(row, bytes.data() + at, std::size_t(available));
    }
  }
  return true;
}

std::string EncodePof(const TPofImage& image) {
  if (image.width <= 0 || image.width > 65535 || image.height <= 0 || image.height > 65535 ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
    return {};
  std::string out;
  AppendPofWord(out, image.width);
  AppendPofWord(out, image.height);
  if (!image.monochrome) {
    for (const auto& entry : image.palette)
      for (std::uint8_t c : entry) out.push_back(static_cast<char>(c));
    out.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
    return out;
  }
  const std::int64_t rowBytes = PofRowBytes(image.width, true);
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::string row(std::size_t(rowBytes), '\0');
    // Only the lowest bit of a pixel counts. Pixel 9 sets 0x40 in byte 1, and the unused bits at
    // the row's end stay 0.
    for (std::int32_t x = 0; x < image.width; ++x)
      if (image.pixels[std::size_t(y) * image.width + x] & 1) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

// On failure picture keeps its former content, because it is reset only after decoding has
// succeeded.
bool PictureFromPof(std::string_view bytes, platform::TPicture& picture, std::string& error) {
  TPofImage pof;
  if (!DecodePof(bytes, pof, error)) return false;
  picture = platform::TPicture{};
  picture.monochrome = pof.monochrome;
  picture.image = TRgbImage(pof.width, pof.height);
  std::uint8_t* out = picture.image.pixels.data();
  for (std::uint8_t index : pof.pixels) {
    std::array<std::uint8_t, 3> rgb = pof.monochrome ? std::array<std::uint8_t, 3>{} : pof.palette[index];
    if (pof.monochrome && index) rgb = {255, 255, 255};
    *out++ = rgb[2];
    *out++ = rgb[1];
    *out++ = rgb[0];
  }
  return true;
}

void RegisterPofFormat() { platform::RegisterPictureFormat("pof", "Pixel Oriented Format", PictureFromPof); }

platform::TPicture MissingPicturePlaceholder() {
  platform::TPicture picture;
  picture.image = TRgbImage(32, 32, {255, 255, 255});
  // Two strokes 3 pixels wide: every pixel within 1.5 of either centre line.
  auto near = [](double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    // t is the nearest point's place along the stroke, clamped to 0 .. 1 so that the stroke ends
    // at its end points. Pixel (4, 2) is nearest to (3, 3), at a distance of 1.41, and turns red;
    // (5, 2) is 2.12 away and stays white.
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) <= 1.5;
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (near(x, y, 2, 2, 29, 29) || near(x, y, 2, 29, 29, 2)) picture.image.SetPixel(x, y, {0, 0, 255});
  return picture;
}

bool LoadImageFile(std::string_view fileName, platform::TPicture& picture, std::string& error) {
  picture = platform::TPicture{};
  // This comes before the look at the extension, so a missing ".pof" gets the placeholder too.
  if (!platform::FileExists(fileName)) {
    picture = MissingPicturePlaceholder();
    return true;
  }
  static constexpr std::string_view kLoaded[] = {"bmp", "dib", "ico", "jpg", "jpeg", "png", "gif",
                                                 "tif", "tiff", "webp", "wmf", "emf"};
  const std::string extension = platform::PictureExtension(fileName);
  // The result is true with the picture still empty from the reset above, so callers must not take
  // true to mean that there are pixels.
  if (std::find(std::begin(kLoaded), std::end(kLoaded), extension) == std::end(kLoaded)) return true;
  return platform::ReadPictureFile(fileName, picture, error);
}

}  // namespace kv
