#pragma once
// The text settings of a text kind: the style last applied, the font (an own vector font or a
// Windows font with its full LOGFONT), bold and italic, the bold stroke width and slant of the
// vector fonts, and the line-distance choice. They travel with the drawing as the kind's pair of
// settings blobs (ReadTextSettingsBlobs): block A of 47 bytes with the numbers, block B of 66
// bytes with the face and style names as length-prefixed strings of at most 32 characters.
//
// A kind in a vector font always follows the drawing's current font (TextFont, or DimFont for the
// dimension kinds 1 to 3): the stored vector font is not used.
#include <cstdint>

#include "database/ports/annotation.h"
#include "foundation/text/short_string.h"

namespace kv {

static_assert(sizeof(TLogFont) == 60, "a LOGFONT is stored as its 60-byte Windows layout");

inline constexpr int kTextSettingsBlockASize = 47;
inline constexpr int kTextSettingsBlockBSize = 66;
inline constexpr int kTextSettingsNameMax = 32;
inline constexpr float kDefaultItalicAngle = 0.2617994f;  // 15 degrees

struct TTextSettings {
  bool WinFont = false;
  TShortString StyleName = "STANDARD";
  TShortString FontName;  // kind letter ("S", "T", "W") and name
  TLogFont LogFont{};
  bool Bold = false;
  bool Italic = false;
  std::int16_t BoldWidth = 3;
  float ItalicAngle = kDefaultItalicAngle;
  bool LineDistFixed = true;
  std::int32_t LineDistFix = 0;
  float LineDistance = 1.0f;
};

// The settings of a kind without stored ones: "S" + the device's default font, "STANDARD",
// "Courier New" with character set 1, bold width 3, slant 15 degrees, fixed line distance 0, 1.0.
TTextSettings DefaultTextSettings();
// Never fails: without both blocks of version 1 the defaults.
void ReadTextSettings(int kind, TTextSettings& settings);
// Block A, then block B (only when A was written); true when both were written.
bool WriteTextSettings(int kind, const TTextSettings& settings);

// The record of a kind's two blocks as stored (any bytes).
void DecodeTextSettings(int kind, const std::uint8_t (&blockA)[kTextSettingsBlockASize],
                        const std::uint8_t (&blockB)[kTextSettingsBlockBSize], TTextSettings& settings);
// The blocks as stored, for the tests' golden bytes.
void EncodeTextSettings(const TTextSettings& settings, std::uint8_t (&blockA)[kTextSettingsBlockASize],
                        std::uint8_t (&blockB)[kTextSettingsBlockBSize]);

}  // namespace kv
