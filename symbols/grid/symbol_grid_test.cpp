// The preview grid's geometry: cells counted from the y2 side, the cell under a point, extents
// fitted to the cells' aspect, and the label a definition gives its cell.
#include "symbols/grid/symbol_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "database/drawing/drawing_header.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/symbols/symbol_preview.h"
#include "database/testing/symbol_fixture.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace symbol_grid_test {

// A grid area of 300 x 200 device units: with 3 columns and 2 rows every cell is square.
class SymbolGridTest : public ::testing::Test {
 protected:
  SymbolGridTest() {
    Sys().screenAreas[kAreaSidePanel] = TRect16{400, 0, 700, 200};
    SymbolGlobals().SetGridColumns(3);
    SymbolGlobals().SetGridRows(2);
    AllocSymbolListBuffer();
  }
  ~SymbolGridTest() override { EXPECT_EQ(CheckDrawingStore(), kCheckSound); }
  void AddString(TEntityAddress definition, std::string_view name, std::string_view value) {
    TSymbolDefRecord def = testing::TSymbolFixture::Def(definition);
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = TShortString(name);
    a.str = TShortString(value);
    ASSERT_TRUE(AddAttribute(a, def.attrHead, def.attrTail));
    ASSERT_TRUE(WriteSymbolDef(def));
  }
  std::string Label(int n) {
    std::string s = GetSymbolListLine(n).Str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  testing::TSymbolFixture s;
};

TEST_F(SymbolGridTest, CellsCountFromTheY2SideAndPointsFindThem) {
  TVec3 low, high;
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(SymbolGridCell(n, low, high));
    EXPECT_FLOAT_EQ(low.y, 110);  // the row at y2, inset by a tenth of the cell
    EXPECT_FLOAT_EQ(high.y, 190);
    EXPECT_FLOAT_EQ(low.x, 400 + 100 * n + 10);
  }
  ASSERT_TRUE(SymbolGridCell(4, low, high));
  EXPECT_FLOAT_EQ(low.y, 10);
  EXPECT_EQ(GridCellAtDevice((low.x + high.x) / 2, (low.y + high.y) / 2), 4);
  EXPECT_EQ(GridCellAtDevice(650, 150), 2);
  EXPECT_EQ(GridCellAtDevice(399, 50), -1);  // left of the grid
  EXPECT_EQ(GridCellAtDevice(701, 50), -1);
  EXPECT_FALSE(SymbolGridCell(6, low, high));
  EXPECT_FALSE(SymbolGridCell(-1, low, high));
}

TEST_F(SymbolGridTest, ExtentsAreWidenedToTheCellsAspectFromTheirMinimumCorner) {
  struct Case {
    TVec3 min, max;
    bool drawable;
    TVec3 fitted;
  };
  const Case cases[] = {
      {{0, 0, 0}, {400, 100, 0}, true, {400, 400, 0}},    // wide: the height grows
      {{-50, 10, 0}, {50, 410, 0}, true, {350, 410, 0}},  // tall: the width grows
      {{0, 0, 0}, {0.5f, 30, 0}, true, {30, 30, 0}},      // only the height counts
      {{0, 0, 0}, {0.5f, 0.5f, 0}, false, {0.5f, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    TVec3 max = c.max;
    EXPECT_EQ(FitExtentsToCell(c.min, max), c.drawable);
    EXPECT_FLOAT_EQ(max.x, c.fitted.x);
    EXPECT_FLOAT_EQ(max.y, c.fitted.y);
  }
}

TEST_F(SymbolGridTest, TheLabelIsTheFirstAttributeAfterTheVersionOrTheName) {
  const TEntityAddress named = s.Define("DOORS\\D1");
  AddString(named, "SYMVERSION", "1");
  AddString(named, "longname1", "DOORS\\D1");
  const TEntityAddress described = s.Define("DOORS\\D2");
  AddString(described, "SYMVERSION", "1");
  AddString(described, "POPIS", "Dveře jednokřídlé");
  const TEntityAddress plain = s.Define("DOORS\\D3");
  s.AddMember(plain, s.Line(0, 0));
  TSymbolDefRecord def = testing::TSymbolFixture::Def(named);
  def.max = {100, 100, 0};
  EXPECT_EQ(DrawSymbolTile(def, 0, kTileDrawn), 0);
  def = testing::TSymbolFixture::Def(described);
  def.max = {100, 100, 0};
  EXPECT_EQ(DrawSymbolTile(def, 1, kTileDrawn), 0);
  def = testing::TSymbolFixture::Def(plain);
  def.max = {100, 100, 0};
  EXPECT_EQ(DrawSymbolTile(def, 2, kTileDrawn), 0);
  EXPECT_EQ(DrawSymbolTile(def, 6, kTileDrawn), kTileNoCell);
  EXPECT_EQ(Label(0), "DOORS\\D1");
  EXPECT_EQ(Label(1), "Dveře jednokřídlé");
  EXPECT_EQ(Label(2), "DOORS\\D3");
}

}  // namespace symbol_grid_test
}  // namespace
}  // namespace kv
