/*
 * Turns a text style into the lines or polygons of three sample texts, placed in box pixels.
 * PreviewPicture works out the first top and the pitch, then branches on the first character of
 * Face. For S, each sample goes into a temporary text record, the vectoriser hands its strokes to
 * a collector, and DrawSegments turns them over and shifts them to the centre. Other faces take
 * the font library's outlines and end as closed contours. Sys().displayListMode is shared state,
 * zeroed during vectorising and then put back.
 */
#include "annotation/styles/text_style_preview.h"

#include <algorithm>
#include <cmath>

#include "annotation/fonts/glyph_outlines.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/styles/font_lists.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {
namespace text_style_preview {

int Round(double x) { return static_cast<int>(std::lround(x)); }

// The vectoriser consults the display list switch; the preview's record is in no list.
class TDisplayListModeOff {
 public:
  TDisplayListModeOff() : saved_(Sys().displayListMode) { Sys().displayListMode = 0; }
  ~TDisplayListModeOff() { Sys().displayListMode = saved_; }
  // A copy would write the saved value back a second time, possibly over a newer setting.
  TDisplayListModeOff(const TDisplayListModeOff&) = delete;
  TDisplayListModeOff& operator=(const TDisplayListModeOff&) = delete;

 private:
  std::int16_t saved_;
};

// The Windows face's lines, centred at x and hanging from y as a text aligned at its top.
void AddWindowsLine(std::string_view text, const TFontPara& para, int centreX, int top, TTextStylePicture& picture) {
  const TWindowsTextOutline outline = OutlineWindowsText(text, para, 0);
  if (!outline.drawn) return;
  // Aligned at the cell's top: the base line lies an ascent below it, taken as the usual four
  // fifths of the cell.
  const int baseY = top + Round(para.Height * 0.8);
  // An endX of 101 gives a shift of 51, so around a centre of 200 the text starts at 149.
  const int startX = centreX - Round(outline.endX / 2.0);
  std::size_t at = 0;
  for (const std::int32_t size : outline.contourSizes) {
    // The contours lie end to end in one point array, and the index runs on across them. A size
    // that is not positive or overruns the array ends the text, keeping the contours already
    // added.
    if (size <= 0 || at + static_cast<std::size_t>(size) > outline.points.size()) break;
    std::vector<TPixelPoint> polygon;
    for (std::int32_t i = 0; i < size; ++i, ++at)
      polygon.push_back({startX + outline.points[at].x, baseY - outline.points[at].y});
    picture.polygons.push_back(std::move(polygon));
  }
}

}  // namespace text_style_preview
}  // namespace

using namespace text_style_preview;

bool OutlineTextForPreview(std::string_view text, const TStyleData& style, double height, TPreviewSegments& segments) {
  if (style.Face.empty() || style.Face[0] != 'S') return false;
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::plain);
  // Collected, not shown: no text is too small to outline and nothing lies outside a window.
  context.projKind = kProjectionPlan;
  context.minTextPix = 0;
  context.minSymbolPix = 0;
  context.cullOutside = 0;
  context.textBoxes = 0;
  context.colourFilterOn = 0;
  context.widthCopies = 1;  // a bold stroke shows
  context.directText = 0;   // glyph strokes come to the collector, not the screen
  // Drawing units are the preview's pixels.
  context.viewMatrix = TDisplayContext().viewMatrix;
  context.pixelSize = 1;
  context.viewMin = TVec3{0, 0, context.viewMin.z};
  context.viewMax = TVec3{1000, 1000, context.viewMax.z};
  TEntityRecord record;
  InitEntityRecord(record, TEntityType::chars);
  record.txt = TShortString(text);
  record.font = TShortString(std::string_view(style.Face).substr(1, kFontNameMax));
  TShortString name = record.font;
  record.fontNum = FindVectorFont(name);
  record.WinFontNum = 0;
  record.txtsiz = static_cast<float>(height);
  record.base = DrawingSettings().DefaultBase();
  record.hite = DrawingSettings().DefaultHeight();
  std::int32_t width = 0;
  // The parsers return zero on success. A width of 500 becomes 200 and 0 becomes 1, while text
  // that is no integer leaves the value InitEntityRecord gave.
  if (ParseInteger(style.Width, width) == 0) record.width = static_cast<std::int16_t>(std::clamp(width, 1, 200));
  double slant = 0;
  if (!ParseDouble(AngleTextToRadians(style.ItalicAngle), slant) && std::isfinite(slant))
    record.slant = static_cast<float>(slant);
  double aspect = 0;
  if (!ParseDouble(style.Aspect, aspect) && std::isfinite(aspect) && std::fabs(aspect) <= 1e6)
    record.aspect = static_cast<float>(aspect);
  // Measured from the text and the font number, so both must be set before this.
  record.len = VectorTextLength(record.txt, record.fontNum);
  // Lives to the end of the function, so the switch is restored after the vectoriser returns or
  // throws.
  const TDisplayListModeOff listOff;
  VectoriserPort().VectoriseEntity(context, record, [&segments](const TVec3& a, const TVec3& b, const TMat4&) {
    segments.push_back({{a.x, a.y, a.z}, {b.x, b.y, b.z}});
  });
  return true;
}

int MaxSegmentX(const TPreviewSegments& segments) {
  if (segments.empty()) return 0;
  float x = segments.front().from.x;
  for (const TPreviewSegment& s : segments) x = std::max({x, s.from.x, s.to.x});
  return Round(x);
}

void DrawSegments(const TPreviewSegments& segments, int x0, int y, std::vector<TPixelLine>& lines) {
  float top = 0;
  bool any = false;
  for (const TPreviewSegment& s : segments) {
    top = any ? std::max({top, s.from.y, s.to.y}) : std::max(s.from.y, s.to.y);
    any = true;
  }
  if (!any || !(top > 0)) return;
  const int h = kPreviewTextHeight;
  // Drawing y grows upward and box y downward: with y at 80 the base line is row 120, and a point
  // 30 above it lands on row 90.
  for (const TPreviewSegment& s : segments)
    lines.push_back({{x0 + Round(s.from.x), Round(y + h - s.from.y)}, {x0 + Round(s.to.x), Round(y + h - s.to.y)}});
}

// Three lines span two pitches, hence 2.5 against the 1.25 of PreviewPitch. Factor 1 in a box 300
// high gives 150 - 50 - 20 = 80.
int PreviewFirstTop(double lineFactor, int clientHeight) {
  return clientHeight / 2 - Round(lineFactor * 2.5 * kPreviewTextHeight) / 2 - kPreviewTextHeight / 2;
}

double PreviewPitch(double lineFactor) { return lineFactor * 1.25 * kPreviewTextHeight; }

TTextStylePicture PreviewPicture(const TStyleData& style, int clientWidth, int clientHeight) {
  TTextStylePicture picture;
  const double factor = style.LineFactor();
  const double pitch = PreviewPitch(factor);
  int y = PreviewFirstTop(factor, clientHeight);
  const bool vector = !style.Face.empty() && style.Face[0] == 'S';
  if (vector) {
    // Unbolded and upright texts show as such whatever their fields hold.
    TStyleData drawn = style;
    if (!drawn.Bold) drawn.Width = "1";
    if (!drawn.Italic) drawn.ItalicAngle = "0";
    for (const char* line : kPreviewLines) {
      TPreviewSegments segments;
      OutlineTextForPreview(line, drawn, kPreviewTextHeight, segments);
      DrawSegments(segments, clientWidth / 2 - MaxSegmentX(segments) / 2, y, picture.lines);
      // The rounded y is carried on, not the exact one: factor 1.25 in a box 300 high has a pitch
      // of 62.5 and gives the tops 68, 131 and 194.
      y = Round(y + pitch);
    }
    return picture;
  }
  TLogFont logFont;
  const std::string face = style.Face.empty() ? std::string() : style.Face.substr(1);
  if (!GetWindowsFontLogFont(face, logFont)) return picture;
  const double ratio = logFont.width == 0 ? 1.0 : static_cast<double>(logFont.height) / logFont.width;
  double a = 0;
  if (ParseDouble(style.Aspect, a) || !std::isfinite(a) || std::fabs(a) < 1e-6) a = 1;
  const double e = a * ratio;
  TFontPara para;
  para.FaceName = face;
  para.Height = kPreviewTextHeight;
  para.SmallHeight = kPreviewTextHeight;
  // A larger aspect narrows the cell: a font 20 high and 10 wide gives width 20 at aspect 1 and 10
  // at aspect 2. An e near zero gives 0, a negative one is clamped to 0, and 4000 caps the width
  // for a tiny one.
  para.Width = std::fabs(e) < 1e-6 ? 0 : static_cast<std::int32_t>(std::clamp(std::lround(kPreviewTextHeight / e), 0L, 4000L));
  para.Weight = style.Bold ? 700 : 400;
  para.Italic = style.Italic ? 255 : 0;
  para.CharSet = logFont.charSet;
  for (const char* line : kPreviewLines) {
    AddWindowsLine(line, para, clientWidth / 2, y, picture);
    y = Round(y + pitch);
  }
  return picture;
}

}  // namespace kv
