// The five value checks with their refusals, and the typing filters on the caret cases: a letter
// removed with a beep, a pasted text left alone, the comma made a point.
#include "annotation/styles/text_value_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/text/length_format.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace text_value_checks_test {

TEST(TextValueChecks, AcceptOnlyTheirValuesAndRefuseWithTheirTexts) {
  testing::TDrawingFixture drawing;
  DrawingSettings().SetLengthUnitSystem(kUnitsFeetInchDecimal);
  using TCheck = bool (*)(std::string_view, std::string&);
  struct Case {
    TCheck check;
    const char* text;
    bool accepted;
    const char* refusal;
  } cases[] = {
      {CheckTextWeight, "0", false, "Tloušťka písma je nepřípustná!"},
      {CheckTextWeight, "-2", false, "Tloušťka písma je nepřípustná!"},
      {CheckTextWeight, "1.5", false, "Tloušťka písma je nepřípustná!"},
      {CheckTextWeight, "3", true, ""},
      {CheckSlantAngle, "-15", true, ""},
      {CheckSlantAngle, "x", false, "Úhel písma je nepřípustný!"},
      {CheckAspect, "0.001", false, "Aspekt písma je nepřípustný!"},
      {CheckAspect, "0.0011", true, ""},
      {CheckLineDistance, "0.001", false, "Řádkování je nepřípustné!"},
      {CheckLineDistance, "1.5", true, ""},
      {CheckTextHeight, "0", false, "Velikost písma je nepřípustná!"},
      {CheckTextHeight, "-1'", false, "Velikost písma je nepřípustná!"},
      {CheckTextHeight, "1'6\"", true, ""},
  };
  for (const Case& c : cases) {
    std::string message = "old";
    EXPECT_EQ(c.check(c.text, message), c.accepted) << c.text;
    EXPECT_EQ(message, platform::Utf8ToAnsi(c.refusal)) << c.text;
  }
}

TEST(TextValueChecks, TheTypingFilterLooksOnlyAtTheCharacterBeforeTheCaret) {
  struct Case {
    const char* text;
    int caret;
    bool modified, selection;
    const char* after;
    int caretAfter;
    int beeps;
  } cases[] = {
      {"12a", 3, true, false, "12", 2, 1},    // a letter typed at the end
      {"1a2", 2, true, false, "12", 1, 1},    // and in the middle
      {"ab3", 3, true, false, "ab3", 3, 0},   // pasted: only the last character counts
      {"12a", 3, false, false, "12a", 3, 0},  // not changed by the user
      {"12a", 3, true, true, "12a", 3, 0},    // with a selection
      {"12a", 0, true, false, "12a", 0, 0},   // caret at the start
      {"1'6\"", 4, true, false, "1'6\"", 4, 0},
  };
  for (const Case& c : cases) {
    platform::THeadlessBeep beep;
    TEditField edit{c.text, c.caret, c.modified, c.selection};
    RejectInvalidEditChar(edit, beep);
    EXPECT_EQ(edit.text, c.after) << c.text;
    EXPECT_EQ(edit.caret, c.caretAfter) << c.text;
    EXPECT_EQ(beep.beeps, c.beeps) << c.text;
  }
}

TEST(TextValueChecks, FieldsReplaceTheCommaAndFilterInTheirOrder) {
  platform::THeadlessBeep beep;
  TEditField height{"1,", 2};
  FilterHeightEdit(height, beep);
  EXPECT_EQ(height.text, "1.");
  EXPECT_EQ(height.caret, 2);
  // The number fields replace first: a comma typed before a letter still becomes a point.
  TEditField aspect{"1,5x", 4};
  FilterNumberEdit(aspect, beep);
  EXPECT_EQ(aspect.text, "1.5x");
  EXPECT_EQ(aspect.caret, 2);  // after the replaced comma, where the filter finds a digit
  EXPECT_EQ(beep.beeps, 0);
  TEditField weight{"3,", 2};
  FilterWeightEdit(weight, beep);
  EXPECT_EQ(weight.text, "3,");
  TEditField blank{"  ", 2};
  FilterHeightEdit(blank, beep);
  EXPECT_EQ(blank.text, "  ");
  // Beyond the text nothing is replaced, but the caret moves all the same.
  TEditField shortText{"1", 1};
  ReplaceCommaAt(shortText, 3);
  EXPECT_EQ(shortText.text, "1");
  EXPECT_EQ(shortText.caret, 3);
  EXPECT_EQ(beep.beeps, 0);
}

}  // namespace text_value_checks_test
}  // namespace
}  // namespace kv
