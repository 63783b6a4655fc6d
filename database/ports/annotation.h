#pragma once
// What the drawing database asks of text, fonts and dimensioning: its ports, each naming its
// implementer.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"

namespace kv {

// What text frames ask of the fonts (text, fonts and dimensioning): the width of a text in drawing
// units, with the Windows font a text may carry, and that font as the text stores it.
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

// What the entity records ask of the vector fonts (text, fonts and dimensioning): a font's number
// by its name and the widths of its glyphs, from which a text's length in font units is summed,
// and the two metrics with which a text's start is moved over leading blanks.
class TVectorFontPort {
 public:
  static constexpr std::string_view kImplementer = "annotation";
  virtual ~TVectorFontPort() = default;
  // The number of the loaded vector font of a name, loading its file when needed; the name is
  // lower-cased and cut to 8 characters in place. 0, the default font, when it cannot be had.
  virtual std::int16_t FindVectorFont(TShortString& name) = 0;
  // The widths of the font's 256 glyphs, in font units.
  virtual void GetVectorFontWidths(std::int16_t font, std::int16_t (&widths)[256]) = 0;
  // The font's cell height (ascent and descent of character 0) and the width of its blank.
  virtual void GetVectorFontMetrics(std::int16_t font, std::int16_t& cellHeight, std::int16_t& blankWidth) = 0;
};

// The default knows no fonts: every name gives font 0 and every glyph and metric is 0.
template <>
TVectorFontPort& DefaultPort<TVectorFontPort>();
inline TVectorFontPort& VectorFontPort() { return Port<TVectorFontPort>(); }
// nullptr restores the default.
inline void InstallVectorFontPort(TVectorFontPort* port) { InstallPort(port); }

}  // namespace kv
