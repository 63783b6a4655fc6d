/*
 * Drives the prompted inputs through the engine harness: a test queues keys or clicks, runs a mode
 * number with a request block, and then checks the block, the target variable and what was shown.
 * The harness's list of frames tells whether the input has ended: the root's 0 alone means it has,
 * while a longer list such as 0, 9, 8, 2 shows each mode on top of the one that started it, with
 * mode 2 waiting for the next key. Tables of rows cover the variants of one mode, and single tests
 * cover what needs fakes or a second run. Blocks hold pointers to local variables, so text and
 * number targets have to live until the last run of their test.
 */
#include "engine/prompts/prompted_inputs.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/prompted_input_fakes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/length_format.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// Enter, Esc and Backspace lie below 32 and the caret keys above 255, so none of them falls into
// the range of IsTextKey, 32 to 255, and a script can mix them freely with characters.
constexpr std::int16_t kEditorEnter = 13;
constexpr std::int16_t kEditorEsc = 27;
constexpr std::int16_t kEditorBackspace = 8;
constexpr std::int16_t kEditorHome = 327;
constexpr std::int16_t kEditorLeft = 331;
constexpr std::int16_t kEditorRight = 333;
constexpr std::int16_t kEditorEnd = 335;
constexpr std::int16_t kEditorIns = 338;
constexpr std::int16_t kEditorDel = 339;
constexpr std::int16_t kEditorHelp = 6100;

// A key script: a text is typed character by character, a number is one key.
struct TTypedKeys {
  std::vector<std::int16_t> keys;
  // Both constructors are implicit, so a table row can give either a braced list of key codes or a
  // text where a script is wanted.
  TTypedKeys(std::initializer_list<std::int16_t> codes) : keys(codes) {}
  TTypedKeys(const char* typed) {
    // The cast through unsigned char keeps characters above 127 positive where plain char is
    // signed; widened directly they would become negative key codes.
    for (const char* p = typed; *p; ++p) keys.push_back(static_cast<unsigned char>(*p));
  }
  // Appends and returns the same object, so a row can write a typed text and its closing keys in
  // one expression: "12" followed by F1 gives '1', '2', kKeyF1.
  TTypedKeys& Then(std::initializer_list<std::int16_t> codes) {
    keys.insert(keys.end(), codes);
    return *this;
  }
};

// Only queues the keys; the mode takes them during the harness's Run that follows. Keys left out
// at the end of a script leave the input waiting, which several tables rely on.
void PlayTypedKeys(TEngineHarness& h, const std::vector<std::int16_t>& keys) {
  for (std::int16_t k : keys) h.Key(k);
}

// The expected frames once an input and all the modes it started have ended.
std::vector<std::int16_t> OnlyTheRoot() { return {0}; }

// ---- Mode 8: the line editor ---------------------------------------------------------------------

struct TEditCase {
  const char* name;
  const char* initial;
  std::int16_t maxLength;
  std::vector<std::int16_t> keys;
  std::string text;
  std::uint8_t kind;
  std::int16_t endKey;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type; without it a failing row would be printed as raw bytes.
void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.name; }

class EditStringTest : public ::testing::TestWithParam<TEditCase> {};

TEST_P(EditStringTest, EditsAndEndsAsTheKeysSay) {
  const TEditCase& c = GetParam();
  TEngineHarness h;
  TShortString text = c.initial;
  // The kind and the end key start at 9 and -1, so a mode that leaves the end key unwritten fails
  // each row: they all expect a real key there.
  TStringRequest block{&text, c.maxLength, 9, -1};
  PlayTypedKeys(h, c.keys);
  h.Run(8, &block);
  EXPECT_EQ(h.Frames(), OnlyTheRoot());
  EXPECT_EQ(text.Str(), c.text);
  EXPECT_EQ(block.resultKind, c.kind);
  EXPECT_EQ(block.endKey, c.endKey);
}

// In the Esc row x replaces ABC and y makes it "xy"; Esc brings ABC back and arms the replacement
// again, so z gives "z". Esc on a text that is already restored ends the input instead. A caret
// key such as Home disarms the replacement, which is why Home and Z give "ZBC" and not "Z". Row
// names become test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, EditStringTest,
    ::testing::Values(
        TEditCase{"FirstKeyReplacesTheText", "ABC", 10, {'x', kEditorEnter}, "x", kInputDone, kEditorEnter},
        TEditCase{"BackspaceFirstEmptiesIt", "ABC", 10, {kEditorBackspace, 'y', kEditorEnter}, "y", kInputDone, kEditorEnter},
        TEditCase{"EscRestoresAndTheNextKeyReplacesAgain", "ABC", 10, {'x', 'y', kEditorEsc, 'z', kEditorEnter}, "z",
                  kInputDone, kEditorEnter},
        TEditCase{"EscOnTheRestoredTextEnds", "ABC", 10, {'x', kEditorEsc, kEditorEsc}, "ABC", kInputKeyEnded, kEditorEsc},
        TEditCase{"OverwriteInTheMiddle", "ABC", 10, {kEditorHome, 'Z', kEditorEnter}, "ZBC", kInputDone, kEditorEnter},
        TEditCase{"InsertInTheMiddle", "ABC", 10, {kEditorHome, kEditorRight, kEditorIns, 'x', kEditorEnter}, "AxBC", kInputDone, kEditorEnter},
        TEditCase{"OverwriteAtTheEndOfAFullFieldDrops", "ABC", 3, {kEditorEnd, 'D', kEditorEnter}, "ABC", kInputDone, kEditorEnter},
        TEditCase{"InsertIntoAFullFieldDrops", "ABC", 3, {kEditorHome, kEditorIns, 'D', kEditorEnter}, "ABC", kInputDone, kEditorEnter},
        TEditCase{"DelTakesTheCharacterRightOfTheCaret", "ABC", 10, {kEditorHome, kEditorDel, kEditorEnter}, "BC", kInputDone,
                  kEditorEnter},
        TEditCase{"BackspaceTakesTheOneLeft", "ABC", 10, {kEditorEnd, kEditorLeft, kEditorBackspace, kEditorEnter}, "AC", kInputDone,
                  kEditorEnter},
        TEditCase{"RightBeyondTheEndStaysThere", "AB", 10, {kEditorEnd, kEditorRight, kEditorRight, 'C', kEditorEnter}, "ABC", kInputDone,
                  kEditorEnter},
        TEditCase{"AnotherKeyEndsKeepingTheText", "AB", 10, {'C', kKeyF1}, "C", kInputKeyEnded, kKeyF1},
        TEditCase{"WindowFrameCodesAreSwallowed", "AB", 10, {6200, kEditorEnter}, "AB", kInputDone, kEditorEnter},
        TEditCase{"TheHelpKeyLeavesTheText", "AB", 10, {kEditorHelp, kEditorEnter}, "AB", kInputDone, kEditorEnter}),
    [](const ::testing::TestParamInfo<TEditCase>& row) { return std::string(row.param.name); });

TEST(LineEditor, EscFirstRestoresTheInitialTextWhileEditingGoesOn) {
  TEngineHarness h;
  TShortString text = "ABC";
  TStringRequest block{&text, 10, 9, -1};
  h.Keys({'x', kEditorEsc});
  h.Run(8, &block);
  // Mode 8 is still there with mode 2 above it: the one Esc was spent on restoring the text and
  // did not end the input.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 8, 2}));
  // Ten characters are shown for a maximum of 10, so the visible width here is 11, one column more
  // than the text can fill; that leaves the caret a place behind a full text.
  EXPECT_EQ(h.InputLines().back(), "ABC       ") << "the visible part: the width less one";
  EXPECT_EQ(text.Str(), "ABC") << "nothing is written before the input ends";
}

// A secret is shown as one "*" per character wherever the editor shows it, and still edits and
// ends as any text does; no shown text and no trace line holds a typed character.
TEST(LineEditor, AMaskedTextShowsOnlyStars) {
  struct TCase {
    const char* what;
    bool editBox;  // the input line's edit box exists; else the plain input line
    std::vector<std::int16_t> keys;
    std::string text;
    std::string lastShown;
  };
  // Each case types only q, j and w, because the search at the end of the loop looks for exactly
  // these letters. A case with other letters would need them added there, or a leak of its text
  // would go unnoticed.
  const TCase cases[] = {
      {"typed into the edit box", true, {'q', 'j', 'w', kEditorEnter}, "qjw", "***"},
      {"edited in the edit box", true, {'q', 'j', 'w', kEditorLeft, kEditorBackspace, kEditorEnter}, "qw", "**"},
      {"typed on the plain line", false, {'q', 'j', kEditorEnter}, "qj", "**        "},
      {"Esc empties it again", false, {'q', 'j', kEditorEsc, kEditorEsc}, "", "          "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TEngineHarness h;
    testing::FakeInputLineEdit box;
    box.exists = c.editBox;
    std::vector<std::string> traced;
    auto traceBefore = Hooks().trace;
    Hooks().trace = [&traced](std::string_view line) { traced.emplace_back(line); };
    TShortString text;
    TStringRequest block;
    std::int16_t result = 0;
    // The root waits with its event block aimed at; the request is made for the test, not for it.
    void* const aimed = ModeParameterPointer();
    RequestEditSecret(&text, 10, block, result);
    ModeParameterPointer() = aimed;
    // The request answers the mode to start and has filled the block. A different mode stops the
    // test here, since the run below passes the block to mode 8 by number.
    ASSERT_EQ(result, 8);
    for (std::int16_t k : c.keys) h.Key(k);
    h.Run(8, &block);
    Hooks().trace = traceBefore;
    EXPECT_EQ(h.Frames(), OnlyTheRoot());
    EXPECT_EQ(text.Str(), c.text);
    // Gathers both places where the text can appear, so that the search below covers a text sent
    // to the wrong one as well.
    std::vector<std::string> shown = h.InputLines();
    for (const std::string& call : box.calls) shown.push_back(call);
    ASSERT_FALSE(shown.empty());
    // The edit box receives the bare stars, while the plain line gets them padded with blanks to
    // ten characters, so the expected text depends on the place.
    if (c.editBox) {
      EXPECT_EQ(box.text, c.lastShown);
    } else {
      EXPECT_EQ(h.InputLines().back(), c.lastShown);
    }
    // Searching whole recorded lines works because the fake's own words, max, box, text and caret,
    // hold none of the three letters.
    for (const std::vector<std::string>* lines : {&shown, &traced}) {
      for (const std::string& line : *lines) {
        EXPECT_EQ(line.find_first_of("qjw"), std::string::npos) << line;
      }
    }
  }
}

// The viewer gets the menu's title as it is, an empty one too: the fallback page is its choice.
TEST(LineEditor, TheHelpKeyHandsOverTheMenusTitleEvenAnEmptyOne) {
  TEngineHarness h;
  testing::FakeHelpViewer help;
  TShortString text = "AB";
  TStringRequest block{&text, 10, 0, 0};
  // The help key does not end the input, so each run needs the Enter behind it.
  h.Keys({kEditorHelp, kEditorEnter});
  h.Run(8, &block);
  // Messages appear in the harness as their number in braces, which is why the second page is
  // expected as "{3480}". The first run came before any title was set and yields the empty page.
  ShowMenuTitle(Msg(3480));
  h.Keys({kEditorHelp, kEditorEnter});
  h.Run(8, &block);
  ASSERT_EQ(help.pages.size(), 2u);
  EXPECT_EQ(help.pages[0], "");
  EXPECT_EQ(help.pages[1], "{3480}");
}

// The caret and the scroll at a visible width of 4, as the dialog item shows them.
TEST(LineEditor, HomeEndLeftAndRightScrollAtTheVisibleWidth) {
  TEngineHarness h;
  testing::FakeMacroDialogItem item;
  item.width = 4;
  TShortString text = "ABCDEFG";
  TStringRequest block{&text, 20, 0, 0};
  // End puts the caret behind G at index 7. With four columns that takes a scroll of 4 and caret
  // column 4, as 4 + 4 - 1 = 7. After Home, three Rights reach column 4 and the fourth has to
  // scroll, giving index 4 as 1 + 4 - 1. Three Lefts then walk back to column 1, and only the
  // fourth undoes the scroll.
  h.Keys({kEditorEnd, kEditorHome, kEditorRight, kEditorRight, kEditorRight, kEditorRight, kEditorLeft, kEditorLeft, kEditorLeft, kEditorLeft, kEditorEnter});
  h.Run(8, &block);
  // Each entry is the drawn text, then the caret column, then a further number that stays 0 here.
  // There is one for the start and one for each of the ten caret keys; Enter ends the input
  // without drawing again.
  EXPECT_EQ(item.drawn, (std::vector<std::string>{
                            "ABC|1|0",   // start
                            "EFG |4|0",  // End: four hidden, the caret in the last column
                            "ABC|1|0",   // Home
                            "ABC|2|0", "ABC|3|0", "ABC |4|0",
                            "BCD |4|0",  // the fourth Right scrolls by one
                            "BCD|3|0", "BCD|2|0", "BCD|1|0",
                            "ABC|1|0",   // the fourth Left scrolls back
                        }));
  EXPECT_EQ(text.Str(), "ABCDEFG");
  EXPECT_TRUE(h.InputLines().empty()) << "the dialog item shows the text, not the input line";
}

// A maximum beyond the editor's buffer and a dialog item wider than it are held to 132 characters.
TEST(LineEditor, ALargeMaximumStaysInTheBuffer) {
  TEngineHarness h;
  testing::FakeMacroDialogItem item;
  item.width = 500;
  TShortString text(std::string(200, 'q'));
  TStringRequest block{&text, 200, 0, 0};
  // Tries a full field both ways: two characters in overwrite mode at the end of the text, then
  // one more after Ins has switched to insert. All three must be dropped.
  h.Keys({kEditorEnd, 'z', 'z', kEditorIns, 'z', kEditorEnter});
  h.Run(8, &block);
  EXPECT_EQ(text.Str(), std::string(kEditLineMax, 'q')) << "the text is cut to 132 and the full field drops";
  ASSERT_FALSE(item.drawn.empty());
  // The caret index is 132 and the width is held to 132, so the caret stands in column 132 with
  // one character scrolled away. The 80 visible characters are padded to 131, the width less one,
  // and the caret in the last column adds the final blank: 80 + 51 + 1 = 132.
  EXPECT_EQ(item.drawn[1], std::string(80, 'q') + std::string(51, ' ') + " |132|0")
      << "after End: 80 characters shown, padded to the width of 132";
}

TEST(LineEditor, TheInputLinesEditBoxGetsTextCaretAndMaximum) {
  TEngineHarness h;
  testing::FakeInputLineEdit edit;
  TShortString text = "AB";
  TStringRequest block{&text, 12, 0, 0};
  h.Keys({kEditorEnd, 'C', kEditorEnter});
  h.Run(8, &block);
  // The maximum is sent once, before the first showing; after that each showing sends box, text
  // and caret in this order. The caret is the count of characters to its left, so it goes from 0
  // to 2 at End and to 3 after C. Enter causes no further calls.
  EXPECT_EQ(edit.calls, (std::vector<std::string>{"max 12", "box 1", "text AB", "caret 0", "box 1", "text AB",
                                                  "caret 2", "box 1", "text ABC", "caret 3"}));
  EXPECT_TRUE(h.InputLines().empty());
  EXPECT_EQ(text.Str(), "ABC");
}

TEST(LineEditor, AnOpenMacroDialogTakesTheTextFromTheInputLine) {
  TEngineHarness h;
  testing::FakeInputLineEdit edit;
  testing::FakeMacroDialogItem item;
  item.width = 6;
  TShortString text = "AB";
  TStringRequest block{&text, 12, 0, 0};
  h.Keys({kEditorEnter});
  h.Run(8, &block);
  // The edit box is still told the maximum, but neither text nor caret reaches it while the dialog
  // is open.
  EXPECT_EQ(edit.calls, (std::vector<std::string>{"max 12"}));
  // A width of 6 pads the text to five characters; the caret in column 1 adds no extra blank.
  EXPECT_EQ(item.drawn, (std::vector<std::string>{"AB   |1|0"}));
}

// ---- Mode 1104 -----------------------------------------------------------------------------------

struct TTextOrPointCase {
  const char* name;
  std::vector<std::int16_t> keys;  // a negative entry is a click at (10, 20) with button -k
  std::string expected;
};
void PrintTo(const TTextOrPointCase& c, std::ostream* os) { *os << c.name; }

class EditStringOrPointTest : public ::testing::TestWithParam<TTextOrPointCase> {};

TEST_P(EditStringOrPointTest, AnswersItsBlock) {
  const TTextOrPointCase& c = GetParam();
  TEngineHarness h;
  TShortString text = "AB";
  // None of the presets 9, -1 and 9 occurs in an expected string, so a kind, an end key or a point
  // flag that the mode fails to write shows up in each row.
  TStringOrPointRequest block{&text, 8, 9, -1, {}, 9};
  for (std::int16_t k : c.keys) {
    if (k < 0) h.Point(10, 20, static_cast<std::uint16_t>(-k));
    else h.Key(k);
  }
  h.Run(1104, &block);
  EXPECT_EQ(h.Frames(), OnlyTheRoot());
  // Folds the whole answer into one string, so a row can state it in one line and a failure shows
  // all of its parts together. The coordinates are cast to int to print as 10 and not as
  // 10.000000.
  EXPECT_EQ(text.Str() + " kind " + std::to_string(block.resultKind) + " end " + std::to_string(block.endKey) +
                " point " + std::to_string(block.pointGiven) + " at " + std::to_string(int(block.point[0])) + "," +
                std::to_string(int(block.point[1])),
            c.expected);
}

// The middle button counts as Enter: kind 0 and end key 13, but with the point given. The left
// button also delivers its point, yet ends with kind 2 and end key 0, since no key was pressed.
// Esc needs two presses after an edit, as in mode 8.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, EditStringOrPointTest,
    ::testing::Values(
        TTextOrPointCase{"EnterKeepsTheText", {kEditorEnter}, "AB kind 0 end 13 point 0 at 0,0"},
        TTextOrPointCase{"TheMiddleButtonConfirms", {'x', -2}, "x kind 0 end 13 point 1 at 10,20"},
        TTextOrPointCase{"TheLeftButtonEndsAsAnotherKey", {-1}, "AB kind 2 end 0 point 1 at 10,20"},
        TTextOrPointCase{"EscRestoresThenEnds", {'x', kEditorEsc, kEditorEsc}, "AB kind 2 end 27 point 0 at 0,0"},
        TTextOrPointCase{"AFunctionKeyEnds", {'y', kKeyF1}, "y kind 2 end 315 point 0 at 0,0"}),
    [](const ::testing::TestParamInfo<TTextOrPointCase>& row) { return std::string(row.param.name); });

// ---- Modes 2 and 4 -------------------------------------------------------------------------------

TEST(KeyInput, AnswersTheKeyAndEnterForTheMiddleButton) {
  TEngineHarness h;
  std::int16_t key = -1;
  h.Point(3, 4, 2);
  // Mode 2 has no request block; its parameter is the key variable itself.
  h.Run(2, &key);
  EXPECT_EQ(key, kEditorEnter);
  EXPECT_EQ(h.Frames(), OnlyTheRoot());

  // Reset so that the Enter of the first half cannot pass for an answer of the second. The same
  // harness serves again because only the root was left.
  key = -1;
  h.Point(3, 4, 1);
  h.Key('x');
  h.Run(2, &key);
  EXPECT_EQ(key, 'x') << "a left click is no answer";
  EXPECT_EQ(h.Frames(), OnlyTheRoot());
}

struct TGetStringCase {
  const char* name;
  std::vector<std::int16_t> keys;
  bool ends;
  std::string text;
  // Compared only in rows that end; the rows that go on waiting carry a 0 that nothing reads.
  std::int16_t endKey;
};
void PrintTo(const TGetStringCase& c, std::ostream* os) { *os << c.name; }

class GetStringTest : public ::testing::TestWithParam<TGetStringCase> {};

TEST_P(GetStringTest, EndsOnlyOnEnterOrTheBackKey) {
  const TGetStringCase& c = GetParam();
  TEngineHarness h;
  TShortString text = "AB";
  TStringRequest block{&text, 10, 9, -1};
  PlayTypedKeys(h, c.keys);
  h.Run(4, &block);
  if (c.ends) {
    EXPECT_EQ(h.Frames(), OnlyTheRoot());
    EXPECT_EQ(block.endKey, c.endKey);
  } else {
    // Mode 4 has started mode 8 again, which waits for a key in mode 2.
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 4, 8, 2}));
  }
  EXPECT_EQ(text.Str(), c.text);
}

// The text is written each time mode 8 ends, even while mode 4 goes on. With x and F1 the target
// therefore already holds "x" although the input still waits. With x and two Escs the first
// restores AB and the second ends mode 8, so AB is what remains.
INSTANTIATE_TEST_SUITE_P(
    TextInput, GetStringTest,
    ::testing::Values(TGetStringCase{"Enter", {'x', kEditorEnter}, true, "x", kEditorEnter},
                      TGetStringCase{"BackKey", {'x', kBackKey}, true, "x", kBackKey},
                      TGetStringCase{"EscDoesNotEnd", {'x', kEditorEsc, kEditorEsc}, false, "AB", 0},
                      TGetStringCase{"AFunctionKeyDoesNotEnd", {'x', kKeyF1}, false, "x", 0},
                      TGetStringCase{"EditingGoesOnAfterEsc", {kEditorEsc, kEditorEsc, 'q', kEditorEnter}, true, "q", kEditorEnter}),
    [](const ::testing::TestParamInfo<TGetStringCase>& row) { return std::string(row.param.name); });

// ---- Modes 9 and 10 ------------------------------------------------------------------------------

struct TFieldCase {
  const char* name;
  std::int16_t units;
  TTypedKeys keys;
  bool ends;
  std::string value;            // the target afterwards
  std::vector<std::string> info;  // the info line
  // Left empty by most rows, which then skip the check of the shown text.
  std::string shown = "";       // the start of the text shown last, when given
};
void PrintTo(const TFieldCase& c, std::ostream* os) { *os << c.name; }

class IntegerFieldTest : public ::testing::TestWithParam<TFieldCase> {};

TEST_P(IntegerFieldTest, ReadsASixteenBitInteger) {
  const TFieldCase& c = GetParam();
  TEngineHarness h;
  // Set before the run because the unit system decides whether a text may be an expression: "=2+3"
  // is read in metres and refused in feet and inches.
  DrawingSettings().SetLengthUnitSystem(c.units);
  std::int16_t value = 7;
  // The length of 6 is just what "-32768" needs with its sign, so the least value can still be
  // typed.
  TIntegerFieldRequest block{&value, 6, 9, -1};
  PlayTypedKeys(h, c.keys.keys);
  h.Run(9, &block);
  EXPECT_EQ(h.Frames(), c.ends ? OnlyTheRoot() : (std::vector<std::int16_t>{0, 9, 8, 2}));
  EXPECT_EQ(std::to_string(value), c.value);
  EXPECT_EQ(h.InfoTexts(), c.info);
  if (!c.shown.empty()) {
    // Only the start is compared, since the line is padded with blanks. The blank in an expected
    // "5 " matters: it proves that no further digit follows.
    EXPECT_EQ(h.InputLines().back().substr(0, c.shown.size()), c.shown);
  }
}

// A plain number ends at the first Enter. An expression takes two: the first writes 5 to the
// target and shows it as the new text to edit, the second confirms it, so the row with one Enter
// has the value 5 but still waits. A refused number leaves the target at 7, with message 2169 when
// it is out of range.
INSTANTIATE_TEST_SUITE_P(
    NumberInput, IntegerFieldTest,
    ::testing::Values(
        TFieldCase{"PlainNumber", kUnitsMetres, TTypedKeys("-123").Then({kEditorEnter}), true, "-123", {}},
        TFieldCase{"LeastValue", kUnitsMetres, TTypedKeys("-32768").Then({kEditorEnter}), true, "-32768", {}},
        TFieldCase{"PlainNumberOutOfRange", kUnitsMetres, TTypedKeys("40000").Then({kEditorEnter}), false, "7", {"{2169}"}},
        TFieldCase{"ExpressionOutOfRange", kUnitsMetres, TTypedKeys("=40000").Then({kEditorEnter}), false, "7", {"{2169}"},
                   "=40000"},
        TFieldCase{"LongerThanItsDigits", kUnitsMetres, TTypedKeys("1234567").Then({kEditorEnter}), false, "7",
                   {"{2169}"}},
        TFieldCase{"ExpressionShownThenConfirmed", kUnitsMetres, TTypedKeys("=2+3").Then({kEditorEnter}), false, "5", {},
                   "5 "},
        TFieldCase{"ExpressionConfirmed", kUnitsMetres, TTypedKeys("=2+3").Then({kEditorEnter, kEditorEnter}), true, "5", {}},
        TFieldCase{"NoExpressionInFeetAndInches", kUnitsFeetInchFraction, TTypedKeys("=2+3").Then({kEditorEnter}), false, "7", {},
                   "7 "},
        TFieldCase{"AnotherKeyKeepsTheValue", kUnitsMetres, TTypedKeys("12").Then({kKeyF1}), true, "7", {}}),
    [](const ::testing::TestParamInfo<TFieldCase>& row) { return std::string(row.param.name); });

class RealFieldTest : public ::testing::TestWithParam<TFieldCase> {};

TEST_P(RealFieldTest, ReadsASingle) {
  const TFieldCase& c = GetParam();
  TEngineHarness h;
  DrawingSettings().SetLengthUnitSystem(c.units);
  float value = 2.5f;
  TRealFieldRequest block{&value, 10, 9, -1};
  PlayTypedKeys(h, c.keys.keys);
  h.Run(10, &block);
  EXPECT_EQ(h.Frames(), c.ends ? OnlyTheRoot() : (std::vector<std::int16_t>{0, 10, 8, 2}));
  // Compares texts made by the same conversion on both sides, so no row depends on how a single is
  // written out.
  EXPECT_EQ(FloatToText(value).Str(), c.value);
  EXPECT_EQ(h.InfoTexts(), c.info);
  if (!c.shown.empty()) {
    EXPECT_EQ(h.InputLines().back().substr(0, c.shown.size()), c.shown);
  }
}

// 1E20*1E20 is 1E40, beyond the largest single of about 3.4E38, so the target keeps 2.5.
// "1.234567891" has 11 characters and fails against the maximum of 10, although its value would
// fit. An expression again leaves the field open after its first Enter, with 5 already written.
INSTANTIATE_TEST_SUITE_P(
    NumberInput, RealFieldTest,
    ::testing::Values(
        TFieldCase{"PlainNumber", kUnitsMetres, TTypedKeys("0.5").Then({kEditorEnter}), true, FloatToText(0.5f).Str(), {}},
        TFieldCase{"ExpressionWrittenAtOnce", kUnitsMetres, TTypedKeys("=2+3").Then({kEditorEnter}), false,
                   FloatToText(5.0f).Str(), {}},
        TFieldCase{"ExpressionBeyondTheSingleRange", kUnitsMetres, TTypedKeys("=1E20*1E20").Then({kEditorEnter}), false,
                   FloatToText(2.5f).Str(), {"{2169}"}},
        TFieldCase{"LongerThanItsMaximum", kUnitsMetres, TTypedKeys("1.234567891").Then({kEditorEnter}), false,
                   FloatToText(2.5f).Str(), {"{2169}"}},
        TFieldCase{"SyntaxErrorShowsTheValueAgain", kUnitsFeetInchFraction, TTypedKeys("=2+3").Then({kEditorEnter}), false,
                   FloatToText(2.5f).Str(), {}, FloatToText(2.5f).Str()},
        TFieldCase{"AnotherKeyWritesTheFieldsValue", kUnitsMetres, TTypedKeys("7").Then({kKeyF1}), true,
                   FloatToText(2.5f).Str(), {}}),
    [](const ::testing::TestParamInfo<TFieldCase>& row) { return std::string(row.param.name); });

// ---- Mode 5 --------------------------------------------------------------------------------------

struct TStepCase {
  const char* name;
  std::int16_t start;
  std::int16_t maxDigits;
  std::vector<std::int16_t> keys;
  bool ends;
  std::int16_t value;
  std::vector<std::string> info;  // beyond the hint 866
};
void PrintTo(const TStepCase& c, std::ostream* os) { *os << c.name; }

class GetIntegerTest : public ::testing::TestWithParam<TStepCase> {};

TEST_P(GetIntegerTest, StepsWithTheFunctionKeys) {
  const TStepCase& c = GetParam();
  TEngineHarness h;
  std::int16_t value = c.start;
  TIntegerRequest block{&value, c.maxDigits, 0, 0};
  PlayTypedKeys(h, c.keys);
  h.Run(5, &block);
  // An unfinished mode 5 has the integer field, mode 9, above it, and that one the line editor and
  // the key input.
  EXPECT_EQ(h.Frames(), c.ends ? OnlyTheRoot() : (std::vector<std::int16_t>{0, 5, 9, 8, 2}));
  EXPECT_EQ(value, c.value);
  // The hint comes first in each row because the prompt is 0 and therefore not negative; the row's
  // own messages follow it.
  std::vector<std::string> info = {"{866}"};
  info.insert(info.end(), c.info.begin(), c.info.end());
  EXPECT_EQ(h.InfoTexts(), info);
}

// Step key 1 adds 1 and key 17, the last of the steps, adds 80; codes come from the key number, as
// the labels of these keys do.
const std::int16_t kIntegerStep1 = FunctionKeyCode(1);
const std::int16_t kIntegerStep80 = FunctionKeyCode(17);
const std::int16_t kStepSignKey = FunctionKeyCode(18);
const std::int16_t kStepZeroKey = FunctionKeyCode(19);

// From 5, key 1 first replaces the value by 1 and then adds 1, giving 2. With two digits 80 fits,
// but 160 does not and is taken back with message 868. The sign counts as a place: at three, -80
// fits and -160 fails. In the sixteen-bit row Esc is needed to end the replacing, or the step
// would simply set 80; with it 32760 + 80 = 32840 exceeds 32767.
INSTANTIATE_TEST_SUITE_P(
    NumberInput, GetIntegerTest,
    ::testing::Values(
        TStepCase{"TheFirstStepReplacesTheValue", 5, 3, {kIntegerStep1, kIntegerStep1, kEditorEnter}, true, 2, {}},
        TStepCase{"ATooLongStepIsTakenBack", 5, 2, {kIntegerStep80, kIntegerStep80, kEditorEnter}, true, 80, {"{868}"}},
        TStepCase{"NegativeSteps", 0, 3, {kStepSignKey, kIntegerStep80, kIntegerStep80, kEditorEnter}, true, -80, {"{868}"}},
        TStepCase{"AStepBeyondSixteenBitsIsTakenBack", 32760, 5, {kEditorEsc, kIntegerStep80, kEditorEnter}, true, 32760, {"{868}"}},
        TStepCase{"ZeroKey", 5, 3, {kStepZeroKey, kEditorEnter}, true, 0, {}},
        TStepCase{"TheBackKeyLeaves", 5, 3, {kBackKey}, true, 5, {}},
        TStepCase{"EscDoesNotLeave", 5, 3, {kEditorEsc}, false, 5, {}},
        TStepCase{"TypedOutOfRange", 5, 5, {'4', '0', '0', '0', '0', kEditorEnter}, false, 5, {"{2169}"}}),
    [](const ::testing::TestParamInfo<TStepCase>& row) { return std::string(row.param.name); });

TEST(GetInteger, LabelsItsStepsAndGivesTheCallersMenuBack) {
  TEngineHarness h;
  ClearKeyMenu();
  // A label of the caller's on a key that the steps take over, so that the restored menu can be
  // told from a merely cleared one.
  SetKeyLabelText(1, "CALLER");
  std::int16_t value = 0;
  TIntegerRequest block{&value, 3, 0, 0};
  h.Key(kStepSignKey);
  // Returns with the input still waiting, since only the sign key was queued; the step menu can be
  // examined only in this state, before the caller's menu comes back.
  h.Run(5, &block);
  EXPECT_EQ(GetKey(1)->label.View(), "   1    ");
  EXPECT_EQ(GetKey(17)->label.View(), "  80    ");
  EXPECT_TRUE(GetKey(18)->toggle && GetKey(18)->on) << "the sign is negative";
  EXPECT_TRUE(GetKey(19)->set && GetKey(20)->set);
  h.Key(kEditorEnter);
  // Without arguments the run goes on with the waiting input instead of starting a new one.
  h.Run();
  EXPECT_EQ(h.Frames(), OnlyTheRoot());
  EXPECT_EQ(GetKey(1)->label.View(), "CALLER");
  EXPECT_FALSE(GetKey(17)->set);
}

TEST(GetInteger, WithoutStepKeysTheyNeitherShowNorCount) {
  TEngineHarness h;
  Sys().noIncrementKeys = 1;
  ClearKeyMenu();
  std::int16_t value = 5;
  // The negated message number still shows message 3480 as the prompt but suppresses the hint.
  TIntegerRequest block{&value, 3, -Msg(3480), 1};
  // With the step keys off, the first two keys neither change the 5 nor end the input; the Enter
  // does.
  h.Keys({kIntegerStep1, kStepZeroKey, kEditorEnter});
  h.Run(5, &block);
  EXPECT_EQ(h.Frames(), OnlyTheRoot());
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(GetKey(1)->set);
  EXPECT_TRUE(h.InfoTexts().empty()) << "a negative prompt shows no hint";
  EXPECT_EQ(h.InputLines().front(), "{3480}");
}

// ---- Mode 7 --------------------------------------------------------------------------------------

struct TRealStepCase {
  const char* name;
  int promptLength;  // the input line's text, which prompt 0 takes
  std::vector<float> steps;
  TTypedKeys keys;
  bool ends;
  float value;
  std::vector<std::string> info;
};
void PrintTo(const TRealStepCase& c, std::ostream* os) { *os << c.name; }

class GetRealTest : public ::testing::TestWithParam<TRealStepCase> {};

TEST_P(GetRealTest, StepsFromTheListAndReadsNumbers) {
  const TRealStepCase& c = GetParam();
  TEngineHarness h;
  testing::FakeInputLine line;
  line.text = std::string(c.promptLength, 'p');
  auto& list = Sys().realSteps;
  // Appends to the system record's list, whose order fixes the keys: the first entry is the step
  // of key 1.
  for (float step : c.steps) list.steps[list.count++] = step;
  float value = 1.5f;
  // Prompt 0 takes the text of the fake input line, so the row's prompt length reaches the mode
  // and decides how much room the number has.
  TRealRequest block{&value, 0, 0, 0};
  PlayTypedKeys(h, c.keys.keys);
  h.Run(7, &block);
  EXPECT_EQ(h.Frames(), c.ends ? OnlyTheRoot() : (std::vector<std::int16_t>{0, 7, 10, 8, 2}));
  EXPECT_FLOAT_EQ(value, c.value) << "the field's text reads back within a few units of the last place";
  std::vector<std::string> info = {"{866}"};
  info.insert(info.end(), c.info.begin(), c.info.end());
  EXPECT_EQ(h.InfoTexts(), info);
}

// 0.5 replaces the starting 1.5, and 2.5 on top gives 3. Key 3 has no step in a list of two and
// brings 1.5 back. Beside a prompt of 100 characters the field holds ten, so the 11 digits are
// refused. The small negative step fits beside 5 characters but not beside 50; taking it back
// there leaves 0 and not 1.5, because the first step had already replaced the value.
INSTANTIATE_TEST_SUITE_P(
    NumberInput, GetRealTest,
    ::testing::Values(
        TRealStepCase{"StepsFromTheList", 5, {0.5f, 2.5f}, {kIntegerStep1, FunctionKeyCode(2), kEditorEnter}, true, 3.0f, {}},
        TRealStepCase{"AKeyBeyondTheListResetsTheValue", 5, {0.5f, 2.5f}, {kIntegerStep1, FunctionKeyCode(3), kEditorEnter},
                      true, 1.5f, {}},
        TRealStepCase{"TheBackKeyWritesTheSteppedValue", 5, {0.5f}, {kIntegerStep1, kBackKey}, true, 0.5f, {}},
        TRealStepCase{"ANumberUnderALongPrompt", 100, {}, TTypedKeys("12.5").Then({kEditorEnter}), true, 12.5f, {}},
        TRealStepCase{"TheFieldBesideALongPromptHoldsTen", 100, {}, TTypedKeys("12345678901").Then({kEditorEnter}), false,
                      1.5f, {"{2169}"}},
        TRealStepCase{"ATooLongStepIsTakenBack", 50, {-0.001234567f}, {kIntegerStep1, kEditorEnter}, true, 0.0f, {"{868}"}},
        TRealStepCase{"TheSameStepFitsBesideAShortPrompt", 5, {-0.001234567f}, {kIntegerStep1, kEditorEnter}, true,
                      -0.001234567f, {}}),
    [](const ::testing::TestParamInfo<TRealStepCase>& row) { return std::string(row.param.name); });

TEST(GetReal, WithoutStepKeysOnlyEnterEnds) {
  TEngineHarness h;
  Sys().noIncrementKeys = 1;
  // The list holds a step on purpose: if key 1 still counted, the value would move towards 4.
  Sys().realSteps.steps[0] = 4;
  Sys().realSteps.count = 1;
  float value = 1.5f;
  TRealRequest block{&value, 0, Msg(3480), 1};
  // Here the back key does not end the input, unlike in the table above, where the step keys are
  // on.
  h.Keys({kIntegerStep1, kBackKey});
  h.Run(7, &block);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 7, 10, 8, 2}));
  // The minus sign replaces the shown 1.5, so the text read is "-2". Its sign is dropped, whereas
  // the table's block, with 0 as its last field, lets a negative step through.
  h.Keys({'-', '2', kEditorEnter});
  h.Run();
  EXPECT_EQ(h.Frames(), OnlyTheRoot());
  EXPECT_EQ(value, 2.0f) << "made absolute";
}

}  // namespace
}  // namespace kv
