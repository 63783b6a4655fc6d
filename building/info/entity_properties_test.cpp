#include "building/info/entity_properties.h"

#include <gtest/gtest.h>

#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Message n reads "<n>", so that a text shows which phrases it holds.
class PropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
  }
  static std::string Length(float x, bool sign = false) {
    TShortString t;
    AppendSignedLength(t, 255, sign, x);
    return t.Str();
  }
  testing::TDrawingFixture d;
};

TEST_F(PropertiesTest, HeightsWithTheirSignsAndTheTypesPhrases) {
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  polyline.base = -120;
  polyline.hite = 250;
  TEntityZValues v = GetEntityZValues(polyline);
  v.showsFactor = v.showsWidth = v.showsOvershoot = false;
  TPropertyText p = EntityPropertiesText(polyline, v, false);
  EXPECT_EQ(p.text.Str(), "<904> -" + Length(120) + " <905> " + Length(250));
  EXPECT_TRUE(p.keepsInfoKind);
  v.count = 3;
  EXPECT_EQ(EntityPropertiesText(polyline, v, false).text.Str(), "<1480> -" + Length(120) + " <1481> " + Length(250));

  // A circle's radius phrase is kept whole at the end of an 80-character text.
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Radius = 5;
  circle.factor = 123456;
  circle.width = 3;
  v = GetEntityZValues(circle);
  v.base = -99999;
  v.top = 99999;
  p = EntityPropertiesText(circle, v, false);
  const std::string radius = "<764> " + Length(5);
  EXPECT_LE(p.text.len, kInfoPropertyPhraseMax);
  EXPECT_EQ(p.text.Str().substr(p.text.len - radius.size()), radius);
  EXPECT_FALSE(p.keepsInfoKind);

  // A text shows its own values.
  TEntityRecord text;
  text.type = TEntityType::chars;
  EXPECT_EQ(EntityPropertiesText(text, GetEntityZValues(text), false).text.Str().rfind("<219>", 0), 0u);
}

TEST_F(PropertiesTest, SymbolNameInFrontWithoutFolders) {
  EXPECT_EQ(SymbolDisplayName("lib\\doors\\door90"), "DOOR90");
  EXPECT_EQ(SymbolDisplayName("Chair"), "CHAIR");
  TEntityRecord insert;
  insert.type = TEntityType::symbol;
  insert.symname = TShortString("sym\\tab1");
  TEntityZValues v;
  v.count = 0;
  TPropertyText p = EntityPropertiesText(insert, v, false);
  EXPECT_EQ(p.text.Str(), "<1779>TAB1-");
  EXPECT_FALSE(p.keepsInfoKind);
  // Nothing is put in front when the whole would pass 255 characters.
  insert.symname = TShortString(std::string(60, 'n'));
  v.count = 2;
  v.showsFactor = v.showsWidth = v.showsOvershoot = true;
  Hooks().messageText = [](int n) { return n == 1779 ? std::string(100, 's') : std::string(60, 'm'); };
  p = EntityPropertiesText(insert, v, false);
  EXPECT_LE(p.text.len, kInfoPropertyTextMax);
  EXPECT_EQ(p.text.Str().find(std::string(60, 'N')), std::string::npos);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// An opening's heights are counted from its wall's floor: its base less the wall's base and the
// floor offset, negative ones with their sign; without a readable wall nothing is shown.
TEST_F(PropertiesTest, OpeningHeightsOverTheWallsFloor) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = testing::TDrawingFixture::StraightAxis(0);
  wall.Bound.base = 100;
  wall.Bound.hite = 3000;
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.ownerWall = wall.addr;
  opening.Bound.base = 80;
  opening.Bound.hite = 2200;
  opening.FloorOffset = 50;
  TShortString text;
  ASSERT_TRUE(JunctionHeightsText(opening, text));
  EXPECT_EQ(text.Str(), "<2313> -" + Length(70) + " <5897> " + Length(2050) + " <5898> " + Length(50));
  opening.ownerWall = NilAddress();
  EXPECT_FALSE(JunctionHeightsText(opening, text));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A reference drawing is named by its type's name and its file in capitals, never by the
// configuration key that shares its message number.
TEST_F(PropertiesTest, ReferenceDrawingNamedByItsTypeAndFile) {
  TEntityRecord xref;
  xref.type = TEntityType::xref;
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrString);
  attribute.name = TShortString("VX-XREF");
  attribute.str = TShortString("plans\\floor1.vx6");
  ASSERT_TRUE(AddEntity(xref, CurrentEntityStyle(), d.layers[0]));
  ASSERT_TRUE(AddAttribute(attribute, xref.attrHead, xref.attrTail));
  ASSERT_TRUE(StoreEntity(xref, false, false, false));
  TEntityZValues v;
  v.count = 0;
  const TPropertyText p = EntityPropertiesText(xref, v, false);
  EXPECT_EQ(p.text.Str(), "<" + std::to_string(EntityTypeNameMessage(12)) + "> PLANS\\FLOOR1.VX6-");
  EXPECT_EQ(p.text.Str().find("<2995>"), std::string::npos);
  EXPECT_FALSE(p.keepsInfoKind);
}

}  // namespace
}  // namespace kv
