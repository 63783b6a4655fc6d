// Changing dimensions (314) through the engine: the marks of the menus, the changes a selection
// gets, the text moved, and the settings put back whatever happened to the drawing meanwhile.
#include "annotation/dimensions/change_dimensions.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/testing/dimension_drawing.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace change_dimensions_test {

class ChangeDimensions : public testing::TDimensionToolDrawing {
 protected:
  ChangeDimensions() {
    selection = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(selection);
  }
  ~ChangeDimensions() override { testing::SelectionStandIn() = nullptr; }

  // A horizontal dimension from (x, 0) to (x + 100, 0), its line at y.
  TEntityRecord AddDimension(float x, float y) {
    TEntityRecord r;
    InitLinearDimension(r, V(x, 0), V(x + 100, 0), V(x, y));
    return Add(r);
  }
  TEntityRecord Read(const TEntityRecord& r) {
    TEntityRecord back;
    EXPECT_TRUE(ReadEntity(back, r.addr));
    return back;
  }

  testing::TSelectionStandIn selection;
};

TEST_F(ChangeDimensions, TheThreeWayKeyOfTheMenus) {
  struct TCase {
    const char* name;
    std::uint8_t mark, setting, value;
    std::uint8_t wantMark, wantSetting;
    bool told;
  };
  const TCase cases[] = {
      {"unmarked: marked and set", 0, 0, 1, 1, 1, true},
      {"marked with the value: unmarked, the value stays", 1, 1, 1, 0, 1, false},
      {"marked with another value: set, still marked", 1, 1, 0, 1, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    S().SetByte(settings_at::kDimTextAbove, c.setting);
    std::uint8_t mark = c.mark;
    h.ClearShown();
    MarkRadio(c.value, mark, settings_at::kDimTextAbove, Msg(709));
    EXPECT_EQ(mark, c.wantMark);
    EXPECT_EQ(S().Byte(settings_at::kDimTextAbove), c.wantSetting);
    EXPECT_EQ(h.InfoTexts().size(), c.told ? 1u : 0u);
  }
}

// The same through the text menu's keys: what the setting becomes, and whether the dimension
// selected afterwards takes it.
TEST_F(ChangeDimensions, TheTextAboveKeysMarkAndSet) {
  struct TCase {
    const char* name;
    int second;          // the key after Shift+F2
    bool above;          // the dimension's text above before
    std::uint8_t during; // the setting in the menu
    bool after;          // the dimension's
  };
  const TCase cases[] = {
      {"Shift+F2 twice: unmarked, the value stays 1", 12, false, 1, false},
      {"Shift+F2, Shift+F3: 0 and marked", 13, true, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    S().SetFlag(settings_at::kDimTextAbove, false);
    TEntityRecord r;
    InitLinearDimension(r, V(0, 0), V(100, 0), V(0, 50));
    r.dmtad = c.above;
    r = Add(r);
    selection.picks = {r.addr};
    Key(8);
    Key(12);
    Key(c.second);
    h.Run(kChangeDimensionsMode);
    EXPECT_EQ(S().Byte(settings_at::kDimTextAbove), c.during);
    Key(20);
    h.Point(0, 0);
    Key(20);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(Read(r).dmtad, c.after);
  }
}

TEST_F(ChangeDimensions, ASelectionGetsTheMarkedTextPlacementOneUndoStepPerDimension) {
  S().SetFlag(settings_at::kDimTextAbove, false);
  const TEntityRecord a = AddDimension(0, 50), b = AddDimension(200, 50);
  TEntityRecord text;
  InitEntityRecord(text, TEntityType::chars);
  text.txt = "X";
  text = Add(text);
  ASSERT_FALSE(a.dmtad);
  selection.picks = {a.addr, b.addr, text.addr};
  Key(8);   // the text menu
  Key(12);  // text above the line
  Key(20);
  h.Point(0, 0);  // the selection
  Key(20);
  h.Run(kChangeDimensionsMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Read(a).dmtad);
  EXPECT_TRUE(Read(b).dmtad);
  EXPECT_EQ(Read(a).dmpt3.y, a.dmpt3.y);  // nothing unmarked changes
  EXPECT_EQ(selection.prompts.front(), Msg(1025));
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3253)));
  const std::vector<std::string> infos = h.InfoTexts();
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back().substr(0, 1), "2");
  EXPECT_FALSE(S().Flag(settings_at::kDimTextAbove));  // the setting of new dimensions is back
  Undo();
  EXPECT_FALSE(Read(b).dmtad);
  EXPECT_TRUE(Read(a).dmtad);
  Undo();
  EXPECT_FALSE(Read(a).dmtad);
}

// A dimension third in its baseline, its line three increments of 768 out: with 500 its line stands
// 1500 out and its first gap, past the lines of the two before it, shrinks by 2 x 268.
TEST_F(ChangeDimensions, ANewIncrementMovesTheLineAndTheGap) {
  TEntityRecord r;
  InitLinearDimension(r, V(0, 0), V(100, 0), V(0, 3 * 768));
  r.dminc = 3;
  r.dmdli = 768;
  r.dmexo2 = 2000;
  r = Add(r);
  selection.picks = {r.addr};
  Key(9);  // the line menu
  Key(9);  // the increment, typed in metres: 500 units
  h.Text("0.396875");
  Key(20);
  h.Point(0, 0);
  Key(20);
  h.Run(kChangeDimensionsMode);
  const TEntityRecord back = Read(r);
  EXPECT_NEAR(back.dmpt3.y, 1500, 1e-2);
  EXPECT_NEAR(back.dmexo2, 2000 - 536, 1e-2);
  EXPECT_NEAR(back.dmdli, 500, 1e-2);
  EXPECT_EQ(S().Real(settings_at::kDimBaselineIncrement), 768);
}

// Only what the menus set is put back: a layer made current meanwhile (by a transparent command)
// stays current.
TEST_F(ChangeDimensions, LeavingPutsBackTheMenusSettingsAndNothingElse) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    TDrawingSettings before = S();
    Key(8);
    Key(14);  // the text offset
    h.Text("77");
    Key(6);
    Key(20);
    Key(9);
    Key(1);  // no first extension line
    Key(14);  // limits
    Key(16);
    h.Text("5");
    Key(20);
    Key(10);
    Key(2);  // oblique ticks
    Key(5);
    h.Text("3");
    h.Run(kChangeDimensionsMode);
    EXPECT_NE(S().Real(settings_at::kDimTextOffset), before.Real(settings_at::kDimTextOffset));
    EXPECT_EQ(S().Short(settings_at::kDimTickKind), 1);
    S().SetCurrentLayer(h.layers[1]);
    if (cancel) {
      h.Key(kKeyCtrlC);
    } else {
      Key(20);
      Key(20);
    }
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(AddressKey(S().CurrentLayer()), AddressKey(h.layers[1]));
    before.SetCurrentLayer(h.layers[1]);
    EXPECT_EQ(std::memcmp(before.bytes, S().bytes, sizeof before.bytes), 0);
    S().SetCurrentLayer(h.layers[0]);
  }
}

TEST_F(ChangeDimensions, ATextMovedOrGivenBackItsPlace) {
  TEntityRecord r = AddDimension(0, 50);
  Key(12);          // move a text
  h.Point(50, 50);  // the dimension
  Key(1);           // turned by the angle step
  h.Text("90");     // a quarter turn
  h.Point(30, 80);
  h.Run(kChangeDimensionsMode);
  TEntityRecord back = Read(r);
  EXPECT_NEAR(back.dmtxtpt.x, 30, 1e-3);
  EXPECT_NEAR(back.dmtxtpt.y, 80, 1e-3);
  EXPECT_NEAR(std::remainder(double{back.dmtang}, 2 * Pi), HalfPi, 1e-5);
  EXPECT_TRUE(back.dmman);
  EXPECT_TRUE(back.dmtad);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3897)));
  // The reset switch: picked, the dimension takes its automatic text place at once.
  Key(1);  // the reset switch
  h.Point(50, 50);
  Key(20);
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(Read(r).dmman);
}

}  // namespace change_dimensions_test
}  // namespace
}  // namespace kv
