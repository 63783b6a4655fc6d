// The data sheet's item rules: a wall's ExCenter following its thickness, a slab's top as base plus
// height, a room's computed text over two items, the catalogue link's clearing and its refusals.
#include "walls/data_sheet/sheet_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/drawing/drawing_lengths.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "walls/ports/catalogue.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace sheet_rules_test {

std::string Len(double x) {
  TShortString text;
  FormatSignedLength(text, static_cast<float>(x));
  return text.Str();
}

double Read(const TDataSheet& sheet, int n) {
  double x = NAN;
  ParseLength(GetDataSheetItemValue(sheet, n), x);
  return x;
}

class SheetRules : public ::testing::Test {
 protected:
  SheetRules() {
    Hooks().messageText = [](int n) { return "M" + std::to_string(n); };
    NewDataSheet(sheet, nullptr, 1);
  }
  ~SheetRules() override { Hooks().messageText = nullptr; }
  TDataSheetItem& Item(int n) { return sheet->Items[static_cast<std::size_t>(n - 1)]; }
  testing::FreshContext fresh;
  std::unique_ptr<TDataSheet> sheet;
};

// ExCenter +10 at thickness 20: thickness 30 gives +15; the side kept, a user's extra offset stays;
// a change of side drops it; within 1 of the axis it stays on the axis; no number empties it.
TEST_F(SheetRules, ExCenterFollowsTheWallsThickness) {
  const struct {
    const char* name;
    std::string initial8, value8, initial26, value26;
    double want;  // NAN: item 8 empty
  } cases[] = {
      {"centred face kept", Len(320), Len(320), Len(640), Len(960), 480},
      {"extra offset kept", Len(400), Len(400), Len(640), Len(960), 560},
      {"side changed", Len(400), Len(-320), Len(640), Len(960), -480},
      {"on the axis", Len(0), Len(0), Len(640), Len(960), 0},
      {"no number", Len(320), "abc", Len(640), Len(960), NAN},
  };
  for (const auto& c : cases) {
    Item(8).Initial = c.initial8;
    Item(8).Value = c.value8;
    Item(26).Initial = c.initial26;
    Item(26).Value = c.value26;
    Item(26).Rule = kRuleThickness;
    ApplyItemRule(*sheet, 26, 0);
    if (std::isnan(c.want)) {
      EXPECT_EQ(Item(8).Value, "") << c.name;
    } else {
      EXPECT_NEAR(Read(*sheet, 8), c.want, 1) << c.name;
    }
  }
}

TEST_F(SheetRules, SumRuleSetsTheTopWhenBothHoldNumbers) {
  Item(10).Rule = Item(12).Rule = kRuleSum;
  Item(10).Value = Len(100);
  Item(12).Value = Len(2500);
  ApplyItemRule(*sheet, 12, 0);
  EXPECT_NEAR(Read(*sheet, 14), 2600, 1);
  Item(12).Value = "x";
  Item(14).Value = "kept";
  ApplyItemRule(*sheet, 10, 0);
  EXPECT_EQ(Item(14).Value, "kept");
}

// 60 characters show as characters 1-25 and 26-50; the group rule shows nothing on success; 316
// puts the default text in and 315 clears it.
TEST_F(SheetRules, ComputedTextSplitsOverTwoItems) {
  Item(12).Rule = kRuleText2;
  Item(12).Value = std::string(25, 'A') + std::string(25, 'B') + std::string(10, 'C');
  ApplyItemRule(*sheet, 12, 0);
  EXPECT_EQ(Item(14).Value, std::string(25, 'A'));
  EXPECT_EQ(Item(16).Value, std::string(25, 'B'));

  Item(18).Rule = kRuleGroupText3;
  Item(18).Value = "plocha";
  Item(20).Value = Item(23).Value = "old";
  ApplyItemRule(*sheet, 18, 0);
  EXPECT_EQ(Item(20).Value, "");
  EXPECT_EQ(Item(23).Value, "");

  ApplyItemRule(*sheet, 12, 316);
  TShortString text;
  AssignMessageText(text, kShortStringMax, 5959);
  EXPECT_EQ(Item(12).Value, text.Str());
  EXPECT_EQ(Item(14).Value, std::string(25, 'A'));
  ApplyItemRule(*sheet, 12, 315);
  EXPECT_EQ(Item(12).Value, "");
  AssignMessageText(text, kShortStringMax, kNoLinkMessage);
  EXPECT_EQ(Item(14).Value, text.Str());
}

// Clearing a link frees the thickness it fixed and marks the block; the entity sheet shows the
// placeholder, the criteria sheet nothing. Key 8 does nothing on a link that is not a table file,
// nor on a table named with a path.
TEST_F(SheetRules, LinkRuleClearsAndRefusesWhatItCannotOpen) {
  for (std::uint8_t role : {1, 0}) {
    sheet->Role = role;
    Item(2).Rule = kRuleLink;
    Item(2).Value = "ZED 30";
    Item(3).Value = "ZDI.KOD";
    Item(26).Editable = 0;
    sheet->Links[0] = TDataSheetLink{"ZED", "ZDI", "KOD", 4, "Z30", 1, 1, 0};
    ApplyItemRule(*sheet, 2, 339);
    TShortString placeholder;
    AssignMessageText(placeholder, kShortStringMax, kNoLinkMessage);
    EXPECT_EQ(Item(2).Value, role == 1 ? placeholder.Str() : "") << int(role);
    EXPECT_EQ(Item(3).Value, "");
    EXPECT_EQ(sheet->Links[0].Modified, 1);
    EXPECT_EQ(Item(26).Editable, 1);
  }
  for (const char* table : {"ZDI", "..\\x", "../x", "C:x"}) {
    sheet->Links[0] = TDataSheetLink{"ZED", table, std::string(table) == "ZDI" ? "KOD" : "DBF", 4, "Z30", 1, 1, 0};
    Item(2).Value = "ZED 30";
    ApplyItemRule(*sheet, 2, 8);
    EXPECT_EQ(Item(2).Value, "ZED 30") << table;
    EXPECT_EQ(sheet->Links[0].KeyValue, "Z30") << table;
  }
  EXPECT_TRUE(IsPlainTableName("ZDI"));
  EXPECT_FALSE(IsPlainTableName("..\\x"));
  EXPECT_FALSE(IsPlainTableName(".."));
}

// The catalogue behind key 8: a record its browser chose names the item; without a browser the
// table's record picker gives the key, the table and key field; a path-named table is never offered.
class FakeElementCatalogue final : public testing::TPortFake<TElementCataloguePort> {
 public:
  int BrowseKind(std::string_view, std::string& key, std::string& name) override {
    key = "Z45";
    name = "Zed 45";
    return browse;
  }
  int PickTableRecord(const std::string& tablePath, std::string& key) override {
    paths.push_back(tablePath);
    key = "Z50";
    return 13;
  }
  int browse = -1;
  std::vector<std::string> paths;
};

TEST_F(SheetRules, ChoosingALinksRecordAsksTheCatalogue) {
  FakeElementCatalogue catalogue;
  Item(2).Rule = kRuleLink;
  for (int browse : {1, -1}) {
    catalogue.browse = browse;
    sheet->Links[0] = TDataSheetLink{"ZED", "zdi", "DBF", 4, "Z30", 1, 1, 1};
    Item(2).Value = "ZED 30";
    ApplyItemRule(*sheet, 2, 8);
    EXPECT_EQ(sheet->Links[0].KeyValue, browse == 1 ? "Z45" : "Z50");
    EXPECT_EQ(Item(2).Value, browse == 1 ? "Zed 45" : "Z50");
    EXPECT_EQ(sheet->Links[0].Modified, browse == 1 ? 1 : 0);
  }
  EXPECT_EQ(Item(3).Value, "ZDI.DBF");
  ASSERT_EQ(catalogue.paths.size(), 1U);
  EXPECT_TRUE(catalogue.paths[0].ends_with("zdi")) << catalogue.paths[0];
  sheet->Links[0].TableName = "..\\x";
  ApplyItemRule(*sheet, 2, 8);
  EXPECT_EQ(catalogue.paths.size(), 1U) << "no picker over a path";
}

TEST_F(SheetRules, CharactersAndHintsByKind) {
  EXPECT_EQ(FieldAllowedChars(kFieldLink), "");
  EXPECT_NE(FieldAllowedChars(kFieldText).find(FieldAllowedChars(kFieldNumber)), std::string::npos);
  EXPECT_EQ(FieldAllowedChars(kFieldComputedText), FieldAllowedChars(kFieldText));
  EXPECT_NE(FieldHintMessage(kFieldText), FieldHintMessage(kFieldComputedText));
  EXPECT_EQ(FieldHintMessage(9), "");
  EXPECT_EQ(FieldAllowedChars(kFieldText), "M2362M2363M2364M2098");
}

}  // namespace sheet_rules_test
}  // namespace kv
