#pragma once
// What the entity records ask of the vector fonts (text, fonts and dimensioning): a font's number
// by its name and the widths of its glyphs, from which a text's length in font units is summed.
#include <cstdint>

#include "foundation/short_string.h"

namespace kv {

class TVectorFontPort {
 public:
  virtual ~TVectorFontPort() = default;
  // The number of the loaded vector font of a name, loading its file when needed; the name is
  // lower-cased and cut to 8 characters in place. 0, the default font, when it cannot be had.
  virtual std::int16_t FindVectorFont(TShortString& name) = 0;
  // The widths of the font's 256 glyphs, in font units.
  virtual void GetVectorFontWidths(std::int16_t font, std::int16_t (&widths)[256]) = 0;
};

// The default knows no fonts: every name gives font 0 and every glyph is 0 wide.
TVectorFontPort& VectorFontPort();
// nullptr restores the default.
void InstallVectorFontPort(TVectorFontPort* port);

}  // namespace kv
