#pragma once
// Texts in Windows fonts as the outlines of their glyphs, which the font library computes and this
// cache keeps: one TChrPnt per font description, holding the outlines of the characters drawn
// with it. At most 100 descriptions are kept; a new one beyond them empties and takes the
// hundredth. A description holds at most 100 glyphs; a new one beyond them takes the hundredth
// slot. The cache is never invalidated, as its key is the whole description.
//
// An outline comes back as closed polygons (each repeats its first point at its end) in device
// units of the font, y upward, relative to the text's start: the caller adds its start position
// and maps the points as it draws (through a matrix, the device scale and offset). Filled, the
// polygons are one set under the non-zero rule (holes run the other way); unfilled, each is drawn
// as its chain of edges.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/fonts/windows_fonts.h"
#include "database/records/entity_record.h"

namespace kv {

struct TTextOutlines;

inline constexpr int kMaxOutlineFonts = 100;
inline constexpr int kMaxFontGlyphs = 100;
inline constexpr int kMaxGlyphPoints = 1000;
inline constexpr int kMaxGlyphContours = 100;

struct TGlyphPoint {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const TGlyphPoint&, const TGlyphPoint&) = default;
};

// One cached font description and its glyphs.
struct TChrPnt {
  std::string FaceName;
  std::int32_t Height = 0, Width = 0, Escapement = 0, Weight = 0, Italic = 0, Underline = 0, StrikeOut = 0,
               CharSet = 0, PitchAndFamily = 0;
  std::int16_t GlyphCount = 0;
  std::array<char16_t, kMaxFontGlyphs> Codes{};
  std::array<std::int32_t, kMaxFontGlyphs> PointCounts{};  // negative: no outline
  std::array<std::vector<TGlyphPoint>, kMaxFontGlyphs> Points;
  std::array<std::vector<std::int32_t>, kMaxFontGlyphs> ContourSizes;
  std::array<std::int32_t, kMaxFontGlyphs> ContourCounts{};
  std::array<std::int32_t, kMaxFontGlyphs> AdvanceX{}, AdvanceY{};
  std::int32_t LastX = 0, LastY = 0, LastAdvance = 0;
  std::int16_t LastGlyph = -1;
};

// Polygons of a run or a text.
struct TWindowsTextOutline {
  std::vector<TGlyphPoint> points;       // every polygon's points, one polygon after the other
  std::vector<std::int32_t> contourSizes;  // the points of each polygon
  bool drawn = false;                      // at least one glyph had an outline
  std::int32_t endX = 0, endY = 0;         // where the next text would start
};

// The outlines of a Unicode run in the description's font, its glyphs placed from (x, y) by their
// advances; a glyph the library cannot outline is skipped and adds no advance. Appends to outline
// and sets its end.
void OutlineRun(std::u16string_view run, const TFontPara& para, std::int32_t x, std::int32_t y,
                TWindowsTextOutline& outline);

// The outlines of a text of the OEM code page: its ordinary runs at Height, its raised digits as
// plain digits at SmallHeight, raised by half of it across the base line; each run starts where
// the last one ended by its measured width along the text's angle (radians).
TWindowsTextOutline OutlineWindowsText(std::string_view text, const TFontPara& para, double angle);

// The outlines of a text (type 7) in the Windows font of its attributes, for the display's text
// renderer: in drawing units in the text's own frame (x along the base line from its start, y
// upright from it), unturned, each contour closed by joining its last point to its first. Outlined
// at 1000 font units to the text's height, so the flattening strays at most 0.0002 of it. False
// when the text's font description cannot be made or its font cannot be had.
bool TextFrameOutlines(const TEntityRecord& text, TTextOutlines& outlines);

// The end of the program, and before the display list is cleared: every description and glyph
// goes, and the library's font is released.
void ReleaseOutlineCache();

// What the cache holds, in its order.
int OutlineCacheCount();
const TChrPnt& OutlineCacheEntry(int index);

// Seam kept for tests, which count the library's outline calls: nullptr restores CalcPoly.
using TCalcPolyCall = std::int32_t(std::int32_t* contourCount, std::int32_t maxContours, std::int32_t* contourSizes,
                                   std::int32_t maxPoints, std::int32_t* points, std::int32_t code,
                                   std::int32_t* advanceX, std::int32_t* advanceY);
void SetGlyphOutlineSource(TCalcPolyCall* source);

}  // namespace kv
