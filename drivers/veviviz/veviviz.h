#pragma once
// VEVIVIZ, the font library: Windows fonts by the values of a LOGFONT, made from the outline fonts
// that fontconfig knows and measured and outlined by FreeType. The program links it; one font is
// selected at a time, for the whole process (the window handle is taken and not used: every window
// shares the one selection).
//
// Units are device pixels, y counted upward. A positive height is the font's cell height (ascent
// and descent as Windows counts them, usWinAscent + usWinDescent), a negative one its em height, 0
// a font of no size (everything measures 0, while GetGlyphIndex still answers). A width other than
// 0 stretches x so that the face's average character width (xAvgCharWidth) becomes that many
// pixels; 0 keeps the face's own proportions. The escapement, in tenths of a degree counter-
// clockwise, turns outlines and advances. Weight (0 counts as 400) and italic choose the face of
// the family; when the family has no bold or italic face the regular one is emboldened or slanted.
// Underline, strike-out, character set and pitch and family are taken and not used: outlines and
// extents are those of the glyphs alone.
//
// Outlines are unhinted and flattened into closed polygons of integer pixels (each repeats its
// first point at its end) that fit the caller's numbers of contours and points; advances are the
// glyphs' own, without kerning, and a text's extent is the sum of its advances as CalcPoly rounds
// them. Texts are UTF-16; a surrogate pair is one character.
#include <cstdint>

extern "C" {

struct TVevSize {
  std::int32_t cx;
  std::int32_t cy;
};

// The largest height and width, in pixels, that a font may have: beyond it no font is selected,
// so that no coordinate of an outline or a text's extent can leave the 32-bit integers.
inline constexpr std::int32_t kVevMaxPixels = 1 << 22;

// Selects the font; 1 when one was selected, 0 when none could be (no outline font matched, a
// height or width beyond kVevMaxPixels), and then no font is selected until the next call.
// faceName is UTF-8; null or empty takes fontconfig's default face.
std::int32_t SetWindowsFont(std::intptr_t window, std::int32_t height, std::int32_t width, std::int32_t escapement,
                            std::int32_t weight, std::int32_t italic, std::int32_t underline, std::int32_t strikeOut,
                            std::int32_t charSet, std::int32_t pitchAndFamily, const char* faceName);

// The extent of a zero-terminated text in the selected font, unturned: cx the sum of the
// advances, cy the cell height. 0 (and a size of 0, 0) without a font or when the sum leaves the
// 32-bit integers; 1 otherwise.
std::int32_t GetTextExtent(const char16_t* text, TVevSize* size);

// The outline of a character (a Unicode code point) in the selected font: the number of points
// written to points (x, y pairs), contourCount contours whose sizes go to contourSizes, at most
// maxContours contours and maxPoints points; and the advance to the next character, turned by the
// escapement, advanceY counting downward as a Windows cell increment does (a caller places the
// next glyph at x + advanceX, y - advanceY). A character the font lacks is drawn as the face's
// missing-glyph shape; a blank has no contours and answers 0. -1, with no contours and no advance,
// without a font or for a code that is no character.
std::int32_t CalcPoly(std::int32_t* contourCount, std::int32_t maxContours, std::int32_t* contourSizes,
                      std::int32_t maxPoints, std::int32_t* points, std::int32_t code, std::int32_t* advanceX,
                      std::int32_t* advanceY);

// The selected face's glyph of a character; 0 when it has none or no font is selected.
std::int32_t GetGlyphIndex(std::int32_t code);

// Forgets the selection and closes its face.
void ReleaseWindowsFont();

// Our own entry: the font-unit cell height and average character width of an installed face of
// exactly that family (letters compared without case), as Windows lists a face's LOGFONT. 0 when
// no installed face has the family, 1 otherwise.
std::int32_t VEV_GetFaceMetrics(const char* faceName, std::int32_t* cellHeight, std::int32_t* averageWidth);

// Our own entry: every font family of the library's configuration once, as "T" (TrueType or
// OpenType outlines) or "W" (any other) followed by the family's name in UTF-8, each ended by a
// zero byte, the list ended by one more. Writes at most size bytes and only a whole list; answers
// the bytes the whole list takes, so a caller asks again with a buffer of that size.
std::int32_t VEV_ListFamilies(char* buffer, std::int32_t size);

// Our own entry: every face of the library's configuration, as Windows lists its installed fonts:
// "1" for an outline font or "0" for any other, then the family, the style and the font file (with
// its folder), each in UTF-8 and ended by a zero byte; the list ended by one more. Writes at most
// size bytes and only a whole list; answers the bytes the whole list takes.
std::int32_t VEV_ListFontFaces(char* buffer, std::int32_t size);
}
