/*
 * Checks the key-menu state against a recording view that stands in for the real window. The first
 * tests call the layout, prefix, keystroke and popup functions directly with tables of cases. The
 * fixture tests then change keys through the foundation's own calls and let RefreshKeyMenu reach
 * the state through the installed port, so what the view recorded shows the whole path from label
 * to button. The last test runs the real root menu in an engine harness and compares the dimming
 * of its keys with the registered modes.
 */
#include "shell/tool_windows/key_menu_window_state.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/desktop/event_source.h"

namespace kv {
namespace {

// In field order: row height 22, strip height 24, key width 96, prefix width 20, label height 16.
// All five differ, so a mixed-up metric changes the expected numbers.
constexpr TKeyMenuMetrics kMenuMetrics{22, 24, 96, 20, 16};

// The window as the state leaves it: its buttons by key number, their looks and bounds.
class RecordingKeyMenuView final : public TKeyMenuView {
 public:
  void BeginUpdate() override { ++brackets; }
  void EndUpdate() override {}
  void SetClientSize(int width, int height) override { client = {width, height}; }
  int ChildCount() override { return 0; }
  void SetChildBounds(int, const TLayoutRect&) override {}
  bool HasKeyButton(int n) override { return buttons.count(n) != 0; }
  void CreateKeyButton(int n) override {
    // The subscript alone inserts an empty Button. ConfigureKeyButton and SetKeyButtonBounds use
    // at(), which throws when the state addresses a key it has not created first.
    buttons[n];
    ++created;
  }
  void FreeKeyButton(int n) override { buttons.erase(n); }
  void ConfigureKeyButton(int n, const TKeyButtonLook& look) override { buttons.at(n).look = look; }
  void SetKeyButtonBounds(int n, const TLayoutRect& bounds) override { buttons.at(n).bounds = bounds; }
  void SetMenuTitle(std::string_view oem) override { titles.emplace_back(oem); }
  void PlaceMenuTitle(bool shown, const TLayoutRect&) override { titleShown = shown; }
  void ShowPictogram(std::string_view name, int x, int y) override {
    pictograms.push_back(std::string(name) + "@" + std::to_string(x) + "," + std::to_string(y));
  }
  void HidePictogram() override { pictograms.emplace_back("hide"); }
  void FreePictogram() override { ++popupsFreed; }

  struct Button {
    TKeyButtonLook look;
    TLayoutRect bounds;
  };
  std::map<int, Button> buttons;
  TClientSize client;
  std::vector<std::string> titles;
  std::vector<std::string> pictograms;
  bool titleShown = false;
  int brackets = 0;
  int created = 0;
  int popupsFreed = 0;
};

class KeyMenuWindowState : public ::testing::Test {
 protected:
  // InitKeyMenu runs before the view and the port are attached, so the counters of the view start
  // from zero whatever the initialisation does to the keys.
  KeyMenuWindowState() {
    InitKeyMenu();
    state.SetToolWindow(&view);
    InstallKeyMenuWindowPort(&state);
  }
  // The destructor body runs before the members are destroyed, so the foundation lets go of the
  // port while state still exists.
  ~KeyMenuWindowState() override { InstallKeyMenuWindowPort(nullptr); }

  static bool AnyKeyDirty() {
    for (const TBtnState& key : KeyMenuState().keys)
      if (key.dirty) return true;
    return false;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  testing::FreshContext fresh;
  TKeyMenuWindowState state{kMenuMetrics};
  RecordingKeyMenuView view;
};

TEST(KeyMenuLayouts, RowsOfBothStrips) {
  const TKeyMenuLayouts layouts = BuildKeyMenuLayouts(kMenuMetrics);
  // Vertical: the keys under the label (16 high) and a gap of 2.
  EXPECT_EQ(layouts.vertical.client, (TLayoutRect{0, 0, 96, 16 + 2 + 20 * 22}));
  EXPECT_EQ(layouts.horizontal.client, (TLayoutRect{0, 0, 960, 48}));
  // Keys 10 and 11 lie on either side of the horizontal row break: key 10 ends the first row at x
  // = 864, key 11 starts the second at x = 0, y = 24. In the vertical strip they simply follow
  // each other, at y = 216 and 238.
  const struct {
    int n;
    TLayoutRect vertical, horizontal;
  } cases[] = {
      {1, {0, 18, 96, 22}, {0, 0, 96, 24}},
      {2, {0, 40, 96, 22}, {96, 0, 96, 24}},
      {10, {0, 18 + 9 * 22, 96, 22}, {9 * 96, 0, 96, 24}},
      {11, {0, 18 + 10 * 22, 96, 22}, {0, 24, 96, 24}},
      {20, {0, 18 + 19 * 22, 96, 22}, {9 * 96, 24, 96, 24}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layouts.vertical.controls.at(static_cast<std::size_t>(c.n - 1)), c.vertical) << "key " << c.n;
    EXPECT_EQ(layouts.horizontal.controls.at(static_cast<std::size_t>(c.n - 1)), c.horizontal) << "key " << c.n;
  }
}

TEST(KeyMenuKeys, PrefixesAndStrokes) {
  constexpr unsigned kShift = platform::kShiftSetShift;
  constexpr int kF1 = platform::kVkF1;
  // Keys 0 and 21 are the nearest numbers outside the range and must give an empty prefix and an
  // empty stroke. Keys 10 and 20 share F10 and differ only in the shift set.
  const struct {
    int n;
    const char* prefix;
    TKeyMenuStroke stroke;
  } cases[] = {
      {0, "", {}},           {1, "F1", {kF1, 0}},          {9, "F9", {kF1 + 8, 0}},
      {10, "F0", {kF1 + 9, 0}}, {11, "S1", {kF1, kShift}}, {14, "S4", {kF1 + 3, kShift}},
      {19, "S9", {kF1 + 8, kShift}}, {20, "S0", {kF1 + 9, kShift}}, {21, "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyMenuPrefix(c.n), c.prefix) << "key " << c.n;
    EXPECT_EQ(KeyMenuClickStroke(c.n), c.stroke) << "key " << c.n;
  }
  EXPECT_EQ(KeyMenuBackStroke(), (TKeyMenuStroke{kF1 + 9, kShift}));
}

TEST(KeyMenuPictogramPlace, BesideTheKeyOrOnTheOtherSide) {
  const TScreenArea screen{0, 0, 1000, 800};
  // The bottom case has 800 - 93 = 707 as its limit, so y = 708 moves the popup up to 615. The
  // second screen starts at 1000 and ends at 1900, which shows that the limit is counted from the
  // screen's left edge and not from zero.
  const struct {
    const char* name;
    int x, y;
    TScreenArea screen;
    TScreenPoint expected;
  } cases[] = {
      {"room on the right and below", 100, 50, screen, {105, 50}},
      {"exactly fits on the right", 1000 - 104 - 5, 50, screen, {1000 - 104, 50}},
      // One pixel too far: to the left of the key column (key 96 wide).
      {"right edge", 1000 - 104 - 4, 50, screen, {1000 - 104 - 4 - 104 - 96 - 5, 50}},
      {"bottom edge", 100, 800 - 92, screen, {105, 800 - 92 - 93}},
      {"second screen to the right", 1800, 50, {1000, 0, 900, 800}, {1800 - 104 - 96 - 5, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlacePictogram(c.x, c.y, 104, 93, 96, c.screen), c.expected) << c.name;
  }
}

TEST_F(KeyMenuWindowState, KeysOneAndTwentyGiveTwoButtonsTheSecondInTheLastRow) {
  ClearKeyMenu();
  SetKeyLabelText(1, "LINIE");
  SetKeyLabelText(20, "ZPET");
  RefreshKeyMenu();
  ASSERT_EQ(view.buttons.size(), 2u);
  EXPECT_EQ(view.buttons.at(1).look.prefix, "F1");
  EXPECT_EQ(view.buttons.at(1).look.caption, "LINIE");
  EXPECT_EQ(view.buttons.at(1).bounds, (TLayoutRect{0, 18, 96, 22}));
  EXPECT_EQ(view.buttons.at(20).look.prefix, "S0");
  EXPECT_EQ(view.buttons.at(20).bounds, (TLayoutRect{0, 18 + 19 * 22, 96, 22}));
  EXPECT_EQ(view.buttons.at(20).look.splitRange, kMenuMetrics.prefixWidth);
  EXPECT_EQ(view.client, (TClientSize{96, 18 + 20 * 22}));
  EXPECT_TRUE(view.titleShown);
  EXPECT_FALSE(AnyKeyDirty());

  // The horizontal strip: key 20 last in the second row, and no room for the label.
  state.SetVertical(false);
  // No key changed since the refresh: switching the strip's direction alone has to move the
  // existing buttons and resize the client area.
  EXPECT_EQ(view.buttons.at(20).bounds, (TLayoutRect{9 * 96, 24, 96, 24}));
  EXPECT_EQ(view.client, (TClientSize{960, 48}));
  EXPECT_FALSE(view.titleShown);

  ClearKeyMenu();
  RefreshKeyMenu();
  EXPECT_TRUE(view.buttons.empty());
  EXPECT_FALSE(AnyKeyDirty());
}

TEST_F(KeyMenuWindowState, OnlyChangedKeysAreTouchedAndUnlabelledOnesWaitWithoutAButton) {
  SetKeyLabelText(3, "KRUH");
  RefreshKeyMenu();
  ASSERT_EQ(view.created, 1);
  // A key never labelled is not made; it stays to be shown, while the menu itself has nothing dirty.
  ClearKey(3);
  ClearKeyMenu();
  RefreshKeyMenu();
  // Key 3 had a button, which is freed and its pending mark dropped. Key 5 never had one, so
  // ApplyKeys passes over it and leaves its mark set.
  EXPECT_TRUE(view.buttons.empty());
  EXPECT_TRUE(state.Pending(5));
  EXPECT_FALSE(state.Pending(3));  // its button was freed
  EXPECT_FALSE(AnyKeyDirty());
  // A relabelled key reuses its button: changing key 7 leaves key 6's look as it was.
  SetKeyLabelText(6, "A");
  SetKeyLabelText(7, "B");
  RefreshKeyMenu();
  // Overwrites the recorded look with a marker; any further ConfigureKeyButton call for key 6
  // would replace it and show up below.
  view.buttons.at(6).look.caption = "untouched";
  SetKeyLabelText(7, "C");
  RefreshKeyMenu();
  EXPECT_EQ(view.buttons.at(6).look.caption, "untouched");
  EXPECT_EQ(view.buttons.at(7).look.caption, "C");
  // One creation each for keys 3, 6 and 7; the second label of key 7 adds none.
  EXPECT_EQ(view.created, 3);
}

TEST_F(KeyMenuWindowState, ToggleStatesGiveTheirColoursAndDownState) {
  using C = TKeyColour;
  // The rows are applied in turn to the same key, so each one must also undo what the row before
  // it left on the button. The three colours are expected in the order KeyButtonLook reads them
  // from the key.
  const struct {
    int state;
    bool toggle, down;
    C captionHighlight, prefix, prefixHighlight;
  } cases[] = {
      {kKeyPlain, false, false, C::HighlightText, C::HighlightText, C::HighlightText},
      {kKeyToggleOn, true, true, C::HighlightText, C::Lime, C::Lime},
      {kKeyToggleOff, true, false, C::HighlightText, C::Red, C::Red},
      {kKeyToggleMarked, true, true, C::Lime, C::Red, C::Lime},
  };
  for (const auto& c : cases) {
    SetKeyLabelState(4, "VRSTVA", c.state);
    RefreshKeyMenu();
    const TKeyButtonLook& look = view.buttons.at(4).look;
    EXPECT_EQ(look.toggle, c.toggle) << "state " << c.state;
    EXPECT_EQ(look.down, c.down) << "state " << c.state;
    EXPECT_EQ(look.captionHighlight, c.captionHighlight) << "state " << c.state;
    EXPECT_EQ(look.prefixColour, c.prefix) << "state " << c.state;
    EXPECT_EQ(look.prefixHighlight, c.prefixHighlight) << "state " << c.state;
  }
}

TEST_F(KeyMenuWindowState, HintsLoseTheirPadding) {
  SetKeyLabelText(2, "TEXT");
  RefreshKeyMenu();
  EXPECT_EQ(view.buttons.at(2).look.hint, "");
  // The blank inside the hint has to survive, since trimming stops at the last character above a
  // blank. The six blanks further down shrink to nothing, which means no tool tip.
  SetKeyHint(2, "Vlo\xA7it text");
  RefreshKeyMenu();
  EXPECT_EQ(view.buttons.at(2).look.hint, "Vlo\xA7it text");
  SetKeyHint(2, "      ");
  RefreshKeyMenu();
  EXPECT_EQ(view.buttons.at(2).look.hint, "");
}

TEST_F(KeyMenuWindowState, KeysLabelledBeforeTheWindowShowOnceItIsBound) {
  // With no view bound, the refresh still marks the menu as painted, so from then on only pending_
  // knows that key 5 has to be shown.
  state.SetToolWindow(nullptr);
  SetKeyLabelText(5, "OBLOUK");
  RefreshKeyMenu();
  EXPECT_TRUE(state.Pending(5));
  EXPECT_TRUE(view.buttons.empty());
  state.SetToolWindow(&view);
  // Binding a window paints nothing by itself; this call makes the button from the remembered
  // mark.
  state.ApplyKeys();
  ASSERT_EQ(view.buttons.count(5), 1u);
  EXPECT_EQ(view.buttons.at(5).look.caption, "OBLOUK");
  EXPECT_FALSE(state.Pending(5));
}

TEST_F(KeyMenuWindowState, AFrozenMenuKeepsItsButtonsUntilUpdatesReturn) {
  SetKeyLabelText(1, "LINIE");
  RefreshKeyMenu();
  // A menu command replays its keys with the menu frozen: the old buttons stay meanwhile.
  SetKeyMenuUpdate(kKeyMenuUpdatesOff);
  // Key 1 is already dirty in the foundation, but ApplyKeys has not run, so its button is still
  // there. Switching updates on again brings the repaint without a RefreshKeyMenu call, and the
  // button goes because the key is no longer set.
  EXPECT_EQ(view.buttons.size(), 1u);
  EXPECT_TRUE(KeyMenuState().keys[0].dirty);
  SetKeyMenuUpdate(kKeyMenuUpdatesOn);
  EXPECT_TRUE(view.buttons.empty());
  EXPECT_FALSE(AnyKeyDirty());
}

TEST_F(KeyMenuWindowState, EveryRepaintDropsThePopup) {
  RefreshKeyMenu();
  RefreshKeyMenu();
  EXPECT_EQ(view.popupsFreed, 2);
}

TEST_F(KeyMenuWindowState, PictogramsOnlyForKeysOfAPictogramMenu) {
  SetKeyLabelText(1, "DVERE   ");
  SetKeyLabelText(2, "OKNO");
  SetKeyLabelText(3, "JINE");
  // Enables keys 1 and 2 only, so key 3 is labelled yet disabled and its pointer move must hide
  // the popup. Key 2 hides it for another reason: it is cleared before the pointer reaches it.
  SetEnabledKeyCount(2);
  SetKeyMenuMode(1);
  state.PointerOverKey(1, 300, 40);
  state.PointerOverKey(3, 300, 80);
  ClearKey(2);
  state.PointerOverKey(2, 300, 60);
  SetKeyMenuMode(kKeyMenuAllDisabled);
  state.PointerOverKey(1, 300, 40);
  // One entry for each of the four moves, in order. The label keeps its three trailing blanks,
  // unlike a hint, which is trimmed.
  EXPECT_EQ(view.pictograms, (std::vector<std::string>{"DVERE   @300,40", "hide", "hide", "hide"}));
}

TEST_F(KeyMenuWindowState, AChangedTitleIsShownOnce) {
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  state.SetTitle("\xFC" "EZ");
  state.SetTitle("\xFC" "EZ");
  state.SetTitle("KRESBA");
  EXPECT_EQ(view.titles, (std::vector<std::string>{"\xFC" "EZ", "KRESBA"}));
  EXPECT_EQ(state.Title(), "KRESBA");
}

// The root menu's labels are dimmed exactly while the mode behind their key is not registered: on
// both pages, with one mode registered at a time.
TEST(KeyMenuDimming, RootKeysAreDimmedExactlyWhileTheirModeIsMissing) {
  testing::TEngineHarness h;
  // Key 1..20 of each page: the mode it leads to, 0 for none (the other page, the properties, the end).
  const std::vector<std::vector<std::int16_t>> pages = {
      {500, 501, 516, 518, 563, 517, 566, 565, 540, 562, 1119, 561, 390, 539, 360, 250, 510, 1063, 538, 0},
      {535, 536, 519, 400, 351, 560, 200, 300, 550, 100, 507, 549, 515, 0, 330, 568, 0, 512, 0, 0},
  };
  // The set holds the modes of both pages, so each page is also tested while a mode that only the
  // other page uses is registered; then every key with a mode must be dimmed. Zero is taken out
  // because it stands for no mode.
  std::set<std::int16_t> modes;
  for (const auto& page : pages) modes.insert(page.begin(), page.end());
  modes.erase(0);
  for (std::int16_t mode : modes) UnregisterMode(mode);
  RecordingKeyMenuView view;
  TKeyMenuWindowState state{kMenuMetrics};
  state.SetToolWindow(&view);
  InstallKeyMenuWindowPort(&state);
  h.UseRealRootMenu();
  // The window got the page with every command missing.
  EXPECT_TRUE(view.buttons.at(2).look.dimmed);
  // Key 20 has mode 0 in the table, so it stays undimmed even with all the listed modes
  // unregistered, while key 2 leads to mode 501 and is dimmed.
  EXPECT_FALSE(view.buttons.at(20).look.dimmed);

  for (const auto& page : pages) {
    for (std::int16_t registered : modes) {
      RegisterMode(registered, testing::LeavingMode());
      for (int n = 1; n <= kMenuKeys; ++n) {
        if (!GetKey(n)->set) continue;
        const std::int16_t mode = page[static_cast<std::size_t>(n - 1)];
        // The look is computed afresh from the key instead of being read from the view, because
        // dimming is decided when KeyButtonLook runs and the recorded looks date from the last
        // repaint.
        EXPECT_EQ(KeyButtonLook(*GetKey(n), n, 0).dimmed, mode != 0 && mode != registered)
            << "key " << n << " of menu " << GetMenuNumber() << ", " << registered << " registered";
      }
      // Taken out again so that the next round starts with none of the listed modes registered.
      UnregisterMode(registered);
    }
    // Key 20 turns the page, and Run lets the engine handle the key before GetKey is asked again.
    // The rows of pages must therefore stand in the order in which the menu shows them.
    h.Key(FunctionKeyCode(kMenuKeys));  // the other page
    h.Run();
  }
  // The port points to the local state, so it is withdrawn before that goes out of scope.
  InstallKeyMenuWindowPort(nullptr);
}

}  // namespace
}  // namespace kv
