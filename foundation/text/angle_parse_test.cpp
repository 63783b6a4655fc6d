/*
 * Checks the angle texts of an input field in both directions: writing an angle, reading typed
 * text, and writing then reading back. Accepted and rejected texts have separate tables, because a
 * rejected one must also leave the caller's angle alone. Output variables start with values that a
 * correct call cannot leave behind or must preserve, so a missing or an unwanted write shows up.
 * The decimal units have no text parser here; only their conversion to radians is tested.
 */
#include "foundation/text/angle_parse.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "foundation/testing/test_values.h"

namespace kv {
namespace {

using testing::kPi;
double Degrees(double d) { return d * kPi / 180; }
// One second of arc in radians, about 4.85e-6, the precision of a D.M.S text.
constexpr double kOneSecond = kPi / 180 / 3600;

TEST(AngleFieldText, EveryUnitWritesItsForm) {
  const struct {
    std::int16_t unit;
    bool relative;
    double angle;
    const char* text;
  } cases[] = {
      {0, false, Degrees(30.5), "30.30.0"},
      {0, false, Degrees(30.5125), "30.30.45"},
      {0, false, Degrees(59.99999), "60.0.0"},  // 60 seconds carry into the minutes, 60 minutes into the degrees
      {0, false, Degrees(-90), "270.0.0"},
      {0, true, Degrees(400), "40.0.0"},
      {1, false, 0.0005, "N"},
      {1, false, 2 * kPi - 0.0005, "N"},
      {1, false, kPi / 2, "W"},
      {1, false, kPi, "S"},
      {1, false, 1.5 * kPi, "E"},
      {1, false, Degrees(30), "N30.0.0W"},
      {1, false, Degrees(150), "S30.0.0W"},
      {1, false, Degrees(210), "S30.0.0E"},
      {1, false, Degrees(330), "N30.0.0E"},
      {1, true, Degrees(30), "330.0.0"},
      {2, false, 0, "90.0.0"},
      {2, false, Degrees(30), "60.0.0"},
      {2, false, Degrees(120), "330.0.0"},  // never a negative D.M.S
      {2, true, Degrees(30), "330.0.0"},
      {3, false, Degrees(30), "30.000"},
      {3, false, Degrees(0.5), "0.500"},
      {4, false, 0.25, "0.250"},
      {5, false, kPi / 2, "100.000"},
      {6, false, 1, ""},
      {0, false, testing::kNaNDouble, "0.0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatAngleForInput(c.unit, c.angle, c.relative), c.text) << c.unit << " " << c.angle;
  }
  // An angle far beyond any turn is still written as one within the circle.
  for (const double huge : {1e30, -1e30, 1e300}) {
    // Unit 3 writes plain decimal degrees, so the text can be turned back into a number and
    // compared with a full circle.
    const TShortString text = FormatAngleForInput(3, huge, false);
    // Stops the test before std::stod, which throws on an empty text.
    ASSERT_FALSE(text.Empty());
    EXPECT_LT(std::stod(text.Str()), 360.0) << text.Str();
  }
}

TEST(AngleFieldText, TypedTextsReadBack) {
  // The degrees column is the resulting direction, not the typed number. For "S30.0.0W" the
  // letters give quadrant 2 + 1 = 3, so the angle is 270 - 30 = 240 degrees, less the final 90,
  // which is 150. A bare "30" has no letters and is taken as N..E: 90 - 30 - 90 = -30, normalised
  // to 330.
  const struct {
    const char* text;
    std::int16_t unit;
    bool relative;
    double degrees;
  } cases[] = {
      {"30.30.0", 0, false, 30.5},
      {"30.30", 0, false, 30.5},
      {"30", 0, false, 30},
      {"30.", 0, false, 30},
      {"..36", 0, false, 0.01},
      {"-30", 0, false, 330},
      {"", 0, false, 0},
      {"400", 0, false, 40},
      {"9999999999", 0, false, std::fmod(9999999999.0, 360)},  // ten digits: no 32-bit overflow
      // bearings: letters alone, quadrants, lower case, no closing letter
      {"N", 1, false, 0},
      {"W", 1, false, 90},
      {"S", 1, false, 180},
      {"E", 1, false, 270},
      {"N30.0.0W", 1, false, 30},
      {"S30.0.0W", 1, false, 150},
      {"S30.0.0E", 1, false, 210},
      {"n30e", 1, false, 330},
      {"30", 1, false, 330},
      {"30", 1, true, 330},  // a rotation in bearings turns the other way, letters or not
      // azimuths count clockwise from north
      {"90.0.0", 2, false, 0},
      {"0", 2, false, 90},
      {"30", 2, true, 330},
  };
  for (const auto& c : cases) {
    // -1 lies outside [0, 2 pi), so an angle that was not written fails the range check below.
    double angle = -1;
    std::int16_t message = -1;
    ASSERT_TRUE(ParseAngleInput(c.text, c.unit, c.relative, angle, message)) << c.text;
    EXPECT_EQ(message, 0);
    // The tolerance of 1e-6 rad is about a fifth of a second of arc.
    EXPECT_NEAR(angle, NormaliseAngle(Degrees(c.degrees)), 1e-6) << c.text << " in unit " << c.unit;
    EXPECT_TRUE(angle >= 0 && angle < 2 * kPi) << c.text;
  }
}

TEST(AngleFieldText, RejectedTextsLeaveTheAngle) {
  // "--30" fails because only one minus is taken off and the second is no digit. "N3E0W" loses its
  // outer letters and then fails on the E that is left in "3E0".
  const struct {
    const char* text;
    std::int16_t unit;
    std::int16_t message;
  } cases[] = {
      {"30.60.0", 0, kAngleMinutesMessage},
      {"30.0.60", 0, kAngleSecondsMessage},
      {"30.75.99", 0, kAngleMinutesMessage},  // the minutes are told first
      {"30a", 0, 0},
      {"30 30", 0, 0},
      {"1.2.3.4", 0, 0},
      {"--30", 0, 0},
      {"N30", 0, 0},  // letters are bearings' only
      {"N30X", 1, 0},
      {"N3E0W", 1, 0},
  };
  for (const auto& c : cases) {
    double angle = 1.25;
    std::int16_t message = -1;
    EXPECT_FALSE(ParseAngleInput(c.text, c.unit, false, angle, message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(angle, 1.25) << c.text;
  }
}

// What a field shows reads back as the angle it was written from, to the second.
TEST(AngleFieldText, WrittenTextsReadBack) {
  // Only the D.M.S and bearing units, which are the forms that ParseAngleInput reads.
  for (std::int16_t unit : {0, 1, 2}) {
    for (const bool relative : {false, true}) {
      // A bearing close to an axis is written as a bare letter and loses the remainder, so the
      // steps must stay clear of that zone or hit an axis exactly. The closest one is 37 * 7.3 =
      // 270.1 degrees, 0.00175 rad from the axis.
      for (double d = 0; d < 360; d += 7.3) {
        const double angle = Degrees(d);
        const TShortString text = FormatAngleForInput(unit, angle, relative);
        double back = -1;
        std::int16_t message = -1;
        ASSERT_TRUE(ParseAngleInput(text, unit, relative, back, message)) << text.Str();
        double diff = std::fabs(back - angle);
        // Takes the short way round, so that an angle just below a full turn and one just above 0
        // count as close.
        diff = std::min(diff, 2 * kPi - diff);
        EXPECT_LE(diff, kOneSecond) << text.Str() << " unit " << unit << " relative " << relative;
      }
    }
  }
}

TEST(AngleFieldText, DecimalValuesInRadians) {
  EXPECT_DOUBLE_EQ(AngleInputToRadians(3, 90), kPi / 2);
  EXPECT_DOUBLE_EQ(AngleInputToRadians(0, 90), kPi / 2);
  EXPECT_DOUBLE_EQ(AngleInputToRadians(4, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(AngleInputToRadians(5, 100), kPi / 2);
}

}  // namespace
}  // namespace kv
