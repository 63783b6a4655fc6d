/*
 * Runs the switches window's state headless, between a recording view and a fake host, with an
 * engine harness supplying the event gate. The state is driven from three sides: setters store a
 * flag and show it, clicks post key codes or flip TRV directly, and UpdateSwitchesBar pulls the
 * flags from the drawing. The tests then read back the widgets, the messages, the posted keys and
 * the function-key labels. Much of what they set is reached through free functions rather than the
 * fixture, so its value has to be set up, and in places put back, explicitly.
 */
#include "shell/tool_windows/switches_window_state.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "shell/ports/links.h"
#include "shell/testing/switches_host_fake.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// Keeps just the latest value per child, so the tests compare end results and not the order of
// calls. A child that was never reported reads as false or as an empty string.
struct TRecordingSwitchesView final : TSwitchesView {
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetClientSize(int width, int height) override { client = {width, height}; }
  int ChildCount() override { return kSwitchChildCount; }
  void SetChildBounds(int index, const TLayoutRect& r) override { bounds[index] = r; }
  // Hints arrive as OEM bytes; converting them here lets the expectations be ordinary string
  // literals.
  void ShowHint(int child, std::string_view oem) override { hints[child] = platform::OemToUtf8(oem); }
  void ShowDown(int child, bool d) override { down[child] = d; }
  void ShowVisible(int child, bool v) override { visible[child] = v; }

  TClientSize client;
  std::map<int, TLayoutRect> bounds;
  std::map<int, std::string> hints;
  std::map<int, bool> down;
  std::map<int, bool> visible;
};

class SwitchesWindow : public ::testing::Test {
 protected:
  // The text hook has to be set before Refresh, which already sends the hints. It turns a message
  // number into text that names it, so message 6634 arrives as "{6634}". SetToolWindow alone sends
  // nothing, hence the Refresh.
  SwitchesWindow() {
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    state.SetToolWindow(&view);
    state.Refresh();
  }
  // These values do not belong to the fixture, so a test that left a chain open or the lock set
  // would otherwise pass that on. With both at 1 a TRV click is permitted again.
  ~SwitchesWindow() override {
    Hooks().messageText = nullptr;
    LineChainIdle() = 1;
    SetBuildingModeSwitchable(1);
  }
  // Reading also takes the events out of the queue: the click table below expects each call to
  // return just the keys posted since the call before.
  std::vector<int> Posted() {
    std::vector<int> keys;
    for (const TInputEvent& e : h.ReadEvents(8, 1)) keys.push_back(e.key);
    return keys;
  }

  // The order of these members matters: state binds references to the harness's gate and to host,
  // so both must be built before it and destroyed after it.
  TEngineHarness h;
  // Row 20, column 100, strip 24, and 30 and 40 for three and four letters. The horizontal strip
  // is then 40 + 7 * 30 = 250 wide without the recognition button.
  TSwitchesMetrics metrics{20, 100, 24, 30, 40};
  testing::FakeSwitchesHost host;
  TSwitchesState state{metrics, h.Gate(), host};
  TRecordingSwitchesView view;
};

TEST(SwitchesLayouts, TrvAcrossTheTopThenPairsOrOneRow) {
  // The odd width shows the rounding: 101 / 2 gives two columns of 50, and the last pixel stays
  // free beside each pair, while TRV takes the full 101. One TRV row and four rows of pairs make 5
  // * 20 = 100 in height.
  const TSwitchesMetrics m{20, 101, 24, 30, 40};
  const TLayoutTable v = BuildSwitchesVerticalLayout(m);
  EXPECT_EQ(v.client, (TLayoutRect{0, 0, 101, 100}));
  const TLayoutRect vertical[kSwitchChildCount] = {{0, 0, 101, 20}, {0, 20, 50, 20}, {50, 20, 50, 20},
                                                   {0, 40, 50, 20}, {50, 40, 50, 20}, {0, 60, 50, 20},
                                                   {50, 60, 50, 20}, {0, 80, 50, 20}, {50, 80, 50, 20}};
  for (int i = 0; i < kSwitchChildCount; ++i) EXPECT_EQ(v.controls[static_cast<std::size_t>(i)], vertical[i]) << i;
  for (const bool icr : {false, true}) {
    const TLayoutTable hz = BuildSwitchesHorizontalLayout(m, icr);
    // The table holds a rectangle for the recognition button in both cases, at left 40 + 7 * 30 =
    // 250. While the button is hidden the client area ends at exactly 250, so that rectangle lies
    // just outside it.
    EXPECT_EQ(hz.client, (TLayoutRect{0, 0, icr ? 280 : 250, 24}));
    EXPECT_EQ(hz.controls[kSwitchTrv], (TLayoutRect{0, 0, 40, 24}));
    for (int i = 1; i < kSwitchChildCount; ++i)
      EXPECT_EQ(hz.controls[static_cast<std::size_t>(i)], (TLayoutRect{40 + (i - 1) * 30, 0, 30, 24})) << i;
  }
}

TEST_F(SwitchesWindow, RecognitionButtonShowsAndWidensTheStrip) {
  EXPECT_FALSE(view.visible[kSwitchRecognition]);
  // The width is asked right after each change with no Refresh between, so the horizontal table
  // has to be up to date by the time SetRecognitionVisible returns.
  EXPECT_EQ(state.HorizontalSize().width, 40 + 7 * 30);
  state.SetRecognitionVisible(true);
  EXPECT_TRUE(view.visible[kSwitchRecognition]);
  EXPECT_EQ(state.HorizontalSize().width, 40 + 8 * 30);
  state.SetRecognitionVisible(false);
  EXPECT_EQ(state.HorizontalSize().width, 40 + 7 * 30);
}

TEST_F(SwitchesWindow, HintIsTheIdentPlusTheState) {
  const int idents[kSwitchChildCount] = {6634, 6636, 151, 6640, 6670, 6642, 6644, 6646, 6746};
  // Indexed by TSwitchChild like the idents, so the order is that of the enum and not of the
  // setters in the class: SetGeoParaState stands fifth, before the line search.
  void (TSwitchesState::*setters[kSwitchChildCount])(bool) = {
      &TSwitchesState::SetTrvState,        &TSwitchesState::SetSnapState,       &TSwitchesState::SetWallState,
      &TSwitchesState::SetObjectModeState, &TSwitchesState::SetGeoParaState,    &TSwitchesState::SetLineSearchState,
      &TSwitchesState::SetHatchState,      &TSwitchesState::SetFillState,       &TSwitchesState::SetRecognitionState};
  for (int i = 0; i < kSwitchChildCount; ++i) {
    EXPECT_EQ(view.hints[i], "{" + std::to_string(idents[i]) + "}") << i;
    (state.*setters[i])(true);
    EXPECT_TRUE(view.down[i]) << i;
    EXPECT_EQ(view.hints[i], "{" + std::to_string(idents[i] + 1) + "}") << i;
    EXPECT_TRUE(state.State(i));
    (state.*setters[i])(false);
    EXPECT_FALSE(view.down[i]) << i;
    EXPECT_EQ(view.hints[i], "{" + std::to_string(idents[i]) + "}") << i;
  }
}

TEST_F(SwitchesWindow, TrvClickSwitchesOnlyWithADrawingBetweenChainsAndUnlocked) {
  // Each of the first three rows breaks one condition: no drawing, a chain being drawn, the lock
  // at 0. All three give the same error and leave the switch as it was; the locked row starts from
  // on, to show that a refusal does not simply mean off.
  const struct {
    const char* name;
    bool drawing;
    std::uint8_t idle;
    std::uint8_t lock;
    bool before;
    bool menu14;
    std::vector<std::string> shown;
    bool after;
  } cases[] = {
      {"no drawing", false, 1, 1, false, true, {"error 2177"}, false},
      {"chain drawn", true, 0, 1, false, true, {"error 2177"}, false},
      {"locked", true, 1, 0, true, true, {"error 2177"}, true},
      {"on", true, 1, 1, false, true, {"warning 2171"}, true},
      {"off", true, 1, 1, true, true, {"warning 2170"}, false},
      {"on, another menu", true, 1, 1, false, false, {"warning 2171"}, true},
  };
  for (const auto& c : cases) {
    ModeEngine().drawingOpen = c.drawing;
    LineChainIdle() = c.idle;
    SetBuildingModeSwitchable(c.lock);
    SetGroupedDoubleLines(c.before);
    state.SetTrvState(c.before);
    SetMenuNumber(c.menu14 ? kTrvKeyMenu : 15);
    // A marker text, so that a label nobody touched can be told from one written anew.
    SetKeyLabelText(kTrvMenuKey, "keep");
    view.down[kSwitchTrv] = !c.before;  // the click toggled the button
    state.Click(kSwitchTrv);
    EXPECT_EQ(host.Take(), c.shown) << c.name;
    EXPECT_EQ(GroupedDoubleLines(), c.after) << c.name;
    // After a refusal the stored flag is unchanged but the button already stands the other way, so
    // Click has to show the down state even when nothing changed.
    EXPECT_EQ(view.down[kSwitchTrv], c.after) << c.name << ": the button shows the switch";
    EXPECT_EQ(view.hints[kSwitchTrv], c.after ? "{6635}" : "{6634}") << c.name;
    // Key 13 is rewritten only when its menu is showing and the switch really moved; a refused
    // click in menu 14 keeps the marker.
    const bool relabelled = c.menu14 && c.after != c.before;
    const std::string label(GetKey(kTrvMenuKey)->label.View());
    // The rewritten label is eight characters here: six of text and two blanks.
    EXPECT_EQ(label, relabelled ? (c.after ? "{6275}  " : "{3281}  ") : "keep") << c.name;
    if (relabelled) {
      EXPECT_TRUE(GetKey(kTrvMenuKey)->toggle);
      EXPECT_EQ(GetKey(kTrvMenuKey)->on, c.after);
    }
  }
  EXPECT_TRUE(Posted().empty());
}

// The recognition's requests, as the switch sends them.
class FakeRecognizer final : public testing::TPortFake<TRecognizerPort> {
 public:
  bool StartRecognition(std::int64_t) override { return true; }
  void StopRecognition() override {}
  void CommandLineInput(bool) override {}
  // The argument says hide, so a recorded false is a request to show.
  void HideRecognition(bool hide) override { hides.push_back(hide); }
  void TextEntry(bool) override {}
  void ApplicationActive(bool) override {}
  void SetShownListener(std::function<void(bool)>) override {}
  std::vector<bool> hides;
};

TEST_F(SwitchesWindow, OtherButtonsPostTheirCommandsAndMirror) {
  ModeEngine().drawingOpen = true;
  // It is handed to nobody: constructing the fake is enough for the recognition switch to reach
  // it.
  FakeRecognizer recognizer;
  // The rows run in order on one state, and the two GeoPara rows depend on it: the first click
  // turns the switch on and posts 8060, the second turns it off and posts nothing.
  const struct {
    int child;
    bool editShown;
    std::vector<int> keys;
    std::vector<std::string> shown;
  } cases[] = {
      {kSwitchSnap, false, {531}, {}},
      {kSwitchWall, false, {528}, {}},
      {kSwitchWall, true, {27, 13, 528}, {}},  // the text being typed is taken first
      {kSwitchObjectMode, false, {515}, {}},
      {kSwitchLineSearch, false, {571}, {"info 543"}},
      {kSwitchHatch, false, {9000}, {"info 1347"}},
      {kSwitchFill, false, {9001, 27}, {"info 6592"}},
      {kSwitchGeoPara, false, {8060}, {}},  // turned on
      {kSwitchGeoPara, false, {}, {}},      // turned off
      {kSwitchRecognition, false, {}, {}},
  };
  for (const auto& c : cases) {
    host.editShown = c.editShown;
    view.down[c.child] = !state.State(c.child);  // the click toggled the button
    state.Click(c.child);
    EXPECT_EQ(Posted(), c.keys) << c.child;
    EXPECT_EQ(host.Take(), c.shown) << c.child;
    // GeoPara is left out because its click changes the state at once. For the others the posted
    // key is merely read from the queue here and no command runs, so the button must be back up.
    if (c.child != kSwitchGeoPara) {
      EXPECT_FALSE(view.down[c.child]) << c.child << ": shown as the setting stands until the command ran";
    }
  }
  EXPECT_FALSE(state.State(kSwitchGeoPara));
  EXPECT_FALSE(state.State(kSwitchRecognition)) << "it follows the process's answer";
  EXPECT_EQ(recognizer.hides, std::vector<bool>{false}) << "the process is asked to show";
  // The line search mirrors the all-layers switch as it stands.
  DrawingSettings().SetCommandsOnAllLayers(true);
  // The click does not change the setting itself, so the button stays down with it. The message is
  // 542 with the setting on, against 543 in the table above with it off.
  state.Click(kSwitchLineSearch);
  EXPECT_TRUE(view.down[kSwitchLineSearch]);
  EXPECT_EQ(host.Take(), std::vector<std::string>{"info 542"});
  DrawingSettings().SetCommandsOnAllLayers(false);
}

TEST_F(SwitchesWindow, HatchAndFillFlipTheirKeysOfTheDisplayMenuOnly) {
  const struct {
    int child;
    int key;
  } cases[] = {{kSwitchHatch, 3}, {kSwitchFill, 11}};
  for (const auto& c : cases) {
    for (const std::int16_t menu : {std::int16_t{440}, std::int16_t{441}}) {
      SetMenuNumber(menu);
      // Both keys start off in every round, so a flip shows as on and the other key proves that it
      // was not touched.
      SetToggleKeyLabelText(3, "Srafy", false);
      SetToggleKeyLabelText(11, "Vyplne", false);
      state.Click(c.child);
      for (const int key : {3, 11})
        EXPECT_EQ(GetKey(key)->on, menu == 440 && key == c.key) << c.child << " menu " << menu << " key " << key;
    }
  }
  // The clicks also posted keys and messages; they are taken away here unchecked.
  Posted();
  host.Take();
}

TEST_F(SwitchesWindow, UpdateShowsTheDrawingsSwitchesAndWallOnlyForModeOne) {
  TDrawingSettings& d = DrawingSettings();
  // Wall mode and the other flags vary independently: mode 0 with the flags on and mode 1 with
  // them off show that neither leaks into the other. Mode 2 counts as off for the button, although
  // it is not zero.
  const struct {
    std::int16_t wallMode;
    bool flags;
    bool wallDown;
  } cases[] = {{1, true, true}, {2, false, false}, {0, true, false}, {1, false, true}};
  for (const auto& c : cases) {
    d.SetDoubleLineMode(c.wallMode);
    d.SetObjectModeFlag(c.flags);
    d.SetCommandsOnAllLayers(c.flags);
    d.SetByte(settings_at::kHatchingSwitch, c.flags ? 1 : 0);
    SetGroupedDoubleLines(c.flags);
    UpdateSwitchesBar();
    EXPECT_EQ(view.down[kSwitchWall], c.wallDown) << c.wallMode;
    EXPECT_EQ(view.hints[kSwitchWall], c.wallDown ? "{152}" : "{151}") << c.wallMode;
    for (int child : {kSwitchObjectMode, kSwitchLineSearch, kSwitchHatch, kSwitchTrv})
      EXPECT_EQ(view.down[child], c.flags) << c.wallMode << " child " << child;
  }
  // The fixture's destructor does not touch the drawing settings, so the test turns them off
  // itself.
  d.SetDoubleLineMode(0);
  d.SetObjectModeFlag(false);
  d.SetCommandsOnAllLayers(false);
  d.SetByte(settings_at::kHatchingSwitch, 0);
  SetGroupedDoubleLines(false);
}

TEST_F(SwitchesWindow, WallStateFollowsKeyOneOfTheWallMenuOnly) {
  for (const std::int16_t menu : {kWallKeyMenu, std::int16_t{35}}) {
    SetMenuNumber(menu);
    SetToggleKeyLabelText(1, "Steny", false);
    state.SetWallState(true);
    // In menu 35 key 1 stays off even while the wall switch is on.
    EXPECT_EQ(GetKey(1)->on, menu == kWallKeyMenu) << menu;
    state.SetWallState(false);
    EXPECT_FALSE(GetKey(1)->on) << menu;
  }
}

}  // namespace
}  // namespace kv
