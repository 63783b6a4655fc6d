#pragma once
// The font lists every font chooser offers: the Windows families of the font library ("T" for
// TrueType and OpenType outlines, "W" for the others) and the program's vector fonts ("S"), each a
// kind letter and a name in the OEM code page, sorted without case so that the kinds stay grouped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/ports/annotation.h"
#include "engine/font_choice/font_choice.h"

namespace kv {

// Made once per run: the families do not change while the program runs.
const std::vector<std::string>& ListWindowsFonts();
// ListWindowsFonts and "S" + the name of each vector font file (*.chr) of the fonts folder;
// folders are skipped.
std::vector<std::string> ListFonts();
// The LOGFONT of an installed face (cell height and average width in font units, weight 400,
// character set 1, the face cut to 31 characters); false, logFont untouched, for an unknown face.
bool GetWindowsFontLogFont(std::string_view faceName, TLogFont& logFont);
// Whether the font library can draw the letter "a" of the face at the given cell height in pixels.
bool IsDrawableTrueTypeFont(std::string_view faceName, std::int32_t pixelHeight);
// The pixel height the chooser tries a face at: the drawing's text height times 1.25 times the
// display's vertical pixels per drawing unit, rounded, taken as 16 bits.
std::int32_t ChooserPixelHeight(double textHeight, double pixelsPerUnit);
// Whether a chooser offers the face: drawable at the pixel height of the drawing's text height on
// the current display.
bool IsChooserDrawableFace(std::string_view faceName);
// The chooser's items: ListFonts as the choosers offer them.
std::vector<TFontChoiceItem> ChooserFontItems();

}  // namespace kv
