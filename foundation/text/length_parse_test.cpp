/*
 * Pins down both directions of the typed-length code by tables of known pairs and by random round
 * trips. Lengths are compared in drawing units, 32 to the inch, so metric expectations are
 * converted from millimetres first. Field texts go from FormatLengthForInput to ParseLengthInput;
 * typed texts go through ParseLengthAs, whose cleaning stage also has a table of its own. The
 * tests depend on the message hook, which supplies the unit words, and on the decimal separator;
 * the fixture sets both before each test and resets the separator afterwards.
 */
#include "foundation/text/length_parse.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

using testing::FreshContext;

// Unit words "m", "cm", "mm"; any other message answers "{n}". The decimal separator is "."
// unless a test sets another.
class LengthParseTest : public ::testing::Test {
 protected:
  // The member `fresh` is constructed before this body runs, so the hook is filled in after the
  // context has been set up.
  LengthParseTest() {
    Hooks().messageText = [](int n) -> std::string {
      if (n == 91) return "m";
      if (n == 92) return "cm";
      if (n == 93) return "mm";
      return "{" + std::to_string(n) + "}";
    };
    platform::SetDecimalSeparator('.');
  }
  // A test that switches the separator to "," must not pass that setting on to the next one.
  ~LengthParseTest() override { platform::ResetDecimalSeparator(); }
  FreshContext fresh;
};

// A unit is 1/32 inch, 25.4 / 32 = 0.79375 mm, so 2000 mm become about 2519.69 units.
double ParsedMm(double mm) { return mm / kMillimetresPerUnit; }

// The length-field form and its parser, one row per system and length.
TEST_F(LengthParseTest, FieldTextsReadBackAsTheirLength) {
  // 2032 is 5 x 384 + 3 x 32 + 16, that is 5 feet 3 1/2 inches. System 1 writes the same half inch
  // as hundredths, "50", and system 2 writes 2016 / 384 = 5.25 feet.
  const struct {
    TLengthUnitSystem system;
    double x;
    const char* text;
  } rows[] = {
      {0, 2032, "5.3.1/2"},      {0, 1920, "5.0"},         {0, 1, "0.0.1/32"},      {0, -2032, "-5.3.1/2"},
      {1, 2032, "5.3.50"},       {1, 1920, "5.0"},         {1, 1, "0.0.03"},        {2, 2016, "5.25"},
      {2, 0, "0"},               {3, ParsedMm(2000), "2.00"},    {3, ParsedMm(1500), "1.50"},   {3, ParsedMm(1255), "1.255"},
      {4, 176, "5.1/2"},         {4, 3, "0.3/32"},         {5, 176, "5.5"},         {6, ParsedMm(125), "12.50"},
      {6, ParsedMm(120), "12"},        {7, ParsedMm(12.5), "12.50"},   {10, ParsedMm(12.5), "12.50"}, {8, ParsedMm(1500), "150"},
      {8, ParsedMm(250), "25"},        {8, ParsedMm(2.5), "0.25"},     {9, ParsedMm(1055), "1.05.5"}, {9, ParsedMm(1999.6), "2.00.0"},
      {3, -ParsedMm(1500), "-1.50"},   {7, 32, "INCH"},          {0, -32, "INCH"},        {11, 100, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("system " + std::to_string(row.system) + ", x = " + std::to_string(row.x));
    EXPECT_EQ(FormatLengthForInput(row.system, row.x).Str(), row.text);
    // The row for system 11 only shows that an unknown system formats to an empty text; there is
    // nothing to read back.
    if (row.system > 10) continue;
    double back = 0;
    // The tolerance 0.64 used below is half a millimetre in units, 0.5 / 0.79375 = 0.63, rounded
    // up. The row of 1999.6 mm needs it: its text says 2 m, 0.4 mm more.
    EXPECT_TRUE(ParseLengthInput(row.text, row.system, back));
    // Within half a millimetre, a thirty-second or a hundredth of an inch; "INCH" has no sign.
    EXPECT_NEAR(back, std::string(row.text) == "INCH" ? 32 : row.x, 0.64);
  }
  // The fixture's hook answers an unlisted number in braces, so "{6531}" proves which message was
  // asked for.
  EXPECT_EQ(FormatLengthForInput(kUnitsMillimetres, 1e10).Str(), "{6531}");
  EXPECT_EQ(FormatLengthForInput(kUnitsFeetInchFraction, 3e9).Str(), "{6531}");
}

TEST_F(LengthParseTest, FieldParserGroupsAndFailures) {
  // The digit count of a group matters, not just its value: in metres "1.5" is 1500 mm but "1.05"
  // is 1050 mm, and in system 9 the "2" of "1.2.5" is 20 cm. The two long numbers straddle the
  // overflow limit: before the last digit the group is 214748354 in one and 214748355 in the
  // other, and only the first is below 214748354.7. The last row shows that surplus groups are
  // ignored, not refused.
  const struct {
    TLengthUnitSystem system;
    const char* text;
    bool valid;
    double x;
  } rows[] = {
      {0, "5.3.1/2", true, 2032},       {0, "5 3 1 2", true, 2032},         {0, "5-3-1-2", true, 2032},
      {0, "0.0.1/0", true, 1},          {3, "1.5", true, ParsedMm(1500)},         {3, "1.05", true, ParsedMm(1050)},
      {9, "1.2.5", true, ParsedMm(1205)},     {9, "1.055", true, ParsedMm(1055)},       {9, "0.05.55", true, ParsedMm(55.5)},
      {9, "0.123", true, ParsedMm(123)},      {3, "-1.5", true, -ParsedMm(1500)},       {6, "25", true, ParsedMm(250)},
      {8, "25", true, ParsedMm(250)},         {7, "12.5", true, ParsedMm(12.5)},        {2, "1.5", true, 576},
      {1, "0.0.5", true, 16},           {4, "3.1.4", true, 104},            {5, "1.5", true, 48},
      {99, "1", true, ParsedMm(10)},          {3, "INCH", true, 32},              {3, "5a", false, 0},
      {3, "+5", false, 0},              {3, "2147483549", true, ParsedMm(2147483549e3)},
      {3, "2147483550", false, 0},      {3, "1.2.3.4.5", true, ParsedMm(1200)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("system ") + std::to_string(row.system) + " \"" + row.text + "\"");
    double x = -7;
    EXPECT_EQ(ParseLengthInput(row.text, row.system, x), row.valid);
    // A failed read still writes a result, so x is compared only for texts that are valid.
    if (row.valid) {
      EXPECT_NEAR(x, row.x, 1e-6 * std::max(1.0, std::fabs(row.x)));
    }
  }
  // An empty field keeps the value it had.
  double x = -7;
  EXPECT_TRUE(ParseLengthInput("", kUnitsMetres, x));
  EXPECT_EQ(x, -7);
  // The user's decimal separator ends a group too.
  platform::SetDecimalSeparator(',');
  EXPECT_TRUE(ParseLengthInput("2,5", kUnitsMetres, x));
  EXPECT_NEAR(x, ParsedMm(2500), 1e-9);
}

// A foot is 12 x 32 = 384 units; a metric factor is the display unit in millimetres over 0.79375,
// about 12.6 for a centimetre. System 8 counts metres here, although a bare number typed in it
// reads as centimetres.
TEST_F(LengthParseTest, UnitFactorsOfCalculatorResults) {
  EXPECT_EQ(LengthInputUnitFactor(0), 384);
  EXPECT_EQ(LengthInputUnitFactor(2), 384);
  EXPECT_EQ(LengthInputUnitFactor(5), 32);
  EXPECT_DOUBLE_EQ(LengthInputUnitFactor(8), 1000 / 0.79375);
  EXPECT_DOUBLE_EQ(LengthInputUnitFactor(6), 10 / 0.79375);
  EXPECT_DOUBLE_EQ(LengthInputUnitFactor(10), 1 / 0.79375);
  EXPECT_EQ(LengthInputUnitFactor(11), 1);
}

// Typed lengths with unit marks and words.
TEST_F(LengthParseTest, TypedLengths) {
  const TLengthUnitSystem kAuto = kUnitsAutoMetric;
  // Unit words match only exactly and at the very end: "15 MM" and "1.5 m." miss them and fall
  // back to centimetres, giving 150 mm and 15 mm. Without symbols "12" is 12 inches, 384 units,
  // while the "-" in "1-6" makes it 1 foot 6 inches, 576 units.
  const struct {
    TLengthUnitSystem system;
    bool noSymbol;
    const char* text;
    bool valid;
    double x;
  } rows[] = {
      {0, false, "5'-3 1/2\"", true, 2032},  {0, false, "3 1/4\"", true, 104},    {0, false, "5'", true, 1920},
      {0, false, "5'-0\"", true, 1920},      {0, true, "12", true, 384},          {0, true, "1-6", true, 576},
      {0, true, "5-3 1/2", true, 2032},      {0, false, "-5'", true, -1920},      {0, true, "-12", true, -384},
      {0, false, "-3\"", true, -96},        {1, false, "-5'-3.50\"", true, -2032},
      {1, false, "5'-3.50\"", true, 2032},
      {1, false, "0.03\"", true, 0.96},      {1, false, "", false, 0},            {2, false, "0.5'", true, 192},
      {4, false, "3 1/4\"", true, 104},      {5, false, "1.5\"", true, 48},       {3, false, "1.00 m", true, ParsedMm(1000)},
      {3, false, "m", false, 0},             {6, false, "12.50 cm", true, ParsedMm(125)},
      {kAuto, false, "1.5 m", true, ParsedMm(1500)},  {kAuto, false, "15mm", true, ParsedMm(15)},
      {kAuto, false, "15 MM", true, ParsedMm(150)},   {kAuto, false, "250 mm", true, ParsedMm(250)},
      {kAuto, false, "25 cm", true, ParsedMm(250)},   {kAuto, false, "25", true, ParsedMm(250)},
      {kAuto, false, "0.25 m", true, ParsedMm(250)},  {kAuto, false, "1.5 m.", true, ParsedMm(15)},
      {9, false, "1.23.4 m", true, ParsedMm(1234)},  {7, false, "5a", true, ParsedMm(5)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("system ") + std::to_string(row.system) + " \"" + row.text + "\"");
    // Unlike the field parser, ParseLengthAs must leave x alone on failure, so -7 has to survive
    // in the invalid rows.
    double x = -7;
    EXPECT_EQ(ParseLengthAs(row.text, row.system, row.noSymbol, x), row.valid);
    EXPECT_NEAR(x, row.valid ? row.x : -7, 1e-9);
  }
}

// In the metric systems a Czech user types the decimal comma; system 10 groups its digits with it.
TEST_F(LengthParseTest, DecimalComma) {
  // Only a lone "," without a "." is a decimal comma. "1,234,5" has two, so both go and 12345 m
  // remain; "1.234,5" already has its point and becomes 1.2345 m. The imperial systems drop the
  // comma as well, which turns "2,5" into 25 feet.
  const struct {
    TLengthUnitSystem system;
    const char* text;
    double x;
  } rows[] = {
      {3, "2,5", ParsedMm(2500)},           {3, "2,5 m", ParsedMm(2500)},         {6, "2,5", ParsedMm(25)},
      {7, "2,5", ParsedMm(2.5)},            {8, "2,5", ParsedMm(25)},             {8, "2,5 mm", ParsedMm(2.5)},
      {9, "2,5", ParsedMm(2500)},           {9, "1,23", ParsedMm(1230)},          {10, "12,345", ParsedMm(12345)},
      {10, "2,5", ParsedMm(25)},            {3, "1,234,5", ParsedMm(12345000)},   {3, "1.234,5", ParsedMm(1234.5)},
      {2, "2,5", 25 * 384.0},         {5, "2,5\"", 25 * 32.0},        {0, "2,5\"", 25 * 32.0},
  };
  // The lengths must be the same under both separators, because cleaning replaces or removes the
  // comma before the groups are split.
  for (const char separator : {'.', ','}) {
    platform::SetDecimalSeparator(separator);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string("system ") + std::to_string(row.system) + " \"" + row.text + "\" separator " +
                   separator);
      double x = 0;
      EXPECT_TRUE(ParseLengthAs(row.text, row.system, false, x));
      EXPECT_NEAR(x, row.x, 1e-6 * std::max(1.0, row.x));
    }
  }
}

// What the plain formatter writes reads back within half its last step, in every system and with
// every setting that shapes it. By design some forms do not: system 1's empty zero, and system 1's
// exact feet without unit symbols ("5", which reads as inches).
TEST_F(LengthParseTest, FormattedLengthsReadBack) {
  // Pairs the formatter's settings with the number of decimals that the tolerance calculation
  // further down needs.
  struct TSetting {
    TLengthSettings settings;
    int decimals;  // -1: trimmed
  };
  std::vector<TSetting> settings = {{{}, -1},
                                    {{.noUnitSymbol = true}, -1},
                                    {{.halfMillimetres = true}, -1},
                                    {{.fiveMillimetres = true}, -1},
                                    {{.noUnitSymbol = true, .halfMillimetres = true}, -1}};
  for (int a = 0; a <= 3; ++a) {
    settings.push_back({{.roundToDecimals = true, .decimals = static_cast<std::int16_t>(a)}, a});
    settings.push_back({{.noUnitSymbol = true, .roundToDecimals = true, .decimals = static_cast<std::int16_t>(a)}, a});
  }
  // The largest length each system counts (units).
  const double range[] = {2e9, 2e9, 8e8, 2.6e9, 2e9, 6.5e7, 2.6e7, 2.6e6, 2.6e7, 1.3e9, 2.6e6};
  std::mt19937 random(20240611);
  int checked = 0;
  for (TLengthUnitSystem system = 0; system <= 10; ++system) {
    // Drawing the exponent evenly, not the length, makes small lengths as frequent as huge ones.
    std::uniform_real_distribution<double> exponent(-2, std::log10(range[system]));
    for (const TSetting& s : settings) {
      for (int i = 0; i < 300; ++i) {
        const auto x = static_cast<float>(std::pow(10.0, exponent(random)));
        const double m = x * kMillimetresPerUnit;
        TShortString text;
        FormatLengthAs(text, system, false, x, s.settings);
        // The remainder finds whole feet after rounding to units: 1920 is written "5" without
        // symbols and would read back as 5 inches, 160 units.
        if (system == 1 && (text.Empty() || (s.settings.noUnitSymbol && std::fmod(RoundHalfEven(x), 384) == 0)))
          continue;
        // Half the step of the text, in units: the count step plus, with fixed decimals, the
        // rounding of the count.
        double step = 0;  // units
        double unit = 0;  // units per displayed unit, for the fixed decimals
        switch (system) {
          case 0: case 4: step = 1; break;
          // This text is rounded twice, to a whole unit and then to a hundredth of an inch, 0.32
          // units.
          case 1: step = 1 + 0.32; break;
          case 2: step = 0.384; unit = 384; break;
          case 3: step = ParsedMm(1); unit = ParsedMm(1000); break;
          case 5: step = 0.032; unit = 32; break;
          case 6: step = ParsedMm(0.01); unit = ParsedMm(10); break;
          case 7: case 10: step = ParsedMm(0.001); unit = ParsedMm(1); break;
          case 8: {
            // Without a unit word the text is in centimetres; otherwise the length picks metres,
            // centimetres or millimetres. The limits lie just under 1000 and 10, so a length close
            // to a change of unit gets the wider tolerance.
            const double chosen = s.settings.noUnitSymbol ? 10 : m >= 999 ? 1000 : m >= 9.99 ? 10 : 1;
            step = ParsedMm(chosen / 1000);
            unit = ParsedMm(chosen);
            break;
          }
          case 9: step = ParsedMm(s.settings.halfMillimetres ? 0.5 : s.settings.fiveMillimetres ? 5 : 1); break;
        }
        // With two decimals in metres the step grows from 1 mm to 11 mm, which allows an error of
        // 5.5 mm. Systems that leave `unit` at 0 get no such addition.
        if (s.decimals >= 0 && unit > 0) step += unit * std::pow(10.0, -s.decimals);
        double back = -1;
        ASSERT_TRUE(ParseLengthAs(text, system, s.settings.noUnitSymbol, back))
            << "system " << system << " x " << x << " \"" << text.Str() << "\"";
        ASSERT_NEAR(back, x, step / 2 + 1e-9 * x) << "system " << system << " \"" << text.Str() << "\"";
        ++checked;
      }
    }
  }
  // 11 systems x 13 settings x 300 draws make 42900 cases, and system 1 can skip at most 3900 of
  // them. The bound catches a skip condition that has become too broad.
  EXPECT_GT(checked, 30000);

  // The length-field form reads back in every system.
  for (TLengthUnitSystem system = 0; system <= 10; ++system) {
    std::uniform_real_distribution<double> exponent(-2, std::log10(range[system]) - 1);
    for (int i = 0; i < 500; ++i) {
      // Signs alternate so that the leading "-" is covered too.
      const double x = (i % 2 ? -1 : 1) * static_cast<float>(std::pow(10.0, exponent(random)));
      const TShortString text = FormatLengthForInput(system, x);
      double back = 0;
      ASSERT_TRUE(ParseLengthInput(text, system, back)) << system << " \"" << text.Str() << "\"";
      ASSERT_NEAR(back, x, 0.7 + 1e-9 * std::fabs(x)) << system << " \"" << text.Str() << "\"";
    }
  }
}

TEST_F(LengthParseTest, CleanedTexts) {
  // The "0 " stands for zero feet, so that a lone number lands in the inches group; a minus stays
  // ahead of it, as in "-0 12". A text without digits stays empty and gets no such prefix.
  const struct {
    TLengthUnitSystem system;
    bool noSymbol;
    const char* text;
    const char* cleaned;
  } rows[] = {
      {3, false, "1,5 m", "1.5 "},          {3, false, "1,5,0", "150"},          {10, false, "12,345 mm", "12345 "},
      {7, false, "a-1/2+b", "-12+"},        {0, false, "5'-3 1/2\"", "5-3 1/2"}, {0, false, "3\"", "0 3"},
      {0, true, "12", "0 12"},              {0, true, "-12", "-0 12"},           {1, true, "1-6", "1-6"},
      {4, false, "3\"", "3"},               {2, false, "1,5'", "15"},            {0, true, "ft", ""},
      {1, false, "\"", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CleanLengthText(row.text, row.system, row.noSymbol).Str(), row.cleaned) << row.text;
  }
}

}  // namespace
}  // namespace kv
