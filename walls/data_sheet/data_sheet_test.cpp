// The element data sheet's record and the length readers over its items' texts.
#include "walls/data_sheet/data_sheet.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_state.h"
#include "foundation/text/length_format.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace data_sheet_test {

TEST(DataSheet, ANewSheetIsEmptyWithEveryRowUnlabelled) {
  // The sheet only borrows the table. Declared first, the table is destroyed last, even when an
  // assertion ends the test early.
  std::unique_ptr<TFieldFormatTable> formats;
  ASSERT_TRUE(NewFieldFormatTable(formats));
  std::unique_ptr<TDataSheet> sheet;
  ASSERT_TRUE(NewDataSheet(sheet, formats.get(), 1));
  EXPECT_EQ(sheet->Role, 1);
  EXPECT_EQ(sheet->Formats, formats.get());
  for (std::int16_t label : sheet->LabelIds) EXPECT_EQ(label, 2704);
  // The loop runs from 0 to 34, one past each end, so the numbers out of range are checked
  // together with the real items.
  for (int n = 0; n <= kDataSheetItems + 1; ++n) {
    EXPECT_EQ(GetDataSheetItemValue(*sheet, n), "");
    EXPECT_EQ(GetDataSheetItemInitial(*sheet, n), "");
    EXPECT_EQ(GetDataSheetItemFlag(*sheet, n), 0);
  }
  EXPECT_EQ(GetDataSheetBlock(*sheet, 2).LinkType, 0);
  FreeDataSheet(sheet);
  EXPECT_EQ(sheet, nullptr);
  EXPECT_FLOAT_EQ(RelativeTolerance(1, 3), 0.0004F);
  // The sign must not matter: |-1| + |3| is 4 as well, and 4 / 10000 is 0.0004.
  EXPECT_FLOAT_EQ(RelativeTolerance(-1, 3), 0.0004F);
}

TEST(DataSheet, LengthFieldsReadInTheDrawingsUnits) {
  testing::FreshContext fresh;
  Hooks().messageText = [](int n) -> std::string { return n == 91 ? "m" : n == 92 ? "cm" : n == 93 ? "mm" : ""; };
  DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
  std::unique_ptr<TDataSheet> sheet;
  ASSERT_TRUE(NewDataSheet(sheet, nullptr, 1));
  struct Case {
    const char* text;
    bool reads;
    float x;
  };
  // 2.5 metres read as 3149.61, about 1259.84 drawing units to the metre. The empty text and the
  // word must both fail.
  for (const Case& c : {Case{"2.5", true, 3149.61F}, Case{"", false, 0}, Case{"abc", false, 0}}) {
    // Index 7 holds item 8, the number the readers are given.
    sheet->Items[7].Value = c.text;
    sheet->Items[7].Initial = c.text;
    // 99 is no expected result, so a reader that fails without setting x to 0 is caught.
    float x = 99;
    EXPECT_EQ(ReadLengthField(*sheet, 8, x), c.reads) << c.text;
    EXPECT_NEAR(x, c.x, 0.01) << c.text;
    x = 99;
    EXPECT_EQ(ReadLengthFieldText(*sheet, 8, x), c.reads) << c.text;
    EXPECT_NEAR(x, c.x, 0.01) << c.text;
  }
  sheet->Items[7].Value = "2.5";
  float x = 99;
  // The text reads, but Changed is still 0, so the item is refused and x cleared.
  EXPECT_FALSE(ReadChangedLengthField(*sheet, 8, x));
  EXPECT_EQ(x, 0);
  sheet->Items[7].Changed = 1;
  EXPECT_TRUE(ReadChangedLengthField(*sheet, 8, x));
  EXPECT_NEAR(x, 3149.61, 0.01);
  // The hook is cleared so that this test's lambda does not stay installed.
  Hooks().messageText = nullptr;
}

}  // namespace data_sheet_test
}  // namespace kv
