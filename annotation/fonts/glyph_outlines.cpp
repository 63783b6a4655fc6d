/*
 * Turns texts in Windows fonts into polygons, asking the font library for each glyph once and
 * keeping the answer per font description. A text is split into ordinary and raised runs; each run
 * finds its cache entry, selects the font and appends its placed glyphs to a shared outline. The
 * library calls name no font, so outlining and measuring depend on the font selected last, and the
 * order of the calls matters. Sums of coordinates are made in 64 bits and checked before they are
 * narrowed.
 */
#include "annotation/fonts/glyph_outlines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "annotation/fonts/char_mapping.h"
#include "display/ports/annotation.h"
#include "drivers/veviviz/veviviz.h"
#include "foundation/core/context.h"

namespace kv {

namespace {

// Lives in the current context. The fonts are held by pointer so that a reference to an entry
// survives growth of the vector.
struct TOutlineCacheState {
  std::vector<std::unique_ptr<TChrPnt>> fonts;
  TCalcPolyCall* calcPoly = &::CalcPoly;
};

TOutlineCacheState& OutlineCacheState() { return Ctx().State<TOutlineCacheState>(); }

// SmallHeight is not compared: a raised run arrives with it as its Height and so gets an entry of
// its own.
bool DescribesFont(const TChrPnt& font, const TFontPara& para) {
  return font.FaceName == para.FaceName && font.Height == para.Height && font.Width == para.Width &&
         font.Escapement == para.Escapement && font.Weight == para.Weight && font.Italic == para.Italic &&
         font.Underline == para.Underline && font.StrikeOut == para.StrikeOut && font.CharSet == para.CharSet &&
         font.PitchAndFamily == para.PitchAndFamily;
}

TChrPnt& FontEntry(const TFontPara& para) {
  auto& fonts = OutlineCacheState().fonts;
  for (auto& font : fonts) {
    if (DescribesFont(*font, para)) return *font;
  }
  // When the cache is full, back() is the last entry, and a reference to it taken earlier now sees
  // the new font.
  if (fonts.size() < kMaxOutlineFonts) fonts.push_back(std::make_unique<TChrPnt>());
  TChrPnt& font = *fonts.back();
  // The reset drops the glyphs of a reused entry, which belong to another font.
  font = TChrPnt();
  font.FaceName = para.FaceName;
  font.Height = para.Height;
  font.Width = para.Width;
  font.Escapement = para.Escapement;
  font.Weight = para.Weight;
  font.Italic = para.Italic;
  font.Underline = para.Underline;
  font.StrikeOut = para.StrikeOut;
  font.CharSet = para.CharSet;
  font.PitchAndFamily = para.PitchAndFamily;
  return font;
}

// The glyph's slot, outlined through the library when the font has not got it yet. What the
// library answers is held to the buffers it was given: contours beyond the count or past the
// points it reported are not taken.
int GlyphSlot(TChrPnt& font, char16_t code) {
  // A linear search over at most 100 codes. Failed glyphs are found here too, so the library is
  // not asked for them again.
  for (int i = 0; i < font.GlyphCount; ++i) {
    if (font.Codes[static_cast<std::size_t>(i)] == code) return i;
  }
  std::vector<std::int32_t> sizes(kMaxGlyphContours), xy(2 * kMaxGlyphPoints);
  std::int32_t contours = 0, advanceX = 0, advanceY = 0;
  // Outlines with whatever font is selected, so the caller must have selected the one this entry
  // describes.
  std::int32_t points = OutlineCacheState().calcPoly(&contours, kMaxGlyphContours, sizes.data(), kMaxGlyphPoints,
                                                     xy.data(), code, &advanceX, &advanceY);
  // In a full font the last slot is overwritten, and the character it held is outlined anew when
  // it next occurs.
  const int slot = font.GlyphCount < kMaxFontGlyphs ? font.GlyphCount++ : kMaxFontGlyphs - 1;
  const auto at = static_cast<std::size_t>(slot);
  font.Codes[at] = code;
  font.Points[at].clear();
  font.ContourSizes[at].clear();
  font.AdvanceX[at] = font.AdvanceY[at] = 0;
  font.ContourCounts[at] = 0;
  if (points < 0) {
    font.PointCounts[at] = -1;
    return slot;
  }
  points = std::min(points, kMaxGlyphPoints);
  std::int32_t used = 0;
  for (std::int32_t i = 0; i < std::clamp(contours, 0, kMaxGlyphContours); ++i) {
    // Only the low 16 bits of a size count, which also keeps it from being negative.
    const std::int32_t size = sizes[static_cast<std::size_t>(i)] & 0xFFFF;
    if (size == 0) continue;
    // With 10 points reported and sizes 4 and 8, the first contour is kept and the second ends the
    // loop, leaving used at 4.
    if (size > points - used) break;
    font.ContourSizes[at].push_back(size);
    used += size;
  }
  // Points that no accepted contour covers are dropped, so the contour sizes always add up to the
  // point count.
  for (std::int32_t i = 0; i < used; ++i) {
    font.Points[at].push_back({xy[2 * static_cast<std::size_t>(i)], xy[2 * static_cast<std::size_t>(i) + 1]});
  }
  font.PointCounts[at] = used;
  font.ContourCounts[at] = static_cast<std::int32_t>(font.ContourSizes[at].size());
  font.AdvanceX[at] = advanceX;
  font.AdvanceY[at] = advanceY;
  return slot;
}

bool FitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// Each glyph is placed in a temporary list first, so it enters the outline whole or not at all.
void OutlineRun(std::u16string_view run, const TFontPara& para, std::int32_t x, std::int32_t y,
                TWindowsTextOutline& outline) {
  TChrPnt& font = FontEntry(para);
  // Selected even if every glyph is cached, because the caller measures the run with this font
  // afterwards.
  SelectWindowsFont(para, para.Height, para.Escapement);
  // The advance counts downward, as the library gives it.
  std::int64_t ox = x, oy = y;
  for (char16_t code : run) {
    const int slot = GlyphSlot(font, code);
    const auto at = static_cast<std::size_t>(slot);
    // Only a failed glyph is skipped. One with zero points goes on, adds its advance and sets
    // drawn.
    if (font.PointCounts[at] < 0) continue;
    const std::int64_t nextX = ox + font.AdvanceX[at], nextY = oy - font.AdvanceY[at];
    std::vector<TGlyphPoint> placed;
    placed.reserve(font.Points[at].size());
    for (const TGlyphPoint& p : font.Points[at]) {
      const std::int64_t px = ox + p.x, py = oy + p.y;
      if (!FitsInt32(px) || !FitsInt32(py)) break;
      placed.push_back({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)});
    }
    // A glyph whose outline or advance leaves the 32-bit plane ends the run.
    if (placed.size() != font.Points[at].size() || !FitsInt32(nextX) || !FitsInt32(nextY)) break;
    outline.points.insert(outline.points.end(), placed.begin(), placed.end());
    outline.contourSizes.insert(outline.contourSizes.end(), font.ContourSizes[at].begin(),
                                font.ContourSizes[at].end());
    outline.drawn = true;
    font.LastX = static_cast<std::int32_t>(ox);
    font.LastY = static_cast<std::int32_t>(oy);
    font.LastAdvance = font.AdvanceX[at];
    font.LastGlyph = static_cast<std::int16_t>(slot);
    ox = nextX;
    oy = nextY;
  }
  // These casts cannot lose anything: ox and oy start as 32-bit values and change only after the
  // check above.
  outline.endX = static_cast<std::int32_t>(ox);
  outline.endY = static_cast<std::int32_t>(oy);
}

// Where the runs start follows from their measured widths, not from the summed glyph advances. If
// a position leaves the 32-bit range, the text stops there and keeps the runs outlined so far.
TWindowsTextOutline OutlineWindowsText(std::string_view text, const TFontPara& para, double angle) {
  TWindowsTextOutline outline;
  const double c = std::cos(angle), s = std::sin(angle);
  std::int32_t x = 0, y = 0;
  for (const TTextRun& run : SplitRaisedDigitRuns(text)) {
    TFontPara runPara = para;
    std::int64_t rx = x, ry = y;
    if (run.raised) {
      runPara.Height = para.SmallHeight;
      // The shift is at right angles to the text: with SmallHeight 700 it is (0, 350) at angle 0
      // and (-350, 0) at a quarter turn. It goes into rx and ry only, so the next run is back on
      // the base line.
      rx += std::llround(-s * para.SmallHeight / 2.0);
      ry += std::llround(c * para.SmallHeight / 2.0);
    }
    if (!FitsInt32(rx) || !FitsInt32(ry)) break;
    const std::u16string wide = OemToWide(run.text);
    OutlineRun(wide, runPara, static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry), outline);
    // Must follow OutlineRun, which selected the font of this run.
    TVevSize size{0, 0};
    ::GetTextExtent(wide.c_str(), &size);
    const std::int64_t nextX = x + std::llround(size.cx * c), nextY = y + std::llround(size.cx * s);
    if (!FitsInt32(nextX) || !FitsInt32(nextY)) break;
    x = static_cast<std::int32_t>(nextX);
    y = static_cast<std::int32_t>(nextY);
  }
  // Replaces the end that the last OutlineRun left, which may include the raise.
  outline.endX = x;
  outline.endY = y;
  return outline;
}

bool TextFrameOutlines(const TEntityRecord& text, TTextOutlines& outlines) {
  constexpr double kUnitsPerHeight = 1000;
  // Cleared before any check, so a false return leaves it empty.
  outlines = TTextOutlines();
  const double h = std::fabs(double{text.txtsiz});
  // Written as !(h > 0) so that a NaN height is refused along with zero, by which the scale would
  // be divided.
  if (text.type != TEntityType::chars || !(h > 0)) return false;
  TWindowsTextView view;
  // A text 2.5 high gets the scale 400, and dividing by it below brings 1000 font units back to
  // 2.5.
  view.scaleX = view.scaleY = kUnitsPerHeight / h;
  TWindowsTextPlacement placement;
  if (!GetEntityFontPara(text, TVec3{}, view, placement)) return false;
  // The frame is unturned, so the font must be as well; the angle passed below is 0 to match.
  placement.para.Escapement = 0;
  // Selected here to learn whether the font can be had; each run selects its own again.
  if (!SelectWindowsFont(placement.para, placement.para.Height, 0)) return false;
  const TWindowsTextOutline outline = OutlineWindowsText(text.txt.View(), placement.para, 0);
  std::size_t at = 0;
  for (const std::int32_t size : outline.contourSizes) {
    const TGlyphPoint* contour = outline.points.data() + at;
    // Moves on by the full size before the contour is trimmed or skipped, so the next one starts
    // at the right point.
    at += static_cast<std::size_t>(size);
    // A repeated first point goes: the renderer joins the last point to the first itself.
    std::int32_t n = size;
    // A square given as 5 points, the last equal to the first, is passed on as 4.
    if (n > 1 && contour[n - 1] == contour[0]) --n;
    // What has shrunk to a single point has no edge to draw.
    if (n < 2) continue;
    for (std::int32_t i = 0; i < n; ++i) {
      outlines.points.push_back({static_cast<float>(contour[i].x / view.scaleX),
                                 static_cast<float>(contour[i].y / view.scaleY)});
    }
    outlines.contourSizes.push_back(n);
  }
  return true;
}

// References to cache entries are invalid afterwards. The outline source that was set stays in
// place.
void ReleaseOutlineCache() {
  OutlineCacheState().fonts.clear();
  ::ReleaseWindowsFont();
}

int OutlineCacheCount() { return static_cast<int>(OutlineCacheState().fonts.size()); }

// An index outside the cache throws std::out_of_range; a negative one does too, as the cast makes
// it huge.
const TChrPnt& OutlineCacheEntry(int index) { return *OutlineCacheState().fonts.at(static_cast<std::size_t>(index)); }

// Glyphs already cached are not asked for again, so a new source is seen only for those outlined
// after this call.
void SetGlyphOutlineSource(TCalcPolyCall* source) { OutlineCacheState().calcPoly = source ? source : &::CalcPoly; }

}  // namespace kv
