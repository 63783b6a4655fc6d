/*
 * Converts between a picture in memory and the bytes of an uncompressed Windows bitmap, and wraps
 * both directions in whole-file reads and writes. The encoder checks the picture first, then lays
 * out headers, colour table and rows in file order. The decoder reads the header fields into
 * locals and fills the caller's image only after the last check has passed, so a refusal leaves it
 * empty. Rows are turned over and colour bytes swapped on the way, as memory holds rows from the
 * top in red, green, blue. Both file functions pass the name through BmpFileName, so they meet at
 * the same file.
 */
#include "platform/pictures/bmp_file.h"

#include <algorithm>
#include <cstddef>

#include "platform/files/ini_file.h"

namespace kv::platform {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxInfoHeaderSize = 124;  // BITMAPV5HEADER
constexpr std::size_t kMaxColours = 256;

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Each char goes through uint8_t first, since a signed char of 0x80 or more would otherwise spread
// its sign over the upper bits. The caller must have checked that the bytes exist.
std::uint32_t Get16(std::string_view in, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + 1])) << 8;
}
std::uint32_t Get32(std::string_view in, std::size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

// Rounds the row's bits up to whole 32-bit words: 37 pixels at 8 bits are 296 bits, (296 + 31) /
// 32 = 10 words, so 40 bytes.
std::size_t RowStride(std::int32_t width, std::uint32_t depth) {
  return (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
}

// Bytes in memory, not on file: a 1-bit picture still holds a whole byte for each pixel.
std::size_t BytesPerPixel(std::uint32_t depth) { return depth == 24 ? 3 : 1; }

bool KnownDepth(std::uint32_t depth) { return depth == 1 || depth == 8 || depth == 24; }

}  // namespace

std::string EncodeBmp(const TBmpImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > kBmpMaxSide || image.height > kBmpMaxSide) return {};
  const auto width = static_cast<std::size_t>(image.width), height = static_cast<std::size_t>(image.height);
  const std::uint32_t depth = image.bitsPerPixel;
  if (!KnownDepth(depth)) return {};
  const std::size_t pixelBytes = BytesPerPixel(depth);
  const std::size_t maxColours = depth == 24 ? 0 : std::size_t{1} << depth;
  // The row loop below reads width * height pixels through a bare pointer, so the vector must hold
  // exactly that many. The palette limit is 2, 256 or, at 24 bits, 0 entries.
  if (image.pixels.size() != width * height * pixelBytes || image.palette.size() > maxColours) return {};
  // Packing only asks whether a pixel is nonzero, so a 2 would silently be stored as 1.
  if (depth == 1 && std::any_of(image.pixels.begin(), image.pixels.end(), [](std::uint8_t p) { return p > 1; })) {
    return {};
  }
  const std::size_t colours = image.palette.size();
  const std::size_t stride = RowStride(image.width, depth);
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * colours;
  // Fits the 32-bit header fields even at the limit: 32767 pixels at 24 bits take 98304 bytes a
  // row, about 3.2 thousand million bytes in all.
  const std::size_t size = offset + stride * height;
  std::string out;
  out.reserve(size);
  out += "BM";
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(offset));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(image.height));  // positive: rows from the bottom up
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(depth));
  Put32(out, 0);  // BI_RGB
  Put32(out, static_cast<std::uint32_t>(stride * height));
  Put32(out, 2835);  // 72 dots an inch, as metres
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(colours));
  Put32(out, 0);
  for (const auto& rgb : image.palette) {
    out += static_cast<char>(rgb[2]);
    out += static_cast<char>(rgb[1]);
    out += static_cast<char>(rgb[0]);
    out += '\0';
  }
  std::string line(stride, '\0');
  // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
  // without wrapping.
  for (std::size_t row = height; row-- > 0;) {
    // The bits of a 1-bit row are ORed in, so those of the row before must go first; this also
    // keeps the padding zero.
    std::fill(line.begin(), line.end(), '\0');
    const std::uint8_t* source = image.pixels.data() + row * width * pixelBytes;
    for (std::size_t x = 0; x < width; ++x) {
      if (depth == 1) {
        // Pixel 9 lands in byte 1 under the mask 0x80 >> 1 = 0x40.
        if (source[x]) line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
      } else if (depth == 8) {
        line[x] = static_cast<char>(source[x]);
      } else {  // blue, green, red on file
        line[3 * x] = static_cast<char>(source[3 * x + 2]);
        line[3 * x + 1] = static_cast<char>(source[3 * x + 1]);
        line[3 * x + 2] = static_cast<char>(source[3 * x]);
      }
    }
    out += line;
  }
  return out;
}

bool DecodeBmp(std::string_view bytes, TBmpImage& image, bool anyDepth) {
  image = {};
  const std::size_t length = bytes.size();
  // The 54 bytes demanded here cover the fixed header fields read below, the last of which ends at
  // byte 50.
  if (length < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return false;
  // The size field may be 0 in files of other writers; a stated size beyond the file means it was cut.
  const std::uint32_t stated = Get32(bytes, 2);
  if (stated > length) return false;
  const std::uint32_t offset = Get32(bytes, 10);
  const std::uint32_t info = Get32(bytes, 14);
  if (info < kInfoHeaderSize || info > kMaxInfoHeaderSize || kFileHeaderSize + info > length) return false;
  const auto width = static_cast<std::int32_t>(Get32(bytes, 18));
  const auto rawHeight = static_cast<std::int32_t>(Get32(bytes, 22));
  const std::uint32_t planes = Get16(bytes, 26), depth = Get16(bytes, 28), compression = Get32(bytes, 30);
  std::uint32_t colours = Get32(bytes, 46);
  if (planes != 1 || !KnownDepth(depth) || (depth != 8 && !anyDepth) || compression != 0) return false;
  // Written as unsigned arithmetic: INT32_MIN has no positive counterpart.
  if (width <= 0 || width > kBmpMaxSide || rawHeight == 0 || rawHeight < -kBmpMaxSide || rawHeight > kBmpMaxSide) {
    return false;
  }
  // The range check has already refused INT32_MIN, so the negation cannot overflow.
  const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  const std::size_t maxColours = depth == 24 ? 0 : std::size_t{1} << depth;
  // A count of 0 stands for the full table, 2 or 256 entries.
  if (colours == 0) colours = static_cast<std::uint32_t>(maxColours);
  if (colours > (depth == 24 ? kMaxColours : maxColours)) return false;
  // A true-colour file may carry a table of colours for display; it is not the picture's.
  if (depth == 24) colours = 0;
  const std::size_t tableStart = kFileHeaderSize + info;
  // The colour table lies between the headers and the pixels; a table the offset cuts short
  // keeps the entries it has.
  if (offset < tableStart || offset > length) return false;
  // An 8-bit picture encoded without a palette states 0 colours, read as 256, but its offset
  // leaves no room for a table, so it comes back with 0 entries.
  const std::size_t tableEntries = std::min<std::size_t>(colours, (offset - tableStart) / 4);
  const std::size_t stride = RowStride(width, depth);
  const auto rows = static_cast<std::size_t>(height);
  if (stride * rows > length - offset) return false;

  image.width = width;
  image.height = height;
  image.bitsPerPixel = static_cast<std::uint16_t>(depth);
  image.palette.resize(tableEntries);
  for (std::size_t i = 0; i < tableEntries; ++i) {
    const std::size_t at = tableStart + 4 * i;
    image.palette[i] = {static_cast<std::uint8_t>(bytes[at + 2]), static_cast<std::uint8_t>(bytes[at + 1]),
                        static_cast<std::uint8_t>(bytes[at])};
  }
  const auto w = static_cast<std::size_t>(width);
  const std::size_t pixelBytes = BytesPerPixel(depth);
  // Allocated only once the rows are known to be present, so the size is bound by the file's
  // length: at most eight bytes for each byte of a 1-bit row.
  image.pixels.resize(w * rows * pixelBytes);
  for (std::size_t row = 0; row < rows; ++row) {
    // In a bottom-up file of 21 rows, picture row 0 is file row 20.
    const std::size_t fileRow = rawHeight > 0 ? rows - 1 - row : row;
    const std::string_view source = bytes.substr(offset + fileRow * stride, stride);
    std::uint8_t* target = image.pixels.data() + row * w * pixelBytes;
    for (std::size_t x = 0; x < w; ++x) {
      if (depth == 1) {
        target[x] = (static_cast<std::uint8_t>(source[x / 8]) >> (7 - x % 8)) & 1;
      } else if (depth == 8) {
        target[x] = static_cast<std::uint8_t>(source[x]);
      } else {
        target[3 * x] = static_cast<std::uint8_t>(source[3 * x + 2]);
        target[3 * x + 1] = static_cast<std::uint8_t>(source[3 * x + 1]);
        target[3 * x + 2] = static_cast<std::uint8_t>(source[3 * x]);
      }
    }
  }
  return true;
}

std::string BmpFileName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  std::string out(name);
  // A dot counts only after the first character of the last path part: the one in "dir.x/A"
  // belongs to the folder and the one in ".hidden" starts the name, so both names just gain
  // ".bmp".
  if (dot != std::string_view::npos && dot > start) out.resize(dot);
  return out + ".bmp";
}

bool WriteBmpFile(std::string_view name, const TBmpImage& image) {
  const std::string bytes = EncodeBmp(image);
  // A refused picture encodes to nothing, and then no write is attempted, so a file already there
  // stays as it is.
  return !bytes.empty() && WriteWholeFile(BmpFileName(name), bytes);
}

bool ReadBmpFile(std::string_view name, TBmpImage& image) {
  image = {};
  std::string bytes;
  // Decodes with anyDepth off, so a 1-bit or 24-bit file is refused here even though WriteBmpFile
  // can produce it.
  return ReadWholeFile(BmpFileName(name), bytes) && DecodeBmp(bytes, image);
}

}  // namespace kv::platform
