/*
 * Runs the toggle commands against a test drawing and judges them by what they leave behind: the
 * current style, layer records, settings values, the entity count and the texts on the info line.
 * Most commands are called directly, while the display switches and the layer order run as modes
 * 549 and 585 on scripted keys. Style, settings and switch values come from shared accessors, so
 * the step tests set their starting value and the switch tests compare with the value read
 * beforehand.
 */
#include "engine/commands/toggle_commands.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/testing/fake_ports.h"
#include "database/records/entity_record.h"
#include "database/undo/undo_journal.h"
#include "engine/prompts/point_input.h"
#include "engine/testing/choice_fixture.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

using testing::TChoiceHarness;

class ToggleCommandsTest : public ::testing::Test {
 protected:
  // The harness member is built before this body runs and destroyed after the destructor's body,
  // so the journals are opened and closed while it exists.
  ToggleCommandsTest() {
    InitUndoJournals();
    ClearUndoJournals();
  }
  ~ToggleCommandsTest() override { CloseUndoJournals(); }
  TChoiceHarness h;

  int EntityCount() { return static_cast<int>(h.Chain(h.layers[0]).size()); }
  TEntityAddress AddStyledLine(float x, std::int16_t lineType) {
    TEntityRecord r = h.Line(x, 0);
    // AddEntity takes its style as a separate argument, so the wanted line type is put into the
    // record afterwards and stored with UpdateEntity.
    AddEntity(r, CurrentEntityStyle(), h.layers[0]);
    r.linetype = lineType;
    UpdateEntity(r);
    return r.addr;
  }
};

TEST_F(ToggleCommandsTest, LineTypeStepsWrapAtBothEnds) {
  // Without a line-type file the built-in types 1 to 4 are all there are.
  struct Case {
    std::int16_t from;
    bool up;
    std::int16_t to;
  };
  for (const Case c : {Case{1, false, 4}, Case{4, true, 1}, Case{2, true, 3}, Case{3, false, 2}}) {
    CurrentEntityStyle().linetype = c.from;
    StepLineType(c.up);
    EXPECT_EQ(CurrentEntityStyle().linetype, c.to) << c.from << (c.up ? " up" : " down");
  }
  EXPECT_EQ(h.InfoTexts().back(), "{139}{137}.");
}

TEST_F(ToggleCommandsTest, WidthAndLayerColourStepWithinTheirRanges) {
  // Width 1 is the lower end and does not wrap: a step down leaves 1, and the next step up gives
  // 2.
  CurrentEntityStyle().width = 1;
  StepLineWidth(false);
  EXPECT_EQ(CurrentEntityStyle().width, 1);
  StepLineWidth(true);
  EXPECT_EQ(CurrentEntityStyle().width, 2);
  EXPECT_EQ(h.InfoTexts().back(), "{910}2.");

  struct Case {
    std::int16_t from;
    bool up;
    std::int16_t to;
  };
  // Colours wrap within 1 to 15. From 255 a step up gives 1, not 256, so a colour above the range
  // comes back into it.
  for (const Case c : {Case{15, true, 1}, Case{1, false, 15}, Case{255, true, 1}, Case{7, true, 8}}) {
    TLayerRecord layer = h.Layer(h.layers[0]);
    layer.color = c.from;
    WriteLayer(layer);
    StepLayerColour(c.up);
    EXPECT_EQ(h.Layer(h.layers[0]).color, c.to) << c.from;
    EXPECT_EQ(CurrentEntityStyle().color, c.to);
  }
}

// The new kind is named on the info line and stays there, though the coordinate display that
// follows the kind empties the line while the heights are not shown.
TEST_F(ToggleCommandsTest, RelativeInputKindsBeyondThePlansFourAreRefused) {
  testing::FakeLayerShell shell;
  shell.clearsInfo = true;
  SetRelativeInputKind(2);
  EXPECT_EQ(h.InfoTexts().back(), "{980}");
  EXPECT_EQ(PointInputPreferences().relativeKind, 2);
  // Kind 4 is refused while 3D input is off and the earlier 2 stays; with 3D input on, the same
  // call is accepted.
  SetRelativeInputKind(4);
  EXPECT_EQ(PointInputPreferences().relativeKind, 2);
  SetPointInput3D(true);
  SetRelativeInputKind(4);
  SetPointInput3D(false);
  EXPECT_EQ(PointInputPreferences().relativeKind, 4);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"", "{980}", "{2719}", "", "{5644}"}));
}

TEST_F(ToggleCommandsTest, EachEraseIsAStepOfItsOwnThatUndoRestores) {
  for (float x : {0.f, 10.f, 20.f}) h.AddLine(h.layers[0], x);
  EraseLastEntity();
  EraseLastEntity();
  EXPECT_EQ(EntityCount(), 1);
  // Had the first erase's step stayed open, the second would have joined it.
  Undo();
  EXPECT_EQ(EntityCount(), 2);
  Undo();
  EXPECT_EQ(EntityCount(), 3);
}

TEST_F(ToggleCommandsTest, EraseOnAnEmptyLayerShowsMessageSixAndOpensNoStep) {
  EraseLastEntity();
  EraseLastGroup();
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{6}", "{6}"}));
  // Had a refused erase left a step open, this line and its erase would both join it, and one Undo
  // would leave 0 entities instead of 1.
  h.AddLine(h.layers[0], 0);
  EraseLastEntity();
  Undo();
  EXPECT_EQ(EntityCount(), 1);
}

TEST_F(ToggleCommandsTest, EraseLastGroupTakesTheWholeGroupInOneStep) {
  for (float x : {0.f, 10.f, 20.f}) h.AddLine(h.layers[0], x);
  EraseLastGroup();
  EXPECT_EQ(EntityCount(), 0);
  Undo();
  EXPECT_EQ(EntityCount(), 3);
}

TEST_F(ToggleCommandsTest, LineTypeSwitchRedrawsOnlyTypedEntitiesAndFlipsBack) {
  AddStyledLine(0, 1);
  AddStyledLine(10, 3);
  // Created after the lines are added, so that its calls come from the toggle alone.
  testing::FakeEchoDraw echo;
  const std::uint8_t before = DrawingSettings().Byte(settings_at::kLineTypesSwitch);
  ToggleLineTypes();
  EXPECT_NE(DrawingSettings().Byte(settings_at::kLineTypesSwitch), before);
  ASSERT_EQ(echo.calls.size(), 2u);  // the typed line erased and drawn; the solid one untouched
  ToggleLineTypes();
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kLineTypesSwitch), before);
  // The expected order depends on the starting state: a switch that was on reports 209 first, then
  // 208.
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{before ? "{209}" : "{208}", before ? "{208}" : "{209}"}));
}

TEST_F(ToggleCommandsTest, DisplaySwitchMenuFlipsAndLimitsItsWords) {
  Sys().displayListMode = kDisplayListActive;
  const std::uint8_t overshoot = DrawingSettings().Byte(settings_at::kOvershootSwitch);
  h.Key(kKeyF1 + 5);  // overshoot
  h.Key(kKeyShiftF1 + 7);  // the display list's menu
  h.Key(kKeyF1 + 3);
  h.Text("9");
  h.Run(549);
  EXPECT_NE(DrawingSettings().Byte(settings_at::kOvershootSwitch), overshoot);
  EXPECT_EQ(ToggleSwitchValues().listWord18, 4);
  // The run goes on inside the submenu that is still open; 9 was cut to 4, and 0 is now raised to
  // 1.
  h.Key(kKeyF1 + 3);
  h.Text("0");
  h.Run();
  EXPECT_EQ(ToggleSwitchValues().listWord18, 1);
  // One Back for the submenu and one for the menu above it, which leaves the root's frame alone.
  h.Keys({kBackKey, kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ToggleCommandsTest, LayerOrderKeysSetTheWord) {
  h.Key(kKeyF1 + 2);
  h.Run(585);
  EXPECT_EQ(DrawingSettings().Short(settings_at::kCurrentLayerOrder), 2);
  EXPECT_EQ(h.InfoTexts().back(), "{1775}");
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
