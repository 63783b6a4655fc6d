/*
 * Checks that the pen tables survive a save and a load, that their bytes lie where the stored form
 * wants them, and that a second save reuses the attributes.
 */
#include "database/drawing/pen_tables.h"

#include <gtest/gtest.h>

#include "database/records/attributes.h"
#include "database/testing/header_fixture.h"

namespace kv {
namespace {

int DrawingAttributeCount() {
  int count = 0;
  TAttributeRecord a;
  // The limit of 100 ends the walk even if the chain runs in a circle.
  for (TEntityAddress at = DrawingSettings().AttributeHead(); count < 100 && ReadAttribute(a, at); at = a.next) ++count;
  return count;
}

TEST(PenTables, TravelWithTheDrawingAsStringAttributes) {
  testing::THeaderFixture h(1);
  ASSERT_TRUE(AllocPenTable());
  std::int16_t* pens = Sys().penTable;
  LoadPenTablesFromAttributes();  // none stored: forty 1s in every table
  for (int i = 0; i < kPenTables * kPensPerTable; ++i) ASSERT_EQ(pens[i], 1) << i;

  // Runs from -15000 to 16309, so the values differ and both signs and both bytes are exercised.
  for (int i = 0; i < kPenTables * kPensPerTable; ++i) pens[i] = static_cast<std::int16_t>(i * 131 - 15000);
  ASSERT_TRUE(SavePenTablesToAttributes());
  EXPECT_EQ(DrawingAttributeCount(), kPenTables);
  TAttributeRecord third;
  ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "PENNUM3", third));
  EXPECT_EQ(third.typ, kAttrString);
  ASSERT_EQ(third.str.len, 80);
  // Entry 84 holds 84 * 131 - 15000 = -3996, or 0xF064: character 8 must be 0x64 and character 9
  // 0xF0.
  const auto pen = static_cast<std::uint16_t>(pens[2 * kPensPerTable + 4]);  // table 3, pen 5
  EXPECT_EQ(static_cast<std::uint8_t>(third.str.ch[8]), pen & 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(third.str.ch[9]), pen >> 8);

  for (int i = 0; i < kPenTables * kPensPerTable; ++i) pens[i] = 0;
  LoadPenTablesFromAttributes();
  for (int i = 0; i < kPenTables * kPensPerTable; ++i) ASSERT_EQ(pens[i], i * 131 - 15000) << i;

  // Saved again, the attributes are written back rather than added.
  pens[0] = 7;
  ASSERT_TRUE(SavePenTablesToAttributes());
  EXPECT_EQ(DrawingAttributeCount(), kPenTables);
  pens[0] = 0;
  LoadPenTablesFromAttributes();
  EXPECT_EQ(pens[0], 7);
}

}  // namespace
}  // namespace kv
