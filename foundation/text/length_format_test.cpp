/*
 * Compares the texts of both formatting families with literal results, one unit system at a time.
 * CheckRows does the common work: a row gives a length, its settings and the text expected from
 * each family, with the raised and text-style forms off. Those drawing-font forms, the
 * metres-centimetres form and the digit groups have their own calls or tables. Unit words and the
 * "{1324}" of a too-large value come from the message hook that the fixture installs, so the
 * expected texts do not depend on a message file.
 */
#include "foundation/text/length_format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/length_parse.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

using testing::FreshContext;

// The unit words read "m", "cm" and "mm"; any other message answers "{n}".
class LengthFormatTest : public ::testing::Test {
 protected:
  LengthFormatTest() {
    // The member fresh is constructed before this body runs, so the hook is installed after it.
    // Braces around other numbers let a row name the message it expects.
    Hooks().messageText = [](int n) -> std::string {
      if (n == 91) return "m";
      if (n == 92) return "cm";
      if (n == 93) return "mm";
      return "{" + std::to_string(n) + "}";
    };
  }
  // MillimetresWithDigitGroups changes the decimal separator; without the reset its last value
  // could carry over into the next test.
  ~LengthFormatTest() override { platform::ResetDecimalSeparator(); }
  FreshContext fresh;
};

// Drawing units of a length in millimetres, as a stored single.
float FormatMm(double mm) { return static_cast<float>(mm / kMillimetresPerUnit); }

// An empty inUnits is compared as an empty text, so a row whose two families agree must say "=".
struct TRow {
  double x;
  TLengthSettings settings;
  std::string plain;    // FormatLengthAs
  std::string inUnits;  // FormatLengthInUnits, when it differs ("=" for the same)
};

void CheckRows(TLengthUnitSystem system, const std::vector<TRow>& rows) {
  for (const TRow& row : rows) {
    SCOPED_TRACE("system " + std::to_string(system) + ", x = " + std::to_string(row.x));
    TShortString text;
    FormatLengthAs(text, system, false, row.x, row.settings);
    EXPECT_EQ(text.Str(), row.plain);
    FormatLengthInUnits(text, system, false, row.x, row.settings);
    EXPECT_EQ(text.Str(), row.inUnits == "=" ? row.plain : row.inUnits);
    // The sign is never written.
    FormatLengthAs(text, system, false, -row.x, row.settings);
    EXPECT_EQ(text.Str(), row.plain);
  }
}

const TLengthSettings kNoSymbol{.noUnitSymbol = true};
// Sets both fields, because the number of decimals matters only when the text goes through
// RoundDecimalText.
TLengthSettings Decimals(int a) {
  return TLengthSettings{.roundToDecimals = true, .decimals = static_cast<std::int16_t>(a)};
}

TEST_F(LengthFormatTest, FeetInchesAndFractions) {
  // 2032 is 5 * 384 + 3 * 32 + 16: 5 feet, 3 inches and 16/32, reduced to 1/2. 3e9 is past a
  // 32-bit count and becomes a real number of feet, 3e9 / 384 = 7812500.
  CheckRows(kUnitsFeetInchFraction, {
      {2032, {}, "5'-3 1/2\"", "="},
      {1920, {}, "5'-0\"", "="},
      {104, {}, "3 1/4\"", "="},
      {0, {}, "0\"", "="},
      {1, {}, "0 1/32\"", "="},
      {2032, kNoSymbol, "5-3 1/2", "="},
      {3e9, {}, "7.8125e6'", "="},
      {1e36, {}, "{1324}", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, FeetAndDecimalInches) {
  // Unlike system 0, whole feet drop the inches and zero gives an empty text. Fractions are
  // hundredths: 31/32 is 0.96875, shown as 0.97.
  CheckRows(kUnitsFeetInchDecimal, {
      {2032, {}, "5'-3.50\"", "="},
      {1920, {}, "5'", "="},
      {0, {}, "", "="},
      {1, {}, "0.03\"", "="},
      {31, {}, "0.97\"", "="},
      {2032, kNoSymbol, "5-3.50", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, DecimalFeet) {
  // 384 * 0.004 counts 4 thousandths, which is not zero, so two decimals leave ".00" and not "0";
  // FormatLengthInUnits writes the zero before the point.
  CheckRows(kUnitsDecimalFeet, {
      {384, {}, "1'", "="},
      {192, {}, "0.5'", "="},
      {384 * 1.236, Decimals(2), "1.24'", "="},
      {384 * 0.004, Decimals(2), ".00'", "0.00'"},
      {192, kNoSymbol, "0.5", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, Metres) {
  // 1259.84 units are 999.998 mm, which round to 1000 and show as "1.00". 0.2 mm rounds to a count
  // of 0 before the decimals are applied, so it gives a bare "0".
  CheckRows(kUnitsMetres, {
      {1259.84, {}, "1.00 m", "="},
      {1, {}, "0.001 m", "="},
      {0, {}, "0.00 m", "="},
      {FormatMm(1200), {}, "1.20 m", "="},
      {FormatMm(1234), {}, "1.234 m", "="},
      {FormatMm(12345), Decimals(1), "12.3 m", "="},
      {FormatMm(12346), Decimals(1), "12.3 m", "="},
      {FormatMm(12350), Decimals(1), "12.4 m", "="},
      {FormatMm(400), Decimals(0), "0 m", "="},
      {FormatMm(500), Decimals(0), "1 m", "="},
      {FormatMm(5), Decimals(3), ".005 m", "0.005 m"},
      {FormatMm(0.2), Decimals(2), "0 m", "="},
      {FormatMm(1000), kNoSymbol, "1.00", "="},
      {3e9, {}, "2.38125e6 m", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, InchesAndFractions) {
  // At 1e36 this system still writes a number, 1e36 / 32, where system 0 already gives the
  // message: the upper limit differs between systems.
  CheckRows(kUnitsInchFraction, {
      {104, {}, "3 1/4\"", "="},
      {176, {}, "5 1/2\"", "="},
      {0, {}, "0\"", "="},
      {3e9, {}, "9.375e7\"", "="},
      {1e36, {}, "3.125e34\"", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, DecimalInches) {
  CheckRows(kUnitsDecimalInches, {
      {48, {}, "1.5\"", "="},
      {1, {}, "0.031\"", "="},
      {32, Decimals(2), "1.00\"", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, Centimetres) {
  CheckRows(kUnitsCentimetres, {
      {FormatMm(125), {}, "12.50 cm", "="},
      {FormatMm(120), {}, "12 cm", "="},
      {FormatMm(123.45), {}, "12.345 cm", "="},
      {FormatMm(125), kNoSymbol, "12.50", "="},
      {FormatMm(125), Decimals(0), "13 cm", "="},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, Millimetres) {
  // One unit is 0.79375 mm, counted as 794 thousandths; one decimal makes that .8.
  CheckRows(kUnitsMillimetres, {
      {1, {}, "0.794 mm", "="},
      {FormatMm(5.5), {}, "5.50 mm", "="},
      {FormatMm(12), {}, "12 mm", "="},
      {1, Decimals(1), ".8 mm", "0.8 mm"},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, AutomaticMetric) {
  // The unit follows the magnitude: 7 mm, 50 cm, 1.50 m. Without unit symbols the families part:
  // FormatLengthAs shows 2000 mm as 200 centimetres, FormatLengthInUnits as 2.00 metres.
  CheckRows(kUnitsAutoMetric, {
      {FormatMm(500), {}, "50 cm", "="},
      {FormatMm(7), {}, "7 mm", "="},
      {FormatMm(1500), {}, "1.50 m", "="},
      {FormatMm(1000), {}, "1.00 m", "="},
      {FormatMm(1234), {}, "1.234 m", "="},
      {FormatMm(99.5), {}, "9.95 cm", "="},
      {FormatMm(2000), kNoSymbol, "200", "2.00"},
      {FormatMm(7), kNoSymbol, "0.70", "7"},
      {FormatMm(1500), Decimals(0), "2 m", "="},
      // Centimetres without unit symbols count beyond 32 bits earlier than the millimetres do.
      {FormatMm(3e7), kNoSymbol, "30000.0", "30000.00"},
      {1e37, {}, "{1324}", "="},
  });
}

TEST_F(LengthFormatTest, MetresWithMillimetreDigit) {
  const TLengthSettings half{.halfMillimetres = true};
  const TLengthSettings five{.fiveMillimetres = true};
  // 1234.4 mm is 1 metre, 23 centimetres and 4 millimetres. 1237 mm becomes 1235 with
  // fiveMillimetres, but stays 1237 when halfMillimetres is on as well.
  CheckRows(kUnitsMetresRaised, {
      {FormatMm(1234.4), {}, "1.23.4 m", "1.23.4 m"},
      {FormatMm(50), {}, "0.05.0 m", "5.0 cm"},
      {FormatMm(235), {}, "0.23.5 m", "23.5 cm"},
      {FormatMm(5), {}, "0.00.5 m", "05 mm"},
      {0, {}, "0.00.0 m", "00"},
      {FormatMm(1234.5), half, "1.23.45 m", "1.23.45 m"},
      {FormatMm(1237), five, "1.23.5 m", "1.23.5 m"},
      {FormatMm(1237), TLengthSettings{.halfMillimetres = true, .fiveMillimetres = true}, "1.23.7 m", "1.23.7 m"},
      {FormatMm(1234.4), kNoSymbol, "1.23.4", "1.23.4"},
      // Half millimetres count twice the millimetres: beyond 32 bits they take the real form.
      {1.6e9, half, "1.27e6 m", "1.27e6 m"},
      {1.6e9, {}, "1270000.00.0 m", "1.27e6 m"},
      {1e37, {}, "{1324}", "="},
  });
  // The raised millimetre digit of the drawing fonts.
  TShortString text;
  // Digit 4 is character 204, 0xCC, and the half millimetre adds a raised 5, 0xCD. A millimetre
  // digit of zero is left out, so 50 mm gives "0.05 m".
  FormatLengthAs(text, kUnitsMetresRaised, true, FormatMm(1234.4), {});
  EXPECT_EQ(text.Str(), "1.23\xCC m");
  FormatLengthAs(text, kUnitsMetresRaised, true, FormatMm(50), {});
  EXPECT_EQ(text.Str(), "0.05 m");
  FormatLengthAs(text, kUnitsMetresRaised, true, FormatMm(1234.5), half);
  EXPECT_EQ(text.Str(), "1.23\xCC\xCD m");
  FormatLengthInUnits(text, kUnitsMetresRaised, true, FormatMm(1234), {});
  EXPECT_EQ(text.Str(), "1.23\xCC m");
  FormatLengthInUnits(text, kUnitsMetresRaised, true, FormatMm(1230), {});
  EXPECT_EQ(text.Str(), "1.23 m");
}

TEST_F(LengthFormatTest, MetresCentimetresForm) {
  // 50 mm stays in metres here, where FormatLengthInUnits gives "5.0 cm"; zero has neither
  // millimetre digit nor unit.
  const struct {
    double mm;
    bool textStyle;
    const char* text;
  } rows[] = {
      {1234, false, "1.23.4 m"}, {50, false, "0.05.0 m"}, {5, false, "0.00.5 m"},
      {0, false, "0.00"},        {1200, false, "1.20.0 m"}, {1234, true, "1.23\xCC m"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mm);
    TShortString text;
    FormatMetresCentimetres(text, row.textStyle, FormatMm(row.mm), {});
    EXPECT_EQ(text.Str(), row.text);
  }
}

TEST_F(LengthFormatTest, MillimetresWithDigitGroups) {
  // Plainly formatted, system 10 is system 7.
  platform::SetDecimalSeparator('.');
  // FormatLengthInUnits counts whole millimetres, so 1270000000 still fits 32 bits; FormatLengthAs
  // counts thousandths, which do not fit, and writes a real.
  CheckRows(kUnitsMillimetresGrouped, {
      {FormatMm(5.4), {}, "5.40 mm", "5"},
      {1, {}, "0.794 mm", "1"},
      {0, {}, "0 mm", "0"},
      {1.6e9, {}, "1.27e9 mm", "1.270.000.000"},
      {1e37, {}, "{1324}", "="},
  });
  const struct {
    double mm;
    bool textStyle;
    char separator;
    const char* text;
  } rows[] = {
      {12345, true, ',', "12 345"}, {12345, false, ',', "12,345"}, {12345, false, '.', "12.345"},
      {40000, true, '.', "40 000"}, {1234567, true, '.', "1 234 567"}, {1000, true, '.', "1 000"},
      {12, true, '.', "12"},        {0, true, '.', "0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // With text style off the groups are joined by this separator; with it on they are joined by a
    // blank, whichever separator is set.
    platform::SetDecimalSeparator(row.separator);
    TShortString text;
    FormatLengthInUnits(text, kUnitsMillimetresGrouped, row.textStyle, FormatMm(row.mm), {});
    EXPECT_EQ(text.Str(), row.text);
  }
}

TEST_F(LengthFormatTest, UnknownSystemGivesNoText) {
  // Starts non-empty, so the empty result shows that the call clears the text.
  TShortString text("x");
  FormatLengthAs(text, 11, false, 100, {});
  EXPECT_EQ(text.Str(), "");
  FormatLengthInUnits(text, -1, false, 100, {});
  EXPECT_EQ(text.Str(), "");
}

TEST_F(LengthFormatTest, NotANumberIsTooLarge) {
  // NaN compares false with any bound, and converting it to an integer is undefined in C++, so
  // each system has to give the message instead of a count.
  for (TLengthUnitSystem system = 0; system <= 10; ++system) {
    TShortString text;
    FormatLengthAs(text, system, false, std::nan(""), {});
    EXPECT_EQ(text.Str(), "{1324}") << system;
  }
}

TEST_F(LengthFormatTest, RoundDecimalText) {
  // Decimals outside 0..3 are clamped: 9 keeps three, -1 none. "0.040" with one decimal gives ".0"
  // because its count is 40, not 0, and 1.995 carries over to 2.00.
  const struct {
    const char* text;
    int decimals;
    const char* result;
  } rows[] = {
      {"12.345", 1, "12.3"}, {"12.350", 1, "12.4"}, {"0.400", 0, "0"},   {"0.500", 0, "1"},
      {"0.005", 3, ".005"},  {"0.040", 1, ".0"},    {"0.000", 2, "0"},   {"1.995", 2, "2.00"},
      {"7.125", 9, "7.125"}, {"7.125", -1, "7"},    {"2147483.647", 0, "2147484"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RoundDecimalText(row.text, row.decimals).Str(), row.result) << row.text << " " << row.decimals;
  }
  // Needs a tolerance because exp(e * ln 10) may miss the exact power.
  EXPECT_NEAR(TenPower(3), 1000, 1e-9);
}

}  // namespace
}  // namespace kv
