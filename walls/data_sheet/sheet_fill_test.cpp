// Filling the element data sheet: one table of elements against the items, labels, title, field
// kinds, rules and editable flags the fill gives them in both roles.
#include "walls/data_sheet/sheet_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "database/access/element_values.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "walls/data_sheet/sheet_rules.h"

namespace kv {
namespace sheet_fill_test {

// One element with what its fill must give. Items and rows count from 1. The two editable lists
// are complete, so an item missing from them must come out locked, while rules, formats and labels
// check just the pairs they name.
struct TFillCase {
  const char* name;
  TEntityType type;
  // Goes to Kind for openings and junctions and to Typ for polylines; the wall case ignores it.
  std::int16_t kindOrTyp;
  // False gives the element a nil layer. For the slab this changes label row 1 from 6193 to 6194
  // and locks items 10 and 12 in the entity sheet.
  bool onLayer;
  std::vector<int> editableEntity, editableCriteria;
  // A pair with rule 0 demands that the item has no rule, as item 12 of the wall.
  std::vector<std::pair<int, std::int16_t>> rules;
  std::vector<std::pair<int, std::int16_t>> formats;
  std::vector<std::pair<int, std::int16_t>> labels;  // row, message
};

class SheetFill : public ::testing::Test {
 protected:
  testing::TDrawingFixture d;
};

TEST_F(SheetFill, ElementsFillTheirItemsLabelsFlagsRulesAndFormats) {
  const TFillCase cases[] = {
      {"wall", TEntityType::wall, 0, true, {2, 8, 10, 12, 26}, {1, 2, 7, 8, 9, 10, 11, 12, 17, 18, 25, 26},
       {{2, kRuleLink}, {5, kRuleLink}, {26, kRuleThickness}, {12, 0}},
       {{1, kFieldEqual}, {7, kFieldCompare}, {8, kFieldNumber}, {3, kFieldLink}, {2, kFieldText}, {21, kFieldText}},
       {{1, 2709}, {5, 2705}, {6, 2699}, {13, 2707}, {17, 2704}}},
      {"door", TEntityType::wallOpen, 1, true, {2, 5, 8, 10, 12, 16, 18}, {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18},
       {{2, kRuleLink}, {5, kRuleLink}, {26, 0}}, {{4, kFieldEqual}, {6, kFieldLink}}, {{1, 2710}, {3, 2696}}},
      {"window", TEntityType::wallOpen, 3, true, {2, 5, 8, 12, 14, 16, 18}, {1, 2, 4, 5, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18},
       {{5, kRuleLink}}, {}, {{1, 2712}, {8, 4673}}},
      {"recess", TEntityType::wallOpen, 4, true, {2, 8, 10, 12, 16, 18}, {1, 2, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18},
       {{5, kRuleLink}}, {}, {{1, 2713}, {5, 4674}}},
      {"junction", TEntityType::walljunc, 1, true, {}, {1}, {{2, kRuleLink}, {5, kRuleLink}},
       {{31, kFieldCompare}, {33, kFieldText}, {32, kFieldText}}, {{1, 2717}, {14, 2746}}},
      {"room", TEntityType::polyline, 1, true, {2, 12, 18}, {1, 2}, {{2, kRuleLink}, {12, kRuleText2}, {18, kRuleText3}},
       {{12, kFieldComputedText}, {3, kFieldText}, {31, kFieldEqual}}, {{1, 4713}, {7, 4715}, {14, 2708}}},
      {"room off a layer", TEntityType::polyline, 1, false, {2, 12, 18}, {1, 2}, {}, {}, {{1, 6199}, {14, 2704}}},
      {"slab", TEntityType::polyline, 2, true, {2, 10, 12}, {1, 2, 9, 10, 11, 12, 13, 14}, {{10, kRuleSum}, {12, kRuleSum}},
       {{10, kFieldNumber}, {9, kFieldEqual}, {15, kFieldText}}, {{1, 6193}, {7, 6196}}},
      {"slab off a layer", TEntityType::polyline, 2, false, {2}, {1, 2, 9, 10, 11, 12, 13, 14}, {{10, 0}}, {}, {{1, 6194}}},
      {"column", TEntityType::polyline, 3, false, {2, 10, 12}, {1, 2, 9, 10, 11, 12, 13, 14}, {{10, kRuleSum}}, {},
       {{1, 2716}, {7, 4672}}},
  };
  // The kinds are read back from this table after each fill, so it is declared outside the loops
  // and outlives the sheets that point to it.
  TFieldFormatTable formats{};
  for (const TFillCase& c : cases) {
    TEntityRecord wall;
    InitEntityRecord(wall, TEntityType::wall);
    wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
    TEntityRecord e;
    InitEntityRecord(e, c.type);
    if (c.type == TEntityType::wall) e = wall;
    if (c.type == TEntityType::wallOpen || c.type == TEntityType::walljunc) e.Kind = c.kindOrTyp;
    if (c.type == TEntityType::polyline) e.Typ = c.kindOrTyp;
    e.layer = c.onLayer ? TEntityAddress{1, 1} : NilAddress();
    // Role 1 is the entity sheet and 0 the criteria sheet. Rules, kinds, labels and title must
    // agree in both; only the editable items differ, as item 7 of the wall, open in the criteria
    // sheet alone.
    for (std::uint8_t role : {std::uint8_t{1}, std::uint8_t{0}}) {
      std::unique_ptr<TDataSheet> sheet;
      ASSERT_TRUE(NewDataSheet(sheet, &formats, role));
      FillDataSheet(*sheet, e);
      const std::vector<int>& editable = role == 1 ? c.editableEntity : c.editableCriteria;
      // Runs over all items, not just the listed ones, so that an item opened by mistake fails as
      // well as one left locked.
      for (int n = 1; n <= kDataSheetItems; ++n) {
        const bool want = std::find(editable.begin(), editable.end(), n) != editable.end();
        EXPECT_EQ(sheet->Items[n - 1].Editable, want ? 1 : 0) << c.name << " role " << int(role) << " item " << n;
        EXPECT_EQ(sheet->Items[n - 1].Initial, sheet->Items[n - 1].Value) << c.name << " " << n;
      }
      // These four items must be blank for each element in the table, in both roles.
      for (int n : {21, 24, 27, 30}) EXPECT_EQ(sheet->Items[n - 1].Value, "") << c.name << " " << n;
      for (auto [n, rule] : c.rules) EXPECT_EQ(sheet->Items[n - 1].Rule, rule) << c.name << " item " << n;
      for (auto [n, kind] : c.formats) EXPECT_EQ(formats[n - 1].Kind, kind) << c.name << " item " << n;
      for (auto [row, label] : c.labels) EXPECT_EQ(sheet->LabelIds[row - 1], label) << c.name << " row " << row;
      EXPECT_EQ(sheet->Title, ElementTitleText(e)) << c.name;
    }
  }
}

// One sheet goes through three fills in a row, so each later fill also has to replace what the one
// before left in it.
TEST_F(SheetFill, OtherEntitiesLeaveTheSheetAndGroupsFreeTheirSizes) {
  std::unique_ptr<TDataSheet> sheet;
  ASSERT_TRUE(NewDataSheet(sheet, nullptr, 1));
  // A marker no fill would produce: it survives only if the line entity makes the fill return
  // without writing item 1.
  sheet->Items[0].Value = "kept";
  FillDataSheet(*sheet, testing::TDrawingFixture::Line(0, 0));
  EXPECT_EQ(sheet->Items[0].Value, "kept");

  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  wall.Bound = testing::TDrawingFixture::StraightAxis(0, 1000);
  FillDataSheet(*sheet, wall);
  // A link that fixes the thickness is imitated by hand. This has to follow the fill, which by
  // itself leaves item 26 of a wall editable in the entity sheet, so the check below would prove
  // nothing.
  sheet->Links[0].Applicable = 1;
  sheet->Items[25].Editable = 0;
  PrepareGroupDataSheet(*sheet, wall);
  EXPECT_EQ(sheet->Title, "");
  EXPECT_EQ(sheet->Items[25].Editable, 1);

  TEntityRecord room;
  InitEntityRecord(room, TEntityType::polyline);
  room.Typ = 1;
  FillDataSheet(*sheet, room);
  // The fill gives items 12 and 18 the rules kRuleText2 and kRuleText3. The group call must turn
  // them into the group rules, which evaluate the text but do not show a result that succeeds.
  PrepareGroupDataSheet(*sheet, room);
  EXPECT_EQ(sheet->Items[11].Rule, kRuleGroupText2);
  EXPECT_EQ(sheet->Items[17].Rule, kRuleGroupText3);
}

}  // namespace sheet_fill_test
}  // namespace kv
