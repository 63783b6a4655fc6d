/*
 * Copies the console's text window and edit line to and from fixed byte images. The encoders clear
 * the image before they place any field, and the decoders assign straight into the caller's
 * record. No call reports failure: text that is too long is cut to 80 characters in either
 * direction, and numbers are taken as they stand.
 */
#include "macro/records/crt_window_image.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "database/store/stored_bytes.h"

namespace kv {
namespace {

// Leaves the bytes after the last character alone, so the image must be zeroed beforehand or old
// characters would remain there.
void PutRecordText(std::uint8_t* image, int at, const TShortString& text) {
  const int n = std::min(text.Length(), kCrtRecordTextMax);
  image[at] = static_cast<std::uint8_t>(n);
  std::memcpy(image + at + 1, text.ch, static_cast<std::size_t>(n));
}

TShortString GetRecordText(const std::uint8_t* image, int at) {
  // Keeps the copy inside the field. A length byte of 200 counts as 80, so the title ends at byte
  // 80 and does not run into x1 at 81.
  const int n = std::min<int>(image[at], kCrtRecordTextMax);
  return TShortString(std::string_view(reinterpret_cast<const char*>(image + at + 1), static_cast<std::size_t>(n)));
}

}  // namespace

void EncodeCrtWindowImage(const TTextWindow& w, TCrtWindowImageBytes& image) {
  // Also gives the two spare bytes at the end and the unused part of the title their 0.
  std::memset(image, 0, sizeof image);
  PutRecordText(image, kCrtWindowTitleAt, w.title);
  PutI16(image, kCrtWindowX1At, w.x1);
  PutI16(image, kCrtWindowY1At, w.y1);
  PutI16(image, kCrtWindowX2At, w.x2);
  PutI16(image, kCrtWindowY2At, w.y2);
  PutFlag8(image, kCrtWindowFrameAt, w.doubleFrame);
  PutU8(image, kCrtWindowSchemeAt, w.scheme);
  PutU8(image, kCrtWindowShadowAt, w.extra);
}

void DecodeCrtWindowImage(const TCrtWindowImageBytes& image, TTextWindow& w) {
  w.title = GetRecordText(image, kCrtWindowTitleAt);
  w.x1 = GetI16(image, kCrtWindowX1At);
  w.y1 = GetI16(image, kCrtWindowY1At);
  w.x2 = GetI16(image, kCrtWindowX2At);
  w.y2 = GetI16(image, kCrtWindowY2At);
  // Only bit 0 decides, so a stored 3 reads as true and a stored 2 as false.
  w.doubleFrame = GetBit0(image, kCrtWindowFrameAt);
  w.scheme = GetU8(image, kCrtWindowSchemeAt);
  w.extra = GetU8(image, kCrtWindowShadowAt);
}

void EncodeCrtEditLineImage(const TCrtEditLineRecord& e, TCrtEditLineImageBytes& image) {
  std::memset(image, 0, sizeof image);
  PutI16(image, kCrtEditLeftAt, e.left);
  PutI16(image, kCrtEditRightAt, e.right);
  PutI16(image, kCrtEditRowAt, e.row);
  PutRecordText(image, kCrtEditTextAt, e.text);
  PutRecordText(image, kCrtEditAllowedAt, e.allowed);
  PutI16(image, kCrtEditCursorAt, e.cursor);
  PutI16(image, kCrtEditFirstAt, e.first);
  PutI16(image, kCrtEditModeAt, e.mode);
}

// The cursor and first shown character are not compared with the text's length here; a caller that
// needs them to fit must check after decoding.
void DecodeCrtEditLineImage(const TCrtEditLineImageBytes& image, TCrtEditLineRecord& e) {
  e.left = GetI16(image, kCrtEditLeftAt);
  e.right = GetI16(image, kCrtEditRightAt);
  e.row = GetI16(image, kCrtEditRowAt);
  e.text = GetRecordText(image, kCrtEditTextAt);
  e.allowed = GetRecordText(image, kCrtEditAllowedAt);
  e.cursor = GetI16(image, kCrtEditCursorAt);
  e.first = GetI16(image, kCrtEditFirstAt);
  e.mode = GetI16(image, kCrtEditModeAt);
}

}  // namespace kv
