/*
 * Checks the conversions between numbers and text against tables of inputs and expected results,
 * then the hex, logarithm and power helpers. Reader tests start from a marker value such as 99 or
 * 42, so they can tell a result that was stored from one left alone on failure. Writer tests
 * compare exact texts, and several feed the written text back through ScanRealNumber or
 * ParseSingle to bound the loss. The only state carried between tests is the decimal separator of
 * the platform layer, which a fixture restores after each test that changes it.
 */
#include "foundation/text/number_text.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "foundation/testing/test_values.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

using testing::kInfDouble;

// INT32_MIN is the longest text, eleven characters with its sign. SmallIntToText goes through the
// same 32-bit path, so -32768 needs no special case.
TEST(NumberText, IntToText) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-12), "-12");
  EXPECT_EQ(IntToText(1234567), "1234567");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  EXPECT_EQ(SmallIntToText(-32768), "-32768");
  EXPECT_EQ(SmallIntToText(7), "7");
}

TEST(NumberText, ParseInteger) {
  struct Case {
    const char* text;
    int result;
    std::int32_t value;
  };
  // Only the first character after leading blanks can be a prefix; later blanks are skipped, even
  // between digits, so " - 1 2 " gives -12. Hex digits must be upper case, which is why "#1f"
  // fails while "#1F" is 31. A lone prefix such as "-" or "#" succeeds with 0, but an empty or
  // blank text is an error.
  const Case cases[] = {
      {"12", 0, 12},       {"#1F", 0, 31},       {"#1f", 1, 0},      {"%17", 0, 15},   {"%18", 1, 0},
      {"b101", 0, 5},      {"b102", 1, 0},       {" - 1 2 ", 0, -12}, {"12a", 1, 0},    {"", 1, 0},
      {"   ", 1, 0},       {"-", 0, 0},          {"+7", 0, 7},       {"x12", 0, 12},   {"#", 0, 0},
      {"1A", 1, 0},        {"#7FFFFFFF", 0, INT32_MAX},               {"B101", 0, 101},  // only "b" selects base 2
      {"--1", 1, 0},       {"1-", 1, 0},         {"-#", 1, 0},  // after "-" the base is 10
  };
  for (const Case& c : cases) {
    // ParseInteger clears the value before it reads anything, so an error row must show 0 here and
    // not the 99.
    std::int32_t value = 99;
    EXPECT_EQ(ParseInteger(c.text, value), c.result) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
}

// Overflow wraps modulo 2^32 as the 32-bit original did, without undefined behaviour (UBSan
// watches every run).
TEST(NumberText, ParseIntegerWrapsOnOverflow) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // The wrap happens at each digit and the sign is applied last: "-4294967295" accumulates
  // 0xFFFFFFFF, whose negation modulo 2^32 is 1. The twenty nines are 10^20 - 1, and 10^20 leaves
  // 1661992960 modulo 2^32, hence 1661992959.
  const Case cases[] = {
      {"2147483647", INT32_MAX},  {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN},
      {"#FFFFFFFF", -1},          {"4294967296", 0},         {"#FFFFFFFFFF", -1},
      {"-4294967295", 1},  {"99999999999999999999", 1661992959},
  };
  for (const Case& c : cases) {
    std::int32_t value = 99;
    EXPECT_EQ(ParseInteger(c.text, value), 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberText, ParseSmallIntKeepsTheLow16Bits) {
  struct Case {
    const char* text;
    int result;
    std::int16_t value;
  };
  // The text is read in 32 bits and then cut, so leaving the 16-bit range is no error. "-32769" is
  // 0xFFFF7FFF, whose low half 0x7FFF is 32767. "x" counts as a prefix without digits and succeeds
  // with 0, whereas "1z" fails at the "z".
  for (const Case& c : {Case{"12", 0, 12}, Case{"32768", 0, -32768}, Case{"65535", 0, -1}, Case{"65536", 0, 0},
                        Case{"-32769", 0, 32767}, Case{"#12345", 0, 0x2345}, Case{"x", 0, 0}, Case{"1z", 1, 0}}) {
    std::int16_t value = 99;
    EXPECT_EQ(ParseSmallInt(c.text, value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberText, FloatToText) {
  struct Case {
    float x;
    const char* text;
  };
  // The decimal exponent e picks the layout after trailing zeros are dropped. From -3 to -1 and
  // from 1 to 5 the number is written out, with at least one decimal in the upper range. For e = 0
  // a "0" is always appended, so 2.5 gives "2.50" and 1.2345678 gives "1.2345680". Any other e
  // gives the exponent form, where a single digit keeps its bare point, as in "1.e6". Magnitudes
  // below 1e-30 become "0.0" without a sign.
  const Case cases[] = {
      {0.0f, "0.0"},          {-0.0f, "0.0"},          {1e-31f, "0.0"},        {-1e-31f, "0.0"},
      {0.05f, "0.05"},        {0.001234f, "0.001234"}, {12.0f, "12.0"},        {100.0f, "100.0"},
      {12.5f, "12.5"},        {123456.0f, "123456.0"}, {2.0f, "2.0"},          {2.5f, "2.50"},
      {1.5f, "1.50"},         {1.0f, "1.0"},           {10.0f, "10.0"},        {0.1f, "0.1"},
      {-0.5f, "-0.5"},        {0.00012f, "1.2e-4"},    {1234567.0f, "1.234567e6"},
      {1000000.0f, "1.e6"},   {0.0001f, "1.e-4"},      {99999.5f, "99999.5"},  {12.34567f, "12.34567"},
      {-12.5f, "-12.5"},      {1.2345678f, "1.2345680"}, {3.14159265f, "3.1415930"},
      {FLT_MAX, "3.402823e38"}, {1e-30f, "1.e-30"},    {0.999f, "0.999"},      {0.5f, "0.5"},
      // Seven digits that round up carry into the exponent.
      {99999997952.0f, "1.e11"}, {0.01f, "0.01"}, {99999.953125f, "99999.95"},    {0.099999994f, "0.09999999"},
      // Ties of the seventh digit go to even.
      {1234567.5f, "1.234568e6"}, {1234568.5f, "1.234568e6"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToText(c.x), c.text) << c.x;
}

// Powers of ten and their neighbours: a logarithm gives them a wrong exponent in double, and
// a float of a power of ten often lies just below it.
TEST(NumberText, FloatToTextAtPowersOfTen) {
  const char* powers[] = {"1.e-29", "1.e-20", "1.e-10", "1.e-5", "1.e-4", "0.001", "0.01", "0.1", "1.0",
                          "10.0",   "100.0",  "1000.0", "10000.0", "100000.0", "1.e6", "1.e7", "1.e10",
                          "1.e20",  "1.e30",  "1.e38"};
  // Runs parallel to powers, entry for entry, so both lists must change together. The smallest
  // exponent is -29 because a neighbour just below 1e-30 would print as "0.0" and fail the
  // read-back check.
  const int exponents[] = {-29, -20, -10, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 20, 30, 38};
  for (std::size_t i = 0; i < std::size(exponents); ++i) {
    const auto x = static_cast<float>(std::pow(10.0L, exponents[i]));
    EXPECT_EQ(FloatToText(x), powers[i]) << exponents[i];
    EXPECT_EQ(FloatToText(-x), std::string("-") + powers[i]) << exponents[i];
    // The neighbours read back within half a unit of the seventh digit: a misplaced exponent
    // would be off by a factor of ten.
    for (float y : {std::nextafter(x, 0.0f), std::nextafter(x, FLT_MAX), x * 0.9999997f, x * 1.0000003f}) {
      double back = 0;
      ASSERT_EQ(ScanRealNumber(FloatToText(y), back), 0) << y;
      // Half a unit of the seventh digit weighs most when the leading digits are 1.000000:
      // 0.0000005 against 1, or 5e-7. The extra 0.000001e-7 leaves room for rounding in the
      // comparison itself.
      EXPECT_LE(std::fabs(back - y), 5.000001e-7 * std::fabs(y)) << y << " as " << FloatToText(y).Str();
    }
  }
  // One float step beside a power of ten shows whether the exponent is taken after rounding. The
  // float above 1000 is about 1000.00006, which rounds back to 1000.000, while the one below is
  // about 999.99994 and stays at 999.9999. Just under 0.001 the exponent drops to -4, which
  // switches to the exponent form.
  EXPECT_EQ(FloatToText(std::nextafter(0.1f, 0.0f)), "0.09999999");
  EXPECT_EQ(FloatToText(std::nextafter(1000.0f, 0.0f)), "999.9999");
  EXPECT_EQ(FloatToText(std::nextafter(1000.0f, FLT_MAX)), "1000.0");
  EXPECT_EQ(FloatToText(std::nextafter(1e6f, 0.0f)), "999999.9");
  EXPECT_EQ(FloatToText(std::nextafter(1e-3f, 0.0f)), "9.999999e-4");
}

TEST(NumberText, FloatToTextOfInfinityAndNaN) {
  EXPECT_EQ(FloatToText(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(FloatToText(-std::numeric_limits<float>::infinity()), "-inf");
  EXPECT_EQ(FloatToText(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(FloatToTextSci(kInfDouble), "inf");
  EXPECT_EQ(FloatToTextSci(-kInfDouble), "-inf");
  EXPECT_EQ(FloatToTextSci(std::numeric_limits<double>::quiet_NaN()), "nan");
  // The scanner refuses them rather than misreading them.
  double x = 5;
  for (const char* text : {"inf", "-inf", "nan"}) EXPECT_EQ(ScanRealNumber(text, x), -1) << text;
  EXPECT_EQ(x, 5);
}

// Unlike FloatToText, this writer keeps trailing zeros, so every nonzero finite value has sixteen
// digits after the point and an exponent, even "e0". Values below 1e-30 in magnitude share the
// short "0.0" and lose their sign.
TEST(NumberText, FloatToTextSci) {
  EXPECT_EQ(FloatToTextSci(0.0), "0.0");
  EXPECT_EQ(FloatToTextSci(-1e-31), "0.0");
  EXPECT_EQ(FloatToTextSci(1.0), "1.0000000000000000e0");
  EXPECT_EQ(FloatToTextSci(-2.5), "-2.5000000000000000e0");
  EXPECT_EQ(FloatToTextSci(1234.5), "1.2345000000000000e3");
  EXPECT_EQ(FloatToTextSci(0.25), "2.5000000000000000e-1");
  EXPECT_EQ(FloatToTextSci(0.01), "1.0000000000000000e-2");
  EXPECT_EQ(FloatToTextSci(1e300), "1.0000000000000000e300");
  EXPECT_EQ(FloatToTextSci(DBL_MAX), "1.7976931348623157e308");
  // Digits are cut, not rounded: 2/3 is 0.66666666666666662965... as a double.
  EXPECT_EQ(FloatToTextSci(2.0 / 3.0), "6.6666666666666662e-1");
}

TEST(NumberText, FloatToTextSciReadsBack) {
  for (double x : {1.0, -1.0, 0.1, 1.0 / 3.0, 12345.678, -9.87654321e-20, 6.02214076e23, 1e-30, 1.7976931348623157e308,
                   0.01, 1e-5, 1000.0, 123456789012345678.0}) {
    const TShortString text = FloatToTextSci(x);
    double y = 0;
    ASSERT_EQ(ScanRealNumber(text, y), 0) << text.Str();
    // Equality would be too strict: cutting after the seventeenth digit drops up to 1e-16 of the
    // value, so the text may read back as a neighbouring double. The bound of 1e-15 covers that
    // plus the rounding of the reader.
    EXPECT_NEAR(y, x, std::fabs(x) * 1e-15) << text.Str();
  }
}

TEST(NumberText, FloatToTextReadsBackWithinSevenDigits) {
  for (float x : {1.0f, 0.3f, -7.25f, 123.456f, 1e-20f, 3.3e33f, 999999.9f, 0.07f, 65535.0f, 1e-30f}) {
    const TShortString text = FloatToText(x);
    float y = 0;
    ASSERT_EQ(ParseSingle(text, y), 0) << text.Str();
    // Seven digits cost up to 5e-7 of the value and rounding to a float adds up to about 6e-8, so
    // 6e-7 is just wide enough.
    EXPECT_NEAR(y, x, std::fabs(x) * 6e-7) << text.Str();
  }
}

TEST(NumberText, ScanRealNumber) {
  struct Case {
    const char* text;
    int result;
    double x;
  };
  // The scanner accepts a missing part where the dialog reader does not: "." and ".E5" are 0, and
  // "12E" is 12. A sign after the "E" does demand a digit, so "1E+" fails. Blanks are refused at
  // either end, and the comma is never a decimal point.
  const Case cases[] = {
      {"12", 0, 12},       {"-.5", 0, -0.5},   {"1.", 0, 1},        {"1.e-4", 0, 1e-4}, {"2E3", 0, 2000},
      {"12E", 0, 12},      {".", 0, 0},        {"1e5", 0, 100000},  {"+1.25", 0, 1.25}, {"-0", 0, 0},
      {".E5", 0, 0},       {"0.1", 0, 0.1},    {"1E+2", 0, 100},    {"1e-0", 0, 1},     {"007", 0, 7},
      {"12.50e1", 0, 125}, {"3.4028235e38", 0, 3.4028235e38},
      {"", -1, 0},         {"-", -1, 0},       {"+", -1, 0},        {"1E+", -1, 0},     {"1,5", -1, 0},
      {" 1", -1, 0},       {"1 ", -1, 0},      {"E5", -1, 0},       {"+-1", -1, 0},     {"1..2", -1, 0},
      {"1.2.3", -1, 0},    {"1e5.5", -1, 0},   {"1e--5", -1, 0},    {"1E5E", -1, 0},    {"-E", -1, 0},
      {"0x10", -1, 0},
  };
  for (const Case& c : cases) {
    double x = 42;
    EXPECT_EQ(ScanRealNumber(c.text, x), c.result) << "'" << c.text << "'";
    EXPECT_EQ(x, c.result == 0 ? c.x : 42.0) << "'" << c.text << "'";
  }
  // Comparison treats -0.0 and 0.0 as equal, so the "-0" row above cannot see the sign; signbit
  // can.
  double negativeZero = 1;
  ASSERT_EQ(ScanRealNumber("-0.0", negativeZero), 0);
  EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(NumberText, ScanRealNumberIsCorrectlyRounded) {
  double x = 0;
  ASSERT_EQ(ScanRealNumber("0.30000000000000004", x), 0);
  EXPECT_EQ(x, 0.30000000000000004);
  ASSERT_EQ(ScanRealNumber("2.2250738585072014e-308", x), 0);
  EXPECT_EQ(x, DBL_MIN);
  ASSERT_EQ(ScanRealNumber("1.7976931348623157e308", x), 0);
  EXPECT_EQ(x, DBL_MAX);
  ASSERT_EQ(ScanRealNumber("4.9406564584124654e-324", x), 0);
  EXPECT_EQ(x, std::numeric_limits<double>::denorm_min());
  // The text has 303 characters, more than the 96-byte stack buffer in ComposeDouble holds, so
  // this also runs the path that builds the number in a string. The last digit is far below half a
  // unit of 1.0 and rounds away.
  const std::string manyDigits = "1." + std::string(300, '0') + "1";
  ASSERT_EQ(ScanRealNumber(manyDigits, x), 0);
  EXPECT_EQ(x, 1.0);
  // Digits and exponent offset each other.
  ASSERT_EQ(ScanRealNumber("0." + std::string(400, '0') + "5e402", x), 0);
  EXPECT_EQ(x, 50.0);
  // The digits alone would be far beyond the double range. ComposeDouble judges size by digits and
  // exponent together: 401 integer digits with exponent -399 give a magnitude of 2, so the value
  // is passed on and not turned into an infinity.
  ASSERT_EQ(ScanRealNumber("5" + std::string(400, '0') + "e-399", x), 0);
  EXPECT_EQ(x, 50.0);
}

// Exponents saturate: syntax-valid texts succeed with an infinity or zero of the text's sign, and
// the single and double readers refuse what their type cannot hold.
TEST(NumberText, RealOverflowTable) {
  struct Case {
    const char* text;
    double scanned;
    int singleResult;
    float single;
    bool doubleError;
  };
  // Too large is an error for the narrower readers, too small is not: "1e-50" is a fine double and
  // becomes 0 as a single. "0e999999999999" stays 0 because a number without nonzero digits
  // returns before its exponent is looked at. Where singleResult is 1 the single column is only a
  // filler.
  const Case cases[] = {
      {"1e999999999999", kInfDouble, 1, 0, true},
      {"-1e999999999999", -kInfDouble, 1, 0, true},
      {"1e-999999999999", 0.0, 0, 0.0f, false},
      {"3.5e38", 3.5e38, 1, 0, false},
      {"-1e39", -1e39, 1, 0, false},
      {"1e309", kInfDouble, 1, 0, true},
      {"1e-400", 0.0, 0, 0.0f, false},
      {"1e-50", 1e-50, 0, 0.0f, false},
      {"0e999999999999", 0.0, 0, 0.0f, false},
      {"3.4028234e38", 3.4028234e38, 0, 3.4028234e38f, false},
      {"9999999999999999999999999999999999999999999999999999999999999999999999999999", 1e76, 1, 0, false},
  };
  for (const Case& c : cases) {
    double scanned = 42;
    ASSERT_EQ(ScanRealNumber(c.text, scanned), 0) << c.text;
    EXPECT_EQ(scanned, c.scanned) << c.text;
    float single = 42;
    EXPECT_EQ(ParseSingle(c.text, single), c.singleResult) << c.text;
    EXPECT_EQ(single, c.singleResult == 0 ? c.single : 42.0f) << c.text;
    double wide = 42;
    EXPECT_EQ(ParseDouble(c.text, wide), c.doubleError) << c.text;
    EXPECT_EQ(wide, c.doubleError ? 42.0 : c.scanned) << c.text;
  }
  // A text of the largest exponent digits the scanner may meet.
  double x = 0;
  // The exponent is capped at each digit, so its length does not matter: nine nines give
  // 999999999, the tenth would give 9999999999 and is held at 1000000000, where it stays for the
  // rest.
  ASSERT_EQ(ScanRealNumber("1e" + std::string(1000, '9'), x), 0);
  EXPECT_EQ(x, kInfDouble);
  ASSERT_EQ(ScanRealNumber("1e-" + std::string(1000, '9'), x), 0);
  EXPECT_EQ(x, 0.0);
}

TEST(NumberText, ParseSingleAndDoubleOnSyntax) {
  float single = 3;
  EXPECT_EQ(ParseSingle("2.5", single), 0);
  EXPECT_EQ(single, 2.5f);
  // The failed call must leave the 2.5 of the call before it, since ParseSingle stores only after
  // both syntax and range have passed. ParseDouble is checked the same way below, but with true
  // meaning an error.
  EXPECT_EQ(ParseSingle("2,5", single), 1);
  EXPECT_EQ(single, 2.5f);
  double wide = 3;
  EXPECT_FALSE(ParseDouble("-1.e2", wide));
  EXPECT_EQ(wide, -100.0);
  EXPECT_TRUE(ParseDouble("abc", wide));
  EXPECT_EQ(wide, -100.0);
}

class DecimalSeparatorTest : public ::testing::Test {
 protected:
  // The separator is set outside the test object and would otherwise carry over into later tests.
  // TearDown also runs after a failed assertion, which a reset at the end of a test body might
  // not.
  void TearDown() override { platform::ResetDecimalSeparator(); }
};

TEST_F(DecimalSeparatorTest, TextToFloatWithCommaSeparator) {
  platform::SetDecimalSeparator(',');
  struct Case {
    const char* text;
    float expected;
  };
  // "2.5" fails at the point on the first attempt and succeeds as "2,5" on the second; "1.2.3"
  // becomes "1,2.3", since only the first point is replaced, and falls back to 7. "1e39" is valid
  // syntax but beyond a single, so it also gives the default. An "e" without digits is refused
  // here, unlike in ScanRealNumber.
  for (const Case& c : {Case{"2,5", 2.5f}, Case{"2.5", 2.5f}, Case{"abc", 7.0f}, Case{" -1,25e2 ", -125.0f},
                        Case{"1.2.3", 7.0f}, Case{"", 7.0f}, Case{"3", 3.0f}, Case{",5", 0.5f}, Case{"5,", 5.0f},
                        Case{",", 7.0f}, Case{"1e", 7.0f}, Case{"1e+", 7.0f}, Case{"1E-1", 0.1f}, Case{"+4", 4.0f},
                        Case{"1e39", 7.0f}, Case{"2,5x", 7.0f}, Case{"2 5", 7.0f}}) {
    EXPECT_EQ(TextToFloat(c.text, 7.0f), c.expected) << "'" << c.text << "'";
  }
}

TEST_F(DecimalSeparatorTest, TextToFloatWithDotSeparator) {
  platform::SetDecimalSeparator('.');
  EXPECT_EQ(TextToFloat("2.5", 0), 2.5f);
  // The retry turns the "." into ",", which a "." locale refuses too.
  EXPECT_EQ(TextToFloat("2,5", 0), 0.0f);
  EXPECT_EQ(TextToFloat("abc", 7), 7.0f);
}

TEST_F(DecimalSeparatorTest, TextToFloatLocal) {
  for (char separator : {',', '.'}) {
    platform::SetDecimalSeparator(separator);
    EXPECT_EQ(TextToFloatLocal("2,5"), 2.5) << separator;
    EXPECT_EQ(TextToFloatLocal("2.5"), 2.5) << separator;
    EXPECT_EQ(TextToFloatLocal(" -0.125e1"), -1.25) << separator;
    // Both marks turn into the separator, so a grouped number ends up with two of them and is
    // refused; there is no support for thousands marks.
    EXPECT_THROW(TextToFloatLocal("1.000,5"), EConvertError) << separator;
    EXPECT_THROW(TextToFloatLocal("abc"), EConvertError) << separator;
    EXPECT_THROW(TextToFloatLocal(""), EConvertError) << separator;
    // The syntax is valid, but the value comes back as an infinity, which is reported by the same
    // exception.
    EXPECT_THROW(TextToFloatLocal("1e400"), EConvertError) << separator;
  }
}

TEST(NumberText, HexTexts) {
  const std::uint8_t bytes[] = {10, 255, 0, 0x5c};
  EXPECT_EQ(BytesToHex(2, bytes), "0AFF");
  EXPECT_EQ(BytesToHex(4, bytes), "0AFF005C");
  EXPECT_EQ(BytesToHex(0, bytes), "");

  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('f'), 15);
  // Characters outside the hex digits fall through to plain subtraction from '0', so the result
  // can exceed 15 or be negative; callers get no error.
  EXPECT_EQ(HexDigitValue('G'), 'G' - '0');

  std::uint8_t out[4] = {1, 2, 3, 4};
  // A short text is padded with zeros on the left, so "F" is read as "0F". The count is in bytes,
  // not characters, and out[1] proves that nothing past it is written.
  HexToBytes("F", 1, out);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 2);
  HexToBytes("0aff005C", 4, out);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0x5c);
  HexToBytes("abc", 2, out);  // "0abc"
  EXPECT_EQ(out[0], 0x0a);
  EXPECT_EQ(out[1], 0xbc);
  // Unchecked characters give some byte and nothing worse.
  HexToBytes("zz!!", 2, out);
  HexToBytes("", 0, out);
  // Only the length is checked, two characters per byte, because the bytes made from non-hex
  // characters are of no interest.
  EXPECT_EQ(BytesToHex(4, out).size(), 8u);
}

TEST(NumberText, RealFunctions) {
  EXPECT_DOUBLE_EQ(NaturalLog(std::exp(2.0)), 2.0);
  EXPECT_DOUBLE_EQ(DecimalLog(1000.0), 3.0);
  EXPECT_EQ(IntegerPart(-2.7), -2.0);
  EXPECT_EQ(IntegerPart(2.7), 2.0);
  EXPECT_EQ(IntegerPower(2.0, 10), 1024.0);
  EXPECT_EQ(IntegerPower(2.0, -2), 0.25);
  EXPECT_EQ(IntegerPower(10.0, 0), 1.0);
  EXPECT_EQ(IntegerPower(10.0, 22), 1e22);
  EXPECT_EQ(IntegerPower(10.0, -5), 1e-5);
  EXPECT_EQ(IntegerPower(-3.0, 3), -27.0);
  // The magnitude of INT32_MIN is 2^31, which does not fit an int32 and is therefore held
  // unsigned. Repeated squaring of 0.5 underflows to 0, and a negative exponent with a zero result
  // gives an infinity in place of a division. With base 2 the squaring overflows instead, and 1
  // divided by infinity gives the 0 expected in the last line.
  EXPECT_EQ(IntegerPower(0.5, INT32_MIN), kInfDouble);
  EXPECT_EQ(IntegerPower(2.0, INT32_MAX), kInfDouble);
  // An odd power keeps the sign of the base, and it must survive the step that replaces a result
  // beyond DBL_MAX with an infinity.
  EXPECT_EQ(IntegerPower(-2.0, 2001), -kInfDouble);
  EXPECT_EQ(IntegerPower(0.0, -1), kInfDouble);
  EXPECT_EQ(IntegerPower(2.0, INT32_MIN), 0.0);
}

}  // namespace
}  // namespace kv
