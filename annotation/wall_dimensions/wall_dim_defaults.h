#pragma once
// The wall dimensioning command's settings as the drawing keeps them: the first 204 bytes of the
// command's state, stored as the settings blobs 1 (bytes 0-71), 2 (72-139), 3 (140-183) and 20
// (184-203), version 1. Blobs 1 to 3 are read together and fall back to their defaults together;
// blob 20 falls back alone. Bytes the command does not read are carried through unchanged.
#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kWallDimDefaultsSize = 204;

// Offsets within the settings.
namespace wall_dim_at {
inline constexpr int kFirstSingle = 0;        // f32, not read
inline constexpr int kFreeAngle = 4;          // f32, radians
inline constexpr int kTextSizeCopy1 = 28;     // f32, not read
inline constexpr int kTextSizeCopy2 = 32;     // f32, not read
inline constexpr int kDirectionMode = 40;     // i16: 0 rows vertical, 1 horizontal, 2 at the free angle
inline constexpr int kTextHeightMode = 42;    // i16, becomes TextType
inline constexpr int kDelimiterFlag = 44;     // i16, 0 or 4
inline constexpr int kExtensionMode = 46;     // i16: 0 DIN, 2 fixed
inline constexpr int kMiddleBits = 48;        // i16, MidType bits 1 to 3
inline constexpr int kSillColour = 60;        // i16
inline constexpr int kRecessColour = 62;      // i16
inline constexpr int kExtensionFlags = 66;    // i16, ExtDIN above bit 0
inline constexpr int kFixedGap = 68;          // byte: extension lines from a fixed gap at the wall
inline constexpr int kSillTexts = 69;         // byte
inline constexpr int kPickPosition = 70;      // byte: the dimension line is placed by a point
inline constexpr int kAlongWall = 71;         // byte: rows along the wall
inline constexpr int kRecessPrefixes = 72;    // 7 strings of 7 characters, 8 bytes each
inline constexpr int kFloorSuffix = 128;      // string of 11 characters
inline constexpr int kSillPrefix = 150;       // string of 8 characters
inline constexpr int kPartsRow = 160;
inline constexpr int kInnerRow = 161;
inline constexpr int kOuterRow = 162;
inline constexpr int kPartsNearer = 163;
inline constexpr int kOpeningMiddles = 164;
inline constexpr int kRecessTexts = 165;
inline constexpr int kDimension12 = 166;
inline constexpr int kDimension3 = 167;
inline constexpr int kDimensionRecesses = 168;
inline constexpr int kSill3AtBottom = 169;
inline constexpr int kSill12AtBottom = 170;
inline constexpr int kFirstDistance = 172;    // f32, of the first row from the wall
inline constexpr int kSecondDistance = 176;   // f32, of the second row from the first
inline constexpr int kOuterDistance = 180;    // f32, of the outer row from the row before it
inline constexpr int kAlignBit7 = 184;        // byte, WallAlign bit 7
inline constexpr int kMidBit4 = 185;          // byte, MidType bit 4
inline constexpr int kExtensionGap = 188;     // f32
}  // namespace wall_dim_at

// Direction modes.
inline constexpr std::int16_t kWallDimRowsVertical = 0;
inline constexpr std::int16_t kWallDimRowsHorizontal = 1;
inline constexpr std::int16_t kWallDimRowsAtAngle = 2;
// Extension modes.
inline constexpr std::int16_t kWallDimExtensionDin = 0;
inline constexpr std::int16_t kWallDimExtensionFixed = 2;

struct TWallDimDefaults {
  std::array<std::uint8_t, kWallDimDefaultsSize> bytes{};

  float Real(int at) const;
  void SetReal(int at, float value);
  std::int16_t Short(int at) const;
  void SetShort(int at, std::int16_t value);
  // A switch byte: on is 255.
  bool Flag(int at) const { return bytes[static_cast<std::size_t>(at)] != 0; }
  void SetFlag(int at, bool on) { bytes[static_cast<std::size_t>(at)] = on ? 255 : 0; }
  // A length-prefixed string of at most max characters.
  TShortString String(int at, int max) const;
  void SetString(int at, int max, std::string_view text);
  // Recess prefix i (0 VertRecStr .. 6 CeilRecStr).
  TShortString RecessPrefix(int i) const;
  void SetRecessPrefix(int i, std::string_view text);
};

// The defaults of bytes 0-183 (blobs 1 to 3) and 184-203 (blob 20), from the drawing's dimension
// text size and messages 3031 to 3039.
void DefaultWallDimSettings(TWallDimDefaults& d);
void DefaultWallDimExtras(TWallDimDefaults& d);
// From the drawing; what is missing (or of another version) takes its defaults. True when every
// blob was there.
bool ReadWallDimDefaults(TWallDimDefaults& d);
// Into the drawing; whether every blob was written.
bool WriteWallDimDefaults(const TWallDimDefaults& d);

}  // namespace kv
