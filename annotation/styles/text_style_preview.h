#pragma once
// The style dialog's preview: three sample lines in the edited style, 40 pixels high, their pitch
// following the style's line spacing, each centred in the box. A vector font is drawn from the
// segments the display's vectoriser makes of a text record; a Windows face from the font
// library's glyph outlines, so that the preview and the drawing share one font engine.
#include <string_view>
#include <vector>

#include "annotation/styles/text_styles.h"

namespace kv {

inline constexpr int kPreviewTextHeight = 40;
inline constexpr const char* kPreviewLines[] = {"ABCDEF", "abcdef", "123456"};

struct TPreviewPoint {
  float x = 0, y = 0, z = 0;
};
struct TPreviewSegment {
  TPreviewPoint from, to;
};
using TPreviewSegments = std::vector<TPreviewSegment>;

struct TPixelPoint {
  int x = 0, y = 0;
  friend bool operator==(const TPixelPoint&, const TPixelPoint&) = default;
};
struct TPixelLine {
  TPixelPoint from, to;
};
// What the box shows: lines (a vector font) or filled polygons under the non-zero rule (a
// Windows face), in the box's pixels, y downward.
struct TTextStylePicture {
  std::vector<TPixelLine> lines;
  std::vector<std::vector<TPixelPoint>> polygons;
};

// The outline of `text` in the style's vector font at `height`, appended; false, adding nothing,
// when the style's face is no vector font.
bool OutlineTextForPreview(std::string_view text, const TStyleData& style, double height, TPreviewSegments& segments);
// 0 for none; else the largest x, rounded.
int MaxSegmentX(const TPreviewSegments& segments);
// Each segment as a line from (x0, y) down: nothing when no point lies above the base line.
void DrawSegments(const TPreviewSegments& segments, int x0, int y, std::vector<TPixelLine>& lines);
// The top of the first sample line and the pitch for a box of that height.
int PreviewFirstTop(double lineFactor, int clientHeight);
double PreviewPitch(double lineFactor);
// The whole picture of a box; a Windows face that is not installed leaves it empty.
TTextStylePicture PreviewPicture(const TStyleData& style, int clientWidth, int clientHeight);

}  // namespace kv
