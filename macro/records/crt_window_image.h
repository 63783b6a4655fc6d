#pragma once
// The console's text window and edit line as compiled macros hold them in their memory, written
// and read field by field, little-endian.
//
// TCrtWindow, 94 bytes:
//   0 title (length byte and 80 characters), 81 x1, 83 y1, 85 x2, 87 y2 (i16), 89 double frame
//   (byte, bit 0), 90 colour scheme (byte; a window row reads it with bit 7 cleared), 91 the
//   shadow flag the box drawing is handed (byte), 92 two bytes kept 0.
// TCrtEditLine, 176 bytes:
//   0 left column, 2 right column, 4 row (i16), 6 the text (length byte and 80), 87 the allowed
//   characters (length byte and 80), 168 cursor, 170 first shown character, 172 mode (i16),
//   174 two bytes kept 0.
// A title or text whose length byte exceeds its 80 characters is read as its first 80.
#include <cstdint>

#include "foundation/text/short_string.h"
#include "shell/console/crt_text.h"

namespace kv {

inline constexpr int kCrtWindowImageSize = 94;
inline constexpr int kCrtWindowTitleAt = 0;
inline constexpr int kCrtWindowX1At = 81;
inline constexpr int kCrtWindowY1At = 83;
inline constexpr int kCrtWindowX2At = 85;
inline constexpr int kCrtWindowY2At = 87;
inline constexpr int kCrtWindowFrameAt = 89;
inline constexpr int kCrtWindowSchemeAt = 90;
inline constexpr int kCrtWindowShadowAt = 91;
static_assert(kCrtWindowShadowAt + 3 == kCrtWindowImageSize, "the text window image is 94 bytes");

inline constexpr int kCrtEditLineImageSize = 176;
inline constexpr int kCrtEditLeftAt = 0;
inline constexpr int kCrtEditRightAt = 2;
inline constexpr int kCrtEditRowAt = 4;
inline constexpr int kCrtEditTextAt = 6;
inline constexpr int kCrtEditAllowedAt = 87;
inline constexpr int kCrtEditCursorAt = 168;
inline constexpr int kCrtEditFirstAt = 170;
inline constexpr int kCrtEditModeAt = 172;
static_assert(kCrtEditModeAt + 4 == kCrtEditLineImageSize, "the edit line image is 176 bytes");

// The texts of both records hold 80 characters.
inline constexpr int kCrtRecordTextMax = 80;

using TCrtWindowImageBytes = std::uint8_t[kCrtWindowImageSize];
using TCrtEditLineImageBytes = std::uint8_t[kCrtEditLineImageSize];

// The edit line's fields as a macro keeps them.
struct TCrtEditLineRecord {
  std::int16_t left = 0;
  std::int16_t right = 0;
  std::int16_t row = 0;
  TShortString text;
  TShortString allowed;
  std::int16_t cursor = 1;
  std::int16_t first = 1;
  std::int16_t mode = 0;
};

void EncodeCrtWindowImage(const TTextWindow& w, TCrtWindowImageBytes& image);
void DecodeCrtWindowImage(const TCrtWindowImageBytes& image, TTextWindow& w);
void EncodeCrtEditLineImage(const TCrtEditLineRecord& e, TCrtEditLineImageBytes& image);
void DecodeCrtEditLineImage(const TCrtEditLineImageBytes& image, TCrtEditLineRecord& e);

}  // namespace kv
