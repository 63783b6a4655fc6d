/*
 * Checks the input line's state headlessly: a recording view stands in for the widgets, with fixed
 * character widths that let every expected pixel be worked out by hand. Most tests build a fresh
 * fixture, drive TInputState directly and then read back what the view was last told, what the
 * state reports and how often it beeped. The last test goes through the port instead, with keys
 * fed to the engine harness, so the text, caret and maximum length come from the line editor
 * itself.
 */
#include "shell/tool_windows/input_state.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/beep.h"
#include "platform/desktop/event_source.h"

namespace kv {
namespace {

// Six pixels a character, ten for "M"; the panel keeps the width it is given.
class TRecordedInputLine final : public TInputLineView {
 public:
  // Counts bytes, which suits OEM text at one byte a character: "Jmeno:" takes 36, the ending "
  // ..." 24 and twenty "M"s 200.
  int TextWidth(std::string_view oem) override {
    int width = 0;
    for (char c : oem) width += c == 'M' ? 10 : 6;
    return width;
  }
  int PanelWidth() override { return panel; }
  // Only stores the width and does not call Fit, so a label or box that follows a new width was
  // moved by the state itself.
  void SetPanelWidth(int width) override { panel = width; }
  void ShowInputIcon(TInputIcon shown) override { icon = shown; }
  void ShowPromptText(std::string_view oem) override { label.assign(oem); }
  void SetEditBoxVisible(bool shown) override { boxShown = shown; }
  void PlaceEditBox(int left, int width) override {
    boxLeft = left;
    boxWidth = width;
  }
  void ShowEditText(std::string_view oem) override { text.assign(oem); }
  // Appended rather than overwritten, so a test can tell a caret placed again at the same spot
  // from one not placed at all.
  void PlaceEditCaret(int position) override { carets.push_back(position); }
  // The last focus request wins; tests clear the string first when they need to see that no new
  // request came.
  void FocusEditBox() override { focus = "box"; }
  void FocusDrawingWindow() override { focus = "drawing"; }

  int panel = 300;
  TInputIcon icon = TInputIcon::Hint;
  std::string label;
  bool boxShown = false;
  int boxLeft = 0;
  int boxWidth = 0;
  std::string text;
  std::vector<int> carets;
  std::string focus;
};

// The state keeps references to the view and the beep, so both are declared before it: they are
// built first and destroyed last.
struct TInputLineFixture {
  TRecordedInputLine view;
  platform::THeadlessBeep beep;
  TInputState state{view, beep};
};

struct TCaretCase {
  const char* name;
  int maxLength;
  int start;  // where the caret stands before
  int asked;
  int placed;  // -1: the box is not told
  int beeps;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TCaretCase; a failing case is then printed by its name.
void PrintTo(const TCaretCase& c, std::ostream* os) { *os << c.name; }

class InputLineCaret : public ::testing::TestWithParam<TCaretCase> {};

TEST_P(InputLineCaret, StaysWithinTheTextsRoom) {
  const TCaretCase& c = GetParam();
  TInputLineFixture f;
  // The maximum goes first, because it starts at 0 and would hold the starting caret there. The
  // beeps of this setup are counted too, so a case's start has to lie within 0 and its maximum.
  f.state.SetMaxLength(c.maxLength);
  f.state.SetEditCursor(c.start);
  f.view.carets.clear();
  f.state.SetEditCursor(c.asked);
  EXPECT_EQ(f.view.carets, c.placed < 0 ? std::vector<int>{} : std::vector<int>{c.placed});
  EXPECT_EQ(f.state.CursorPosition(), c.placed < 0 ? c.start : c.placed);
  EXPECT_EQ(f.beep.beeps, c.beeps);
}

// The two ends differ: asking for 14 of 10 beeps once and places 10, while asking for -1 goes to 0
// silently. A caret already at the limit is not placed again, yet going beyond the maximum still
// beeps.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineCaret,
    ::testing::Values(TCaretCase{"within", 10, 0, 4, 4, 0}, TCaretCase{"at the maximum", 10, 0, 10, 10, 0},
                      TCaretCase{"beyond the maximum beeps and clamps", 10, 0, 14, 10, 1},
                      TCaretCase{"beyond, already at the maximum, beeps only", 10, 10, 11, -1, 1},
                      TCaretCase{"where it stands", 10, 5, 5, -1, 0},
                      TCaretCase{"below the first character", 10, 3, -1, 0, 0},
                      TCaretCase{"below, already at 0", 10, 0, -1, -1, 0}));

TEST(InputLine, DeleteInTheBoxMovesTheCaretLeftButNotBeforeTheStart) {
  TInputLineFixture f;
  f.state.SetMaxLength(10);
  f.state.SetEditCursor(2);
  for (int expected : {1, 0, 0}) {
    f.state.EditKeyDown(platform::kVkDelete);
    EXPECT_EQ(f.state.CursorPosition(), expected);
  }
  f.state.EditKeyDown(platform::kVkBack);
  EXPECT_EQ(f.state.CursorPosition(), 0) << "only Delete counts";
  // Three Deletes but only two moves: the one at 0 places nothing.
  EXPECT_EQ(f.view.carets, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(f.beep.beeps, 0);
}

TEST(InputLine, TheBoxIsAsWideAsItsMaximumUpToThirtyTwoCharacters) {
  struct TCase {
    int maxLength;
    int columns;
  };
  for (const TCase c : {TCase{10, 10}, TCase{32, 32}, TCase{40, 32}, TCase{132, 32}}) {
    TInputLineFixture f;
    f.state.SetMaxLength(c.maxLength);
    EXPECT_EQ(f.state.EditWidth(), c.columns * 10) << c.maxLength;
    EXPECT_EQ(f.view.boxWidth, c.columns * 10) << c.maxLength;
  }
}

TEST(InputLine, TheBoxWidensANarrowPanelAndGivesTheWidthBack) {
  struct TCase {
    int panel;
    int widened;  // the panel with the box
  };
  // Prompt "Jmeno:" 36 px, box 20 "M"s 200 px: the icon, both and 20 px need 281.
  for (const TCase c : {TCase{150, 281}, TCase{280, 281}, TCase{281, 281}, TCase{400, 400}}) {
    TInputLineFixture f;
    f.view.panel = c.panel;
    f.state.ShowInputLine("Jmeno:");
    f.state.SetMaxLength(20);
    f.state.SetEditActive(true);
    EXPECT_EQ(f.view.panel, c.widened) << c.panel;
    EXPECT_TRUE(f.view.boxShown);
    EXPECT_EQ(f.view.icon, TInputIcon::Edit);
    EXPECT_EQ(f.view.focus, "box");
    EXPECT_EQ(f.view.boxLeft, kLineIconWidth + 36 + 15) << "after the prompt";
    // The box starts at 25 + 36 + 15 = 76, so 76 + 200 + 5 gives exactly 281 and the tightest
    // panels meet this bound with nothing to spare.
    EXPECT_LE(f.view.boxLeft + f.view.boxWidth + 5, f.view.panel) << "clear of the grip";

    f.state.ShowInputLine("Dalsi:");
    EXPECT_EQ(f.view.panel, c.panel) << "the next prompt gives the width back";
    EXPECT_FALSE(f.view.boxShown);
    EXPECT_EQ(f.view.icon, TInputIcon::Hint);
    EXPECT_EQ(f.view.focus, "drawing");
    EXPECT_EQ(f.state.SavedPanelWidth(), 0);
  }
}

// If the second activation saved the width again, it would save the widened panel, and the
// original 100 could not be given back.
TEST(InputLine, ActivatingTwiceRemembersTheNarrowWidthOnce) {
  TInputLineFixture f;
  f.view.panel = 100;
  f.state.SetMaxLength(20);
  f.state.SetEditActive(true);
  const int widened = f.view.panel;
  f.view.focus.clear();
  f.state.SetEditActive(true);
  EXPECT_EQ(f.view.panel, widened);
  EXPECT_EQ(f.view.focus, "") << "nothing happens for the same state";
  f.state.SetEditActive(false);
  EXPECT_EQ(f.view.panel, 100);
}

TEST(InputLine, TheEditTextIsShownAsItCameAndFocusedOnlyWhileTheBoxIsActive) {
  TInputLineFixture f;
  // The literal is split because a hex escape takes in every hex digit after it, and "A" and "D"
  // are hex digits.
  f.state.SetEditText("\xfc" "AD");  // OEM, as the core sends it
  EXPECT_EQ(f.view.text, "\xfc" "AD");
  EXPECT_EQ(f.view.focus, "");
  f.state.SetEditActive(true);
  f.view.focus.clear();
  f.state.SetEditText("B");
  EXPECT_EQ(f.view.focus, "box");
}

TEST(InputLine, ALongPromptInANarrowPanelEndsInDotsAndTheGripShowsItWhole) {
  TInputLineFixture f;
  f.view.panel = 120;
  const std::string prompt = "Zadejte nazev vykresu pro ulozeni";  // 33 characters, 198 px
  f.state.SetPrompt(prompt);
  // 120 - 25 - 10 = 85 px hold 14 characters; four more go for the ending.
  EXPECT_EQ(f.view.label, prompt.substr(0, 10) + " ...");
  EXPECT_EQ(f.state.Prompt(), prompt) << "the state keeps the whole prompt";

  f.state.GripDown(2);
  // Each move adds x less the grip's start: 120 + 52 - 2 = 170 here, then 170 + 85 - 2 = 253. The
  // start stays 2 because x is measured in the grip, which travels with the panel's edge.
  f.state.GripMove(52);
  EXPECT_EQ(f.view.panel, 170);
  EXPECT_EQ(f.view.label.substr(f.view.label.size() - 4), " ...") << "still too narrow: 253 needed";
  EXPECT_GT(f.view.label.size(), 14u) << "a wider panel shows more of it";
  f.state.GripMove(85);  // the grip moved right with the panel
  f.state.GripUp();
  EXPECT_EQ(f.view.panel, 253);
  EXPECT_EQ(f.view.label, prompt);
  EXPECT_FALSE(f.state.Resizing());

  f.state.GripMove(0);
  EXPECT_EQ(f.view.panel, 253) << "a move without the grip held changes nothing";
}

TEST(InputLine, TheGripLeavesRoomForTheIconAndTwoEndings) {
  TInputLineFixture f;
  f.state.SetPrompt("Bod:");
  f.state.GripDown(3);
  f.state.GripMove(-1000);
  // The pointer alone would take the panel from 300 to -703; the minimum holds it at 25 + 48 + 10
  // = 83.
  EXPECT_EQ(f.view.panel, kLineIconWidth + 2 * 24 + 10);
}

TEST(InputLine, TruncateToWidth) {
  const auto measure = [](std::string_view t) { return static_cast<int>(t.size()) * 6; };
  struct TCase {
    const char* text;
    int width;
    const char* cut;
  };
  // The first text fits its 60 pixels exactly and is cut all the same, so a caller has to check
  // the fit beforehand. At 30, five characters fit and four more go, leaving "A"; at 20 none are
  // left, and the bare ending is 24 wide, more than was asked for. Even an empty text gets the
  // ending.
  for (const TCase c : {TCase{"ABCDEFGHIJ", 60, "ABCDEF ..."}, TCase{"ABCDEFGHIJ", 30, "A ..."},
                        TCase{"ABCDEFGHIJ", 20, " ..."}, TCase{"ABC", 0, " ..."}, TCase{"", 50, " ..."}}) {
    EXPECT_EQ(TruncateToWidth(c.text, c.width, measure), c.cut) << c.text << " in " << c.width;
  }
}

// ---- Driven by the line editor of the text input ------------------------------------------------

class TInstalledInputLine : public testing::TPortFake<TInputLinePort> {
 public:
  // Holds a TInputLineCalls and forwards to it, as that class is final and cannot be derived from.
  // The state is kept by reference and has to outlive this object, which is why the test declares
  // the fixture first.
  explicit TInstalledInputLine(TInputState& state) : calls_(state) {}
  bool InputLineExists() override { return calls_.InputLineExists(); }
  void ShowEditBox(bool shown) override { calls_.ShowEditBox(shown); }
  void SetEditText(std::string_view text) override { calls_.SetEditText(text); }
  void SetEditCaret(int position) override { calls_.SetEditCaret(position); }
  void SetEditMaxLength(int length) override { calls_.SetEditMaxLength(length); }

 private:
  TInputLineCalls calls_;
};

TEST(InputLine, ATextInputShowsTheBoxWithTheCoresTextAndCaret) {
  testing::TEngineHarness h;
  TInputLineFixture f;
  f.view.panel = 150;
  TInstalledInputLine installed(f.state);
  TShortString text = "AB";
  // The request points at the string, so the string has to live until the second Run; the result
  // is read from it there.
  TStringRequest block{&text, 40, 0, 0};
  // End puts the caret after "AB", the two letters bring it to 4 and Left takes it back to 3.
  h.Keys({335 /* End */, 'C', 'D', 331 /* Left */});
  h.Run(8, &block);
  EXPECT_TRUE(f.state.EditActive());
  EXPECT_EQ(f.view.text, "ABCD");
  EXPECT_EQ(f.view.carets.back(), 3);
  EXPECT_EQ(f.view.boxWidth, 320) << "40 characters in a box 32 wide";
  EXPECT_EQ(f.view.panel, kLineIconWidth + 320 + 20) << "widened for the box";
  EXPECT_EQ(f.beep.beeps, 0);

  h.Key(13);
  h.Run();
  EXPECT_EQ(text.Str(), "ABCD");
}

}  // namespace
}  // namespace kv
