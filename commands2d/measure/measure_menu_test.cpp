// The measuring menu through the engine, as the user picks entities and gives points.
#include "commands2d/measure/measure_menu.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "commands2d/testing/measure_fixture.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/view_state.h"
#include "database/testing/drawing_dump.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace measure_menu_test {

using testing::DumpDrawing;
using testing::FKey;

constexpr double kPi = std::numbers::pi;

class MeasureMenuTest : public testing::TMeasureFixture {
 protected:
  // The measurement chosen by its menu key, the points given, and the mode left waiting in it.
  void Measure(int key, std::initializer_list<TVec3> points) {
    h().Key(FKey(key));
    Points(points);
    h().Run(kMeasureMode);
  }
  void ExpectShown(double value) {
    EXPECT_TRUE(EndsWith(LastLineOf(1296), Length(value))) << LastLineOf(1296) << " / " << Length(value);
  }
  std::string AngleText(bool isAngle, double value) {
    TShortString text;
    FormatAngle(text, isAngle, true, value);
    return text.Str();
  }
};

TEST_F(MeasureMenuTest, MeasuresOfPickedLinesArcsAndCircles) {
  enum TFigure { kLine, kArc, kCircle };
  struct TCase {
    const char* name;
    TFigure figure;
    int key;
    TVec3 pick;
    double value;         // shown when no refusal is expected
    std::int16_t refusal;
  };
  const double r = 100;
  const TCase cases[] = {
      {"length of a line", kLine, 3, {150, 200, 0}, 500, 0},
      {"a circle is no line", kCircle, 3, {100, 0, 0}, 0, 773},
      {"diameter of a circle", kCircle, 5, {0, 100, 0}, 2 * r, 0},
      {"radius of an arc", kArc, 6, {0, 100, 0}, r, 0},
      {"a line has no radius", kLine, 6, {150, 200, 0}, 0, 731},
      {"chord of a quarter arc", kArc, 7, {0, 100, 0}, 2 * r * std::sin(kPi / 4), 0},
      {"a circle has no chord", kCircle, 7, {100, 0, 0}, 0, 1301},
      {"length of a quarter arc", kArc, 8, {0, 100, 0}, r * kPi / 2, 0},
      {"circumference of a circle", kCircle, 9, {0, -100, 0}, 2 * kPi * r, 0},
      {"an arc has no circumference", kArc, 9, {0, 100, 0}, 0, 1302},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.figure == kLine) Line({0, 0, 0}, {300, 400, 0});
    if (c.figure == kArc) Round(TEntityType::arc, {0, 0, 0}, 100, 0, static_cast<float>(kPi / 2));
    if (c.figure == kCircle) Round(TEntityType::circle, {0, 0, 0}, 100);
    Measure(c.key, {c.pick});
    if (c.refusal != 0) {
      EXPECT_EQ(Shown(c.refusal), 1);
    } else {
      ExpectShown(c.value);
    }
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMeasureMode, 3}));
  }
}

TEST_F(MeasureMenuTest, DirectionOfALineAsADirectionOfTheDrawing) {
  Line({0, 0, 0}, {100, 100, 0});
  Measure(13, {{50, 50, 0}});
  const std::string line = LastLineOf(1104);
  TShortString direction;
  AppendAngle(direction, kShortStringMax, false, kPi / 4);
  EXPECT_NE(line.find(direction.Str()), std::string::npos) << line;
}

TEST_F(MeasureMenuTest, DistanceOfTwoPointsInPlanAndInSpace) {
  // In the plan the distance is flat, and the 3D switch is not offered.
  Measure(4, {{0, 0, 0}, {300, 400, 0}});
  ExpectShown(500);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMeasureMode, 3}));
  // In a 3D view both points come from the coordinate input with their heights; F2 switches to the
  // flat distance and back.
  Fresh();
  ViewState().SetViewKind(1);
  testing::SpaceHeights() = {0, 1200};
  Measure(4, {{0, 0, 0}, {300, 400, 0}});
  ExpectShown(1300);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMeasureMode, 1043, 3}));
  h().Key(FKey(2));
  Points({{0, 0, 0}, {300, 400, 0}});
  h().Run();
  ExpectShown(500);
  EXPECT_EQ(Shown(5729), 1);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMeasureMode, 3}));
}

TEST_F(MeasureMenuTest, DistanceOfParallelLinesAndConcentricArcs) {
  Line({0, 0, 0}, {500, 0, 0});
  Line({100, 80, 0}, {400, 80, 0});
  Line({0, 300, 0}, {500, 400, 0});
  Round(TEntityType::circle, {1000, 1000, 0}, 100);
  Round(TEntityType::arc, {1000, 1000, 0}, 250, 0, 1.5f);
  Round(TEntityType::circle, {2000, 1000, 0}, 100);
  Measure(10, {{250, 0, 0}, {200, 80, 0}});
  ExpectShown(80);
  Points({{250, 0, 0}, {250, 350, 0}});
  h().Run();
  EXPECT_EQ(Shown(2942), 1);
  Points({{1000, 1100, 0}, {1250, 1000, 0}});
  h().Run();
  ExpectShown(150);
  Points({{1000, 1100, 0}, {2000, 1100, 0}});
  h().Run();
  EXPECT_EQ(Shown(2943), 1);
  // A line and then a circle: the second must be a line.
  Points({{250, 0, 0}, {1000, 900, 0}});
  h().Run();
  EXPECT_EQ(Shown(2960), 1);
}

TEST_F(MeasureMenuTest, AnglesOfLinesInDegreesAndGon) {
  Line({0, 0, 0}, {100, 0, 0});
  Line({0, 0, 0}, {0, 100, 0});
  Line({0, 50, 0}, {100, 50, 0});
  for (const std::int16_t unit : {kAngleDegreesMinutesSeconds, kAngleGon}) {
    SCOPED_TRACE(unit);
    SetDrawingAngleUnit(unit);
    Measure(11, {{50, 0, 0}, {0, 50, 0}});
    EXPECT_TRUE(EndsWith(LastLineOf(1296), AngleText(true, kPi / 2))) << LastLineOf(1296);
    Back();
    Measure(12, {{50, 0, 0}, {0, 50, 0}});
    EXPECT_TRUE(EndsWith(LastLineOf(1296), AngleText(true, 3 * kPi / 2))) << LastLineOf(1296);
    Back(2);
  }
  EXPECT_EQ(AngleText(true, 3 * kPi / 2).substr(0, 3), "300");
  Measure(11, {{50, 0, 0}, {50, 50, 0}});
  EXPECT_EQ(Shown(516), 1);
}

TEST_F(MeasureMenuTest, TheAngleOfPickedLinesTakesTheEndsOnThePicksSides) {
  double angle = 0;
  // Crossing at the origin: the picks choose the half-lines.
  const TVec3 a{-100, 0, 0}, b{100, 0, 0}, c{-100, -100, 0}, d{100, 100, 0};
  ASSERT_TRUE(AngleBetweenPickedLines(a, b, {50, 0, 0}, c, d, {50, 50, 0}, angle));
  EXPECT_NEAR(angle, kPi / 4, 1e-5);
  ASSERT_TRUE(AngleBetweenPickedLines(a, b, {-50, 0, 0}, c, d, {50, 50, 0}, angle));
  EXPECT_NEAR(angle, 3 * kPi / 4, 1e-5);
  EXPECT_FALSE(AngleBetweenPickedLines(a, b, {50, 0, 0}, {0, 10, 0}, {10, 10, 0}, {5, 10, 0}, angle));
}

TEST_F(MeasureMenuTest, F1PlacesTheValueAsATextInOneUndoStep) {
  Line({0, 0, 0}, {300, 400, 0});
  Measure(3, {{150, 200, 0}});
  const std::string before = DumpDrawing();
  h().Key(FKey(1));
  Points({{500, 500, 0}});
  h().Run();
  ASSERT_EQ(Texts(), std::vector<std::string>{Length(500)});
  EXPECT_FLOAT_EQ(OfType(TEntityType::chars)[0].start.x, 500);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMeasureMode, 3}));
  ExpectOneUndoStep(before, kPlaceTextLabel);
  // Placed once: the key is gone until the next value.
  h().Key(FKey(1));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMeasureMode, 3}));
  Back(2);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace measure_menu_test
}  // namespace
}  // namespace kv
