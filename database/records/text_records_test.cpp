/*
 * Checks how text records get their style, lose surrounding blanks and are made from property
 * records. Each test works in a fresh context with a fake font port, whose glyph widths and
 * metrics make the expected lengths and shifts easy to work out by hand.
 */
#include "database/records/text_records.h"

#include <cmath>
#include <gtest/gtest.h>

#include "database/drawing/drawing_state.h"
#include "database/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

void SetTextSettings() {
  using namespace settings_at;
  TDrawingSettings& s = DrawingSettings();
  s.SetReal(kDefaultBase, 10);
  s.SetReal(kDefaultHeight, 3072);
  s.SetReal(kTextAngle, 0.5f);
  s.SetReal(kTextHeight, 96);
  s.SetShort(kTextWidth, 2);
  s.SetReal(kTextSlant, 0.1f);
  s.SetReal(kTextAspect, 2);
  s.SetString(kTextFont, kSettingsFontNameMax, "general");
  // The second kind gets only a font of its own; its case below expects the height, width, slant
  // and aspect of general texts.
  s.SetString(kText2Font, kSettingsFontNameMax, "second");
  s.SetReal(kDimensionTextHeight, 48);
  s.SetShort(kDimensionTextWidth, 3);
  s.SetReal(kDimensionTextSlant, 0.2f);
  s.SetReal(kDimensionTextAspect, 1);
  s.SetString(kDimensionTextFont, kSettingsFontNameMax, "dims");
}

TEST(TextRecords, TheStyleComesFromTheSettingsOfItsKind) {
  testing::FreshContext context;
  testing::FakeVectorFonts fonts;
  fonts.fonts = {{"general", 1}, {"second", 2}, {"dims", 3}};
  fonts.widths = {{1, 10}, {2, 20}, {3, 30}};
  SetTextSettings();
  struct Case {
    int kind;
    float height;
    std::int16_t width;
    float slant, aspect;
    const char* font;
    std::int16_t fontNum;
  } cases[] = {
      {kTextKindGeneral, 96, 2, 0.1f, 2, "general", 1},
      {kTextKindDimension, 48, 3, 0.2f, 1, "dims", 3},
      {kTextKindSecond, 96, 2, 0.1f, 2, "second", 2},
  };
  for (const Case& c : cases) {
    TEntityRecord r;
    r.type = TEntityType::chars;
    r.txt = "abc";
    InitTextStyle(r, c.kind);
    EXPECT_EQ(r.base, 10);
    EXPECT_EQ(r.hite, 3072);
    EXPECT_EQ(r.txtsiz, c.height);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.slant, c.slant);
    EXPECT_EQ(r.aspect, c.aspect);
    EXPECT_EQ(r.font, c.font);
    EXPECT_EQ(r.fontNum, c.fontNum);
    EXPECT_EQ(r.ang, 0.5f);
    // The fake widths are ten times the font number, so abc measures 30, 60 and 90 in fonts 1, 2
    // and 3. A wrong font number would show here too.
    EXPECT_EQ(r.len, 3 * 10 * c.fontNum);
  }
}

TEST(TextRecords, BlanksAroundAGeneralTextAreStripped) {
  testing::FreshContext context;
  testing::FakeVectorFonts fonts;
  fonts.cellHeight = 100;
  fonts.blankWidth = 50;
  SetTextSettings();
  TEntityRecord r;
  r.type = TEntityType::chars;
  r.start = {1000, 2000, 0};
  r.txt = "   text  ";
  InitTextStyle(r, kTextKindGeneral);
  EXPECT_EQ(r.txt, "text");
  // Three blanks of 50 / 100 x 96 / 2 = 24 along the text angle 0.5.
  EXPECT_NEAR(r.start.x, 1000 + 72 * std::cos(0.5), 1e-3);
  EXPECT_NEAR(r.start.y, 2000 + 72 * std::sin(0.5), 1e-3);
  // Dimension texts keep their blanks; a font without a cell height moves nothing.
  r.txt = "  12  ";
  InitTextStyle(r, kTextKindDimension);
  EXPECT_EQ(r.txt, "  12  ");
  fonts.cellHeight = 0;
  // Taken after the earlier calls, so it holds the start already moved by 72. The next call must
  // strip the blank yet leave this point alone.
  const TVec3 start = r.start;
  r.txt = " x";
  InitTextStyle(r, kTextKindGeneral);
  EXPECT_EQ(r.txt, "x");
  EXPECT_EQ(r.start, start);
}

TEST(TextRecords, ATextFromAPropertyRecord) {
  testing::FreshContext context;
  testing::FakeVectorFonts fonts;
  // Font 0 is the number MakeTextFromRecord sets, so the seven characters of the text, its blank
  // included, measure 7 x 4 = 28.
  fonts.widths = {{0, 4}};
  TEntityRecord property;
  property.type = TEntityType::property;
  property.color = 6;
  property.prop_strt = {1, 2, 3};
  property.prop_size = 24;
  property.prop_ang = 1.5f;
  property.prop_str = "Room 12";
  // Font, fontNum and base are given values here that the text must not keep, whereas color has to
  // carry over.
  property.font = "old";
  property.fontNum = 9;
  property.base = 5;
  TEntityRecord text;
  MakeTextFromRecord(property, text);
  EXPECT_EQ(text.type, TEntityType::chars);
  EXPECT_EQ(text.color, 6);
  EXPECT_EQ(text.start, (TVec3{1, 2, 3}));
  EXPECT_EQ(text.txtsiz, 24);
  EXPECT_EQ(text.ang, 1.5f);
  EXPECT_EQ(text.txt, "Room 12");
  EXPECT_EQ(text.font, "");
  EXPECT_EQ(text.fontNum, 0);
  EXPECT_EQ(text.base, 0);
  EXPECT_EQ(text.hite, 0);
  EXPECT_EQ(text.slant, 0);
  EXPECT_EQ(text.aspect, 1);
  EXPECT_EQ(text.len, 7 * 4);
}

}  // namespace
}  // namespace kv
