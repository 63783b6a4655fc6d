// Writing a confirmed data sheet back: a wall's thickness moving its axis and its openings, a group
// change touching only what was typed, an opening resized at its anchor and kept inside its wall,
// and one undo step per element.
#include "walls/data_sheet/sheet_updates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "database/access/element_values.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "foundation/text/text_builders.h"
#include "walls/data_sheet/sheet_fill.h"
#include "walls/testing/sheet_lengths.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace sheet_updates_test {

using testing::Fresh;
using testing::TWallFixture;

std::string Len(double x) { return testing::SheetLength(x); }

class SheetUpdates : public ::testing::Test {
 protected:
  SheetUpdates() { NewDataSheet(sheet, &formats, 1); }
  // The sheet filled from the element, then item n typed as the editor reads it back.
  void Fill(const TEntityRecord& e) { FillDataSheet(*sheet, Fresh(e)); }
  void Type(int n, const std::string& text) {
    TDataSheetItem& item = sheet->Items[static_cast<std::size_t>(n - 1)];
    item.Value = text;
    item.Changed = item.Value != item.Initial ? 1 : 0;
  }
  TWallFixture d;
  TFieldFormatTable formats{};
  std::unique_ptr<TDataSheet> sheet;
};

// Thickness 20 to 30 with the ExCenter +10 and item 8 emptied: the ExCenter becomes +15, the axes
// of the wall and its opening move +5 across, the opening's depth is limited to 30; undone whole.
TEST_F(SheetUpdates, AThickerWallKeepsItsFaceAndCarriesItsOpenings) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  wall.ExCenter = 10;
  UpdateEntity(wall);
  TEntityRecord opening = TWallFixture::Opening(wall, 4, 200, 100);
  opening.Depth = 40;
  opening = d.AddItem(wall, opening);
  Fill(wall);
  Type(26, Len(30));
  Type(8, "");
  // The journal names the wall by its number: it has one before the dump.
  EnsureEntityNumber(wall);
  const std::string before = testing::DumpDrawing();
  const float dis0 = Fresh(wall).Bound.dis, openingDis0 = Fresh(opening).Bound.dis;
  UpdateWallFromSheet(wall, *sheet);
  const TEntityRecord w = Fresh(wall), o = Fresh(opening);
  EXPECT_FLOAT_EQ(w.Bound.width, 30);
  EXPECT_FLOAT_EQ(w.ExCenter, 15);
  EXPECT_NEAR(w.Bound.dis - dis0, 5, 1e-4);
  EXPECT_NEAR(o.Bound.dis - openingDis0, 5, 1e-4);
  EXPECT_FLOAT_EQ(o.Depth, 30);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// A group change in which only the height was typed: the heights change, nothing else.
TEST_F(SheetUpdates, AGroupChangeOfTheHeightChangesOnlyHeights) {
  TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord b = d.AddWall(TWallFixture::AlongX(0, 1000, 40));
  b.Bound = OffsetAxis(b.Bound, 500);
  b.ExCenter = -20;
  UpdateEntity(b);
  Fill(a);
  PrepareGroupDataSheet(*sheet, Fresh(a));
  for (TDataSheetItem& item : sheet->Items) item.Initial = item.Value = "", item.Changed = 0;
  Type(12, Len(300));
  for (TEntityRecord* wall : {&a, &b}) {
    const TEntityRecord was = Fresh(*wall);
    UpdateWallFromSheet(*wall, *sheet);
    const TEntityRecord now = Fresh(*wall);
    EXPECT_FLOAT_EQ(now.Bound.hite - now.Bound.base, 300);
    EXPECT_FLOAT_EQ(now.Bound.base, was.Bound.base);
    EXPECT_FLOAT_EQ(now.Bound.width, was.Bound.width);
    EXPECT_FLOAT_EQ(now.ExCenter, was.ExCenter);
    EXPECT_FLOAT_EQ(now.Bound.dis, was.Bound.dis);
  }
}

// 90 to 120: a point beyond the end keeps the end, inside keeps the centre, before the start keeps
// the start; at a wall's end the opening is moved back inside; wider than its wall it is refused.
TEST_F(SheetUpdates, AnOpeningIsResizedAtItsAnchorInsideItsWall) {
  const TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  const struct {
    const char* name;
    float back, x, width;
    bool ok;
    float wantBack, wantFront;
  } cases[] = {
      {"end kept", 400, 600, 120, true, 370, 490},
      {"centre kept", 400, 440, 120, true, 385, 505},
      {"start kept", 400, 300, 120, true, 400, 520},
      {"end of the wall", 900, 950, 120, true, 880, 1000},
      {"start of the wall", 0, 45, 120, true, 0, 120},
      {"wider than the wall", 400, 440, 1200, false, 400, 490},
  };
  for (const auto& c : cases) {
    TEntityRecord o = TWallFixture::Opening(wall, 4, c.back, 90);
    const TVec3 p = AxisLocalToWorld(o.Bound, {o.Bound.dis, c.x, 0});
    EXPECT_EQ(ResizeOpeningAtPoint(o, wall, p, c.width), c.ok) << c.name;
    EXPECT_NEAR(o.Bound.back, c.wantBack, 1e-3) << c.name;
    EXPECT_NEAR(o.Bound.front, c.wantFront, 1e-3) << c.name;
  }
}

// Through the update: the typed width needs a point, the opening takes it there, one undo step.
TEST_F(SheetUpdates, AnOpeningsTypedWidthIsAppliedAtThePoint) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord opening = d.AddItem(wall, TWallFixture::Opening(wall, 4, 400, 90));
  Fill(opening);
  EXPECT_FALSE(OpeningNeedsAnchor(Fresh(opening), *sheet));
  Type(18, Len(120));
  Type(12, Len(150));
  ASSERT_TRUE(OpeningNeedsAnchor(Fresh(opening), *sheet));
  EnsureEntityNumber(wall);
  const std::string before = testing::DumpDrawing();
  const TEntityRecord o0 = Fresh(opening);
  const TVec3 p = AxisLocalToWorld(o0.Bound, {o0.Bound.dis, 600, 0});
  ASSERT_TRUE(UpdateOpeningFromSheet(opening, *sheet, true, p));
  const TEntityRecord o = Fresh(opening);
  EXPECT_NEAR(o.Bound.back, 370, 1e-3);
  EXPECT_NEAR(o.Bound.front, 490, 1e-3);
  EXPECT_NEAR(o.Bound.hite - o.Bound.base, 150, 1e-3);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace sheet_updates_test
}  // namespace kv
