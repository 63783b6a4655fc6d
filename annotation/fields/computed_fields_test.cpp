/*
 * Checks field expansion, expression evaluation, digit rounding and the clearing of old values
 * against exact strings. Units are set before the calls that depend on them, because the formats
 * read them from drawing settings shared by every call. Where a measure is given in drawing units,
 * it is built from 1000 / 0.79375 units to the metre or 384 to the foot. Calculator constants 6
 * and 7 carry an element's area and length into the expressions as KF and KG.
 */
#include "annotation/fields/computed_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "annotation/fields/testing/fields_fixture.h"
#include "database/drawing/drawing_lengths.h"
#include "database/records/attributes.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

// The drawing is built before the engine, as members follow their order of declaration. Both are
// made anew for each test, so a test starts from metres with unit words whatever the one before it
// set.
class ComputedFields : public ::testing::Test {
 protected:
  testing::TFieldsFixture drawing_;
  testing::FakeEngine engine_;
};

// With `fixedDecimals` a length is rounded to `decimals` places, so 1.2351 at two places gives
// 1.24 m; without it the rows in metres keep 0.25 as it is and write 2 as 2.0.
struct TExpandCase {
  std::int16_t system;
  bool unitWords, fieldFormat, fixedDecimals;
  std::int16_t decimals;
  const char* text;
  int result;
  const char* expanded;  // nullptr: the drawing's own format of the value shown after the "|"
};

TEST_F(ComputedFields, ExpandsTheFirstFieldInTheUnitsOfTheDrawing) {
  const TExpandCase cases[] = {
      {3, true, true, false, 2, "{dis:2.5|}", 0, "{dis:2.5|2.5 m}"},
      {3, true, true, false, 2, "{area:3*4|}", 0, "{area:3*4|12.00 m2}"},
      {3, false, true, false, 2, "{area:3*4|}", 0, "{area:3*4|12.00}"},
      {3, true, true, false, 2, "Plocha {area:12|} celkem", 0, "Plocha {area:12|12.00 m2} celkem"},
      {3, true, true, false, 2, "{dis:2|}", 0, "{dis:2|2.0 m}"},
      {3, true, true, true, 2, "{dis:1.2351|}", 0, "{dis:1.2351|1.24 m}"},
      {3, true, true, true, 0, "{dis:1.5|}", 0, "{dis:1.5|2 m}"},
      {3, true, true, true, 3, "{dis:0.0004|}", 0, "{dis:0.0004|0 m}"},
      {3, true, true, false, 2, "{dis:0.25|}", 0, "{dis:0.25|0.25 m}"},
      {3, true, true, false, 2, "{dis:-2.5|}", 0, "{dis:-2.5|2.5 m}"},
      // The length field is looked at first; an area field before the first "|" is taken when
      // the length field stands after it.
      {3, true, true, false, 2, "{dis:2|} {area:3|}", 0, "{dis:2|2.0 m} {area:3|}"},
      {3, true, true, false, 2, "{area:3|} {dis:2|}", 0, "{area:3|3.00 m2} {dis:2|}"},
      {6, true, true, false, 2, "{dis:250|}", 0, "{dis:250|250.0 cm}"},
      {6, true, true, false, 2, "{area:2*5|}", 0, "{area:2*5|10.00 cm2}"},
      {7, true, true, false, 2, "{dis:12.5|}", 0, "{dis:12.5|12.5 mm}"},
      // Automatic metric: the expression in metres, the value shown in mm, cm or m by its size.
      {8, true, true, false, 2, "{dis:2.5|}", 0, "{dis:2.5|2.5 m}"},
      {8, true, true, false, 2, "{dis:0.25|}", 0, "{dis:0.25|25.0 cm}"},
      {8, true, true, false, 2, "{dis:0.005|}", 0, "{dis:0.005|5.0 mm}"},
      {2, true, true, false, 2, "{dis:2.5|}", 0, "{dis:2.5|2.5'}"},
      {2, true, true, false, 2, "{dis:3|}", 0, "{dis:3|3'}"},
      {5, true, true, false, 2, "{dis:7.25|}", 0, "{dis:7.25|7.25\"}"},
      // Feet and inches, and a field format switched off, keep the drawing's own format.
      {1, true, true, false, 2, "{dis:2.5|}", 0, nullptr},
      {0, true, true, false, 2, "{dis:2.5|}", 0, nullptr},
      {3, true, false, false, 2, "{dis:2.5|}", 0, nullptr},
      // Nothing to expand.
      {3, true, true, false, 2, "{dis:2.5", -1, "{dis:2.5"},
      {3, true, true, false, 2, "| {dis:2.5}", -1, "| {dis:2.5}"},
      {3, true, true, false, 2, "bez pole", -1, "bez pole"},
      {3, true, true, false, 2, "{dis:2+|}", -1, "{dis:2+|}"},
      {3, true, true, false, 2, "{dis:2 3|}", -1, "{dis:2 3|}"},
  };
  for (const TExpandCase& c : cases) {
    SCOPED_TRACE(c.text + std::string(" in unit system ") + std::to_string(c.system));
    testing::TFieldsFixture::SetUnits(c.system, c.unitWords, c.fixedDecimals, c.decimals);
    ViewState().SetFieldFormatSwitch(c.fieldFormat);
    // The old text must be replaced even when nothing is expanded.
    TShortString out = "stale";
    EXPECT_EQ(ExpandComputedTextField(TShortString(c.text), out), c.result);
    std::string expected;
    if (c.expanded) {
      expected = c.expanded;
    } else {
      TShortString own;
      // Every row without an expected text holds 2.5, so the drawing's own format gets 2.5 display
      // units turned into drawing units; in metres that is 2.5 x 1259.84, about 3149.6.
      FormatCurrentLength(own, static_cast<float>(2.5 * GetUnitsPerDisplayUnit(c.system)));
      expected = "{dis:2.5|" + own.Str() + "}";
    }
    EXPECT_EQ(out.Str(), expected);
  }
}

TEST_F(ComputedFields, AFailedExpressionIsReportedOnceAndOnlyADisplayOnlyOneIsMarked) {
  TShortString out;
  EXPECT_EQ(ExpandComputedTextField(TShortString("{dis:2+*3|}"), out), -1);
  // The whole log is compared, so a second message or another logged call fails the test too.
  EXPECT_EQ(engine_.calls, std::vector<std::string>{"info 2166"});

  struct TCase {
    const char* expression;
    bool failed, displayOnly;
    const char* after;
    // Rows that leave this out expect 0, which is what a failed evaluation must give.
    double value;
  } cases[] = {
      {"?2+", true, true, "?2+$"},
      {"=1 2", true, true, "=1 2$"},
      {"2+", true, false, "2+"},
      {"?2*3", false, true, "?2*3", 6},
      {"1.5", false, false, "1.5", 1.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.expression);
    TShortString expression(c.expression);
    // Starts at -1 so that an evaluation that fails without writing the value cannot pass for the
    // expected 0.
    double value = -1;
    bool displayOnly = false;
    EXPECT_EQ(EvaluateFieldExpression(expression, 0, value, displayOnly), c.failed);
    EXPECT_EQ(displayOnly, c.displayOnly);
    EXPECT_EQ(expression.Str(), c.after);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

TEST_F(ComputedFields, TheElementValuesComeBackToTheirOwnUnits) {
  // Fixed values 7 (KG, a length) and 6 (KF, an area) are read in display units; a field over them
  // shows the element's own measures in every unit system.
  const double metre = 1000 / 0.79375;
  // Both constants are in drawing units and set once, so every unit system below reads the same
  // element: a length of about 3149.6 units and an area of about 19.05 million square units.
  // System 10 has no length format and leaves the length field empty, yet it still shows the area.
  SetCalcConstant(7, 2.5 * metre);
  SetCalcConstant(6, 12 * metre * metre);
  const char* const cases[][3] = {
      {"3", "2.5 m", "12.00 m2"},
      {"6", "250.0 cm", "120000.00 cm2"},
      {"7", "2500.0 mm", "1.2e+07 mm2"},  // thousandths beyond 31 bits: a real
      {"10", "", "12.00 m2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    testing::TFieldsFixture::SetUnits(static_cast<std::int16_t>(std::stoi(c[0])), true);
    TShortString out;
    ASSERT_EQ(ExpandComputedTextField(TShortString("{dis:KG|}"), out), 0);
    EXPECT_EQ(out.Str(), "{dis:KG|" + std::string(c[1]) + "}");
    ASSERT_EQ(ExpandComputedTextField(TShortString("{area:KF|}"), out), 0);
    EXPECT_EQ(out.Str(), "{area:KF|" + std::string(c[2]) + "}");
  }
}

TEST_F(ComputedFields, DigitRoundingAndValueClearing) {
  // Each row is rounded to the drawing's places and to two. 9.995 carries into the whole part and
  // gives 10.00, and 7 places are limited to 3, so 12.500 stays. 0.000 becomes a bare 0, while
  // 0.004 rounded to two places keeps its decimals as 0.00.
  struct TRound {
    const char* digits;
    std::int16_t places;
    const char* decimal;
    const char* two;
  } rounds[] = {
      {"1.235", 2, "1.24", "1.24"}, {"1.234", 1, "1.2", "1.23"}, {"0.005", 2, "0.01", "0.01"},
      {"0.004", 0, "0", "0.00"},    {"9.995", 2, "10.00", "10.00"}, {"0.000", 3, "0", "0"},
      {"12.500", 7, "12.500", "12.50"},
  };
  for (const TRound& r : rounds) {
    SCOPED_TRACE(r.digits);
    testing::TFieldsFixture::SetUnits(3, true, true, r.places);
    // Both functions change the string they are given, so each gets its own copy.
    TShortString decimal(r.digits), two(r.digits);
    RoundDecimalDigits(decimal);
    RoundTwoDecimals(two);
    EXPECT_EQ(decimal.Str(), r.decimal);
    EXPECT_EQ(two.Str(), r.two);
  }

  // The last row above left seven fixed places set, which would change the value expanded further
  // down.
  testing::TFieldsFixture::SetUnits(3, true);
  const char* const clears[][2] = {
      {"{dis:2|2.5 m}", "{dis:2|}"},
      {"a|b}c|d}", "a|}c|d}"},
      {"{dis:2|2.5 m", "{dis:2|2.5 m"},
      {"} {dis:2|", "} {dis:2|"},
  };
  // Only a "}" after the first "|" ends the value: a|b}c|d} loses just its b, and a text whose
  // only "}" stands before the bar comes back unchanged.
  for (const auto& c : clears) {
    TShortString out;
    ClearComputedFieldValue(TShortString(c[0]), out);
    EXPECT_EQ(out.Str(), c[1]) << c[0];
  }
  // Expanded again after clearing, the field shows the new value alone.
  TShortString cleared, out;
  ClearComputedFieldValue(TShortString("{dis:3|2.5 m}"), cleared);
  ASSERT_EQ(ExpandComputedTextField(cleared, out), 0);
  EXPECT_EQ(out.Str(), "{dis:3|3.0 m}");
  TShortString shown = out;
  StripFieldMarkup(shown);
  EXPECT_EQ(shown.Str(), "3.0 m");
}

TEST_F(ComputedFields, LargeValuesAndFullTexts) {
  TShortString text;
  const double metre = 1000 / 0.79375;
  FormatComputedLength(text, 3, 3e9 * metre);
  EXPECT_EQ(text.Str(), "3e+09 m") << "thousandths beyond 31 bits are written as a real";
  // 1e36 m is about 1.26e39 drawing units, beyond the range of a float (about 3.4e38), and a
  // message text takes the place of the number.
  FormatComputedLength(text, 3, 1e36 * metre);
  EXPECT_EQ(text.Str(), MessageText(1324));
  testing::TFieldsFixture::SetUnits(2, true);
  // A foot is 384 units, so this is ten square feet.
  FormatComputedArea(text, false, 10 * 384 * 384);
  EXPECT_EQ(text.Str(), "10.00" + MessageText(481) + MessageText(89));
  FormatComputedLength(text, 0, 384);
  EXPECT_EQ(text.Str(), "") << "feet and inches have no field format";

  testing::TFieldsFixture::SetUnits(3, true);
  // A text that would grow beyond 255 characters keeps its field unexpanded but answers 0.
  const std::string full = "{dis:2|}" + std::string(245, 'x');
  // The text has 8 + 245 = 253 characters and the value "2.0 m" needs five more, which would make
  // 258.
  TShortString out;
  EXPECT_EQ(ExpandComputedTextField(TShortString(full), out), 0);
  EXPECT_EQ(out.Str(), full);
}

}  // namespace
}  // namespace kv
