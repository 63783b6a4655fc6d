/*
 * Checks the list buffer from before its allocation to after its release, and the cell numbering
 * against a table of windows and points. Each test makes its own context first, since buffer and
 * grid are both context state.
 */
#include "database/symbols/symbol_preview.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

TEST(SymbolPreviewTest, TheListBufferHas250LinesOf80Characters) {
  testing::FreshContext context;
  EXPECT_EQ(GetSymbolListLine(0), "");
  SetSymbolListLine(0, "nothing to hold it");
  ASSERT_TRUE(AllocSymbolListBuffer());
  const std::string blank(80, ' ');
  EXPECT_EQ(GetSymbolListLine(0), blank);
  EXPECT_EQ(GetSymbolListLine(249), blank);
  SetSymbolListLine(3, "okno.sym");
  SetSymbolListLine(249, std::string(100, 'x'));
  SetSymbolListLine(-1, "outside");
  SetSymbolListLine(250, "outside");
  EXPECT_EQ(GetSymbolListLine(3), "okno.sym" + std::string(72, ' '));
  EXPECT_EQ(GetSymbolListLine(249), std::string(80, 'x'));
  EXPECT_EQ(GetSymbolListLine(250), "");
  EXPECT_EQ(GetSymbolListLine(-1), "");
  EXPECT_EQ(GetSymbolListLine(2), blank);
  ClearSymbolListBuffer();
  EXPECT_EQ(GetSymbolListLine(3), blank);
  FreeSymbolListBuffer();
  EXPECT_EQ(GetSymbolListLine(3), "");
  ClearSymbolListBuffer();
}

// Cells are counted from the top row; only the left edge is tested.
TEST(SymbolPreviewTest, PointsToGridCells) {
  testing::FreshContext context;
  struct Case {
    TVec3 min, max;
    std::int16_t nx, ny;
    TVec3 point;
    int cell;
  };
  // For (25, 35) in the window from (10, 10) to (50, 40) a cell is 10 by 10, so the column is 1,
  // the row from the bottom 2, and the cell 4 x (3 - 2 - 1) + 1 = 1. The point at x = 45 gets
  // column 4 and so 4 x 1 + 4 = 8, which is also the number of the bottom row's first cell.
  for (const Case& c : std::vector<Case>{
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {0, 15, 0}, -1},       // on the left edge
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {-5, 15, 0}, -1},
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {1, 29, 0}, 0},        // top left
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {39, 1, 0}, 11},       // bottom right
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {15, 15, 0}, 5},
           {{10, 10, 0}, {50, 40, 0}, 4, 3, {25, 35, 0}, 1},
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {45, 15, 0}, 8},       // right of the window: not tested
           {{0, 0, 0}, {0, 30, 0}, 4, 3, {5, 15, 0}, -1},        // no width: no cell
           {{0, 0, 0}, {40, 0, 0}, 4, 3, {5, 15, 0}, -1},        // no height
           {{0, 0, 0}, {40, 30, 0}, 4, 3, {3e38f, 15, 0}, -1},   // beyond any cell number
       }) {
    TSymbolPreviewGrid& grid = SymbolPreviewGrid();
    grid.min = c.min;
    grid.max = c.max;
    grid.nx = c.nx;
    grid.ny = c.ny;
    EXPECT_EQ(PointToGridCell(c.point), c.cell) << c.point.x << " " << c.point.y;
  }
}

}  // namespace
}  // namespace kv
