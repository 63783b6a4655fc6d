/*
 * Checks the rules behind the own controls as plain functions and one small class, without any
 * widget or window. Most tests run a table of inputs against expected results and name the failing
 * input in the message. The repeat logic is driven by hand through a fake timer, so no test waits
 * for real time. The expected values are the contract that the Qt widgets rely on.
 */
#include "shell/dialogs/own_controls.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {
namespace {

// Cuts each UTF-16 unit down to one char, which is right for ASCII alone; the texts in these tests
// are ASCII.
std::string ControlsTestNarrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(SpinEdit, TextBecomesItsClampedValueOrTheMinimum) {
  const TSpinRange oneToThousand{1, 1000, 1};
  // Equal minimum and maximum mean no bounds, yet the minimum, 0 here, is still what a text that
  // is no integer becomes. The step is 5.
  const TSpinRange unbounded{0, 0, 5};
  const struct {
    const char16_t* text;
    TSpinRange range;
    const char* shown;
  } cases[] = {
      {u"abc", oneToThousand, "1"},       {u"", oneToThousand, "1"},         {u"1,5", oneToThousand, "1"},
      {u"5000", oneToThousand, "1000"},   {u"-7", oneToThousand, "1"},       {u" +42 ", oneToThousand, "42"},
      {u"-123456", unbounded, "-123456"}, {u"99999999999", unbounded, "0"},  {u"-2147483648", unbounded, "-2147483648"},
  };
  for (const auto& c : cases) {
    // Blanks around the number and a leading plus are accepted and vanish: " +42 " gives "42".
    // "1,5" is no integer and gives the minimum. 99999999999 does not fit 32 bits, so it too
    // counts as no integer and gives 0, while -2147483648 just fits and stays.
    EXPECT_EQ(ControlsTestNarrow(SpinTextOnFocusChange(c.text, c.range)), c.shown) << ControlsTestNarrow(c.text);
  }
  EXPECT_EQ(ControlsTestNarrow(SpinStepText(u"1000", oneToThousand, true)), "1000");
  EXPECT_EQ(ControlsTestNarrow(SpinStepText(u"abc", oneToThousand, true)), "2") << "no integer steps from the minimum";
  // 3 less the step of 5 is -2, which stands because this range has no bounds.
  EXPECT_EQ(ControlsTestNarrow(SpinStepText(u"3", unbounded, false)), "-2");
  // Adding 5 would pass the largest int, so the value stays where it is.
  EXPECT_EQ(ControlsTestNarrow(SpinStepText(u"2147483647", unbounded, true)), "2147483647") << "no overflow";
}

TEST(SpinEdit, AcceptsNumberCharactersUnlessTheEditorIsOff) {
  const struct {
    char16_t code;
    bool editorEnabled;
    bool accepted;
  } cases[] = {
      {u'7', true, true},  {u'-', true, true},  {u'+', true, true},  {u',', true, true},  {u'a', true, false},
      {u'.', true, false}, {8, true, true},     {13, true, false},   {3, true, true},     {u'7', false, false},
      {8, false, false},   {u',', false, false}, {3, false, true},
  };
  for (const auto& c : cases) {
    // The separator passed as third argument is admitted, so "," passes and "." does not. Of the
    // control codes, backspace (8) and 3 pass but Enter (13) is refused. With the editor off even
    // backspace is refused, and code 3 still passes.
    EXPECT_EQ(SpinEditAcceptsChar(c.code, c.editorEnabled, u','), c.accepted) << int(c.code) << " " << c.editorEnabled;
  }
}

// Stands in for a real timer: it notes each interval asked for and counts the stops, and the test
// calls Tick itself.
struct TControlsFakeTimer final : TRepeatTimer {
  void StartRepeat(int intervalMs) override { starts.push_back(intervalMs); }
  void StopRepeat() override { ++stops; }
  std::vector<int> starts;
  int stops = 0;
};

TEST(SpinRepeat, FirstAfter400ThenEvery100WhileHeld) {
  TControlsFakeTimer timer;
  int clicks = 0;
  TButtonRepeat repeat(timer, [&] { ++clicks; });
  repeat.Press();
  // Pressing just starts the wait; the count of 2 further down shows that it makes no click.
  EXPECT_EQ(timer.starts, std::vector<int>{400});
  repeat.Tick(true);
  repeat.Tick(true);
  repeat.Tick(false);  // pointer dragged off: no click, the timer keeps going
  // Each tick starts the timer anew with 100, also the one with the pointer off the button, so the
  // repeat resumes when the pointer returns.
  EXPECT_EQ(timer.starts, (std::vector<int>{400, 100, 100, 100}));
  EXPECT_EQ(clicks, 2);
  repeat.Release();
  repeat.Tick(true);  // a tick already queued when the button came up
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(timer.stops, 1);

  TButtonRepeat failing(timer, [] { throw std::runtime_error("click"); });
  failing.Press();
  // The exception must stay inside Tick, because a real tick comes from the Qt event loop, which
  // exceptions may not pass through.
  EXPECT_NO_THROW(failing.Tick(true));
  EXPECT_FALSE(failing.Running()) << "a failing click stops the repeat";
}

TEST(SpinButtonLayout, SplitsTheHeightWithAOnePixelOverlap) {
  const struct {
    int width, height;
    TSpinButtonLayout expected;
  } cases[] = {
      {20, 25, {20, {0, 0, 20, 12}, {0, 11, 20, 14}}},
      {8, 17, {15, {0, 0, 15, 8}, {0, 7, 15, 10}}},
      {15, 1, {15, {0, 0, 15, 0}, {0, 0, 15, 1}}},
  };
  for (const auto& c : cases) {
    // Rectangles are left, top, width, height. Height 25 gives the upper button 25 / 2 = 12; the
    // lower starts one pixel higher, at 11, and takes the remaining 14. A width below 15 is raised
    // to 15. At height 1 the lower button's top stays at 0 and does not become -1.
    const TSpinButtonLayout layout = LayOutSpinButton(c.width, c.height);
    EXPECT_EQ(layout.width, c.expected.width);
    EXPECT_EQ(layout.up, c.expected.up) << c.height;
    EXPECT_EQ(layout.down, c.expected.down) << c.height;
  }
}

TEST(EditField, FiltersTypedCharacters) {
  const std::u16string digits = u"0123456789";
  const struct {
    char16_t code;
    TEditFieldKeyAction action;
    char16_t passed;
  } cases[] = {
      {u'a', TEditFieldKeyAction::drop, 0},      {u'5', TEditFieldKeyAction::pass, u'5'},
      {8, TEditFieldKeyAction::pass, 8},         {u',', TEditFieldKeyAction::drop, 0},
      {13, TEditFieldKeyAction::nextControl, 0}, {27, TEditFieldKeyAction::pass, 27},
      {u' ', TEditFieldKeyAction::drop, 0},
  };
  for (const auto& c : cases) {
    // Backspace and Escape pass although they are not listed, while a space is dropped like other
    // unlisted characters. Enter asks for the next control. The code is 0 unless the key passes.
    const TEditFieldKey key = FilterEditFieldKey(c.code, digits);
    EXPECT_EQ(key.action, c.action) << int(c.code);
    EXPECT_EQ(key.code, c.passed) << int(c.code);
  }
  // The comma becomes a point before the list is asked: with "." listed it passes, and with digits
  // alone, as in the table above, it is dropped.
  const TEditFieldKey comma = FilterEditFieldKey(u',', u"0123456789.");
  EXPECT_EQ(comma.action, TEditFieldKeyAction::pass);
  EXPECT_EQ(comma.code, u'.') << "\",\" gives \".\"";
}

TEST(RecognizedText, GoesToTheActiveControlByClassAndNeverToAReadOnlyOne) {
  using K = TRecognizedControlClass;
  const struct {
    TRecognizedControl control;
    const char16_t* collected;
    std::optional<std::u16string> expected;
  } cases[] = {
      {{K::edit, false, u"old", {}}, u"AB", u"AB"},
      {{K::edit, false, u"old", {}}, u"", u""},
      {{K::editField, false, u"7", u"0123456789."}, u"1,5", u"1.5"},
      {{K::editField, false, u"7", u"0123456789"}, u"1,5", u"7"},
      {{K::otherEdit, false, u"old", {}}, u"x,y", u"x,y"},
      {{K::grid, false, u"cell", {}}, u"12", u"12"},
      {{K::other, false, u"", {}}, u"12", std::nullopt},
      {{K::edit, true, u"old", {}}, u"AB", std::nullopt},
      {{K::editField, true, u"7", u"0123456789."}, u"1,5", std::nullopt},
      {{K::otherEdit, true, u"old", {}}, u"AB", std::nullopt},
      {{K::grid, true, u"cell", {}}, u"AB", std::nullopt},
  };
  for (const auto& c : cases) {
    // No value means that nothing is to be written, which differs from an empty text, which clears
    // the edit. A refused text in an edit field gives back the old one, "7", and not "no value".
    // Another kind of edit takes "x,y" with its comma unchanged.
    EXPECT_EQ(RecognizedTextFor(c.control, c.collected), c.expected)
        << int(c.control.kind) << " " << c.control.readOnly << " " << ControlsTestNarrow(c.collected);
  }
}

}  // namespace
}  // namespace kv
