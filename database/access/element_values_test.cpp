// The info columns, catalogue attributes and labels of building elements, on records stored in a
// drawing; the walls' measures and the catalogue are fakes (the wall model's values are tested with
// the walls).
#include "database/access/element_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace element_values_info_test {

using TColumns = std::map<int, std::string>;

// Messages read "{n}": the wall's kind name is "{2396}", its attribute "{2155}{2396}".
class ElementInfo : public ::testing::Test {
 protected:
  ElementInfo() {
    walls.measures = true;
    walls.meanLength = 1000;
    walls.wallVolume = 5e6f;
    walls.openingArea = 18900;
    // The first map turns a kind name into a catalogue number, and the second is keyed by that
    // number and the attribute's key, so a wall with key k12 finds 2/k12.
    catalogue.catalogueKinds = {{"{2396}", 2}, {"{2738}", 3}, {"{2737}", 4}};
    catalogue.catalogueFields = {{"2/k12", "Zed 30"}, {"3/d90", "Dvere 90"}, {"4/o120", "Okno 120"}};

    TWallAxis axis = InitAxis();
    // The z values give the wall a base of 10 and a top of 260, hence a height of 250.
    MakeLineAxis(axis, {0, 0, 10}, {1000, 0, 260});
    axis.width = 30;
    wall.type = TEntityType::wall;
    wall.Bound = axis;
    wall.ExCenter = 5;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[1]));
    wall.index = 4;
    EXPECT_TRUE(UpdateEntity(wall));
  }
  // Stands on the fixture's wall from 100 to 190, with a base of 40 against the wall's 10, so the
  // base above the wall is 30.
  TEntityRecord Opening(std::int16_t kind) {
    TEntityRecord o;
    o.type = TEntityType::wallOpen;
    o.Kind = kind;
    o.Bound = wall.Bound;
    o.Bound.back = 100;
    o.Bound.front = 190;
    o.Bound.base = 40;
    o.Bound.hite = 250;
    o.Depth = 12;
    o.FloorOffset = 7;
    EXPECT_TRUE(AddWallItem(o, wall));
    o.index = 9;
    EXPECT_TRUE(UpdateEntity(o));
    // Both records go back to the store, because the opening's values read the wall from there.
    EXPECT_TRUE(UpdateEntity(wall));
    return o;
  }
  static TAttributeRecord Linked(const std::string& name, const std::string& table, const std::string& key) {
    TAttributeRecord a;
    InitAttribute(a, 7);
    a.name = TShortString(name);
    a.db_name = TShortString(table);
    a.art_name = TShortString(key);
    return a;
  }
  static TAttributeRecord Text(const std::string& name, const std::string& text) {
    TAttributeRecord a;
    InitAttribute(a, 2);
    a.name = TShortString(name);
    a.str = TShortString(text);
    return a;
  }
  static void Attach(TEntityRecord& e, TAttributeRecord a) {
    // ASSERT_TRUE returns from this helper alone; the test goes on after a failure.
    ASSERT_TRUE(AddAttribute(a, e.attrHead, e.attrTail));
    ASSERT_TRUE(UpdateEntity(e));
  }
  static void AttachToDrawing(TAttributeRecord a) {
    // AddAttribute works on local copies, so the settings must receive the ends of the chain
    // afterwards.
    TEntityAddress head = DrawingSettings().AttributeHead(), tail = DrawingSettings().AttributeTail();
    ASSERT_TRUE(AddAttribute(a, head, tail));
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
  }
  static TColumns Columns(const TEntityRecord& e) {
    TColumns columns;
    for (int column = 1; column <= kElementInfoColumns; ++column) {
      const std::string text = GetElementInfoText(e, column);
      if (!text.empty()) columns[column] = text;
    }
    return columns;
  }
  static void ExpectColumns(const TEntityRecord& e, const TColumns& expected, const char* what) {
    const TColumns got = Columns(e);
    // Compares in both directions: first the columns shown, which catches extra or wrong ones,
    // then the expected ones that are absent.
    for (const auto& [column, text] : got) {
      const auto want = expected.find(column);
      EXPECT_EQ(text, want == expected.end() ? "" : want->second) << what << " column " << column;
    }
    for (const auto& [column, text] : expected) {
      if (!got.count(column)) {
        EXPECT_EQ("", text) << what << " column " << column;
      }
    }
  }

  testing::TDrawingFixture d;
  testing::FakeCatalogue catalogue;
  testing::FakeWallServices walls;
  TEntityRecord wall;
};

// Lengths in the prototype's inches; volumes and areas with their unit messages.
const TColumns kDoorValues = {{8, "0 3/8\""},  {10, "0 15/16\""}, {12, "6 9/16\""},        {16, "0 7/32\""},
                              {18, "2 13/16\""}, {20, "0.128{481}{89}"}, {23, "0.01 {89}3"}, {26, "0 15/16\""},
                              {29, "L1      9"}, {32, " "}};

TEST_F(ElementInfo, AWallShowsItsOwnCatalogueAttributes) {
  // Column 2 follows the key k12 to the catalogue record and column 3 shows the link itself;
  // columns 32 and 33 work on the part name, where the key is shown without a catalogue lookup.
  Attach(wall, Linked("{2155}{2396}", "steny", "k12"));
  Attach(wall, Linked("{2155}{6065}", "prvky", "p7"));
  // The lengths work out at 32 units to the inch: the base of 10 is 5/16, the height of 250 is 7
  // 13/16 and the mean length of 1000 is 31 1/4 inches.
  ExpectColumns(wall,
                {{2, "Zed 30"},     {3, "STENY.K12"},   {8, "0 5/32\""},     {10, "0 5/16\""},
                 {12, "7 13/16\""}, {18, "2'-7 1/4\""}, {23, "0.088 {89}3"}, {26, "0 15/16\""},
                 {29, "L1      4"}, {32, "p7"},         {33, "PRVKY.P7"}},
                "a wall");
  // The wall's mean length and volume are the walls' to measure; when they cannot, the columns
  // stay empty.
  walls.measures = false;
  EXPECT_EQ(GetElementInfoText(wall, 18), "");
  EXPECT_EQ(GetElementInfoText(wall, 23), "");
}

// A door without attributes of its own takes the drawing's; a recess with neither shows a blank.
TEST_F(ElementInfo, OpeningsTakeTheDrawingsAttributesWhenTheyHaveNone) {
  AttachToDrawing(Linked("{2155}{2738}", "dvere", "d90"));
  AttachToDrawing(Text("{2155}{2749}", "Z1"));
  // The opening's values at 32 units to the inch: the depth of 12 is 3/8, 30 above the wall's base
  // is 15/16, the height of 210 is 6 9/16 and the chord of 90 is 2 13/16.
  TColumns door = kDoorValues;
  door[2] = "Dvere 90";
  door[3] = "DVERE.D90";
  door[5] = "Z1";
  ExpectColumns(Opening(1), door, "a door");

  TColumns window = kDoorValues;
  // A window shows its base in column 14 instead of 10, and its jamb name has no attribute here,
  // which leaves a blank in column 5.
  window.erase(10);
  window[14] = "0 15/16\"";
  window[5] = " ";
  ExpectColumns(Opening(3), window, "a window");

  TColumns recess = kDoorValues;
  // Kind 4 is neither door nor window, so columns 5 and 26 stay empty and column 2 holds the blank
  // of a missing attribute.
  recess.erase(26);
  recess[2] = " ";
  ExpectColumns(Opening(4), recess, "a recess");
  EXPECT_EQ(OpeningKindName(Opening(4)), "");
  EXPECT_EQ(OpeningKindName(Opening(2)), "{2749}");
}

// A door whose kind's drawing attribute names a catalogue record that fixes its size shows no
// height; a recess shows its height whatever the drawing says.
TEST_F(ElementInfo, ADoorFixedByTheCatalogueShowsNoHeight) {
  catalogue.drawingText = "DVERE {5908}";
  EXPECT_TRUE(ElementInfoHasField(Opening(1)));
  EXPECT_EQ(GetElementInfoText(Opening(1), 12), "");
  EXPECT_EQ(GetElementInfoText(Opening(5), 12), "6 9/16\"");
  catalogue.drawingText = "DVERE";
  EXPECT_FALSE(ElementInfoHasField(Opening(1)));
  EXPECT_EQ(GetElementInfoText(Opening(1), 12), "6 9/16\"");
}

TEST_F(ElementInfo, AJunctionNamesItsPartner) {
  TEntityRecord partner = wall;
  EXPECT_TRUE(AddEntity(partner, CurrentEntityStyle(), d.layers[0]));
  partner.index = 3;
  EXPECT_TRUE(UpdateEntity(partner));
  TEntityRecord j;
  j.type = TEntityType::walljunc;
  j.Kind = 2;
  j.Bound = wall.Bound;
  j.Bound.back = 900;
  j.Bound.front = 980;
  // Blanks fill the name to its full length, as LayerNameOf returns it; the copy brings no
  // terminator.
  std::memcpy(j.LyrNm, "L0      ", kLayerNameLength);
  j.Index = 3;
  ASSERT_TRUE(AddWallItem(j, wall));
  // 980 less 900 gives 80, or 2 1/2 inches, and 80 by 250 gives a face of 20000 square units.
  const TColumns values = {{10, "0 5/16\""}, {12, "7 13/16\""}, {18, "2 1/2\""}, {20, "0.136{481}{89}"}};
  TColumns columns = values;
  columns[29] = "L0      3";
  columns[32] = "L0      3";
  ExpectColumns(j, columns, "a junction");
  j.Index = 5;  // no such wall
  // Column 29 is read from the junction alone and still shows, while column 32 needs the partner
  // and vanishes.
  columns = values;
  columns[29] = "L0      5";
  ExpectColumns(j, columns, "a junction without its partner");
}

TEST_F(ElementInfo, OtherEntitiesHaveNoColumns) {
  TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
  EXPECT_TRUE(Columns(line).empty());
  EXPECT_EQ(ValueNameMessage(line, 1), 2704);
  EXPECT_EQ(ElementTitleText(line), "");
}

}  // namespace element_values_info_test
}  // namespace kv
