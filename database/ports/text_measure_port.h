#pragma once
// What text frames ask of the fonts (text, fonts and dimensioning): the width of a text in drawing
// units, with the Windows font a text may carry, and that font as the text stores it.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

// A Windows font as a text stores it (the LOGFONT of the font dialogs).
struct TLogFont {
  std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  std::uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  char faceName[32] = {};
};

class TTextMeasurePort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TTextMeasurePort() = default;
  // With a Windows font (windowsFont not null) by that font, else by the vector font's widths.
  virtual float MeasureTextWidth(const TShortString& text, std::int16_t font, const TLogFont* windowsFont,
                                 float aspect, float height) = 0;
  // False when the text stores no Windows font.
  virtual bool ReadLogFontAttribute(const TEntityRecord& record, TLogFont& font) = 0;
};

// The default measures by the vector fonts (TextWidthOf, extents.h) and knows no Windows fonts.
template <>
TTextMeasurePort& DefaultPort<TTextMeasurePort>();
inline TTextMeasurePort& TextMeasurePort() { return Port<TTextMeasurePort>(); }
// nullptr restores the default.
inline void InstallTextMeasurePort(TTextMeasurePort* port) { InstallPort(port); }

}  // namespace kv
