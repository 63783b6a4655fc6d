#pragma once
// What the entity records ask of the vector fonts (text, fonts and dimensioning): a font's number
// by its name and the widths of its glyphs, from which a text's length in font units is summed,
// and the two metrics with which a text's start is moved over leading blanks.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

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
