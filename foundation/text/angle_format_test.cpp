/*
 * Checks the texts that angles are written as in the six known units, and what becomes of unknown
 * units, huge values and values that are not finite. The fixture installs a message hook that
 * supplies unit characters and axis names, so the expected texts depend on the small table here
 * and not on real messages. Its Format helper turns one row of plain arguments into settings and a
 * string, and the first two tests go through it. The last test swaps in a hook of its own to feed
 * malformed character codes.
 */
#include "foundation/text/angle_format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <numbers>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/test_values.h"

namespace kv {
namespace {

using testing::kPi;
double Deg(double d) { return d * kPi / 180; }

// Unit characters d (degrees), r (radians), g (gon); the axis directions by name.
class AngleFormatTest : public ::testing::Test {
 protected:
  AngleFormatTest() {
    // The numeric texts are character codes, not words: 100, 114 and 103 stand for d, r and g.
    // This is the constructor body, so the hook is set after the member fresh has been built.
    Hooks().messageText = [](int n) {
      static const std::map<int, std::string> texts = {{1318, "100"}, {84, "114"}, {85, "103"}, {50, "sever"},
                                                       {51, "jih"},   {52, "vychod"}, {53, "zapad"}};
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
  }
  static std::string Format(std::int16_t unit, bool isAngle, bool withUnit, double value, float zero = 0,
                            bool clockwise = false) {
    // Starts with old content, so a row that expects an empty text, such as units 6 and -1, also
    // proves that the target is overwritten.
    TShortString text = "old";
    FormatAngleAs(text, isAngle, withUnit, value, TAngleSettings{unit, zero, clockwise});
    return text.Str();
  }
  testing::FreshContext fresh;
};

TEST_F(AngleFormatTest, EveryUnit) {
  // The row with 59.9999 degrees needs a double carry: 59 minutes and 59.64 seconds round to 60
  // seconds, which complete the 60th minute and so the 60th degree. A bearing counts from the
  // nearer of north and south, so 120 degrees is written as 180 - 120 = 60 between S and W.
  const struct {
    std::int16_t unit;
    bool isAngle, withUnit;
    double value;
    float zero;
    bool clockwise;
    const char* text;
  } cases[] = {
      // degrees, minutes, seconds
      {0, false, false, Deg(45.5), 0, false, "45-30'"},
      {0, false, false, Deg(45.5125), 0, false, "45-30'-45\""},
      {0, false, true, Deg(45.5), 0, false, "45d-30'"},
      {0, false, false, Deg(59.9999), 0, false, "60-0'"},
      {0, false, false, Deg(-90), 0, false, "270-0'"},
      {0, false, false, Deg(100), float(Deg(10)), false, "90-0'"},   // from the zero direction
      {0, false, false, Deg(100), 0, true, "260-0'"},                // clockwise
      {0, true, false, Deg(100), float(Deg(10)), true, "100-0'"},    // an angle ignores both
      // bearings: the axes within 0.001 rad either way round, else the quadrants
      {1, false, false, kPi / 2, 0, false, "zapad"},
      {1, false, false, 0.0005, 0, false, "sever"},
      {1, false, false, 2 * kPi - 0.0005, 0, false, "sever"},
      {1, false, false, kPi + 0.0009, 0, false, "jih"},
      {1, false, false, 1.5 * kPi, 0, false, "vychod"},
      {1, false, false, Deg(30), 0, false, "N 30-0'W"},
      {1, false, true, Deg(30), 0, true, "N 30d-0'W"},  // no clockwise in bearings
      {1, false, false, Deg(120), 0, false, "S 60-0'W"},
      {1, false, false, Deg(200), 0, false, "S 20-0'E"},
      {1, false, false, Deg(300), 0, false, "N 60-0'E"},
      {1, false, false, Deg(120), float(kPi / 2), false, "N 30-0'W"},
      {1, true, false, Deg(30), 0, false, "30-0'"},     // an angle: degrees
      // the other way round
      {2, false, false, Deg(30), 0, false, "30-0'"},
      {2, true, false, Deg(30), 0, false, "330-0'"},
      // decimal
      {3, false, false, Deg(45), 0, false, "45.000"},
      {3, false, false, Deg(0.5), 0, false, "0.500"},
      {3, false, true, Deg(45), 0, false, "45.000d"},
      {4, false, true, 1, 0, false, "1.000r"},
      {4, false, false, 2 * kPi + 0.25, 0, false, "0.250"},
      {5, false, false, kPi / 2, 0, false, "100.000"},
      {5, true, true, kPi / 2, 0, false, "100.000g"},
      // unknown units
      {6, false, false, 1, 0, false, ""},
      {-1, false, false, 1, 0, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.unit, c.isAngle, c.withUnit, c.value, c.zero, c.clockwise), c.text)
        << "unit " << c.unit << " angle " << c.isAngle << " value " << c.value;
  }
  // A full turn more must not change the text of a direction, whatever the unit.
  for (std::int16_t unit = 0; unit <= 5; ++unit) {
    EXPECT_EQ(Format(unit, false, true, 2 * kPi + 0.1), Format(unit, false, true, 0.1)) << unit;
  }
}

// Angles read from a damaged drawing: a huge value is reduced, one that is not finite (or a zero
// direction that is not) gives a fixed text; nothing loops or goes out of range.
TEST_F(AngleFormatTest, HugeAndNonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::int16_t unit = 0; unit <= 5; ++unit) {
    for (bool isAngle : {false, true}) {
      for (double huge : {1e30, -1e30}) {
        const std::string text = Format(unit, isAngle, true, huge);
        // fmod keeps the sign, so for -1e30 the right side formats a negative angle within one
        // turn, which has to end at the same text.
        EXPECT_EQ(text, Format(unit, isAngle, true, std::fmod(huge, 2 * kPi))) << unit << " " << huge;
        // Without this check the comparison above would also hold if both sides gave the invalid
        // text.
        EXPECT_NE(text, kInvalidAngleText);
      }
      for (double bad : {inf, -inf, nan}) EXPECT_EQ(Format(unit, isAngle, true, bad), kInvalidAngleText) << unit;
    }
    // Only directions are tried here, since an angle ignores the zero direction.
    EXPECT_EQ(Format(unit, false, true, 1, std::numeric_limits<float>::quiet_NaN()), kInvalidAngleText) << unit;
  }
  EXPECT_EQ(NormaliseAngle(nan), 0);
  const double reduced = NormaliseAngle(-1e300);
  // The range is half open: 2 pi itself would be a second way to write 0.
  EXPECT_GE(reduced, 0);
  EXPECT_LT(reduced, 2 * kPi);
}

TEST_F(AngleFormatTest, UnitCharacters) {
  // The first text is a valid code, 248 = 0xF8. The others are no number, a number too large for
  // one byte and an empty text, and each must give character 0.
  Hooks().messageText = [](int n) { return n == 1 ? std::string("248") : n == 2 ? "x" : n == 3 ? "300" : ""; };
  EXPECT_EQ(AngleUnitChar(1), '\xF8');
  EXPECT_EQ(AngleUnitChar(2), 0);
  EXPECT_EQ(AngleUnitChar(3), 0);
  EXPECT_EQ(AngleUnitChar(4), 0);
}

}  // namespace
}  // namespace kv
