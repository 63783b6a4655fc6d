#include "drivers/veviviz/veviviz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "drivers/veviviz/testing/dejavu_fonts.h"

namespace {

// DejaVu Sans: its cell (usWinAscent + usWinDescent) and average width in font units, so that a
// font of height kCell has one pixel to the font unit.
constexpr std::int32_t kCell = 2384;
constexpr std::int32_t kAverage = 1038;

struct TGlyph {
  std::int32_t count = 0, contours = 0, advanceX = 0, advanceY = 0;
  std::vector<std::int32_t> sizes, xy;
};

TGlyph Outline(std::int32_t code, std::int32_t maxContours = 100, std::int32_t maxPoints = 1000) {
  TGlyph g;
  g.sizes.assign(100, -7);
  g.xy.assign(2000, -7);
  g.count = CalcPoly(&g.contours, maxContours, g.sizes.data(), maxPoints, g.xy.data(), code, &g.advanceX, &g.advanceY);
  return g;
}

struct TBox {
  std::int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
  friend bool operator==(const TBox&, const TBox&) = default;
};

TBox BoxOf(const TGlyph& g) {
  TBox b;
  for (std::int32_t i = 0; i < g.count; ++i) {
    b.x1 = std::min(b.x1, g.xy[2 * i]);
    b.x2 = std::max(b.x2, g.xy[2 * i]);
    b.y1 = std::min(b.y1, g.xy[2 * i + 1]);
    b.y2 = std::max(b.y2, g.xy[2 * i + 1]);
  }
  return b;
}

std::int32_t Select(std::int32_t height, std::int32_t width = 0, std::int32_t escapement = 0, std::int32_t weight = 400,
                    std::int32_t italic = 0, const char* face = "DejaVu Sans") {
  return SetWindowsFont(1, height, width, escapement, weight, italic, 0, 0, 1, 0, face);
}

TVevSize Extent(const std::u16string& text) {
  TVevSize size{-1, -1};
  GetTextExtent(text.c_str(), &size);
  return size;
}

class Veviviz : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly()); }
  void TearDown() override { ReleaseWindowsFont(); }
};

// The values of a font shape its glyphs: the letter H of DejaVu Sans (x 201..1339, cap height 1493,
// advance 1540 font units) under each of them.
TEST_F(Veviviz, FontValuesShapeTheGlyphs) {
  struct TCase {
    const char* what;
    std::int32_t height, width, escapement, italic;
    TBox box;
    std::int32_t advanceX, advanceY;
  };
  const TCase cases[] = {
      {"a positive height is the cell", kCell, 0, 0, 0, {201, 0, 1339, 1493}, 1540, 0},
      {"a negative height is the em", -2048, 0, 0, 0, {201, 0, 1339, 1493}, 1540, 0},
      {"half the cell", kCell / 2, 0, 0, 0, {101, 0, 670, 747}, 770, 0},
      {"a width stretches x against the average", kCell, 2 * kAverage, 0, 0, {402, 0, 2678, 1493}, 3080, 0},
      {"a negative width counts as its size", kCell, -2 * kAverage, 0, 0, {402, 0, 2678, 1493}, 3080, 0},
      {"escapement turns counter-clockwise, the advance counts down", kCell, 0, 900, 0, {-1493, 201, 0, 1339}, 0,
       -1540},
      {"an italic of an upright face is slanted", kCell, 0, 0, 1, {201, 0, 1656, 1493}, 1540, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Select(c.height, c.width, c.escapement, 400, c.italic), 1);
    const TGlyph h = Outline('H');
    ASSERT_EQ(h.contours, 1);
    EXPECT_EQ(h.count, 13);
    EXPECT_EQ(BoxOf(h), c.box);
    EXPECT_EQ(h.advanceX, c.advanceX);
    EXPECT_EQ(h.advanceY, c.advanceY);
  }
}

// A bold request takes the family's bold face, and makes one from the regular face of a family
// without it (DejaVu Serif here): wider by a 24th of the em, and so much further to the next.
TEST_F(Veviviz, BoldTakesTheBoldFaceOrEmboldens) {
  ASSERT_EQ(Select(kCell), 1);
  const TGlyph regular = Outline('H');
  ASSERT_EQ(Select(kCell, 0, 0, 700), 1);
  EXPECT_GT(Outline('H').advanceX, regular.advanceX + 100);

  ASSERT_EQ(Select(-2048, 0, 0, 400, 0, "DejaVu Serif"), 1);
  const TGlyph serif = Outline('H');
  ASSERT_EQ(Select(-2048, 0, 0, 700, 0, "DejaVu Serif"), 1);
  const TGlyph emboldened = Outline('H');
  EXPECT_EQ(emboldened.advanceX, serif.advanceX + 2048 / 24);
  const TBox a = BoxOf(serif), b = BoxOf(emboldened);
  EXPECT_NEAR((b.x2 - b.x1) - (a.x2 - a.x1), 2048 / 24, 1);
}

// Extents are the sums of the advances CalcPoly gives, without kerning; a surrogate pair is one
// character.
TEST_F(Veviviz, ExtentsSumTheAdvances) {
  ASSERT_EQ(Select(kCell / 2), 1);
  const std::int32_t a = Outline('A').advanceX, v = Outline('V').advanceX;
  TVevSize size = Extent(u"AVA");
  EXPECT_EQ(size.cx, 2 * a + v);
  EXPECT_EQ(size.cy, kCell / 2);
  EXPECT_EQ(Extent(u"").cx, 0);

  ASSERT_EQ(GetGlyphIndex(0x10FFFD), 0);
  const std::int32_t missing = Outline(0x10FFFD).advanceX;
  EXPECT_GT(missing, 0);
  EXPECT_EQ(Extent(u"\U0010FFFD").cx, missing);
  EXPECT_EQ(Extent(u"A\U0010FFFDA").cx, 2 * a + missing);

  // A turned font measures along its base line all the same.
  ASSERT_EQ(Select(kCell / 2, 0, 450), 1);
  EXPECT_EQ(Extent(u"AVA").cx, 2 * a + v);
}

// However few points and contours the caller offers, what comes back fits them: closed polygons
// whose sizes add up to the point count.
TEST_F(Veviviz, OutlinesFitTheBuffers) {
  struct TCase {
    std::int32_t code, maxContours, maxPoints;
  };
  const TCase cases[] = {{'@', 100, 1000}, {'@', 1, 1000}, {'@', 100, 40}, {'B', 100, 12},
                         {'8', 100, 3},    {'O', 100, 2},  {'O', 0, 1000}, {'g', 100, 0}};
  ASSERT_EQ(Select(kVevMaxPixels), 1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.code)) + " " + std::to_string(c.maxContours) + " " +
                 std::to_string(c.maxPoints));
    const TGlyph g = Outline(c.code, c.maxContours, c.maxPoints);
    ASSERT_GE(g.count, 0);
    EXPECT_LE(g.count, c.maxPoints);
    EXPECT_LE(g.contours, c.maxContours);
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < g.contours; ++i) {
      const std::int32_t n = g.sizes[i];
      ASSERT_GE(n, 3);
      ASSERT_LE(at + n, g.count);
      EXPECT_EQ(g.xy[2 * at], g.xy[2 * (at + n - 1)]);
      EXPECT_EQ(g.xy[2 * at + 1], g.xy[2 * (at + n - 1) + 1]);
      at += n;
    }
    EXPECT_EQ(at, g.count);
    EXPECT_EQ(g.sizes[g.contours], -7);  // nothing written beyond the contours
    EXPECT_GT(g.advanceX, 0);
  }
  // Large and fine, the ring of "@" is cut into many points, and a glyph of 3 contours keeps them.
  EXPECT_GT(Outline('@').count, 300);
  EXPECT_EQ(Outline('B').contours, 3);
}

// What cannot be outlined answers -1 with nothing; a blank and a font of no size have no contours
// but are characters all the same.
TEST_F(Veviviz, RefusesWhatItCannotDo) {
  TGlyph g = Outline('A');
  EXPECT_EQ(g.count, -1);
  EXPECT_EQ(g.contours, 0);
  EXPECT_EQ(g.advanceX, 0);
  EXPECT_EQ(Extent(u"A").cx, 0);
  EXPECT_EQ(GetGlyphIndex('a'), 0);

  ASSERT_EQ(Select(kCell), 1);
  for (std::int32_t code : {-1, 0xD800, 0xDFFF, 0x110000, INT32_MIN}) EXPECT_EQ(Outline(code).count, -1) << code;
  std::int32_t contours = 0, sizes[100], xy[2000], ax = 0, ay = 0;
  EXPECT_EQ(CalcPoly(nullptr, 100, sizes, 1000, xy, 'A', &ax, &ay), -1);
  EXPECT_EQ(CalcPoly(&contours, 100, sizes, 1000, xy, 'A', nullptr, &ay), -1);
  EXPECT_EQ(GetTextExtent(nullptr, nullptr), 0);

  g = Outline(' ');
  EXPECT_EQ(g.count, 0);
  EXPECT_EQ(g.contours, 0);
  EXPECT_EQ(g.advanceX, 651);

  ASSERT_EQ(Select(0), 1);
  g = Outline('A');
  EXPECT_EQ(g.count, 0);
  EXPECT_EQ(g.advanceX, 0);
  EXPECT_NE(GetGlyphIndex('a'), 0);

  // A refused size leaves no font selected.
  for (std::int32_t height : {kVevMaxPixels + 1, -kVevMaxPixels - 1, INT32_MIN}) {
    ASSERT_EQ(Select(kCell), 1);
    EXPECT_EQ(Select(height), 0) << height;
    EXPECT_EQ(Outline('A').count, -1);
  }
  ASSERT_EQ(Select(kCell), 1);
  EXPECT_EQ(Select(kCell, INT32_MIN), 0);
}

// A face is listed only under its own family; a font request for another family still gets a font.
TEST_F(Veviviz, FaceMetricsOfInstalledFamiliesOnly) {
  std::int32_t cell = 0, average = 0;
  EXPECT_EQ(VEV_GetFaceMetrics("dejavu SANS", &cell, &average), 1);
  EXPECT_EQ(cell, kCell);
  EXPECT_EQ(average, kAverage);
  for (const char* face : {"Arial", "", "DejaVu"}) {
    EXPECT_EQ(VEV_GetFaceMetrics(face, &cell, &average), 0) << face;
    EXPECT_EQ(cell, 0);
  }
  EXPECT_EQ(Select(kCell, 0, 0, 400, 0, "Arial"), 1);
  EXPECT_NE(GetGlyphIndex('a'), 0);
}

}  // namespace

namespace {

// The families of the configuration, each once though DejaVu Sans has two faces; a buffer too
// small for the whole list gets nothing and learns the size it needs.
TEST_F(Veviviz, ListsEachFamilyOnceWithItsKind) {
  const std::int32_t size = VEV_ListFamilies(nullptr, 0);
  std::string small(static_cast<std::size_t>(size - 1), 'x');
  EXPECT_EQ(VEV_ListFamilies(small.data(), size - 1), size);
  EXPECT_EQ(small, std::string(static_cast<std::size_t>(size - 1), 'x'));
  std::string list(static_cast<std::size_t>(size), 'x');
  ASSERT_EQ(VEV_ListFamilies(list.data(), size), size);
  std::vector<std::string> families;
  for (std::size_t pos = 0; list[pos] != '\0'; pos = list.find('\0', pos) + 1) {
    families.push_back(list.c_str() + pos);
  }
  std::sort(families.begin(), families.end());
  EXPECT_EQ(families, (std::vector<std::string>{"TDejaVu Sans", "TDejaVu Sans Mono", "TDejaVu Serif"}));
}

// Every face once, with its style and file: the four files of the configuration, all outlines.
TEST_F(Veviviz, ListsEveryFaceWithItsStyleAndFile) {
  const std::int32_t size = VEV_ListFontFaces(nullptr, 0);
  std::string small(static_cast<std::size_t>(size - 1), 'x');
  EXPECT_EQ(VEV_ListFontFaces(small.data(), size - 1), size);
  EXPECT_EQ(small, std::string(static_cast<std::size_t>(size - 1), 'x'));
  std::string list(static_cast<std::size_t>(size), 'x');
  ASSERT_EQ(VEV_ListFontFaces(list.data(), size), size);
  std::vector<std::string> faces;
  for (std::size_t pos = 0; list[pos] != '\0';) {
    std::string fields[3];
    const char outline = list[pos++];
    for (std::string& field : fields) {
      field = list.c_str() + pos;
      pos += field.size() + 1;
    }
    faces.push_back(outline + fields[0] + "|" + fields[1] + "|" + fields[2].substr(fields[2].rfind('/') + 1));
  }
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, (std::vector<std::string>{"1DejaVu Sans Mono|Book|DejaVuSansMono.ttf",
                                             "1DejaVu Sans|Bold|DejaVuSans-Bold.ttf",
                                             "1DejaVu Sans|Book|DejaVuSans.ttf", "1DejaVu Serif|Book|DejaVuSerif.ttf"}));
}

}  // namespace
