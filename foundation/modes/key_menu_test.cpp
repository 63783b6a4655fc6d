/*
 * Checks the key menu's operations through its public functions, without a real window: the tests
 * label, toggle, enable, save and restore keys, then read the outcome from KeyMenuState and
 * GetKey. The fixture supplies a fresh context, a message hook that answers from a map, and two
 * fakes, one counting repaints and one recording the titles sent to the menu-name label. A key
 * stays dirty until MarkKeyMenuPainted, so a test calls that before a step whose own effect on the
 * dirty flag it wants to see. State carries over from step to step within a test, so the order of
 * the calls matters.
 */
#include "foundation/modes/key_menu.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using C = TKeyColour;

// Messages answer from `texts`, any other number with the empty text.
class KeyMenuTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so `fresh` is in place before the hook is set. The
  // hook looks in `texts` at each call, which lets a test fill the map later; it holds `this`, so
  // it must not be called once the fixture is gone.
  KeyMenuTest() {
    Hooks().messageText = [this](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
  }
  // Dereferences without a check, so n must be 1 to 20; for other numbers GetKey gives nullptr.
  const TBtnState& Key(int n) { return *GetKey(n); }
  // Every field of the menu, to see that an operation left it alone.
  std::string Dump() {
    const TToolsState& m = KeyMenuState();
    std::string s = std::to_string(m.menuNumber) + m.title.Str() + "|" + m.caption.Str() + "|" +
                    std::to_string(m.helpNumber) + std::to_string(m.enableMode) +
                    std::to_string(m.enabledKeyCount) + std::to_string(m.repaintPending) +
                    std::to_string(m.updates);
    for (const TBtnState& k : m.keys) {
      s += "[" + std::string(k.label.View()) + "|" + k.hint.Str() + "|";
      for (bool b : {k.hintSet, k.set, k.enabled, k.toggle, k.on, k.dirty}) s += b ? '1' : '0';
      for (TKeyColour c : k.colours) s += std::to_string(static_cast<int>(c));
      s += "]";
    }
    return s;
  }

  // Declared first, so it is built before the fakes and the map and destroyed after them.
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeKeyMenuWindow window;
  std::map<int, std::string> texts;
};

TEST_F(KeyMenuTest, KeyNumbersOutsideTheMenuAreIgnored) {
  texts[700] = "Kreslit |kreslit caru";
  // Keys 1 and 20 get labels and mode 1 enables keys, so that a write landing on either end of the
  // array, or a changed flag, would show in the dump.
  SetKeyLabelText(1, "Prvni");
  SetToggleKeyLabelText(20, "Zpet", true);
  SetKeyMenuMode(1);
  const std::string before = Dump();
  const std::vector<std::function<void(int)>> operations = {
      [](int n) { SetKeyLabel(n, 700, true); },
      [](int n) { SetToggleKeyLabel(n, 700, true, true); },
      [](int n) { SetKeyLabelText(n, "Text"); },
      [](int n) { SetToggleKeyLabelText(n, "Text", false); },
      [](int n) { SetKeyLabelState(n, "Text", kKeyToggleMarked); },
      [](int n) { SetKeyHint(n, "hint"); },
      [](int n) { StoreKeyHint(n, "hint"); },
      [](int n) { SetKeyHintMessage(n, 700); },
      [](int n) { SetKeyToMenuTitle(n, 3); },
      [](int n) { SetToggleKeyToMenuTitle(n, 3, kKeyToggleOn); },
      [](int n) { ClearKey(n); },
  };
  // 0 and 21 lie just outside the range, and INT_MIN is the value for which a careless n - 1 would
  // overflow before any range check.
  for (int n : {0, -1, 21, 40, 32767, INT_MIN, INT_MAX}) {
    for (const auto& operation : operations) operation(n);
    EXPECT_EQ(GetKey(n), nullptr) << n;
  }
  EXPECT_EQ(Dump(), before);
  // The labelling and the mode change above count too: they mark keys dirty but do not themselves
  // repaint.
  EXPECT_EQ(window.repaints, 0);
}

TEST_F(KeyMenuTest, LabelsSetReplaceAndUnsetKeys) {
  SetKeyLabelText(3, "        ");
  EXPECT_FALSE(Key(3).set);
  EXPECT_FALSE(Key(3).dirty) << "a blank label leaves an unset key untouched";

  SetToggleKeyLabelText(3, "Vrstvy a hladiny", true);
  SetKeyHint(3, "hint");
  EXPECT_EQ(Key(3).label.View(), "Vrstvy a") << "cut to 8";
  EXPECT_EQ(Key(3).hint.Length(), kMenuKeyHintWidth);
  EXPECT_TRUE(Key(3).toggle);

  // Clears the dirty flag left by the toggle label, so the flag checked next can only come from
  // the relabelling.
  MarkKeyMenuPainted();
  SetKeyLabelText(3, "Jiny");  // a toggle relabelled as a plain key
  EXPECT_TRUE(Key(3).set && Key(3).dirty);
  EXPECT_FALSE(Key(3).toggle || Key(3).on);
  EXPECT_EQ(Key(3).hint, "");
  EXPECT_EQ(Key(3).colours, (std::array{C::HighlightText, C::HighlightText, C::HighlightText}));

  MarkKeyMenuPainted();
  // Key 3 has a label this time, so a blank text unsets it and marks it dirty, unlike the first
  // step, where the key was still unset.
  SetKeyLabelText(3, "");  // as blank as 8 blanks
  EXPECT_FALSE(Key(3).set);
  EXPECT_TRUE(Key(3).dirty);
}

// All cases run on key 5 one after another, so each also shows that nothing of the previous state
// is left over: the plain case follows the marked one and must lose its toggle, its on flag and
// its Lime and Red. State 7 is no known state and must end as a plain key.
TEST_F(KeyMenuTest, ToggleStatesAndTheirColours) {
  const struct {
    int state;
    bool toggle, on;
    std::array<C, 3> colours;
  } cases[] = {
      {kKeyToggleOn, true, true, {C::HighlightText, C::Lime, C::Lime}},
      {kKeyToggleOff, true, false, {C::HighlightText, C::Red, C::Red}},
      {kKeyToggleMarked, true, true, {C::Lime, C::Red, C::Lime}},
      {kKeyPlain, false, false, {C::HighlightText, C::HighlightText, C::HighlightText}},
      {7, false, false, {C::HighlightText, C::HighlightText, C::HighlightText}},
  };
  for (const auto& c : cases) {
    SetKeyLabelState(5, "Hladina", c.state);
    EXPECT_EQ(Key(5).toggle, c.toggle) << c.state;
    EXPECT_EQ(Key(5).on, c.on) << c.state;
    EXPECT_EQ(Key(5).colours, c.colours) << c.state;
  }
  SetToggleKeyLabelText(5, "Sit", false);
  EXPECT_TRUE(Key(5).toggle && !Key(5).on);
  EXPECT_EQ(Key(5).colours, (std::array{C::HighlightText, C::Red, C::Red}));
}

TEST_F(KeyMenuTest, LabelsAndHintsFromMessages) {
  // Characters 1 to 8 are the label, character 9 is a separator and the hint starts at character
  // 10. Message 700 thus gives "Kopie" with three blanks and a 16-character hint, which 44 blanks
  // fill up to 60. Message 701 ends before the hint, and 702 has a hint but a blank label.
  texts = {{700, "Kopie   |zkopirovat prvky"}, {701, "Ven"}, {702, "        |jen napoveda"}};
  SetKeyLabel(1, 700, true);
  EXPECT_EQ(Key(1).label.View(), "Kopie   ");
  EXPECT_EQ(Key(1).hint.Str(), "zkopirovat prvky" + std::string(44, ' '));

  SetKeyLabel(2, 701, true);
  EXPECT_EQ(Key(2).label.View(), "Ven     ") << "a short message is padded";
  EXPECT_TRUE(Key(2).set);

  SetKeyLabel(4, 702, true);
  EXPECT_FALSE(Key(4).set) << "a blank label";

  SetToggleKeyLabel(6, 700, false, true);
  EXPECT_TRUE(Key(6).toggle && !Key(6).on);
  EXPECT_EQ(Key(6).hint.View().substr(0, 16), "zkopirovat prvky");

  const std::string before = Dump();
  // Each key is offered the message that the other one holds, so a label let through in spite of
  // enabled being false would change the dump.
  SetKeyLabel(1, 701, false);
  SetToggleKeyLabel(2, 700, true, false);
  EXPECT_EQ(Dump(), before) << "a key not enabled stays as it is";

  // Unlike SetKeyLabel, this takes the message from its first character: "Ven" is 3 characters,
  // and 57 blanks make 60.
  SetKeyHintMessage(1, 701);
  EXPECT_EQ(Key(1).hint.Str(), "Ven" + std::string(57, ' '));
}

TEST_F(KeyMenuTest, EnableModeAndEnabledKeyCount) {
  // One digit per key, key 1 first, so a single comparison covers all twenty.
  auto enabled = [] {
    std::string s;
    for (int n = 1; n <= kMenuKeys; ++n) s += GetKey(n)->enabled ? '1' : '0';
    return s;
  };
  const std::string none(20, '0');
  EXPECT_EQ(enabled(), none);
  SetKeyMenuMode(1);
  EXPECT_EQ(enabled(), std::string(15, '1') + std::string(5, '0'));
  // Lowering the count while mode 1 is active takes effect at once: keys 13 to 15 go from enabled
  // to disabled.
  SetEnabledKeyCount(12);
  EXPECT_EQ(enabled(), std::string(12, '1') + std::string(8, '0'));

  MarkKeyMenuPainted();
  // Keys 1 to 12 are already enabled by mode 1, so going to mode 2 changes none of them.
  SetKeyMenuMode(2);
  EXPECT_FALSE(Key(1).dirty) << "only a change marks a key";
  SetKeyMenuMode(0);
  EXPECT_EQ(enabled(), none);
  // Key 12 was the last one enabled and has just been switched off; key 13 was off already, so it
  // stays unmarked.
  EXPECT_TRUE(Key(12).dirty && !Key(13).dirty);
  SetEnabledKeyCount(20);
  EXPECT_EQ(enabled(), none) << "mode 0 keeps every key disabled";
  EXPECT_EQ(GetKeyMenuMode(), 0);

  SetKeyMenuMode(1);
  const struct {
    int count;
    std::string keys;
  } counts[] = {{-5, none}, {0, none}, {40, std::string(20, '1')}, {1, "1" + std::string(19, '0')}};
  // Counts beyond the ends act like the nearest end: -5 enables nothing, like 0, and 40 enables
  // all twenty keys.
  for (const auto& c : counts) {
    SetEnabledKeyCount(c.count);
    EXPECT_EQ(enabled(), c.keys) << c.count;
  }
}

// The mode a key leads to belongs to the label it was given with: any relabelling or clearing drops
// it, a hint does not, and an unset key takes none.
TEST_F(KeyMenuTest, AKeysModeLastsAsLongAsItsLabel) {
  const struct {
    const char* what;
    std::function<void()> change;
    std::int16_t mode;
  } cases[] = {
      {"nothing", [] {}, 501},
      {"hint", [] { SetKeyHint(2, "jina"); }, 501},
      {"same label again", [] { SetKeyLabelText(2, "Kopie"); }, 0},
      {"other label", [] { SetKeyLabelText(2, "Jiny"); }, 0},
      {"blank label", [] { SetKeyLabelText(2, " "); }, 0},
      {"key cleared", [] { ClearKey(2); }, 0},
      {"menu cleared", [] { ClearKeyMenu(); }, 0},
  };
  // Labelling key 2 anew undoes the previous case, even one that cleared it, and painting resets
  // its dirty flag, so the flag checked below comes from SetKeyMode.
  for (const auto& c : cases) {
    SetKeyLabelText(2, "Kopie");
    MarkKeyMenuPainted();
    SetKeyMode(2, 501);
    EXPECT_TRUE(Key(2).dirty) << "the window shows where it leads";
    c.change();
    EXPECT_EQ(Key(2).mode, c.mode) << c.what;
  }
  ClearKeyMenu();
  SetKeyMode(2, 501);
  SetKeyLabelText(2, "Kopie");
  EXPECT_EQ(Key(2).mode, 0) << "an unset key takes no mode";
}

TEST_F(KeyMenuTest, SaveAndRestore) {
  SetKeyLabelText(1, "Usecka");
  SetKeyHint(1, "kreslit usecku");
  SetToggleKeyLabelText(2, "Orto", true);
  SetToggleKeyLabelText(3, "Sit", false);
  SetKeyLabelState(4, "HLAD1", kKeyToggleMarked);
  StoreKeyHint(4, "cela napoveda");
  SetKeyMode(1, 501);
  TSavedKeyMenu saved;
  SaveKeyMenu(saved);
  EXPECT_EQ(saved.keys[0].state, kKeyPlain);
  EXPECT_EQ(saved.keys[1].state, kKeyToggleOn);
  EXPECT_EQ(saved.keys[2].state, kKeyToggleOff);
  // A marked toggle is saved as a plain "on", since the saved states do not tell the two apart.
  EXPECT_EQ(saved.keys[3].state, kKeyToggleOn);
  EXPECT_EQ(saved.keys[4].label.len, 0);

  // An equal menu is left alone: nothing repainted, nothing dirty.
  MarkKeyMenuPainted();
  // With refresh set, a restore that did not compare first would repaint and leave keys dirty.
  RestoreKeyMenu(saved, true);
  EXPECT_EQ(window.repaints, 0);
  EXPECT_FALSE(KeyMenuState().repaintPending);
  for (int n = 1; n <= kMenuKeys; ++n) EXPECT_FALSE(Key(n).dirty) << n;

  // A sub-mode's menu is replaced by the saved one.
  ClearKeyMenu();
  SetKeyLabelText(5, "Jiny");
  // Same label as the saved key 2 but off instead of on, while key 5 is a key the saved menu does
  // not have and must disappear.
  SetToggleKeyLabelText(2, "Orto", false);
  RestoreKeyMenu(saved, true);
  EXPECT_EQ(window.repaints, 1);
  TSavedKeyMenu again;
  SaveKeyMenu(again);
  // Compares through a second save, so key 4, marked at first, counts as equal once it is back as
  // an ordinary "on" toggle.
  for (int i = 0; i < kMenuKeys; ++i) {
    EXPECT_EQ(again.keys[i].label.View(), saved.keys[i].label.View()) << i;
    EXPECT_EQ(again.keys[i].hint, saved.keys[i].hint) << i;
    EXPECT_EQ(again.keys[i].state, saved.keys[i].state) << i;
  }
  EXPECT_FALSE(Key(5).set);
  EXPECT_EQ(Key(1).mode, 501) << "the key leads where it led";

  // Differences the label comparison alone would miss: a hint, and a label kept by an unset key.
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"hint", [] { SetKeyHint(1, "jina napoveda"); }},
      {"unset key", [] { ClearKey(1); }},
      {"mode", [] { SetKeyMode(1, 0); }},
  };
  // Each restore brings back the saved menu, so every case starts from it with one difference. In
  // the last case label, hint and state still agree, so 501 returns only if the mode is compared
  // as well.
  for (const auto& c : changes) {
    c.change();
    RestoreKeyMenu(saved, false);
    TSavedKeyMenu now;
    SaveKeyMenu(now);
    EXPECT_EQ(now.keys[0].label.View(), "Usecka") << c.what;
    EXPECT_EQ(now.keys[0].hint, saved.keys[0].hint) << c.what;
    EXPECT_EQ(now.keys[0].mode, 501) << c.what;
  }
  EXPECT_EQ(window.repaints, 1) << "restored without refresh";
}

TEST_F(KeyMenuTest, UpdatesRepaintsAndTitles) {
  texts = {{3480, "Zpet    |navrat"}, {3252, "Kresba  x"}, {900, "Nabidka dlouha"}};
  InitKeyMenu();
  EXPECT_EQ(KeyMenuState().helpNumber, 274);
  EXPECT_EQ(KeyMenuState().enabledKeyCount, 15);

  ClearMenuShowExitKey();
  EXPECT_EQ(Key(20).label.View(), "Zpet    ");
  // Clearing only leaves a repaint pending; the one repaint comes from ShowExitKey.
  EXPECT_EQ(window.repaints, 1);
  RefreshKeyMenuIfPending();
  EXPECT_EQ(window.repaints, 1) << "nothing pending after the repaint";
  // Clearing a set key makes a repaint pending without doing it, so the count goes from 1 to 2
  // only at the next call.
  ClearKey(20);
  RefreshKeyMenuIfPending();
  EXPECT_EQ(window.repaints, 2);

  SetKeyLabelText(1, "A");
  SetKeyMenuUpdate(kKeyMenuUpdatesOff);
  EXPECT_FALSE(Key(1).set);
  EXPECT_FALSE(KeyMenuState().updates);
  EXPECT_EQ(window.repaints, 3);
  // Resume switches updates on again without repainting, so the count stays at 3, whereas the On
  // kind below brings it to 4.
  SetKeyMenuUpdate(kKeyMenuUpdatesResume);
  EXPECT_TRUE(KeyMenuState().updates);
  EXPECT_EQ(window.repaints, 3);
  SetKeyMenuUpdate(kKeyMenuUpdatesOn);
  EXPECT_EQ(window.repaints, 4);
  SetKeyMenuUpdate(9);
  EXPECT_EQ(window.repaints, 4);

  SetMenuNumber(5);  // message 3247 + 5
  // The first 8 characters are "Nabidka" and a blank, which is trimmed. The menu number set just
  // before must survive.
  ShowMenuTitle(900);
  TShortString title;
  GetMenuTitle(title);
  EXPECT_EQ(title, "Nabidka");
  EXPECT_EQ(GetMenuNumber(), 5);
  EXPECT_EQ(status.calls, (std::vector<std::string>{"menu Kresba", "menu Nabidka"}));
}

}  // namespace
}  // namespace kv
