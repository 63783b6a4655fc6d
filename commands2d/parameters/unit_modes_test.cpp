// The length unit system and the angle unit: each key's setting and message, the decimals and the
// switches that depend on the system, and the zero direction given by two points.
#include "commands2d/parameters/unit_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "commands2d/testing/parameters_fixture.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"

namespace kv {
namespace {

constexpr float kNorth = static_cast<float>(std::numbers::pi / 2);

class LengthUnitModeTest : public testing::TParametersFixture {
 protected:
  // The frames expected while the mode waits at its menu. Comparing them again after some keys
  // shows that the mode has returned to the same place.
  const std::vector<std::int16_t> kMenu{0, kLengthUnitMode, 11, 3};
  void Open(std::int16_t system) {
    // Set before the run, because entering already names the system and draws its keys.
    DrawingSettings().SetLengthUnitSystem(system);
    h().Run(kLengthUnitMode);
    // A failed ASSERT in a helper ends only the helper, not the test that called it.
    ASSERT_EQ(h().Frames(), kMenu);
  }
};

TEST_F(LengthUnitModeTest, EachCodeKeySetsItsSystemAndNamesIt) {
  // Written with plain numbers instead of the constants, so a row swapped in the key table shows
  // up here.
  const struct {
    int key;
    std::int16_t system;
    int message;
  } cases[] = {{1, 0, 190}, {2, 1, 191},  {3, 2, 192},  {4, 4, 1165}, {5, 5, 1166},
               {6, 8, 1238}, {7, 3, 193}, {8, 6, 1164}, {9, 7, 1081}, {10, 9, 1832}};
  // Starts in a system that no key chooses, so even the first key pressed has to make a change.
  Open(kUnitsMillimetresGrouped);
  EXPECT_EQ(LastInfo(), Shown(6740)) << "entering names the current system";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Press({F(c.key)});
    EXPECT_EQ(DrawingSettings().LengthUnitSystem(), c.system);
    EXPECT_EQ(LastInfo(), Shown(c.message));
    EXPECT_TRUE(KeyOn(c.key));
    EXPECT_EQ(UnitKeyOfSystem(c.system), c.key);
  }
  // Two presses cover both directions and leave the symbols as they were.
  Press({S(1)});
  EXPECT_TRUE(UnitSymbolsOff());
  EXPECT_EQ(LastInfo(), Shown(1168));
  Press({S(1)});
  EXPECT_FALSE(UnitSymbolsOff());
  EXPECT_EQ(LastInfo(), Shown(1167));
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(LengthUnitModeTest, FixedDecimalsAreAskedWhileOnAndKeptWithinZeroToThree) {
  Open(kUnitsMillimetres);
  SetFixedDecimalsOn(false);
  EXPECT_FALSE(KeyOffered(14));
  Press({S(3)});
  EXPECT_TRUE(FixedDecimalsOn());
  EXPECT_TRUE(KeyOffered(14));
  // One count above the range, one inside it and one below.
  const struct {
    const char* typed;
    std::int16_t stored;
  } cases[] = {{"7", 3}, {"2", 2}, {"-1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The key and the text are both queued first; the run then opens the number input and answers
    // it.
    h().Key(S(4));
    h().Text(c.typed);
    h().Run();
    EXPECT_EQ(FixedDecimalCount(), c.stored);
    EXPECT_EQ(h().InputLines().back(), "{1624}" + std::to_string(c.stored) + "{1625}");
  }
  Press({S(3)});
  EXPECT_FALSE(FixedDecimalsOn());
  EXPECT_EQ(LastInfo(), Shown(1614));
  EXPECT_EQ(h().Frames(), kMenu);
}

TEST_F(LengthUnitModeTest, ShiftF3DoesNothingInTheSystemsWithoutDecimals) {
  for (const std::int16_t system : {kUnitsFeetInchFraction, kUnitsFeetInchDecimal, kUnitsInchFraction,
                                    kUnitsMillimetresGrouped}) {
    SCOPED_TRACE(system);
    // Starts afresh for each system, so a switch set under one cannot hide a failure under the
    // next.
    Fresh();
    Open(system);
    // Drops the message shown on entry; otherwise the check for no messages could not hold.
    h().ClearShown();
    Press({S(3), S(4), S(5)});
    EXPECT_FALSE(FixedDecimalsOn());
    EXPECT_FALSE(HalfMillimetreDigit());
    EXPECT_FALSE(FiveMillimetreRounding());
    EXPECT_TRUE(h().InfoTexts().empty());
    EXPECT_EQ(h().Frames(), kMenu);
  }
}

TEST_F(LengthUnitModeTest, SystemNinesTwoSwitchesExcludeEachOther) {
  Open(kUnitsMetresRaised);
  // The presses go from one switch to the other and back, so the exclusion is tested both ways,
  // and then each switch is put off by its own key.
  Press({S(3)});
  EXPECT_TRUE(HalfMillimetreDigit());
  EXPECT_EQ(LastInfo(), Shown(2359));
  Press({S(5)});
  EXPECT_TRUE(FiveMillimetreRounding());
  EXPECT_FALSE(HalfMillimetreDigit());
  EXPECT_EQ(LastInfo(), Shown(6342));
  Press({S(3)});
  EXPECT_TRUE(HalfMillimetreDigit());
  EXPECT_FALSE(FiveMillimetreRounding());
  Press({S(3)});
  EXPECT_FALSE(HalfMillimetreDigit());
  EXPECT_EQ(LastInfo(), Shown(2358));
  Press({S(5), S(5)});
  EXPECT_FALSE(FiveMillimetreRounding());
  EXPECT_EQ(LastInfo(), Shown(6343));
  EXPECT_FALSE(FixedDecimalsOn()) << "no fixed decimals in system 9";
}

class AngleUnitModeTest : public testing::TParametersFixture {
 protected:
  const std::vector<std::int16_t> kMenu{0, kAngleUnitMode, 11, 3};
  void Open() {
    h().Run(kAngleUnitMode);
    ASSERT_EQ(h().Frames(), kMenu);
  }
};

TEST_F(AngleUnitModeTest, UnitKeysAndTheGeodeticPreset) {
  // Set before opening to prove that the message on entry comes from the current unit.
  SetDrawingAngleUnit(3);
  Open();
  EXPECT_EQ(LastInfo(), Shown(1755));
  // Bearings come last because the checks after the loop, north and the missing key 10, need them
  // to be the current unit.
  const struct {
    int key;
    std::int16_t unit;
    int message;
  } cases[] = {{1, 0, 1111}, {3, 3, 1755}, {4, 4, 1756}, {5, 5, 1757}, {2, 1, 1112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Press({F(c.key)});
    EXPECT_EQ(DrawingAngleUnit(), c.unit);
    EXPECT_EQ(LastInfo(), Shown(c.message));
    EXPECT_TRUE(KeyOn(c.key));
  }
  EXPECT_FLOAT_EQ(DrawingZeroDirection(), kNorth);
  EXPECT_FALSE(KeyOffered(10)) << "no clockwise switch for bearings";
  Press({F(1)});
  EXPECT_TRUE(KeyOffered(10));
  const bool clockwise = DrawingClockwise();
  Press({F(10)});
  EXPECT_NE(DrawingClockwise(), clockwise);
  EXPECT_EQ(LastInfo(), Shown(DrawingClockwise() ? 54 : 55));
  // Each of the three settings is first given a value other than the preset's, with F4 changing
  // the unit, so F7 has to set them all.
  SetDrawingClockwise(false);
  SetDrawingZeroDirection(0);
  Press({F(4), F(7)});
  EXPECT_EQ(DrawingAngleUnit(), 0);
  EXPECT_TRUE(DrawingClockwise());
  EXPECT_FLOAT_EQ(DrawingZeroDirection(), kNorth);
  EXPECT_EQ(LastInfo(), Shown(1142)) << "the preset's message is not followed by the unit's";
}

TEST_F(AngleUnitModeTest, TheZeroDirectionByTwoPointsStepsBackOnShiftF10) {
  // A zero direction of 0 differs from both results expected below, so an unchanged value cannot
  // pass.
  SetDrawingZeroDirection(0);
  Open();
  Press({S(1)});
  EXPECT_FALSE(KeyOffered(1));
  EXPECT_EQ(h().InputLines().back(), "{56}{58}{59}");
  Back();
  EXPECT_TRUE(KeyOffered(1)) << "back in the menu";
  Press({S(1)});
  // Only one point is given, which leaves the mode waiting for the second and lets the back key be
  // tried there.
  h().Point(100, 100);
  h().Run();
  EXPECT_EQ(h().InputLines().back(), "{57}{58}{59}");
  Back();
  EXPECT_EQ(h().InputLines().back(), "{56}{58}{59}") << "back to the first point";
  // Going back dropped the first point, so both have to be given again.
  h().Point(100, 100);
  h().Point(100, 200);
  h().Run();
  EXPECT_NEAR(DrawingZeroDirection(), kNorth, 1e-6);
  EXPECT_TRUE(KeyOffered(1));
  Press({S(1)});
  h().Point(100, 100);
  // The second point lies to the left of the first, which gives pi.
  h().Point(0, 100);
  h().Run();
  EXPECT_NEAR(DrawingZeroDirection(), std::numbers::pi, 1e-6);
  // Bearings put the zero direction north whatever two points gave it.
  Press({F(2)});
  EXPECT_FLOAT_EQ(DrawingZeroDirection(), kNorth);
  Press({S(1)});
  EXPECT_EQ(h().InputLines().back(), "{56}{50}{924}");
}

}  // namespace
}  // namespace kv
