#include "links/commands/numbered_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/polylines/outline_input.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/path_chains.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/ports/root_menu.h"
#include "engine/testing/global_command_fakes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {
namespace numbered_commands_test {


// Declaring one of these in a test is enough to let command 27 through to mode 330.
class PlotterThere final : public testing::TPortFake<TPlotterSetupPort> {
 public:
  bool PlotterConfigured() override { return true; }
};

// Every test runs the numbered command mode in the engine harness on a new drawing; the modes the
// commands call are stand-ins that note their number and the block they were handed, and leave.
class NumberedCommandsTest : public testing::TConstructionFixture {
 protected:
  NumberedCommandsTest() {
    Fresh();
    fakes_.emplace();
    RegisterNumberedCommandMode();
  }
  // The fakes go before the base fixture is torn down.
  ~NumberedCommandsTest() override { fakes_.reset(); }

  // Replaces `mode` by a stand-in that notes it (with the switch of the architecture setting as it
  // stood then) and leaves; `act` runs on its block first.
  void Spy(std::int16_t mode, std::function<void(void*)> act = {}) {
    // The earlier registration goes first, because a test may spy on one mode repeatedly: commands
    // 21, 62 and 70 all call 536.
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void*>(
                           [this, mode, act](char&, void* io) {
                             reached.push_back(mode);
                             switchable.push_back(BuildingModeSwitchable());
                             if (act) act(io);
                             return kModeLeave;
                           },
                           [](char&, void*) { return kModeLeave; }));
  }
  void RunCommand(int n) {
    // The block is a fixture member, so its address stays valid when Run returns with the mode
    // still waiting for input, as in the polyline test.
    block.word = static_cast<std::int16_t>(n);
    h().Run(kNumberedCommandMode, &block);
  }

  TMode3003Request block;
  std::vector<std::int16_t> reached;
  std::vector<std::uint8_t> switchable;

  struct TFakes {
    testing::FakeLayerDisplay layerDisplay;
    testing::FakeLayerShell layerShell;
    testing::FakeEditDisplay editDisplay;
    testing::FakeLayerStatus layerStatus;
    testing::FakeGlobalView view;
  };
  std::optional<TFakes> fakes_;
};

// A gap in the table would read 0, so "not 0" accepts both a mode number and kCommandActs (-1).
TEST(NumberedCommandTable, EveryNumberFromOneTo135DoesSomething) {
  for (int n = 1; n <= kNumberedCommandCount; ++n) EXPECT_NE(NumberedCommandMode(n), 0) << n;
  for (int n : {0, -1, 136, 999}) EXPECT_EQ(NumberedCommandMode(n), 0) << n;
  EXPECT_EQ(NumberedCommandMode(133), 603) << "the reference-drawing insertion";
  EXPECT_EQ(NumberedCommandMode(118), kCommandActs);
}

TEST_F(NumberedCommandsTest, EachPlainNumberCallsItsModeAndLeavesWhenItReturns) {
  for (int n = 1; n <= kNumberedCommandCount; ++n) {
    const std::int16_t mode = NumberedCommandMode(n);
    // Acting numbers name no mode that could be spied on from the table.
    if (mode == kCommandActs) continue;
    // The whole list is compared below, so a second call or a call left over from the previous
    // number would fail.
    reached.clear();
    Spy(mode);
    RunCommand(n);
    EXPECT_EQ(reached, std::vector<std::int16_t>{mode}) << n;
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << n << ": back at the root";
  }
}

TEST_F(NumberedCommandsTest, ZeroAndNumbersAbove135LeaveAtOnce) {
  // 0 and 136 are the nearest numbers outside the range; 500 is a mode in the table but no command
  // number.
  for (int n : {0, 136, 500}) {
    RunCommand(n);
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << n;
  }
  // Numbers out of range leave silently, unlike command 34, which is told as unknown.
  EXPECT_TRUE(h().InfoTexts().empty());
}

TEST_F(NumberedCommandsTest, CommandsThatChooseTheirMode) {
  struct TCase {
    int command;
    bool architecture;
    std::int16_t mode;
    std::int16_t planeKind;  // 0: not looked at
  };
  // Command 11 stands twice because the setting decides its mode: 390 without architecture, 1110
  // with it. Commands 88 to 95 come in pairs that share a mode and differ only in the plane kind,
  // 1 or 2.
  const TCase cases[] = {
      {7, false, 1119, 0},  {11, false, 390, 0},   {11, true, 1110, 0},  {71, false, 1007, 0},
      {88, false, 1012, 1}, {89, false, 1012, 2},  {90, false, 1010, 1}, {91, false, 1010, 2},
      {92, false, 1011, 1}, {93, false, 1011, 2},  {94, false, 1015, 1}, {95, false, 1015, 2},
      {108, true, 1119, 0}, {109, true, 1140, 0},  {110, true, 1105, 0}, {111, true, 1106, 0},
      {112, true, 1139, 0}, {113, true, 1138, 0},  {114, true, 1109, 0}, {115, true, 1123, 0},
      {116, true, 1135, 0}, {117, true, 1141, 0},  {125, false, 104, 0},
  };
  for (const TCase& c : cases) {
    reached.clear();
    switchable.clear();
    ViewState().SetBuildingMode(c.architecture);
    Sys().cursorPoint[0] = 12;
    Sys().cursorPoint[1] = 34;
    // Declared inside the loop, so a block that was never looked at leaves them empty and the
    // comparison fails instead of matching a value from the case before.
    std::optional<float> pointX;
    std::optional<std::int16_t> word;
    std::optional<std::int32_t> layerWord;
    // The block's type depends on the mode, so io is cast only for the four modes whose block is
    // checked.
    Spy(c.mode, [&](void* io) {
      if (c.mode == 1119) pointX = static_cast<TIdentifyRequest*>(io)->point[0];
      if (c.mode == 1105) pointX = static_cast<TMode1105Request*>(io)->point[0];
      if (c.mode == 104) word = static_cast<TMode104Request*>(io)->word;
      if (c.mode == 1007) layerWord = static_cast<TMode1007Request*>(io)->value;
    });
    // Starting from 1 makes both steps of command 11 visible: 0 inside the called mode, 1 again
    // afterwards.
    SetBuildingModeSwitchable(1);
    RunCommand(c.command);
    EXPECT_EQ(reached, std::vector<std::int16_t>{c.mode}) << c.command;
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << c.command;
    if (c.planeKind != 0) {
      EXPECT_EQ(ViewState().PlaneKind(), c.planeKind) << c.command;
    }
    if (c.mode == 1119 || c.mode == 1105) {
      EXPECT_EQ(pointX, 12.0f) << c.command << ": at the last cursor point";
    }
    if (c.mode == 104) {
      EXPECT_EQ(word, 0);
    }
    if (c.mode == 1007) {
      const TEntityAddress layer = DrawingSettings().CurrentLayer();
      // The layer address travels as one 32-bit word, block in the low half and offset in the high
      // half: block 2, offset 5 gives 2 + 5 * 65536 = 327682. Going through uint16_t first keeps a
      // negative half from spreading its sign bits into the other.
      EXPECT_EQ(layerWord, static_cast<std::int32_t>(static_cast<std::uint16_t>(layer.block) |
                                                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(layer.offset))
                                                         << 16));
    }
    if (c.command == 11) {
      EXPECT_EQ(switchable, std::vector<std::uint8_t>{0}) << "held while the walls run";
      EXPECT_EQ(BuildingModeSwitchable(), 1) << "given back on return";
    }
  }
}

TEST_F(NumberedCommandsTest, ArchitectureCommandsNeedTheArchitectureSetting) {
  ViewState().SetBuildingMode(false);
  for (int n = 108; n <= 117; ++n) {
    // Each number is judged by its own message alone. The harness shows a message as its number in
    // braces, so "{6240}" is kArchitectureOffMessage.
    h().ClearShown();
    RunCommand(n);
    EXPECT_EQ(h().InfoTexts(), std::vector<std::string>{"{6240}"}) << n;
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << n;
  }
}

TEST_F(NumberedCommandsTest, PlottingNeedsAPlotter) {
  // Spied on before the first run, so the empty list proves that the command stopped ahead of mode
  // 330.
  Spy(330);
  RunCommand(27);
  EXPECT_EQ(h().InfoTexts(), std::vector<std::string>{"{2060}"});
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  PlotterThere plotter;
  RunCommand(27);
  EXPECT_EQ(reached, std::vector<std::int16_t>{330});
}

TEST_F(NumberedCommandsTest, SwitchesFlipAndSay) {
  // The starting state is read, not assumed; two runs of 121 must bring it back.
  const bool hatching = DrawingSettings().Byte(settings_at::kHatchingSwitch) != 0;
  RunCommand(121);
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kHatchingSwitch) != 0, !hatching);
  RunCommand(121);
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kHatchingSwitch) != 0, hatching);
  RunCommand(122);
  RunCommand(131);
  const std::vector<std::string> infos = h().InfoTexts();
  // Four commands ran, but only three messages are expected.
  ASSERT_EQ(infos.size(), 3u);
  // The message names the new state: if hatching was on, the first flip tells 1347 (off) and the
  // second 1346 (on).
  EXPECT_EQ(infos[0], hatching ? "{1347}" : "{1346}");
  EXPECT_EQ(infos[1], hatching ? "{1346}" : "{1347}");
  // The starting state of this switch is not read, so either message passes.
  EXPECT_TRUE(infos[2] == "{6591}" || infos[2] == "{6592}") << infos[2];
  EXPECT_EQ(fakes_->view.calls, std::vector<std::string>{"pane 6000"});
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
}

TEST_F(NumberedCommandsTest, CommandsOfLaterLinksAreToldAsUnknown) {
  for (int n : {34}) {
    h().ClearShown();
    RunCommand(n);
    EXPECT_EQ(h().InfoTexts(), std::vector<std::string>{"{1366}" + std::to_string(n)}) << n;
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << n;
  }
}

TEST_F(NumberedCommandsTest, LineTypeAndColourGoToTheCurrentStyle) {
  // The list answers a page change first, then item 4; the colour input answers 9.
  int listCalls = 0;
  // The first call reports a page change (kind 1) and the second a choice (kind 0). Item 4 is
  // answered both times, so it is the two entries in reached that prove the list was asked again.
  Spy(509, [&](void* io) {
    auto* b = static_cast<TListPickRequest*>(io);
    b->resultKind = listCalls++ == 0 ? 1 : 0;
    *b->answer = 4;
  });
  Spy(508, [](void* io) { *static_cast<TColourRequest*>(io)->colour = 9; });
  // The starting values differ from the answers 4 and 9, so a command that stored nothing would
  // fail.
  CurrentEntityStyle().linetype = 1;
  CurrentEntityStyle().color = 2;
  RunCommand(126);
  EXPECT_EQ(reached, (std::vector<std::int16_t>{509, 509})) << "a page change asks again";
  EXPECT_EQ(CurrentEntityStyle().linetype, 4);
  RunCommand(127);
  EXPECT_EQ(CurrentEntityStyle().color, 9);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});

  // Key 20 leaves the list without a change.
  Spy(509, [](void* io) {
    auto* b = static_cast<TListPickRequest*>(io);
    b->resultKind = 2;
    *b->answer = 20;
  });
  // The line type is still 4 from the run before; taking the answer without looking at the result
  // kind would make it 20.
  RunCommand(126);
  EXPECT_EQ(CurrentEntityStyle().linetype, 4);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
}

TEST_F(NumberedCommandsTest, PolylineLoopStoresEachPolylineAsOneUndoStep) {
  RegisterOutlineInputModes();
  RunCommand(118);
  Points({{0, 0}, {100, 0}, {100, 50}});
  // The back key ends the polyline under way and the loop asks for the next one, so no second
  // RunCommand is needed.
  h().Key(kBackKey);
  Points({{200, 0}, {300, 0}});
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames().size(), 4u) << "the next polyline is asked at once";
  EXPECT_EQ(h().Frames()[2], kOutlineInputMode);
  // One point: the first Shift+F10 drops it, the second ends the loop.
  Points({{0, 100}});
  h().Keys({kBackKey, kBackKey});
  h().Run();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  std::vector<TEntityRecord> lines;
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::polyline) lines.push_back(r);
  // The single point dropped at the end must leave no entity behind, so two polylines remain, in
  // the order drawn: three points, then two.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(CountPathVertices(lines[0].firstVertex), 3);
  EXPECT_EQ(CountPathVertices(lines[1].firstVertex), 2);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3875)));
  // If the whole loop were one undo step, this would take both polylines and leave 0.
  Undo();
  int left = 0;
  for (const TEntityRecord& r : Entities()) left += r.type == TEntityType::polyline;
  EXPECT_EQ(left, 1) << "one undo takes one polyline";
}

}  // namespace numbered_commands_test
}  // namespace
}  // namespace kv
