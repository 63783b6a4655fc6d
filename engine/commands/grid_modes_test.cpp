/*
 * Drives the grid command and the snap settings command through an engine harness and checks what
 * they leave behind. A test sets up layer records and drawing settings, starts a command, queues
 * keys, typed texts or points, and lets h.Run() work through the queue. It then reads back the
 * stored record, the settings, the shown texts or the call log of a fake view, so a check on
 * queued input has to follow a Run. The second fixture derives from the first to share the harness
 * and helpers. A shown message n reads as {n} unless a test puts its own message texts in.
 */
#include "engine/commands/grid_modes.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "database/testing/fake_ports.h"
#include "engine/feedback/object_snap.h"
#include "engine/prompts/point_input.h"
#include "engine/testing/echo_draw_fake.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/global_command_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr double kGridPi = std::numbers::pi;
constexpr double kGridDegree = kGridPi / 180;

// Counts n from 1 and relies on the shifted key codes being consecutive. On the key menu these
// keys follow the ten plain ones, so GridShiftF(8) is key 18.
std::int16_t GridShiftF(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }
std::int16_t GridF(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }

class GridModesTest : public ::testing::Test {
 protected:
  GridModesTest() {
    // The coordinate input of the origin step is the shell's; the point input stands in for it
    // where the shell has not registered it.
    if (FindMode(1043) == nullptr) {
      // Copies the definition of mode 3, which therefore has to be registered by now; the harness
      // member is already constructed when this body runs.
      RegisterMode(1043, *FindMode(3));
      ownStandIn_ = true;
    }
  }
  ~GridModesTest() override {
    // Takes back just the registration made by this fixture, so a mode 1043 that was there before
    // stays for the tests that follow.
    if (ownStandIn_) UnregisterMode(1043);
  }

  // Gives a copy: changing it has no effect on the drawing until it is written back with
  // WriteLayer.
  TLayerRecord Current() const {
    TLayerRecord layer;
    ReadCurrentLayer(layer);
    return layer;
  }
  // Takes a plain function pointer, so only lambdas without captures fit. A test that needs a
  // value from its case table has to read, change and write the record itself.
  void EditCurrent(void (*edit)(TLayerRecord&)) {
    TLayerRecord layer = Current();
    edit(layer);
    WriteLayer(layer);
  }
  std::string LastInfo() const {
    const auto texts = h.InfoTexts();
    // Nothing shown reads as an empty string, which keeps back() off an empty vector.
    return texts.empty() ? std::string() : texts.back();
  }
  std::string LastInput() const {
    const auto texts = h.InputLines();
    return texts.empty() ? std::string() : texts.back();
  }
  // True once the command has left and the mode stack holds nothing but mode 0.
  bool OnlyRoot() const { return h.Frames() == std::vector<std::int16_t>{0}; }
  // Starts the grid command and leaves it waiting in its main menu.
  void StartGrid() {
    h.Run(507);
    // A failed ASSERT returns from this helper, not from the test that called it, so the test's
    // later checks still run and may fail as well.
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 507, 3}));
  }

  // Declared before the fakes, so it is constructed before them and destroyed after them.
  TEngineHarness h;
  testing::FakeGlobalView view;
  testing::FakeLayerStatus layerStatus;
  bool ownStandIn_ = false;
};

TEST_F(GridModesTest, RotationIsOfferedAndStoredWithinItsRanges) {
  struct Case {
    double in;
    bool mirror;
    double offered;  // GridRotationOffered
    double stored;   // GridRotationStored
  };
  const double q = kGridPi / 2;
  // Worked cases: -10 degrees is raised by one quarter turn to 80, not to 350. 10 mirrored is 350,
  // which three quarter turns lower to 80 for storing. 7 pi comes to pi, and storing lowers that
  // once to pi / 2, which is still allowed. An expected value of -1 means that just the range is
  // checked.
  const Case cases[] = {
      {100 * kGridDegree, false, 100 * kGridDegree, 10 * kGridDegree},
      {90 * kGridDegree, false, 90 * kGridDegree, 90 * kGridDegree},
      {0, false, 0, 0},
      {-10 * kGridDegree, false, 80 * kGridDegree, 80 * kGridDegree},
      {10 * kGridDegree, true, 350 * kGridDegree, 80 * kGridDegree},
      {7 * kGridPi, false, kGridPi, q},
      // From a damaged file: any size ends, what is not a number reads as 0.
      {-1e30, false, -1, -1},
      {1e30, false, -1, -1},
      {std::nan(""), false, 0, 0},
      {-INFINITY, false, 0, 0},
  };
  for (const Case& c : cases) {
    const double offered = GridRotationOffered(c.in, c.mirror);
    // Both functions get the same input; the stored column is not computed from the offered one.
    const double stored = GridRotationStored(c.in, c.mirror);
    EXPECT_GE(offered, 0) << c.in;
    EXPECT_LT(offered, 2 * kGridPi) << c.in;
    EXPECT_GE(stored, 0) << c.in;
    EXPECT_LE(stored, q) << c.in;
    if (c.offered >= 0) { EXPECT_NEAR(offered, c.offered, 1e-9) << c.in; }
    if (c.stored >= 0) { EXPECT_NEAR(stored, c.stored, 1e-9) << c.in; }
  }
}

TEST_F(GridModesTest, SnapGridFlipsTwiceAndLeavingRestoresTheFlags) {
  // Set to a value other than the one the command uses while it waits, so that the check at the
  // end can tell a restored flag from one left alone.
  Sys().globalCommands = 1;
  DrawingSettings().SetReal(angle_settings_at::kZeroDirection, 0.5f);
  // The start value is read, not assumed, and the expected messages follow from it: 140 when the
  // snap grid went on, 141 when it went off.
  const bool before = Current().snapgrid;
  StartGrid();
  EXPECT_EQ(Sys().globalCommands, 0);  // keys come back to the command while it waits
  const TBtnState* key1 = GetKey(1);
  ASSERT_NE(key1, nullptr);
  EXPECT_TRUE(key1->toggle);
  EXPECT_EQ(key1->on, before);
  h.Key(kKeyF1);
  h.Run();
  EXPECT_EQ(Current().snapgrid, !before);
  EXPECT_EQ(LastInfo(), before ? "{141}" : "{140}");
  EXPECT_EQ(GetKey(1)->on, !before);
  h.Key(kKeyF1);
  h.Run();
  EXPECT_EQ(Current().snapgrid, before);
  EXPECT_EQ(LastInfo(), before ? "{140}" : "{141}");
  // The rotation step zeroes the zero direction while it asks; leaving from there puts it back.
  h.Key(GridShiftF(1));
  h.Run();
  EXPECT_EQ(DrawingSettings().Real(angle_settings_at::kZeroDirection), 0.0f);
  // The first back key leaves the rotation step, the second the command itself.
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run();
  EXPECT_TRUE(OnlyRoot());
  EXPECT_EQ(Sys().globalCommands, 1);
  EXPECT_EQ(DrawingSettings().Real(angle_settings_at::kZeroDirection), 0.5f);
}

TEST_F(GridModesTest, DisplayedGridsLeaveBeforeTheirSwitchGoesOffAndComeAfterItWentOn) {
  // Both displayed grids start off, so the first F2 switches grid 1 on and the second switches it
  // off again.
  EditCurrent([](TLayerRecord& l) { l.showdivsOn = l.shw1divsOn = false; });
  StartGrid();
  h.Keys({GridF(2), GridF(2), GridF(3)});
  h.Run();
  // An entry reads: 1 for draw or 0 for erase, the grid's index from 0, and its switch at the time
  // of the call. The erase is logged with "on" because the switch is still set then; clearing it
  // first would log "grid 0 0 off".
  EXPECT_EQ(view.calls, (std::vector<std::string>{"grid 1 0 on", "grid 0 0 on", "grid 1 1 on"}));
  EXPECT_FALSE(Current().showdivsOn);
  EXPECT_TRUE(Current().shw1divsOn);
}

TEST_F(GridModesTest, SpacingFromTheStepListOrTyped) {
  auto& steps = Sys().lengthSteps;
  steps.count = 3;
  steps.steps[0] = 10;
  steps.steps[1] = 20;
  steps.steps[2] = 50;
  // The grid has to be on for its redraw to be logged as "on". The unequal start values 1 and 2
  // show that a step sets both directions.
  EditCurrent([](TLayerRecord& l) {
    l.showdivsOn = true;
    l.showdivs = {1, 2, 0};
  });
  StartGrid();
  // F5 spacing, F2 grid 1, F3 the third step: erased, set, drawn.
  h.Keys({GridF(5), GridF(2), GridF(3)});
  h.Run();
  EXPECT_EQ(Current().showdivs.x, 50);
  EXPECT_EQ(Current().showdivs.y, 50);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"grid 0 0 on", "grid 1 0 on"}));
  // A key past the list's end does nothing: Shift+F1 is step 11, which a list of 3 lacks.
  h.Key(GridShiftF(1));
  h.Run();
  EXPECT_EQ(Current().showdivs.x, 50);
  // Typed: x, then y offered as x.
  h.Key(GridShiftF(9));
  h.Text("30");
  h.Text("40");
  h.Run();
  // In the drawing's length unit: y is x's 4/3.
  EXPECT_GT(Current().showdivs.x, 0);
  // Compares the ratio 30 to 40 crosswise, so the check holds whatever unit the typed lengths are
  // converted to.
  EXPECT_EQ(Current().showdivs.y * 3, Current().showdivs.x * 4);
  // Back in the choice of grid; the snap grid's spacing changes without drawing anything.
  view.calls.clear();
  // The first F1 chooses the snap grid, the second takes step 1 of the list, which is 10.
  h.Keys({GridF(1), GridF(1)});
  h.Run();
  EXPECT_EQ(Current().snapdivs.x, 10);
  EXPECT_EQ(Current().snapdivs.y, 10);
  EXPECT_TRUE(view.calls.empty());
  // Taking a step stays in the list, so three back keys are needed: out of the list, out of the
  // choice of grid, out of the command.
  h.Keys({kBackKey, kBackKey, kBackKey});
  h.Run();
  EXPECT_TRUE(OnlyRoot());
}

TEST_F(GridModesTest, AngleStepCountIsKeptWithin1To72) {
  struct Case {
    std::int16_t stored;
    const char* typed;
    std::int16_t after;
    const char* info;  // expected last info, or empty
  };
  // 100 is cut to 72 with message 272. A typed 0 ends as 4 without that message. A stored 0, as a
  // record may hold, does not keep the step from taking 12.
  const Case cases[] = {
      {8, "100", 72, "{272}"},
      {8, "0", 4, ""},
      {0, "12", 12, ""},
  };
  for (const Case& c : cases) {
    EditCurrent([](TLayerRecord& l) { l.angleSteps = 0; });
    // The count comes from the case, which EditCurrent's captureless function could not reach.
    TLayerRecord layer = Current();
    layer.angleSteps = c.stored;
    WriteLayer(layer);
    // Drops the texts of the case before, which LastInfo or LastInput could otherwise return.
    h.ClearShown();
    StartGrid();
    h.Key(GridF(10));
    h.Text(c.typed);
    h.Key(kBackKey);
    h.Run();
    EXPECT_TRUE(OnlyRoot()) << c.typed;
    EXPECT_EQ(Current().angleSteps, c.after) << c.typed;
    if (*c.info) {
      EXPECT_EQ(LastInfo(), c.info) << c.typed;
    } else {
      // rfind with position 0 can match at the very start alone, which makes this a test for the
      // prefix {273}.
      EXPECT_EQ(LastInput().rfind("{273}", 0), 0u) << c.typed << ": " << LastInput();
    }
  }
}

TEST_F(GridModesTest, RotationStepStoresAQuarterTurnAtMost) {
  EditCurrent([](TLayerRecord& l) {
    l.showdivsOn = true;
    l.gridRotation = 0;
  });
  StartGrid();
  h.Key(GridShiftF(1));
  // 100 degrees is lowered by one quarter turn, so 10 is stored.
  h.Text("100");
  h.Run();
  EXPECT_NEAR(Current().gridRotation, 10 * kGridDegree, 1e-6);
  // Turning affects both displayed grids: both are erased under the old rotation and drawn under
  // the new one. The second is called for too, although its switch is off.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"grid 0 0 on", "grid 0 1 off", "grid 1 0 on", "grid 1 1 off"}));
  // A rotation from a damaged file: the step still asks and ends.
  EditCurrent([](TLayerRecord& l) { l.gridRotation = -1e30f; });
  h.Key(GridShiftF(1));
  h.Text("45");
  h.Key(kBackKey);
  h.Run();
  EXPECT_TRUE(OnlyRoot());
  EXPECT_NEAR(Current().gridRotation, 45 * kGridDegree, 1e-6);
}

TEST_F(GridModesTest, OriginGoesToTheCurrentLayerOrToEveryLayer) {
  for (const bool all : {false, true}) {
    // Zeroes the origins on each round, so that the second round cannot pass on what the first one
    // wrote.
    for (TEntityAddress a : h.layers) {
      TLayerRecord layer = h.Layer(a);
      layer.gridorg = {0, 0, 0};
      WriteLayer(layer);
    }
    // F1 flips this switch, so it has to start off for the flip to turn it on.
    DrawingSettings().SetGridAllLayers(false);
    StartGrid();
    h.Key(GridShiftF(2));
    if (all) h.Key(kKeyF1);  // the all-layers switch, in the step itself
    h.Point(30, 40);
    // The point ends the origin step, so a single back key from the main menu leaves the command.
    h.Key(kBackKey);
    h.Run();
    EXPECT_TRUE(OnlyRoot()) << all;
    EXPECT_EQ(DrawingSettings().GridAllLayers(), all);
    if (all) { EXPECT_EQ(LastInfo(), "{797}"); }
    EXPECT_EQ(h.Layer(h.layers[0]).gridorg.x, 30) << all;
    EXPECT_EQ(h.Layer(h.layers[0]).gridorg.y, 40) << all;
    // The second layer tells the two rounds apart: its origin moves when the all-layers switch is
    // on and stays at 0 otherwise.
    EXPECT_EQ(h.Layer(h.layers[1]).gridorg.x, all ? 30 : 0) << all;
  }
}

TEST_F(GridModesTest, ColoursAndTheCrossSizeRedrawTheirGrid) {
  EditCurrent([](TLayerRecord& l) { l.shw1divsOn = true; });
  // The start values 3 and 2 differ from the 5 and 6 entered below, so a setting that was not
  // written shows up.
  DrawingSettings().SetShort(grid_at::kCrossColour, 3);
  DrawingSettings().SetShort(grid_at::kCrossHalfSize, 2);
  StartGrid();
  // F7 colours, F2 grid 2, F5 colour 5; then key 18, the size 6.
  h.Keys({GridF(7), GridF(2), GridF(5), GridF(2), GridShiftF(8)});
  h.Text("6");
  h.Run();
  EXPECT_EQ(DrawingSettings().Short(grid_at::kCrossColour), 5);
  EXPECT_EQ(DrawingSettings().Short(grid_at::kCrossHalfSize), 6);
  // The first erase and draw pair belongs to the colour, the second to the size.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"grid 0 1 on", "grid 1 1 on", "grid 0 1 on", "grid 1 1 on"}));
}

TEST_F(GridModesTest, OtherKeysRunAsGlobalCommands) {
  const std::int16_t before = PointInputPreferences().relativeKind;
  StartGrid();
  h.Key(GridShiftF(6));
  h.Run();
  // The kind goes round through four values, so 3 is followed by 0.
  EXPECT_EQ(PointInputPreferences().relativeKind, (before + 1) % 4);
  EXPECT_EQ(h.GlobalCommands().back(), 402);
  h.Key(GridShiftF(4));
  h.Run();
  EXPECT_TRUE(DrawingSettings().GridSettingsSwitch());
  EXPECT_EQ(LastInfo(), "{2033}");
  // Once the global commands are done, the grid command waits in its main menu again.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 507, 3}));
}

// ---- Mode 515 ---------------------------------------------------------------------------------------

class SnapModesTest : public GridModesTest {
 protected:
  void StartSnap() {
    h.Run(515);
    // Unlike the grid command, this one waits through mode 11, which in turn asks for its point
    // through mode 3.
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 515, 11, 3}));
  }
  std::uint16_t Kinds() const { return DrawingSettings().Word(snap_at::kKinds); }
};

TEST_F(SnapModesTest, EveryKindKeyFlipsItsBitAndShowsIt) {
  struct Case {
    int key;
    int bit;
    int name;
  };
  // The bits do not follow the key order, and key 4 is left out because it asks for a number when
  // its kind goes on; the next test covers it.
  const Case cases[] = {{1, 0, 421}, {2, 1, 422}, {3, 2, 423}, {5, 3, 424},   {6, 5, 425},   {7, 6, 426},
                        {8, 8, 427}, {9, 9, 428}, {10, 12, 1008}, {17, 10, 429}, {18, 15, 622}};
  // "Uchop " fills characters 1 to 6, so characters 7 to 14 of message 421 are "421" and five
  // blanks, and the name shown must be "421". The x at the end lies beyond character 14 and would
  // appear if the cut were missing.
  Hooks().messageText = [](int n) { return "Uchop " + std::to_string(n) + "        x"; };
  DrawingSettings().SetWord(snap_at::kKinds, 0);
  StartSnap();
  for (const Case& c : cases) {
    // The label is the first eight characters of message 3247 + name: for 421 that is message
    // 3668, giving "Uchop 36".
    EXPECT_EQ(GetKey(c.key)->label.View(), ("Uchop " + std::to_string(3247 + c.name)).substr(0, 8));
    EXPECT_FALSE(GetKey(c.key)->on) << c.key;
    h.Key(FunctionKeyCode(c.key));
    h.Run();
    // The whole word is compared, not one bit, so a key that touched another kind as well would
    // fail.
    EXPECT_EQ(Kinds(), 1u << c.bit) << c.key;
    EXPECT_TRUE(GetKey(c.key)->on) << c.key;
    EXPECT_EQ(LastInput(), "\"" + std::to_string(c.name) + "\"Uchop 1311        x") << c.key;
    h.Key(FunctionKeyCode(c.key));
    h.Run();
    EXPECT_EQ(Kinds(), 0u) << c.key;
    EXPECT_EQ(LastInput(), "\"" + std::to_string(c.name) + "\"Uchop 1312        x") << c.key;
  }
  // Shift+F1 all off.
  DrawingSettings().SetWord(snap_at::kKinds, 0x1fff);
  // 0x1fff has bits 0 to 12 set, so this one key has to clear thirteen kinds at once.
  h.Key(GridShiftF(1));
  h.Run();
  EXPECT_EQ(Kinds(), 0u);
  h.Key(kBackKey);
  h.Run();
  EXPECT_TRUE(OnlyRoot());
}

TEST_F(SnapModesTest, DivisionsAreAskedWhenTheirKindGoesOnAndApertureIsAtLeastOne) {
  DrawingSettings().SetWord(snap_at::kKinds, 0);
  StartSnap();
  h.Key(GridF(4));
  h.Text("7");
  h.Run();
  EXPECT_EQ(Kinds(), 1u << 11);
  EXPECT_EQ(DrawingSettings().Short(snap_at::kDivisions), 7);
  EXPECT_EQ(LastInput(), "\"\"{1311}");  // the test's message texts are shorter than 7 characters
  h.Key(GridF(4));  // off: nothing asked
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 515, 11, 3}));
  for (const char* typed : {"0", "12"}) {
    h.Key(GridShiftF(4));
    h.Text(typed);
    h.Run();
    // A typed 0 is raised to 1, while 12 is stored as it is.
    EXPECT_EQ(DrawingSettings().Short(snap_at::kAperture), typed[0] == '0' ? 1 : 12);
  }
}

TEST_F(SnapModesTest, SwitchesFlipWithTheirMessages) {
  struct Case {
    int key;
    const char* on;  // info when turned on; empty: none
    // Captureless lambdas, because the four switches live in three places: the view state, the
    // drawing settings and the values kept for the program's run.
    bool (*read)();
  };
  const Case cases[] = {
      {12, "{1536}", [] { return ViewState().Flag(snap_at::kInsertionPoint); }},
      {13, "{484}", [] { return SnapSettingsValues().viewSwitch; }},
      {15, "{1511}", [] { return DrawingSettings().Flag(snap_at::kAllLayers); }},
      {19, "", [] { return SnapSettingsValues().settingsSwitch; }},
  };
  StartSnap();
  for (const Case& c : cases) {
    // Read first because some of these switches outlast a single test; the message is checked just
    // when the flip turned the switch on.
    const bool before = c.read();
    h.ClearShown();
    h.Key(FunctionKeyCode(c.key));
    h.Run();
    EXPECT_NE(c.read(), before) << c.key;
    EXPECT_EQ(GetKey(c.key)->on, !before) << c.key;
    if (*c.on && !before) { EXPECT_EQ(LastInfo(), c.on) << c.key; }
    if (!*c.on) { EXPECT_TRUE(h.InfoTexts().empty()) << c.key; }
  }
}

TEST_F(SnapModesTest, AttributeEntitiesAreDrawnTheFirstTimeOnly) {
  testing::FakeEchoDraw echo;
  testing::FakeVectoriser vectoriser;
  for (std::int16_t attr : {1, 0, 1}) {
    TEntityRecord r = h.Line(attr, 0);
    AddEntity(r, CurrentEntityStyle(), h.layers[attr == 1 ? 1 : 0]);
    // Set and written once more after adding, so the stored entity carries the wanted attribute
    // word whatever the current style gave it.
    r.attr = attr;
    UpdateEntity(r);
  }
  DrawingSettings().SetFlag(snap_at::kAttributeSwitch, false);
  StartSnap();
  // Three presses flip the switch on, off and on again.
  h.Keys({GridShiftF(6), GridShiftF(6), GridShiftF(6)});
  h.Run();
  int drawn = 0;
  for (const std::string& c : echo.calls) drawn += c.rfind("entity", 0) == 0;
  // Two of the three lines have attribute word 1 and are drawn at the first press. Drawing them
  // again at the third would make it 4.
  EXPECT_EQ(drawn, 2);
  EXPECT_TRUE(DrawingSettings().Flag(snap_at::kAttributeSwitch));
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{204}", "{205}", "{204}"}));
}

}  // namespace
}  // namespace kv
