/*
 * Checks how text records, room labels and typed strings become a Windows font description, and
 * how wide such text measures. A typical test gives a record or a LOGFONT the DejaVu Sans face,
 * asks for a placement or an extent, and compares it with numbers worked out from text height,
 * aspect, angle and view scale. The expected cell height is the text height times 1.25 times the
 * vertical scale, and texts without a font of their own expect Courier New.
 */
#include "annotation/fonts/windows_fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "annotation/fonts/char_mapping.h"
#include "annotation/fonts/testing/windows_font_fixture.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "foundation/testing/test_values.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::DejaVuLogFont;
using testing::kDejaVuAverage;
using testing::kDejaVuCell;
using testing::kNaN;
using testing::kNaNDouble;
using WindowsFonts = testing::TWindowsFontTest;

// FontAspectFactor of DejaVu Sans.
constexpr double kDejaVuFactor = 0.79375 * kDejaVuCell / kDejaVuAverage;

TEST_F(WindowsFonts, EntityFontAttributes) {
  TEntityRecord text = Text(1, 1, 0);
  TLogFont font = DejaVuLogFont();
  // Without the attribute the read reports false, and the getters answer with their own defaults,
  // not with the DejaVu Sans values the caller put into font.
  EXPECT_FALSE(ReadLogFontAttribute(text, font));
  EXPECT_EQ(GetWindowsFontFaceName(text), "Courier New");
  EXPECT_EQ(GetEntityFontWeight(text), 400);
  EXPECT_EQ(GetEntityFontCharSet(text), 1);

  TLogFont stored = DejaVuLogFont(700, 1, 238);
  stored.escapement = -900;
  stored.pitchAndFamily = 0x22;
  const TShortString value = LogFontAttributeValue(stored);
  // The value is 80 bytes long and its last 20 are zero, so the font itself has to fit in the
  // first 60.
  ASSERT_EQ(value.Length(), 80);
  EXPECT_EQ(value.View().substr(60), std::string(20, '\0'));
  GiveWindowsFont(text, "TDejaVu Sans", stored);
  TLogFont read;
  ASSERT_TRUE(ReadLogFontAttribute(text, read));
  // Comparing the whole struct byte for byte also covers the negative escapement and
  // pitchAndFamily, which none of the getters below looks at.
  EXPECT_EQ(std::memcmp(&read, &stored, sizeof read), 0);
  EXPECT_EQ(GetWindowsFontFaceName(text), "DejaVu Sans");
  EXPECT_TRUE(IsEntityFontBold(text));
  EXPECT_EQ(GetEntityFontItalic(text), 1);
  EXPECT_EQ(GetEntityFontCharSet(text), 238);

  // A value of another length is there, but gives no LOGFONT: the defaults hold.
  TEntityRecord cut = Text(1, 1, 0);
  // One byte short of the 80. The read still returns true but leaves the caller's weight of 300 in
  // place, so true tells only that the attribute exists, not that the font was filled in.
  AddString(cut, Msg(6789), value.View().substr(0, 79));
  read = DejaVuLogFont(300);
  ASSERT_TRUE(ReadLogFontAttribute(cut, read));
  EXPECT_EQ(read.weight, 300);
  EXPECT_EQ(GetEntityFontWeight(cut), 400);
  EXPECT_EQ(GetEntityFontItalic(cut), 0);
}

TEST_F(WindowsFonts, RoomLabelFonts) {
  struct TCase {
    const char* name;
    bool known;
    int kind;
  };
  // Trailing spaces do not count, and AREA2 and AREA3 share kind 6. For an unknown name only the
  // false result is checked, so the 0 in those rows is a filler.
  const TCase cases[] = {{"AREA1", true, 5}, {"AREA2  ", true, 6}, {"AREA3", true, 6}, {"AREA4", true, 4},
                         {"AREA5", false, 0}, {"   ", false, 0},   {"", false, 0}};
  for (const TCase& c : cases) {
    TAttributeRecord label;
    label.name = c.name;
    int kind = 0;
    EXPECT_EQ(LabelTextKind(label, kind), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(kind, c.kind) << c.name;
    }
  }

  TEntityRecord room;
  room.type = TEntityType::polyline;
  // Only bit 2 is set and the font is stored under the suffix of kind 6. Flag and suffix must
  // speak of the same kind, or the ROOM3 label below would lose its font.
  room.WinFontFlag = 0b100;
  GiveWindowsFont(room, "TDejaVu Sans", DejaVuLogFont(700), RoomLabelSuffix(6));
  TAttributeRecord label;
  label.name = "ROOM3";
  label.positn = {10, 20, 0};
  label.txtsize = 4;
  label.txtang = static_cast<float>(std::numbers::pi / 2);
  EXPECT_TRUE(LabelUsesWinFont(room, label));
  TWindowsTextView view;
  view.scaleX = view.scaleY = 2;
  TWindowsTextPlacement placement;
  ASSERT_TRUE(GetLabelFontPara(room, label, view, placement));
  // The position (10, 20) doubled by the scales is (20, 40). Text size 4 gives a height of 4 * 2 *
  // 1.25 = 10, the reduced height is 0.7 of that, and a quarter turn is 900 tenths of a degree.
  EXPECT_EQ(placement.x, 20);
  EXPECT_EQ(placement.y, 40);
  EXPECT_EQ(placement.para.FaceName, "DejaVu Sans");
  EXPECT_EQ(placement.para.Height, 10);
  EXPECT_EQ(placement.para.SmallHeight, 7);
  EXPECT_EQ(placement.para.Width, 0);
  EXPECT_EQ(placement.para.Escapement, 900);
  EXPECT_EQ(placement.para.Weight, 700);

  // The room keeps no font for kind 5, and does not draw it in one.
  label.name = "ROOM1";
  EXPECT_FALSE(LabelUsesWinFont(room, label));
  EXPECT_FALSE(GetLabelFontPara(room, label, view, placement));
}

TEST_F(WindowsFonts, AspectFactorOfInstalledFaces) {
  // The bare name goes with false and the name with a leading kind letter with true; both have to
  // reach the same face metrics.
  EXPECT_DOUBLE_EQ(FontAspectFactor("DejaVu Sans", false), kDejaVuFactor);
  EXPECT_DOUBLE_EQ(FontAspectFactor("TDejaVu Sans", true), kDejaVuFactor);
  // These two expect the plain 0.79375, without the ratio of cell height to average width that
  // DejaVu Sans brings in.
  EXPECT_DOUBLE_EQ(FontAspectFactor("Arial", false), 0.79375);
  EXPECT_DOUBLE_EQ(FontAspectFactor("", true), 0.79375);
}

// The raised digits 201 and 202 after "A" measure as "12" at 0.7 of the height, and code 205
// alone as "5".
TEST_F(WindowsFonts, RaisedDigitsMeasureAtReducedHeight) {
  TFontPara para;
  para.FaceName = "DejaVu Sans";
  para.Height = 1000;
  para.SmallHeight = ReducedFontHeight(para.Height);
  const std::int32_t small12 = LibraryExtent(u"12", 700);
  // An extent of 0 here would let the sum below hold without the raised digits being measured at
  // all, so the test stops if the library returns nothing.
  ASSERT_GT(small12, 0);
  EXPECT_LT(small12, LibraryExtent(u"12", 1000));
  EXPECT_EQ(WindowsTextExtent("A\xC9\xCA", para), LibraryExtent(u"A", 1000) + small12);
  EXPECT_EQ(WindowsTextExtent("\xCD", para), LibraryExtent(u"5", 700));
  EXPECT_EQ(WindowsTextExtent("", para), 0);
}

// A width in drawing units grows with the height and shrinks with the aspect; an aspect of (nearly)
// 0 leaves the font its own width, and one that is not a number measures 0.
TEST_F(WindowsFonts, MeasuredTextWidth) {
  const TLogFont font = DejaVuLogFont();
  const float w = MeasureWindowsTextWidth("Hello", font, 1, 10);
  // Measured at a cell of 1250 for a height of 1000.
  const double natural = 10.0 * LibraryExtent(u"Hello", 1250) / 1000;
  // At aspect 1 the average character is 549 wide where the face's own is 544.25.
  EXPECT_NEAR(w, natural * 549 / 544.25, natural * 0.005);
  // Width is in proportion to the text height, so going from 10 to 20 doubles it.
  EXPECT_FLOAT_EQ(MeasureWindowsTextWidth("Hello", font, 1, 20), 2 * w);
  EXPECT_NEAR(MeasureWindowsTextWidth("Hello", font, 2, 10), w / 2, w * 0.01);
  EXPECT_NEAR(MeasureWindowsTextWidth("Hello", font, 0, 10), natural, 0.01);
  EXPECT_NEAR(MeasureWindowsTextWidth("Hello", font, 1e-30f, 10), natural, 0.01);
  EXPECT_EQ(MeasureWindowsTextWidth("Hello", font, kNaN, 10), 0);
  EXPECT_EQ(MeasureWindowsTextWidth("Hello", font, 1, kNaN), 0);
}

// The description of a text, a dimension and a wall dimension on the display; a value that is
// not a number or leaves 32 bits gives none.
TEST_F(WindowsFonts, EntityFontPara) {
  struct TCase {
    const char* what;
    TEntityType type;
    double h, aspect, angle;
    bool unscaled, throughMatrix, moved;
    double matrixScale, scaleX, scaleY;
    bool ok;
    std::int32_t height, width, escapement;
  };
  // Half a radian is 286.5 tenths of a degree, yet the rows expect 290: the angle is rounded to
  // whole degrees, 29, before it is turned into tenths.
  const double half = 0.5;  // 28.6 degrees
  // On the screen the height is 10 * 2 * 1.25 = 25 and the width 10 * 0.549 * 3 = 16.47, taken as
  // 16. Unscaled output drops the scales: 12.5 goes to the even 12 and 5.49 to 5. A matrix scale
  // of 4 gives 50 and 21.96, taken as 22; once the second matrix has moved, the width leaves that
  // scale out and is 5 again.
  const TCase cases[] = {
      {"screen", TEntityType::chars, 10, 1, half, false, false, false, 1, 3, 2, true, 25, 16, 290},
      {"unscaled output", TEntityType::chars, 10, 1, half, true, true, false, 4, 3, 2, true, 12, 5, 290},
      {"through the matrix", TEntityType::chars, 10, 1, half, false, true, false, 4, 3, 2, true, 50, 22, 290},
      {"through a moved matrix", TEntityType::chars, 10, 1, half, false, true, true, 4, 3, 2, true, 50, 5, 290},
      {"aspect 0", TEntityType::chars, 10, 0, half, false, false, false, 1, 3, 2, true, 25, 0, 290},
      {"dimension", TEntityType::disTxt, 10, 1, half, false, false, false, 1, 3, 2, true, 25, 16, 290},
      {"wall dimension", TEntityType::wallDim, 10, 1, half, false, false, false, 1, 3, 2, true, 25, 16, -900},
      {"a line", TEntityType::line, 10, 1, half, false, false, false, 1, 3, 2, false, 0, 0, 0},
      {"height not a number", TEntityType::chars, kNaNDouble, 1, half, false, false, false, 1, 3, 2, false, 0, 0, 0},
      {"height beyond 32 bits", TEntityType::chars, 1e30, 1, half, false, false, false, 1, 3, 2, false, 0, 0, 0},
      {"width beyond 32 bits", TEntityType::chars, 10, 1, half, false, false, false, 1, 1e10, 2, false, 0, 0, 0},
      {"infinite scale", TEntityType::chars, 10, 1, half, false, false, false, 1, testing::kInfDouble, 2, false, 0, 0, 0},
      {"angle beyond 32 bits", TEntityType::chars, 10, 1, 1e30, false, false, false, 1, 3, 2, false, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TEntityRecord e;
    e.type = c.type;
    const auto h = static_cast<float>(c.h), a = static_cast<float>(c.aspect), angle = static_cast<float>(c.angle);
    // Texts, dimensions and wall dimensions keep size and aspect in different fields, so all of
    // them are filled and a row needs to change only the type.
    e.txtsiz = e.dmtxtsz = e.TextSize = h;
    e.aspect = e.dmaspt = e.TextRatio = a;
    e.ang = e.dmtang = angle;
    GiveWindowsFont(e, "TDejaVu Sans", DejaVuLogFont(700, 1));
    TWindowsTextView view;
    view.unscaledOutput = c.unscaled;
    view.throughMatrix = c.throughMatrix;
    view.secondMatrixMoved = c.moved;
    view.matrixScale = c.matrixScale;
    view.scaleX = c.scaleX;
    view.scaleY = c.scaleY;
    // A wall dimension takes its angle from the view, not from the record, which is why its row
    // expects -900 while the record's angle is 0.5.
    view.wallDimTextAngle = static_cast<float>(-std::numbers::pi / 2);
    TWindowsTextPlacement placement;
    ASSERT_EQ(GetEntityFontPara(e, TVec3{1, 2, 0}, view, placement), c.ok);
    // A refused row has no placement to compare; the zeros at its end are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(placement.para.Height, c.height);
    EXPECT_EQ(placement.para.SmallHeight, ReducedFontHeight(c.height));
    EXPECT_EQ(placement.para.Width, c.width);
    EXPECT_EQ(placement.para.Escapement, c.escapement);
    EXPECT_EQ(placement.para.FaceName, "DejaVu Sans");
    EXPECT_EQ(placement.para.Weight, 700);
    EXPECT_EQ(placement.para.Italic, 1);
  }
}

TEST_F(WindowsFonts, TextPositionAndColour) {
  TEntityRecord e = Text(1, 1, 0);
  TWindowsTextView view;
  view.scaleX = 2;
  view.scaleY = 3;
  view.offsetX = 100;
  view.offsetY = -50;
  TWindowsTextPlacement placement;
  ASSERT_TRUE(GetEntityFontPara(e, TVec3{1.25f, 2, 0}, view, placement));
  EXPECT_EQ(placement.x, 102);  // 102.5, halves to even
  // The offset is added after scaling: 2 * 3 - 50 = -44.
  EXPECT_EQ(placement.y, -44);
  EXPECT_EQ(placement.para.FaceName, "Courier New");
  view.throughMatrix = true;
  view.viewMatrix = MakeTranslation(7, 8, 0);
  ASSERT_TRUE(GetEntityFontPara(e, TVec3{1, 2, 0}, view, placement));
  // Through the matrix only the translation counts: (1, 2) moved by (7, 8) is (8, 10), and the
  // scales and offsets set above play no part.
  EXPECT_EQ(placement.x, 8);
  EXPECT_EQ(placement.y, 10);
  EXPECT_FALSE(GetEntityFontPara(e, TVec3{kNaN, 2, 0}, view, placement));

  // With 0 the third value comes back. With 1 the second does, unless it equals the third, in
  // which case the result is 0.
  EXPECT_EQ(WindowsTextColour(0, 5, 9), 9);
  EXPECT_EQ(WindowsTextColour(1, 5, 9), 5);
  EXPECT_EQ(WindowsTextColour(1, 9, 9), 0);
  EXPECT_EQ(WindowsTextColour(2, 9, 9), 9);
}

TEST_F(WindowsFonts, TypedTextFontPara) {
  const TLogFont font = DejaVuLogFont(700, 1, 238);
  TFontPara para;
  ASSERT_TRUE(TypedTextFontPara(font, 1, std::numbers::pi, 10, 3, 2, para));
  // The same sums as for a text on the screen: 10 * 2 * 1.25 = 25 and 10 * 0.549 * 3 = 16.47,
  // taken as 16. An angle of pi is 1800 tenths of a degree.
  EXPECT_EQ(para.Height, 25);
  EXPECT_EQ(para.Width, 16);
  EXPECT_EQ(para.Escapement, 1800);
  EXPECT_EQ(para.Weight, 700);
  EXPECT_EQ(para.CharSet, 238);
  EXPECT_EQ(para.FaceName, "DejaVu Sans");
  EXPECT_FALSE(TypedTextFontPara(font, 1, 0, 1e300, 3, 2, para));

  // Here weight and italic come from the arguments and not from the LOGFONT, whose 700 and italic
  // flag are passed over: 4 gives 400, and the 0 before it gives upright.
  ASSERT_TRUE(TypedStringFontPara(font, 0, 4, 0, 10, 2, para));
  EXPECT_EQ(para.Width, 0);
  EXPECT_EQ(para.Weight, 400);
  EXPECT_EQ(para.Italic, 0);
  // At 100 for each unit 99 would be 9900, but the weight stops at 1000.
  ASSERT_TRUE(TypedStringFontPara(font, 0.2, 99, 0, 10, 2, para));
  EXPECT_EQ(para.Weight, 1000);
  EXPECT_EQ(para.Italic, 1);
}

}  // namespace
}  // namespace kv
