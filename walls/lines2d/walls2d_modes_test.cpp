// The 2D walls menu (mode 390) and the wall cut command (mode 392) through the engine harness: the
// menu's switches of the double lines and its way to the commands, the cut's points, its wall
// layer and the building mode it holds off around the gap command.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "walls/lines2d/walls2d_menu.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace walls2d_modes_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

const std::vector<std::int16_t> kMenuWaits = {kRootMode, kWalls2DMenuMode, 11, 3};
const std::vector<std::int16_t> kCutWaits = {kRootMode, kWallCutMode, 3};

class Walls2DModesTest : public ::testing::Test {
 protected:
  Walls2DModesTest() {
    InitUndoJournals();
    ClearUndoJournals();
    RegisterWallModes();
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineMode(0);
    d.SetDoubleLineCentred(true);
    d.SetDoubleLineSpacing(128);
    d.SetWallJoinMode2D(kJoinNone);
    d.SetDoubleLineEmphasis(false);
    d.SetEmphasisOnConstructed(true);
    d.SetEmphasisColour(1);
    d.SetEmphasisWidth(2);
    d.SetDefaultBase(0);
    d.SetDefaultHeight(3072);
    d.SetBreakWallLines(false);
    d.SetOutputLayerOn(false);
  }
  ~Walls2DModesTest() override { CloseUndoJournals(); }

  // A stand-in that notes its entry and leaves, or waits for a key when asked to.
  void StandIn(std::int16_t mode, bool waits = false) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<std::int16_t, void*>(
                           [this, mode, waits](std::int16_t& key, void*) {
                             called.push_back(mode);
                             trvInside = GroupedDoubleLines();
                             lockInside = BuildingModeSwitchable();
                             ClearKeyMenu();
                             if (!waits) return kModeLeave;
                             std::int16_t result = kModeLeave;
                             RequestGetKey(key, result);
                             return result;
                           },
                           [](std::int16_t&, void*) { return kModeLeave; }));
  }
  void Press(std::int16_t key) {
    h.Key(key);
    h.Run();
  }
  void Click(float x, float y) {
    h.Point(x, y);
    h.Run();
  }
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h.InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // False both for a key that is not set and for one that is set but off; tests that need the
  // difference look at `set` themselves.
  static bool KeyOn(int n) { return GetKey(n)->set && GetKey(n)->on; }
  static void Wall() {
    CreateLine({0, 0, 0}, {1000, 0, 0}, CurrentEntityStyle(), false, 0, 0);
    CreateLine({0, 200, 0}, {1000, 200, 0}, CurrentEntityStyle(), false, 0, 0);
  }
  // Follows the layer's chain from its first address to a nil one. Entities of every type count,
  // so the result is a number of lines only while nothing else is drawn there.
  static int LineCount(TEntityAddress layer) {
    int n = 0;
    TLayerRecord record;
    ReadLayer(layer, record);
    for (TEntityAddress a = record.first; !IsNilAddress(a); a = GetStoredNext(DrawingStore(), a)) ++n;
    return n;
  }

  testing::TEngineHarness h;
  testing::FakeLayerStatus status;
  testing::FakeLayerDisplay layerDisplay;
  std::vector<std::int16_t> called;
  bool trvInside = false;
  std::uint8_t lockInside = 0;
};

// ---- Mode 390 -----------------------------------------------------------------------------------------

TEST_F(Walls2DModesTest, TheMenuSwitchesTheDoubleLineSettings) {
  const TDrawingSettings& d = DrawingSettings();
  h.Run(kWalls2DMenuMode);
  ASSERT_EQ(h.Frames(), kMenuWaits);
  EXPECT_EQ(GetMenuNumber(), kWalls2DMenuNumber);
  EXPECT_FALSE(KeyOn(1));

  Press(F(1));
  EXPECT_EQ(d.DoubleLineMode(), 1);
  EXPECT_TRUE(Shown("{151}"));
  EXPECT_TRUE(KeyOn(1));
  EXPECT_EQ(status.calls, std::vector<std::string>{"switches"});
  Press(F(1));
  EXPECT_EQ(d.DoubleLineMode(), 0);
  EXPECT_TRUE(Shown("{152}"));

  Press(F(2));
  EXPECT_FALSE(d.DoubleLineCentred());
  EXPECT_TRUE(Shown("{523}"));
  EXPECT_TRUE(KeyOn(2));
  EXPECT_FALSE(KeyOn(3));
  Press(F(3));
  EXPECT_TRUE(d.DoubleLineCentred());
  EXPECT_TRUE(Shown("{522}"));

  struct Join {
    std::int16_t key;
    std::int16_t kind;
    const char* message;
  };
  // The rows build on each other and cannot be reordered. Each key turns its own kind on, or off
  // if it is already chosen, and both kinds share one setting: from none, F4 gives the lines, F5
  // replaces them with the cap, F5 again gives none, and F4 twice goes on and off.
  for (const Join& j : {Join{F(4), kJoinToLines, "{943}"}, Join{F(5), kJoinCap, "{951}"},
                        Join{F(5), kJoinNone, "{950}"}, Join{F(4), kJoinToLines, "{943}"},
                        Join{F(4), kJoinNone, "{944}"}}) {
    h.ClearShown();
    Press(j.key);
    EXPECT_EQ(d.WallJoinMode2D(), j.kind) << j.message;
    EXPECT_TRUE(Shown(j.message));
  }

  // The typed 200 is read as feet at 384 units each, so 76800 is stored, and the menu waits again
  // without a further key.
  Press(F(7));
  h.Text("200");
  h.Run();
  EXPECT_EQ(d.DoubleLineSpacing(), 200 * 384) << "in feet, the unit of the harness's drawing";
  EXPECT_EQ(h.Frames(), kMenuWaits);
  Press(ShiftF(10));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

TEST_F(Walls2DModesTest, TheEmphasisSubMenuSetsItsThreeValues) {
  const TDrawingSettings& d = DrawingSettings();
  h.Run(kWalls2DMenuMode);
  // F6 turns the emphasis on and opens the sub-menu; pressed again in the menu it turns the
  // emphasis off and opens nothing. The checks tell the two apart by their keys: 4 for the
  // sub-menu, 7 for the menu.
  Press(F(6));
  EXPECT_TRUE(d.DoubleLineEmphasis());
  EXPECT_FALSE(GetKey(1)->set) << "which line is emphasised matters only for one-sided walls";
  EXPECT_FALSE(GetKey(2)->set);
  Press(F(1));
  EXPECT_TRUE(d.EmphasisOnConstructed()) << "not while the walls are centred";
  Press(ShiftF(10));
  Press(F(6));
  EXPECT_FALSE(d.DoubleLineEmphasis()) << "off again: the menu stays";
  EXPECT_EQ(GetMenuNumber(), kWalls2DMenuNumber);
  EXPECT_TRUE(GetKey(7)->set);

  Press(F(2));
  h.ClearShown();
  Press(F(6));
  EXPECT_TRUE(Shown("{1285}"));
  EXPECT_TRUE(KeyOn(2));
  Press(F(1));
  EXPECT_FALSE(d.EmphasisOnConstructed());
  EXPECT_TRUE(KeyOn(1));
  h.Key(F(4));
  h.Key(F(7));  // colour 7 of the colour menu
  h.Run();
  EXPECT_EQ(d.EmphasisColour(), 7);
  Press(F(5));
  h.Text("5");
  h.Run();
  EXPECT_EQ(d.EmphasisWidth(), 5);
  EXPECT_TRUE(GetKey(4)->set) << "back in the sub-menu";
  Press(ShiftF(10));
  EXPECT_TRUE(GetKey(7)->set) << "back in the menu";
}

TEST_F(Walls2DModesTest, TheMenusCommandsComeBackToItAndMissingOnesAreReported) {
  for (std::int16_t mode : {kDoors2DMode, kWindows2DMode, kWallCutMode}) StandIn(mode);
  h.Run(kWalls2DMenuMode);
  for (const auto& [key, mode] : {std::pair{F(9), kDoors2DMode}, std::pair{F(10), kWindows2DMode},
                                  std::pair{ShiftF(1), kWallCutMode}}) {
    called.clear();
    Press(key);
    EXPECT_EQ(called, std::vector<std::int16_t>{mode});
    EXPECT_EQ(h.Frames(), kMenuWaits);
    EXPECT_EQ(GetMenuNumber(), kWalls2DMenuNumber);
  }
  UnregisterMode(kDoors2DMode);
  h.ClearShown();
  Press(F(9));
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{1366}394"});
  EXPECT_EQ(h.Frames(), kMenuWaits);
}

// ---- Mode 392 -----------------------------------------------------------------------------------------

TEST_F(Walls2DModesTest, TwoPointsCutAnOpeningAndTheBreakSettingComesBack) {
  Wall();
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  h.Run(kWallCutMode);
  ASSERT_EQ(h.Frames(), kCutWaits);
  EXPECT_TRUE(DrawingSettings().BreakWallLines()) << "the command always splits the lines";
  Click(400, 50);
  h.ClearShown();
  // The same point twice gives a width of 0. It is refused and no line is split, but the first
  // point is kept, so the click at 600 completes the opening from 400 to 600.
  Click(400, 50);
  EXPECT_TRUE(Shown("{442}")) << "an opening needs a width";
  EXPECT_EQ(LineCount(layer), 2);
  Click(600, 50);
  // Splitting each of the two wall lines once makes four pieces; two further lines come with the
  // opening.
  EXPECT_EQ(LineCount(layer), 6);
  EXPECT_EQ(h.Frames(), kCutWaits) << "ready for the next opening";

  h.ClearShown();
  Click(400, 5000);
  Click(600, 5000);
  EXPECT_TRUE(Shown("{1448}")) << "no wall there";
  Press(ShiftF(10));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
  EXPECT_FALSE(DrawingSettings().BreakWallLines());
}

TEST_F(Walls2DModesTest, TheGapCommandRunsWithTheBuildingModeOffHoweverItEnds) {
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    StandIn(584, cancelled);
    // Both flags start at the values the command has to suspend, so finding them again afterwards
    // shows a real restore.
    SetGroupedDoubleLines(true);
    SetBuildingModeSwitchable(1);
    called.clear();
    h.Run(kWallCutMode);
    Press(ShiftF(8));
    ASSERT_EQ(called, std::vector<std::int16_t>{584});
    EXPECT_FALSE(trvInside);
    EXPECT_EQ(lockInside, 0);
    if (cancelled) {
      ASSERT_TRUE(h.Buffer({kKeyCtrlC}));
      h.Run();
      EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
    } else {
      EXPECT_EQ(h.Frames(), kCutWaits);
      Press(ShiftF(10));
    }
    EXPECT_TRUE(GroupedDoubleLines());
    EXPECT_EQ(BuildingModeSwitchable(), 1);
    EXPECT_FALSE(DrawingSettings().BreakWallLines());
  }
  UnregisterMode(584);
  h.Run(kWallCutMode);
  h.ClearShown();
  Press(ShiftF(8));
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{1366}584"});
  EXPECT_EQ(h.Frames(), kCutWaits);
}

TEST_F(Walls2DModesTest, AWallLayerThatIsOffIsSwitchedOnOrGivenUp) {
  TDrawingSettings& d = DrawingSettings();
  const TEntityAddress wallLayer = h.layers[1];
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    // Switched off anew in each round, because answering yes in the first leaves the layer
    // visible.
    TLayerRecord layer = h.Layer(wallLayer);
    layer.Visible = false;
    ASSERT_TRUE(WriteLayer(layer));
    d.SetOutputLayerOn(true);
    d.SetOutputLayer(wallLayer);
    h.Run(kWallCutMode);
    h.ClearShown();
    Click(400, 50);
    EXPECT_TRUE(Shown("{1647}L1{1648}"));
    // F5 makes the layer visible and keeps it as the wall layer; F6 leaves it hidden and turns the
    // wall layer setting off instead.
    Press(yes ? F(5) : F(6));
    EXPECT_EQ(h.Layer(wallLayer).Visible, yes);
    EXPECT_EQ(d.OutputLayerOn(), yes);
    EXPECT_TRUE(Shown(yes ? "L1{298}" : "{1234}"));
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kWallCutMode, 3})) << "the second point";
    h.Buffer({kKeyCtrlC});
    h.Run();
  }
}

TEST_F(Walls2DModesTest, SwitchingTheWallLayerOnChoosesIt) {
  TDrawingSettings& d = DrawingSettings();
  StandIn(521);
  // A nil address names no layer, so switching the wall layer on falls back to the current layer,
  // and mode 521 is still called.
  d.SetOutputLayer(NilAddress());
  h.Run(kWallCutMode);
  Press(F(6));
  EXPECT_TRUE(d.OutputLayerOn());
  EXPECT_TRUE(SameAddress(d.OutputLayer(), d.CurrentLayer())) << "an unreadable wall layer";
  EXPECT_EQ(called, std::vector<std::int16_t>{521});
  EXPECT_EQ(h.Frames(), kCutWaits);
  h.ClearShown();
  Press(F(6));
  EXPECT_FALSE(d.OutputLayerOn());
  EXPECT_TRUE(Shown("{1234}"));
}

}  // namespace walls2d_modes_test
}  // namespace
}  // namespace kv
