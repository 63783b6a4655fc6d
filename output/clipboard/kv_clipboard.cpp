/*
 * Writes each line of a copy twice, as 16-bit metafile records and as SVG path data, from one set
 * of scaled coordinates. The steps depend on their order: AddExtents has to see the lines first,
 * BeginClipboardMetafile then fixes the divisor and empties both streams, and only after that can
 * ClipboardLine scale and append. Picture wraps what has been gathered in headers and closings,
 * and EndClipboardMetafile hands the result to the clipboard. Extents only grow and are not
 * cleared by starting a picture, so an object used for another copy needs ResetExtents first.
 */
#include "output/clipboard/kv_clipboard.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace kv_clipboard {

constexpr std::uint16_t kMetaSetWindowOrg = 0x020B;
constexpr std::uint16_t kMetaSetWindowExt = 0x020C;
constexpr std::uint16_t kMetaCreatePenIndirect = 0x02FA;
constexpr std::uint16_t kMetaSelectObject = 0x012D;
constexpr std::uint16_t kMetaDeleteObject = 0x01F0;
constexpr std::uint16_t kMetaMoveTo = 0x0214;
constexpr std::uint16_t kMetaLineTo = 0x0213;
constexpr std::uint16_t kMetaEof = 0x0000;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// Metafile units an inch: the picture keeps the screen's size.
constexpr std::uint16_t kUnitsPerInch = 96;
// Two pens at most live at once: the new one is selected before the old one is deleted.
constexpr std::uint16_t kMetaObjects = 2;

// Low byte first whatever the host's byte order, as metafiles require: 0x020B goes out as 0B 02.
// The wider and signed writers all end here.
void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<std::uint16_t>(v >> 16));
}
// Only the low 16 bits survive, so -1 becomes 0xFFFF and a larger value would wrap silently.
// Coordinates therefore have to be scaled before they get here.
void PutI16(std::string& out, std::int32_t v) { PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }

// A record of the function with its 16-bit parameters; its size in words is kept as the largest.
void Record(std::string& out, std::uint32_t& maxWords, std::uint16_t function, std::initializer_list<std::int32_t> params) {
  // Every record starts with a size of two words and a function of one, and each parameter adds a
  // word: a MoveTo with two parameters counts 5.
  const auto words = static_cast<std::uint32_t>(3 + params.size());
  maxWords = std::max(maxWords, words);
  PutU32(out, words);
  PutU16(out, function);
  for (std::int32_t p : params) PutI16(out, p);
}

// The difference is taken in 64 bits because two 32-bit coordinates can lie further apart than 32
// bits hold. Division drops the remainder: with origin 0 and divisor 4, both 1000 and 1003 give
// 250.
std::int32_t Scaled(std::int64_t v, std::int64_t origin, std::int32_t divisor) {
  return static_cast<std::int32_t>((v - origin) / divisor);
}

void AppendNumber(std::string& out, std::int32_t v) {
  // The longest value, -2147483648, takes 11 characters and the terminator, so nothing is cut off
  // and n is the true length.
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%d", v);
  out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace kv_clipboard
}  // namespace

void TKvClipboard::ResetExtents() {
  minX = minY = kClipboardEmptyMin;
  maxX = maxY = kClipboardEmptyMax;
}

bool TKvClipboard::ExtentsEmpty() const {
  return minX == kClipboardEmptyMin && minY == kClipboardEmptyMin && maxX == kClipboardEmptyMax &&
         maxY == kClipboardEmptyMax;
}

// The ends may come in either order. The empty values lie at the opposite limits, so the first
// line replaces them without a special case: (5, 5) to (5, 5) sets all four extents to 5.
void TKvClipboard::AddExtents(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  minX = std::min({minX, x1, x2});
  minY = std::min({minY, y1, y2});
  maxX = std::max({maxX, x1, x2});
  maxY = std::max({maxY, y1, y2});
}

void TKvClipboard::BeginClipboardMetafile() {
  using namespace kv_clipboard;
  // Both edges belong to the picture, hence the + 1. Widening to 64 bits before subtracting keeps
  // a huge span from overflowing.
  const std::int64_t spanY = std::int64_t{maxY} - minY + 1;
  const std::int64_t spanX = std::int64_t{maxX} - minX + 1;
  // One divisor serves both axes, which keeps the proportions. The loop for x goes on from the
  // value y needed, so the larger need wins: for a span of 100,001, 3 still gives 33,333 and 4
  // gives 25,000, which fits.
  divisor = 1;
  while (spanY / divisor > kMetafileCoordinateMax) ++divisor;
  while (spanX / divisor > kMetafileCoordinateMax) ++divisor;
  // The + 1 leaves room for the last coordinate: a span of 100,001 at divisor 4 has its furthest
  // point at 100,000 / 4 = 25,000, inside a width of 25,001.
  height = static_cast<std::int32_t>(spanY / divisor + 1);
  width = static_cast<std::int32_t>(spanX / divisor + 1);
  records_.clear();
  svg_.clear();
  maxRecordWords_ = 0;
  // No real pen matches these values: ClipboardLine builds colours of 24 bits and widths of at
  // least 1. The first line after this therefore creates its pen and opens an SVG path.
  penColour_ = 0xFFFFFFFF;
  penWidth_ = -1;
  penObject_ = -1;
  pathOpen_ = false;
  // The window records precede all drawing because they set the coordinate system for it. Metafile
  // parameters run in reverse, y before x, so the height comes before the width.
  Record(records_, maxRecordWords_, kMetaSetWindowOrg, {0, 0});
  Record(records_, maxRecordWords_, kMetaSetWindowExt, {height, width});
}

// Consecutive lines of the same colour and width share one metafile pen and one SVG path; a change
// of either replaces both together.
void TKvClipboard::SelectPen(std::uint32_t colourRef, std::int16_t penWidth) {
  using namespace kv_clipboard;
  if (colourRef == penColour_ && penWidth == penWidth_) return;
  // CreatePenIndirect: style solid, width as a point, the COLORREF.
  const int created = penObject_ == 0 ? 1 : 0;
  // This record is written by hand because its colour takes 32 bits, which Record cannot pass. Its
  // 8 words are size 2, function 1, style 1, width point 2 and colour 2, and the maximum has to be
  // raised here as well.
  maxRecordWords_ = std::max<std::uint32_t>(maxRecordWords_, 8);
  PutU32(records_, 8);
  PutU16(records_, kMetaCreatePenIndirect);
  PutU16(records_, 0);
  PutI16(records_, penWidth);
  PutI16(records_, 0);
  PutU32(records_, colourRef);
  // A player puts a new object into the lowest free slot, so the index can be predicted: the first
  // pen gets 0, the next 1 while 0 is still held, then 0 again once it was deleted. Creating,
  // selecting and deleting in another order would make the indices point at the wrong pen.
  Record(records_, maxRecordWords_, kMetaSelectObject, {created});
  if (penObject_ >= 0) Record(records_, maxRecordWords_, kMetaDeleteObject, {penObject_});
  penObject_ = created;
  penColour_ = colourRef;
  penWidth_ = penWidth;
  // A new pen starts a new path in the SVG.
  if (pathOpen_) svg_ += "\"/>\n";
  // A COLORREF holds red in its low byte while SVG writes red first, so 0x0000FF becomes #ff0000.
  // The longest head stays well below 96 characters.
  char head[96];
  const int n = std::snprintf(head, sizeof head, "<path stroke=\"#%02x%02x%02x\" stroke-width=\"%d\" d=\"",
                              colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF, penWidth);
  svg_.append(head, static_cast<std::size_t>(n));
  pathOpen_ = true;
}

void TKvClipboard::ClipboardLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                 std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::int16_t lineWidth) {
  using namespace kv_clipboard;
  // Only exact white is replaced; 254, 255, 255 stays as it is. It happens before the colour is
  // packed, so both encodings get the same black.
  if (red == 255 && green == 255 && blue == 255) red = green = blue = 0;
  const std::uint32_t colourRef = red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
  // A width of 0 or less is drawn as 1. The width is not divided by the divisor, so lines keep
  // their thickness in a shrunken picture.
  SelectPen(colourRef, std::max<std::int16_t>(lineWidth, 1));
  // The line must lie within the extents gathered earlier, or its coordinates fall outside the
  // picture.
  const std::int32_t ax = Scaled(x1, minX, divisor), ay = Scaled(y1, minY, divisor);
  const std::int32_t bx = Scaled(x2, minX, divisor), by = Scaled(y2, minY, divisor);
  Record(records_, maxRecordWords_, kMetaMoveTo, {ay, ax});
  Record(records_, maxRecordWords_, kMetaLineTo, {by, bx});
  // Each line is its own M and L pair in the open d attribute, x before y, unlike the records
  // above.
  svg_ += 'M';
  AppendNumber(svg_, ax);
  svg_ += ' ';
  AppendNumber(svg_, ay);
  svg_ += 'L';
  AppendNumber(svg_, bx);
  svg_ += ' ';
  AppendNumber(svg_, by);
}

// Works on copies of the gathered data, so it can be called at any point and further lines can
// still be added afterwards.
platform::TClipboardPicture TKvClipboard::Picture() const {
  using namespace kv_clipboard;
  platform::TClipboardPicture picture;
  picture.width = width;
  picture.height = height;

  std::string body = records_;
  std::uint32_t maxWords = maxRecordWords_;
  Record(body, maxWords, kMetaEof, {});
  std::string& wmf = picture.wmf;
  // The placeable header: the picture's box and scale, closed by the checksum of its ten words.
  std::string placeable;
  // The fields up to the checksum fill 20 bytes; with the checksum the placeable header takes 22.
  PutU32(placeable, kPlaceableKey);
  PutU16(placeable, 0);
  PutI16(placeable, 0);
  PutI16(placeable, 0);
  PutI16(placeable, width);
  PutI16(placeable, height);
  PutU16(placeable, kUnitsPerInch);
  PutU32(placeable, 0);
  // XOR over the little-endian words written so far. The casts to unsigned char matter where char
  // is signed: 0xD7 would otherwise extend to 0xFFD7 and spoil the high byte.
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i + 1 < placeable.size(); i += 2)
    checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(placeable[i]) |
                                           (static_cast<unsigned char>(placeable[i + 1]) << 8));
  PutU16(placeable, checksum);
  wmf = placeable;
  // The metafile header: in memory, nine words, version 3.
  PutU16(wmf, 1);
  PutU16(wmf, 9);
  PutU16(wmf, 0x0300);
  // The size in words covers this 18-byte header and the records with the end record, but not the
  // 22 placeable bytes before it.
  PutU32(wmf, static_cast<std::uint32_t>((18 + body.size()) / 2));
  PutU16(wmf, kMetaObjects);
  PutU32(wmf, maxWords);
  PutU16(wmf, 0);
  wmf += body;

  std::string& svg = picture.svg;
  svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  AppendNumber(svg, width);
  svg += "\" height=\"";
  AppendNumber(svg, height);
  svg += "\" viewBox=\"0 0 ";
  AppendNumber(svg, width);
  svg += ' ';
  AppendNumber(svg, height);
  // Coordinates name pixels: their centres lie half a unit in, so a thin line covers its pixels.
  svg += "\">\n<g fill=\"none\" stroke-linecap=\"round\" transform=\"translate(0.5 0.5)\">\n";
  svg += svg_;
  // SelectPen leaves the last path open for more lines; a picture without lines has none to close.
  if (pathOpen_) svg += "\"/>\n";
  svg += "</g>\n</svg>\n";
  return picture;
}

void TKvClipboard::EndClipboardMetafile() { platform::Clipboard().SetClipboardPicture(Picture()); }

void TClipboardLineTarget::Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                                std::int32_t colour) {
  // The measuring pass only widens the extents. The drawing pass has to bring the same lines, with
  // BeginClipboardMetafile called in between.
  if (Sys().outputRedirect == kRedirectMonoBitmap) {
    clipboard_.AddExtents(x1, y1, x2, y2);
    return;
  }
  // A negative colour counts as white, which ClipboardLine then turns black. Other values are
  // split with red in the low byte.
  const auto rgb = static_cast<std::uint32_t>(colour < 0 ? 0xFFFFFF : colour);
  clipboard_.ClipboardLine(x1, y1, x2, y2, static_cast<std::uint8_t>(rgb & 0xFF),
                           static_cast<std::uint8_t>((rgb >> 8) & 0xFF), static_cast<std::uint8_t>((rgb >> 16) & 0xFF),
                           1);
}

}  // namespace kv
