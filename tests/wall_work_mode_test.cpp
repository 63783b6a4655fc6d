// The wall work mode (mode 1140) driven by keys through the engine harness: which keys flip which
// wall display flags, with what messages and labels; every wall of the visible layers erased with
// the old flags and drawn with the new once; a break in the middle; the flags kept with the drawing.
// Then the same on the headless display: a wall with a door in its plain form and in outline mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/settings_repair.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/wall_items.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/wall_axis.h"
#include "walls/menus/wall_work_mode.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace wall_work_mode_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
// The point input the mode waits in.
constexpr std::int16_t kPointInputMode = 3;

// One call of the wall generator: the flags it was drawn with, erase (0) or draw (1), which wall.
struct TWallDraw {
  std::uint16_t flags;
  std::int16_t mode;
  TEntityAddress wall;
  bool operator==(const TWallDraw& o) const {
    return flags == o.flags && mode == o.mode && AddressKey(wall) == AddressKey(o.wall);
  }
};
std::vector<TWallDraw>& WallDraws() {
  static std::vector<TWallDraw> draws;
  return draws;
}
void RecordWallDraw(TDisplayContext& ctx, const TEntityRecord& wall, std::int16_t mode, TMarkerCallback,
                    TSegmentCallback, const TMat4&) {
  WallDraws().push_back({ctx.wallFlags, mode, wall.addr});
}

TEntityRecord PlanWall(TVec3 from, TVec3 to, float width) {
  to.z = 30;
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = InitAxis();
  MakeLineAxis(wall.Bound, from, to);
  wall.Bound.width = width;
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  return wall;
}

// Five walls on the visible first layer, a line between them, and a wall on a hidden layer: the
// redraw must meet the five alone.
class WallWorkModeTest : public ::testing::Test {
 protected:
  WallWorkModeTest() {
    InstallWallServices();
    RegisterWallModes();
    RegisterDrawGenerator(TEntityType::wall, RecordWallDraw);
    for (int i = 0; i < 5; ++i) {
      TEntityRecord w = PlanWall({0, i * 100.0f, 0}, {400, i * 100.0f, 0}, 20);
      EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), h.layers[0]));
      walls.push_back(w.addr);
      if (i == 2) h.AddLine(h.layers[0], 50, 50);
    }
    TEntityRecord hidden = PlanWall({0, 0, 0}, {0, 400, 0}, 20);
    EXPECT_TRUE(AddEntity(hidden, CurrentEntityStyle(), h.layers[1]));
    TLayerRecord layer = h.Layer(h.layers[1]);
    layer.Visible = false;
    WriteLayer(layer);
    WallDraws().clear();
  }
  ~WallWorkModeTest() override { InstallWallServicesPort(nullptr); }

  // Enters the mode with the flags, presses the keys, and forgets what entering showed.
  void Press(std::uint16_t flags, std::initializer_list<std::int16_t> keys) {
    ViewState().SetWallDisplayFlags(flags);
    h.Run(kWallWorkMode);
    h.ClearShown();
    WallDraws().clear();
    h.Keys(keys);
    h.Run();
  }
  // Each of the first n walls erased with the old flags, then drawn with the new.
  std::vector<TWallDraw> Redrawn(std::uint16_t from, std::uint16_t to, std::size_t n = 5) const {
    std::vector<TWallDraw> out;
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back({from, 0, walls[i]});
      out.push_back({to, 1, walls[i]});
    }
    return out;
  }

  testing::TEngineHarness h;
  std::vector<TEntityAddress> walls;
};

TEST_F(WallWorkModeTest, EachKeySwitchesItsBitsRedrawsEveryVisibleWallOnceAndSaysWhatItDid) {
  ASSERT_EQ(ViewState().WallDisplayFlags(), 0);  // a new drawing's
  const struct {
    std::uint16_t flags;
    int key;
    std::uint16_t now;
    const char* message;
  } cases[] = {
      {0, 1, 1, "{6009}"},    {1, 1, 0, "{6010}"},    {0x3e, 1, 0x3f, "{6009}"},
      {1, 2, 3, "{6011}"},    {3, 2, 1, "{6012}"},    {1, 3, 5, "{6013}"},
      {7, 3, 3, "{6014}"},    {1, 4, 9, "{6015}"},    {9, 4, 1, "{6016}"},
      // While the work mode is off the keys are not labelled but still act.
      {0, 2, 2, "{6011}"},    {8, 4, 0, "{6016}"},
      // Key 6 alternates the plan symbols (bit 4) and the faces without 3D symbols (bit 5).
      {0, 6, 16, "{6361}"},   {32, 6, 16, "{6361}"},  {16, 6, 32, "{6362}"},
      {48, 6, 32, "{6362}"},  {17, 6, 33, "{6362}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " key F" << c.key);
    Press(c.flags, {F(c.key)});
    EXPECT_EQ(ViewState().WallDisplayFlags(), c.now);
    EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(WallDraws(), Redrawn(c.flags, c.now));
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kWallWorkMode, kPointInputMode}));
    h.Keys({kBackKey});
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(WallWorkModeTest, OtherKeysAndPointsShowTheMenuAgainWithoutRedrawing) {
  Press(9, {F(5), F(7), ShiftF(1), 'a', testing::kEnterKey});
  h.Point(200, 150);
  h.Run();
  EXPECT_EQ(ViewState().WallDisplayFlags(), 9);
  EXPECT_TRUE(WallDraws().empty());
  EXPECT_TRUE(h.InfoTexts().empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kWallWorkMode, kPointInputMode}));
  h.Keys({kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(WallWorkModeTest, KeysTwoToFourAreLabelledOnlyInTheWorkMode) {
  const struct {
    std::uint16_t flags;
    const char* labels;
  } cases[] = {
      {0, "1:{6005} 6:{6360} 20:{3480}"},
      {0x1e, "1:{6005} 6:{6360}* 20:{3480}"},
      {1, "1:{6005}* 2:{6006} 3:{6007} 4:{6008} 6:{6360} 20:{3480}"},
      {0x1b, "1:{6005}* 2:{6006}* 3:{6007} 4:{6008}* 6:{6360}* 20:{3480}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ViewState().SetWallDisplayFlags(c.flags);
    h.Run(kWallWorkMode);
    EXPECT_EQ(testing::KeyMenuLabels(), c.labels);
    TShortString shown;
    GetMenuTitle(shown);
    EXPECT_EQ(shown.View(), "{2903}");
    h.Keys({kBackKey});
    h.Run();
  }
  // Turning the work mode on labels them at once.
  Press(0, {F(1)});
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{6005}* 2:{6006} 3:{6007} 4:{6008} 6:{6360} 20:{3480}");
}

// The break is polled once before the walk and once after each wall; the new flags are stored
// however far the walk came, and the walls not reached keep their old look on the screen.
TEST_F(WallWorkModeTest, ABreakEndsTheRedrawButTheNewFlagsAreStored) {
  const struct {
    std::vector<int> breaks;
    std::size_t redrawn;
  } cases[] = {
      {{kBreakStop}, 0},
      {{kBreakNone, kBreakNone, kBreakStop}, 2},
      {{kBreakNone, kBreakSkip}, 1},
      {{kBreakNone, kBreakNone, kBreakNone, kBreakNone, kBreakNone, kBreakStop}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.breaks.size());
    ViewState().SetWallDisplayFlags(0);
    WallDraws().clear();
    testing::FakeBreak breaks;
    breaks.breaks.assign(c.breaks.begin(), c.breaks.end());
    RedrawWallsWithFlags(0, 1);
    EXPECT_EQ(WallDraws(), Redrawn(0, 1, c.redrawn));
    EXPECT_EQ(breaks.checks, static_cast<int>(c.redrawn) + 1);
    EXPECT_EQ(ViewState().WallDisplayFlags(), 1);
  }
}

TEST_F(WallWorkModeTest, TheFlagsAreSavedAndOpenedWithTheDrawing) {
  Press(0, {F(1), F(4), F(6), F(6)});
  ASSERT_EQ(ViewState().WallDisplayFlags(), 1 + 8 + 32);
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(h.Reopen(), 0);
  DrawingState().viewState = TViewState();
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  RepairDrawingSettings();
  ValidateDrawingSettings();
  ValidateViewState();
  EXPECT_EQ(ViewState().WallDisplayFlags(), 1 + 8 + 32);
}

// ---- On the screen -------------------------------------------------------------------------------

constexpr int kWidth = 64;
constexpr int kHeight = 40;

// The wall's axis runs from (4, 10) to (60, 10), 8 wide; the door 12 long from 20 along it, and a
// crossed hole through the wall 12 long from 40.
struct WallWorkModeDisplay : ::testing::Test {
  WallWorkModeDisplay() {
    InstallWallServices();
    RegisterWallModes();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    TEntityRecord wall = PlanWall({4, 10, 0}, {60, 10, 0}, 8);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
    TEntityRecord door = testing::TWallFixture::Opening(wall, 1, 20, 12);
    door.color = 5;
    EXPECT_TRUE(AddWallItem(door, wall));
    EXPECT_TRUE(StoreEntity(wall, false, false, true));
    TEntityRecord hole = testing::TWallFixture::Opening(wall, 5, 40, 12);
    hole.color = 5;
    hole.Depth = 8;
    EXPECT_TRUE(AddWallItem(hole, wall));
    EXPECT_TRUE(StoreEntity(wall, false, false, true));
  }
  ~WallWorkModeDisplay() override { InstallWallServicesPort(nullptr); }

  static std::string Picture() { return testing::DevicePicture(kWidth, kHeight); }
  // The picture a full repaint gives under the flags, on a cleared drawing area.
  static std::string Repainted(std::uint16_t flags) {
    ViewState().SetWallDisplayFlags(flags);
    RepaintDrawing(0);
    RepaintDrawing(1);
    return Picture();
  }

  testing::TDisplayHarness h{kWidth, kHeight};
};

// Rows from the top. Both forms break the wall's sides in colour 1 at the door and the hole, with
// their jambs, and draw the door's leaf and swing in its colour 5 as the outline walk gives them,
// nothing along its gap. The plain form marks the crossed hole by its box and both diagonals; the
// outline leaves it open between its jambs. A changed picture is printed by the failing test, to
// be looked at and pasted here.
constexpr const char* kPlainGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "....................555.........................................\n"
    "....................5..55.......................................\n"
    "....................5....55.....................................\n"
    "....................5......5....................................\n"
    "....................5.......55..................................\n"
    "....................5.........5.................................\n"
    "....................5.........5.................................\n"
    "....................5..........5................................\n"
    "....................5..........5................................\n"
    "....................5..........5................................\n"
    "....................5..........5................................\n"
    "....................5...........5...............................\n"
    "....11111111111111111...........11111111155555555555111111111...\n"
    "....1...............1...........1.......155.......551.......1...\n"
    "....1...............1...........1.......1..5.....5..1.......1...\n"
    "....1...............1...........1.......1...55.55...1.......1...\n"
    "....1...............1...........1.......1.....5.....1.......1...\n"
    "....1...............1...........1.......1...55.55...1.......1...\n"
    "....1...............1...........1.......1..5.....5..1.......1...\n"
    "....1...............1...........1.......155.......551.......1...\n"
    "....11111111111111111...........11111111155555555555111111111...\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n";
constexpr const char* kOutlineGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "....................555.........................................\n"
    "....................5..55.......................................\n"
    "....................5....55.....................................\n"
    "....................5......5....................................\n"
    "....................5.......55..................................\n"
    "....................5.........5.................................\n"
    "....................5.........5.................................\n"
    "....................5..........5................................\n"
    "....................5..........5................................\n"
    "....................5..........5................................\n"
    "....................5..........5................................\n"
    "....................5...........5...............................\n"
    "....11111111111111111...........111111111...........111111111...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....1...............1...........1.......1...........1.......1...\n"
    "....11111111111111111...........111111111...........111111111...\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n";

// Key 1 redraws the wall as a repaint in the new mode shows it, and pressed twice gives the
// picture back byte for byte.
TEST_F(WallWorkModeDisplay, KeyOneSwitchesTheWallBetweenItsPlainFormAndItsOutlineAndBack) {
  EXPECT_EQ(Repainted(kWallFlagOutlineMode), kOutlineGolden) << Repainted(kWallFlagOutlineMode);
  const std::string plain = Repainted(0);
  EXPECT_EQ(plain, kPlainGolden) << plain;
  const testing::TDeviceImage before = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(before.empty());

  h.Run(kWallWorkMode);
  h.Key(F(1));
  h.Run();
  EXPECT_EQ(Picture(), kOutlineGolden) << Picture();
  h.Key(F(1));
  h.Run();
  EXPECT_EQ(testing::DeviceImage(kWidth, kHeight), before) << Picture();
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(ViewState().WallDisplayFlags(), 0);
}

}  // namespace wall_work_mode_test
}  // namespace
}  // namespace kv
