#include "database/drawing/drawing_settings.h"

#include <gtest/gtest.h>
#include <string>

#include "database/drawing/view_state.h"

namespace kv {
namespace {

TEST(DrawingSettings, FieldsAreLittleEndianAtTheirOffsets) {
  TDrawingSettings s;
  s.SetCurrentLayer({3, 96});
  s.SetAutoSelection(0x8004);
  s.SetAttributeHead({1, 32});
  EXPECT_EQ(s.bytes[686], 3);
  EXPECT_EQ(s.bytes[687], 0);
  EXPECT_EQ(s.bytes[688], 96);
  EXPECT_EQ(s.bytes[818], 0x04);
  EXPECT_EQ(s.bytes[819], 0x80);
  EXPECT_EQ(s.bytes[936], 1);
  EXPECT_EQ(s.AttributeHead().offset, 32);
  const char name[kSelectionSetNameLength] = {'S', 'E', 'T', '3', ' ', ' ', ' ', ' '};
  s.SetSelectionSetName(3, name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.bytes + 844), 8), "SET3    ");
  char back[kSelectionSetNameLength];
  s.SelectionSetName(8, back);  // no such set
  EXPECT_EQ(std::string(back, 8), "        ");
}

// The plot's fields by their parameters, and the bytes taken where no stored layout names one.
TEST(DrawingSettings, PlotFieldsSitAtTheirOffsets) {
  TDrawingSettings s;
  s.SetUserPaperWidth(42);
  s.SetPlotOriginX(5);
  s.SetSheetRows(3);
  s.SetLayoutRotated(true);
  s.SetLayoutRotation(1.5f);
  s.SetPlotCopies(2);
  s.SetTotalPlotTime(70000);
  s.SetRasterSwitch(3, true);
  s.SetRasterSwitch(4, true);  // no such switch
  EXPECT_EQ(s.Real(716), 42.0f);
  EXPECT_EQ(s.Real(668), 5.0f);
  EXPECT_EQ(s.Short(646), 3);
  EXPECT_EQ(s.bytes[780], 1);
  EXPECT_EQ(s.Real(782), 1.5f);
  EXPECT_EQ(s.Short(1120), 2);
  EXPECT_EQ(s.Long(1122), 70000);
  EXPECT_EQ(s.bytes[1177], 1);
  EXPECT_EQ(s.bytes[1178], 0);
  s.SetAutoSelection(0x8020);
  EXPECT_EQ(s.NamedSetMask(), 0x20);
}

TEST(DrawingSettings, AccessOutsideTheImageReadsZeroAndWritesNothing) {
  TViewState v;
  v.SetShort(708, 1234);  // would reach byte 709
  v.SetReal(-2, 1.0f);
  EXPECT_EQ(v.Short(708), 0);
  EXPECT_EQ(v.Real(706), 0.0f);
  EXPECT_EQ(v.Byte(709), 0);
  v.SetByte(708, 9);
  EXPECT_EQ(v.Byte(708), 9);
  for (int i = 0; i < 708; ++i) ASSERT_EQ(v.bytes[i], 0) << i;
  // A string's length byte from a file is cut to the field.
  TDrawingSettings s;
  s.bytes[808] = 200;
  EXPECT_EQ(s.String(808, kSettingsFontNameMax).len, kSettingsFontNameMax);
  s.SetString(1430, 20, "too long for the end");  // 21 bytes past 1430 do not fit
  EXPECT_EQ(s.bytes[1430], 0);
}

}  // namespace
}  // namespace kv
