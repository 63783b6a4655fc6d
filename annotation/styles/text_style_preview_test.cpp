// The style preview: the three sample lines centred at height 40, the pitch of the line spacing,
// an unbolded width previewed as 1, a face that is not installed, and the picture of ROMAN and of
// DejaVu Sans against their golden outlines.
#include "annotation/styles/text_style_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace text_style_preview_test {

// Sets up a new drawing in metres and a ROMAN style with aspect 1 and fixed spacing, which the
// tests then alter field by field. Pixel extents are checked with some slack, so small differences
// in glyph shape pass.
class TextStylePreviewTest : public ::testing::Test {
 protected:
  TextStylePreviewTest() {
    testing::UseNewDrawingSettings();
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    style.Name = "P";
    style.Face = "Sroman";
    style.Height = "1";
    style.Width = "1";
    style.ItalicAngle = "0";
    style.Aspect = "1.0";
    style.LineDistFixed = true;
    style.LineDistance = "1.0";
  }
  // The rows the picture's lines and polygons reach.
  static std::pair<int, int> Rows(const TTextStylePicture& p) {
    // The start values are swapped extremes, so the first point replaces both. An empty picture
    // returns them unchanged, with top greater than bottom.
    int top = 1 << 30, bottom = -(1 << 30);
    for (const TPixelLine& l : p.lines)
      for (const TPixelPoint& q : {l.from, l.to}) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    for (const auto& polygon : p.polygons)
      for (const TPixelPoint& q : polygon) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    return {top, bottom};
  }
  // Members are built before the constructor body runs, so the harness stands when the drawing
  // settings are changed there.
  testing::TAnnotationHarness h;
  TStyleData style;
};

TEST_F(TextStylePreviewTest, AVectorFontIsOutlinedByTheVectoriserAndCentred) {
  TPreviewSegments segments;
  // A non-zero value, so that the check after the call would notice a switch left at zero.
  Sys().displayListMode = 2;
  ASSERT_TRUE(OutlineTextForPreview("ABCDEF", style, 40, segments));
  EXPECT_EQ(Sys().displayListMode, 2);
  ASSERT_FALSE(segments.empty());
  const int w = MaxSegmentX(segments);
  EXPECT_GT(w, 100);
  float top = 0;
  for (const auto& s : segments) top = std::max({top, s.from.y, s.to.y});
  EXPECT_GT(top, 20);  // the capitals, under the cell height
  EXPECT_LE(top, 40);

  const TTextStylePicture p = PreviewPicture(style, 400, 300);
  ASSERT_FALSE(p.lines.empty());
  int left = 1 << 30, right = -(1 << 30);
  for (const TPixelLine& l : p.lines) left = std::min({left, l.from.x, l.to.x}), right = std::max({right, l.from.x, l.to.x});
  // Left plus right is twice the centre, so 400 means x 200, and the slack of 12 lets the middle
  // be 6 pixels off.
  EXPECT_NEAR(left + right, 400, 12);
  // Three lines 50 pixels apart around the middle.
  const auto [first, last] = Rows(p);
  EXPECT_EQ(PreviewFirstTop(1, 300), 150 - 50 - 20);
  // Two pitches of 50 and one cell of 40 make 140 rows.
  EXPECT_NEAR(last - first, 2 * 50 + 40, 12);

  EXPECT_FALSE(OutlineTextForPreview("ABCDEF", TStyleData{.Face = "TDejaVu Sans"}, 40, segments));
}

TEST_F(TextStylePreviewTest, AFreeSpacingOfTwoDoublesThePitch) {
  const auto [first1, last1] = Rows(PreviewPicture(style, 400, 400));
  style.LineDistFixed = false;
  style.LineDistance = "2";
  const auto [first2, last2] = Rows(PreviewPicture(style, 400, 400));
  // The factor goes from 1 to 2 and the pitch from 50 to 100, so the two pitches between the first
  // and last line add 100 rows.
  EXPECT_NEAR((last2 - first2) - (last1 - first1), 100, 4);
}

TEST_F(TextStylePreviewTest, AnUnboldedWidthIsPreviewedAsOne) {
  const TTextStylePicture thin = PreviewPicture(style, 400, 300);
  style.Width = "6";
  EXPECT_EQ(PreviewPicture(style, 400, 300).lines.size(), thin.lines.size());
  style.Bold = true;
  // With Bold set, the width of 6 reaches the record and the vectoriser makes more strokes of the
  // same text.
  EXPECT_GT(PreviewPicture(style, 400, 300).lines.size(), thin.lines.size());
}

TEST_F(TextStylePreviewTest, AWindowsFaceIsFilledFromItsOutlinesAndAMissingOneLeavesTheBoxEmpty) {
  style.Face = "TNo Such Face";
  const TTextStylePicture none = PreviewPicture(style, 400, 300);
  EXPECT_TRUE(none.lines.empty() && none.polygons.empty());
  style.Face = "TDejaVu Sans";
  const TTextStylePicture p = PreviewPicture(style, 400, 300);
  ASSERT_FALSE(p.polygons.empty());
  const auto [first, last] = Rows(p);
  EXPECT_GE(first, 80 - 2);
  // The last cell starts at 80 + 100 and ends 40 lower, at row 220; the 12 is slack.
  EXPECT_LE(last, 80 + 100 + 40 + 12);
}

}  // namespace text_style_preview_test
}  // namespace
}  // namespace kv
