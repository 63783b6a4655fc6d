#pragma once
// What the dimension style file keeps of a drawing besides the dimension settings of the settings
// block: the name of the style last loaded or stored (the description of its entry), the style
// marker and three values the dimensioning commands keep for themselves. The settings block has no
// free bytes named for them, so the name is the drawing's string attribute "DIMSTYLE" (at most 80
// characters; "---" when the drawing has none) and the other four are settings blob 49 (version 1,
// 10 bytes: the marker i16 at 0, the value f32 at 2, the two words i16 at 6 and 8), read with the
// defaults (3, 0, 0, 0) when the blob is missing or of another length. A write the drawing refuses
// keeps the values for the program's run, until a write succeeds.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr int kDimStyleSettingsBlob = 49;
inline constexpr std::uint8_t kDimStyleSettingsVersion = 1;
inline constexpr int kDimStyleNameMax = 80;
inline constexpr std::string_view kDimStyleNameAttribute = "DIMSTYLE";
inline constexpr std::string_view kDimStyleNameDefault = "---";

struct TDimStyleSettings {
  std::int16_t mark = 3;
  float auxValue = 0;
  std::int16_t auxWord1 = 0;
  std::int16_t auxWord2 = 0;
};

TDimStyleSettings DimStyleSettings();
// False when the drawing refused the blob (the values are kept for the run).
bool SetDimStyleSettings(const TDimStyleSettings& settings);

// The name may be empty (an entry stored without a description); it is cut to 80 characters.
std::string DimStyleName();
bool SetDimStyleName(std::string_view name);

}  // namespace kv
