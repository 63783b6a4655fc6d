#include "annotation/fonts/glyph_outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "annotation/fonts/char_mapping.h"
#include "annotation/fonts/testing/windows_font_fixture.h"
#include "display/ports/annotation.h"

namespace kv {
namespace {

using testing::DejaVuLogFont;
using testing::kDejaVuCell;

// The outline calls that reach the library, counted; a code set aside answers -1.
int outlineCallCount = 0;
char16_t outlineRefusedCode = 0;

std::int32_t CountedCalcPoly(std::int32_t* contourCount, std::int32_t maxContours, std::int32_t* contourSizes,
                             std::int32_t maxPoints, std::int32_t* points, std::int32_t code, std::int32_t* advanceX,
                             std::int32_t* advanceY) {
  ++outlineCallCount;
  if (code == outlineRefusedCode) return -1;
  return CalcPoly(contourCount, maxContours, contourSizes, maxPoints, points, code, advanceX, advanceY);
}

// A library that answers what a test scripts, however wrong.
struct TScriptedOutline {
  std::int32_t result = 0, contours = 0;
  std::vector<std::int32_t> sizes;
  std::int32_t advance = 10;
};
TScriptedOutline scriptedOutline;

std::int32_t ScriptedCalcPoly(std::int32_t* contourCount, std::int32_t, std::int32_t* contourSizes,
                              std::int32_t maxPoints, std::int32_t* points, std::int32_t, std::int32_t* advanceX,
                              std::int32_t* advanceY) {
  *contourCount = scriptedOutline.contours;
  std::copy(scriptedOutline.sizes.begin(), scriptedOutline.sizes.end(), contourSizes);
  for (std::int32_t i = 0; i < 2 * maxPoints; ++i) points[i] = i;
  *advanceX = scriptedOutline.advance;
  *advanceY = 0;
  return scriptedOutline.result;
}

struct TBounds {
  std::int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
};

// The bounds of polygons first .. first + count - 1 of an outline.
TBounds BoundsOf(const TWindowsTextOutline& o, std::size_t first, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < first; ++i) at += static_cast<std::size_t>(o.contourSizes[i]);
  TBounds b;
  for (std::size_t i = first; i < first + count; ++i) {
    for (std::int32_t k = 0; k < o.contourSizes[i]; ++k, ++at) {
      b.x1 = std::min(b.x1, o.points[at].x);
      b.x2 = std::max(b.x2, o.points[at].x);
      b.y1 = std::min(b.y1, o.points[at].y);
      b.y2 = std::max(b.y2, o.points[at].y);
    }
  }
  return b;
}

class GlyphOutlines : public testing::TWindowsFontTest {
 protected:
  void SetUp() override {
    TWindowsFontTest::SetUp();
    outlineCallCount = 0;
    outlineRefusedCode = 0;
    SetGlyphOutlineSource(&CountedCalcPoly);
  }

  // DejaVu Sans at one pixel to the font unit.
  static TFontPara Para(std::int32_t height = kDejaVuCell, std::int32_t escapement = 0) {
    TFontPara para;
    para.FaceName = "DejaVu Sans";
    para.Height = height;
    para.SmallHeight = ReducedFontHeight(height);
    para.Escapement = escapement;
    return para;
  }
};

// Each glyph follows the advances of those before it, turned with the font; the advance counts
// downward as the library gives it, so a text turned by 90 degrees runs upward.
TEST_F(GlyphOutlines, RunsPlaceGlyphsByTheirAdvances) {
  struct TCase {
    std::int32_t escapement, stepX, stepY;
    std::int32_t x1, y1;  // the first H's lower left, from its box 201..1339 x 0..1493 at (10, 20)
  };
  for (const TCase& c : {TCase{0, 1540, 0, 211, 20}, TCase{900, 0, 1540, -1483, 221},
                         TCase{-900, 0, -1540, 10, -1319}}) {
    SCOPED_TRACE(c.escapement);
    TWindowsTextOutline o;
    OutlineRun(u"HH", Para(kDejaVuCell, c.escapement), 10, 20, o);
    ASSERT_EQ(o.contourSizes, (std::vector<std::int32_t>{13, 13}));
    EXPECT_EQ(BoundsOf(o, 0, 1).x1, c.x1);
    EXPECT_EQ(BoundsOf(o, 0, 1).y1, c.y1);
    for (std::size_t i = 0; i < 13; ++i) {
      EXPECT_EQ(o.points[13 + i].x, o.points[i].x + c.stepX);
      EXPECT_EQ(o.points[13 + i].y, o.points[i].y + c.stepY);
    }
    EXPECT_TRUE(o.drawn);
    EXPECT_EQ(o.endX, 10 + 2 * c.stepX);
    EXPECT_EQ(o.endY, 20 + 2 * c.stepY);
  }
}

// Drawing a text again outlines none of its glyphs again; raised digits are another description.
TEST_F(GlyphOutlines, EachGlyphIsOutlinedOnce) {
  OutlineWindowsText("ABA", Para(), 0);
  EXPECT_EQ(outlineCallCount, 2);
  OutlineWindowsText("ABA", Para(), 0);
  OutlineWindowsText("BAAB", Para(), 0);
  EXPECT_EQ(outlineCallCount, 2);
  ASSERT_EQ(OutlineCacheCount(), 1);
  EXPECT_EQ(OutlineCacheEntry(0).GlyphCount, 2);

  OutlineWindowsText("A\xC9", Para(), 0);
  EXPECT_EQ(outlineCallCount, 3);
  ASSERT_EQ(OutlineCacheCount(), 2);
  EXPECT_EQ(OutlineCacheEntry(1).Height, ReducedFontHeight(kDejaVuCell));
}

// A character the library cannot outline is skipped and adds no advance.
TEST_F(GlyphOutlines, UnoutlinedGlyphsAddNoAdvance) {
  outlineRefusedCode = u'X';
  TWindowsTextOutline o;
  OutlineRun(u"HXH", Para(), 0, 0, o);
  ASSERT_EQ(o.contourSizes.size(), 2u);
  EXPECT_EQ(o.points[13].x, o.points[0].x + 1540);
  EXPECT_EQ(o.endX, 2 * 1540);

  TWindowsTextOutline none;
  OutlineRun(u"XX", Para(), 5, 6, none);
  EXPECT_FALSE(none.drawn);
  EXPECT_TRUE(none.points.empty());
  EXPECT_EQ(none.endX, 5);
}

// The cache takes of a library's answer only the contours that lie within the points it reported
// and within the buffers it was given.
TEST_F(GlyphOutlines, LibraryAnswersAreHeldToTheirBuffers) {
  struct TCase {
    const char* what;
    TScriptedOutline answer;
    std::vector<std::int32_t> sizes;
  };
  const TCase cases[] = {
      {"sizes beyond the points", {10, 3, {5, 5, 5}}, {5, 5}},
      {"the high half of a size", {7, 2, {0x10003, 4}}, {3, 4}},
      {"empty contours", {4, 3, {0, 4, 0}}, {4}},
      {"more contours than the buffer", {1000, 500, std::vector<std::int32_t>(100, 10)},
       std::vector<std::int32_t>(100, 10)},
      {"more points than the buffer", {5000, 1, {999}}, {999}},
      {"a negative count", {-5, 1, {3}}, {}},
  };
  SetGlyphOutlineSource(&ScriptedCalcPoly);
  char16_t code = u'a';
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    scriptedOutline = c.answer;
    TWindowsTextOutline o;
    OutlineRun(std::u16string(1, code++), Para(), 0, 0, o);
    EXPECT_EQ(o.contourSizes, c.sizes);
    std::size_t total = 0;
    for (std::int32_t n : c.sizes) total += static_cast<std::size_t>(n);
    EXPECT_EQ(o.points.size(), total);
  }

  // A glyph whose outline or advance leaves the 32-bit plane ends the run.
  scriptedOutline = {3, 1, {3}, INT32_MAX / 2 + 1};
  TWindowsTextOutline o;
  OutlineRun(u"xyz", Para(), 0, 0, o);
  EXPECT_EQ(o.contourSizes.size(), 1u);
  EXPECT_EQ(o.endX, INT32_MAX / 2 + 1);
}

// A 101st description empties the hundredth entry and takes it; a 101st glyph of a description
// takes the hundredth slot.
TEST_F(GlyphOutlines, HundredDescriptionsOfHundredGlyphs) {
  for (int i = 0; i < 101; ++i) OutlineWindowsText("A", Para(100 + i), 0);
  ASSERT_EQ(OutlineCacheCount(), 100);
  EXPECT_EQ(OutlineCacheEntry(0).Height, 100);
  EXPECT_EQ(OutlineCacheEntry(98).Height, 198);
  EXPECT_EQ(OutlineCacheEntry(99).Height, 200);
  EXPECT_EQ(OutlineCacheEntry(99).GlyphCount, 1);
  EXPECT_EQ(outlineCallCount, 101);
  OutlineWindowsText("A", Para(199), 0);
  EXPECT_EQ(outlineCallCount, 102);
  EXPECT_EQ(OutlineCacheEntry(99).Height, 199);

  ReleaseOutlineCache();
  EXPECT_EQ(OutlineCacheCount(), 0);
  EXPECT_EQ(GetGlyphIndex('a'), 0);

  std::u16string many;
  for (char16_t c = 0x100; c < 0x100 + 101; ++c) many.push_back(c);
  TWindowsTextOutline o;
  OutlineRun(many, Para(), 0, 0, o);
  const TChrPnt& font = OutlineCacheEntry(0);
  EXPECT_EQ(font.GlyphCount, 100);
  EXPECT_EQ(font.Codes[98], 0x100 + 98);
  EXPECT_EQ(font.Codes[99], 0x100 + 100);
  outlineCallCount = 0;
  OutlineRun(u"\u0162\u0164", Para(), 0, 0, o);
  EXPECT_EQ(outlineCallCount, 0);
  OutlineRun(u"\u0163", Para(), 0, 0, o);
  EXPECT_EQ(outlineCallCount, 1);
}

// Raised digits are drawn smaller, raised by half their height across the base line, after the
// measured width of what stands before them.
TEST_F(GlyphOutlines, RaisedDigitsAreRaised) {
  const TFontPara para = Para();
  const std::int32_t small = para.SmallHeight, rise = static_cast<std::int32_t>(std::lround(small / 2.0));
  const TWindowsTextOutline plain = OutlineWindowsText("1", para, 0);
  const TBounds one = BoundsOf(plain, 0, 1);

  TWindowsTextOutline o = OutlineWindowsText("H\xC9", para, 0);
  ASSERT_EQ(o.contourSizes.size(), 2u);
  TBounds raised = BoundsOf(o, 1, 1);
  EXPECT_NEAR(raised.x1, 1540 + one.x1 * 0.7, 2);
  EXPECT_EQ(raised.y1, rise);
  EXPECT_NEAR(raised.y2 - raised.y1, (one.y2 - one.y1) * 0.7, 2);
  const std::int32_t oneAdvance = testing::TWindowsFontTest::LibraryExtent(u"1", small);
  EXPECT_EQ(o.endX, 1540 + oneAdvance);
  EXPECT_EQ(o.endY, 0);

  // Turned upright, the base line runs up and "raised" is to the left.
  o = OutlineWindowsText("H\xC9", Para(kDejaVuCell, 900), std::numbers::pi / 2);
  raised = BoundsOf(o, 1, 1);
  EXPECT_EQ(raised.x2, -rise);
  EXPECT_NEAR(raised.y1, 1540 + one.x1 * 0.7, 2);
  EXPECT_EQ(o.endX, 0);
  EXPECT_EQ(o.endY, 1540 + oneAdvance);
}

// For the display's renderer: drawing units in the text's own frame, unturned, open contours.
TEST_F(GlyphOutlines, TextFrameOutlines) {
  TEntityRecord text = Text(2, 1, 1.0f, "H");
  GiveWindowsFont(text, "TDejaVu Sans", DejaVuLogFont());
  TTextOutlines outlines;
  ASSERT_TRUE(TextFrameOutlines(text, outlines));
  ASSERT_EQ(outlines.contourSizes, (std::vector<std::int32_t>{12}));
  float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
  for (const TOutlinePoint& p : outlines.points) {
    x1 = std::min(x1, p.x), x2 = std::max(x2, p.x), y1 = std::min(y1, p.y), y2 = std::max(y2, p.y);
  }
  // The cell is 1.25 of the text height; H spans 201..1339 and rises 1493 of the cell's 2384
  // units; at aspect 1 its x is 549 / 544.25 of the face's own.
  const double unit = 2 * 1.25 / kDejaVuCell, stretch = 549 / 544.25;
  EXPECT_NEAR(x1, 201 * unit * stretch, 0.004);
  EXPECT_NEAR(x2, 1339 * unit * stretch, 0.004);
  EXPECT_NEAR(y1, 0, 0.004);
  EXPECT_NEAR(y2, 1493 * unit, 0.004);

  TEntityRecord line;
  line.type = TEntityType::line;
  EXPECT_FALSE(TextFrameOutlines(line, outlines));
  EXPECT_FALSE(TextFrameOutlines(Text(0, 1, 0), outlines));
}

}  // namespace
}  // namespace kv
