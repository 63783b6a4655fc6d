// Dividing and intersection points through the engine, as the user gives segments, picks and counts.
#include "commands2d/geometry/divide_points.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/geometry/geometry_settings.h"
#include "commands2d/testing/geometry_fixture.h"
#include "database/layers/layers.h"
#include "database/testing/fake_ports.h"

namespace kv {
namespace {

using testing::DumpDrawing;
using testing::FKey;

class DividePointsTest : public testing::TGeometryFixture {
 protected:
  // Tests compare the result by index, so the order in which the points come back matters as well
  // as their places.
  std::vector<TVec3> PointsMade() {
    std::vector<TVec3> out;
    for (const TEntityRecord& r : OfType(TEntityType::pt)) out.push_back(r.mrkpnt);
    return out;
  }
  void LeaveAll() {
    // Leaving can take two back keys, one from the pick step or measure mode to the menu and one
    // out of the command. The limit makes a command that does not end fail the check below instead
    // of looping.
    for (int i = 0; i < 3 && h().Frames().size() > 1; ++i) Back();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
};

// The expected place in the plan; the height is checked apart and must be 0 in each case.
struct TFlat {
  float x, y;
};

TEST_F(DividePointsTest, DivisionsOfSegmentsAndPickedFigures) {
  enum TFigure { kNone, kLine, kCircle, kArc };
  struct TCase {
    const char* name;
    TFigure figure;
    std::int16_t count;
    bool golden;
    // Input is played in the order of these fields: the keys, the typed text, then the points.
    std::vector<std::int16_t> keys;
    std::string typed;          // after the keys
    std::vector<TVec3> points;  // after the typed text
    std::vector<TFlat> made;
  };
  // The golden case from the far end expects 100 - 61.8034 = 38.1966, because the pick at 90 makes
  // x = 100 the start. The circle runs counter-clockwise from the pick at 90 degrees in quarter
  // turns. Measure mode expects 4 points for a count of 3, both ends included, although the second
  // point lies only 10 units away.
  const TCase cases[] = {
      {"two points into four", kNone, 4, false, {}, "", {{0, 0, 0}, {0, 100, 0}}, {{0, 25}, {0, 50}, {0, 75}}},
      {"a count of 0 typed is 1", kNone, 4, false, {FKey(1)}, "0", {{0, 0, 0}, {0, 100, 0}}, {}},
      {"picked line from the end nearer the pick", kLine, 4, false, {FKey(3)}, "", {{90, 0, 0}},
       {{75, 0}, {50, 0}, {25, 0}}},
      {"picked line from its start", kLine, 2, false, {FKey(3)}, "", {{10, 0, 0}}, {{50, 0}}},
      {"golden point of a line from the nearer end", kLine, 4, true, {FKey(3)}, "", {{90, 0, 0}},
       {{100 - 61.8034f, 0}}},
      {"golden point between two points", kNone, 4, true, {}, "", {{0, 0, 0}, {100, 0, 0}}, {{61.8034f, 0}}},
      {"circle from the pick's direction", kCircle, 4, false, {FKey(3)}, "", {{0, 50, 0}},
       {{0, 50}, {-50, 0}, {0, -50}, {50, 0}}},
      {"arc with both ends", kArc, 2, false, {FKey(3)}, "", {{0, 50, 0}}, {{50, 0}, {0, 50}, {-50, 0}}},
      {"measure mode steps the length", kNone, 3, false, {FKey(4)}, Typed(384), {{0, 0, 0}, {10, 0, 0}},
       {{0, 0}, {384, 0}, {768, 0}, {1152, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.figure == kLine) Line({0, 0, 0}, {100, 0, 0});
    if (c.figure == kCircle) Round(TEntityType::circle, {0, 0, 0}, 50);
    if (c.figure == kArc) Round(TEntityType::arc, {0, 0, 0}, 50, 0, 3.14159265f);
    // Both settings must be in place before the command runs, since it copies the golden setting
    // on entry.
    SetDivisionCountSetting(c.count);
    SetGoldenSetting(c.golden);
    // Taken after the figure is drawn, so undoing the division must bring back the drawing with
    // the figure in it.
    const std::string before = DumpDrawing();
    for (std::int16_t k : c.keys) h().Key(k);
    if (!c.typed.empty()) h().Text(c.typed);
    for (const TVec3& p : c.points) h().Point(p.x, p.y);
    h().Run(kDivideMode);
    const std::vector<TVec3> made = PointsMade();
    ASSERT_EQ(made.size(), c.made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_NEAR(made[i].x, c.made[i].x, 1e-2) << i;
      EXPECT_NEAR(made[i].y, c.made[i].y, 1e-2) << i;
      EXPECT_EQ(made[i].z, 0) << i;
    }
    // With the count raised to 1 a segment has no inner points, so this case checks the stored
    // setting instead of an undo step.
    if (c.typed == "0")
      EXPECT_EQ(GeometrySettings().divisionCount, 1);
    else
      ExpectOneUndoStep(before, kDivideLabel);
    LeaveAll();
    // Leaving writes the golden choice back, so it must come out as it went in.
    EXPECT_EQ(GeometrySettings().golden, c.golden);
  }
}

// One back key after the length only ends measure mode: the divide command is still there, waiting
// for a point. The second back key ends it.
TEST_F(DividePointsTest, MeasureModeIsLeftBeforeTheCommand) {
  h().Key(FKey(4));
  h().Text(Typed(100));
  h().Key(kBackKey);
  h().Run(kDivideMode);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kDivideMode, 3}));
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(DividePointsTest, GoldenArcsAndRefusedPointsPlaceNothingMore) {
  Round(TEntityType::arc, {0, 0, 0}, 50, 0, 3.14159265f);
  SetGoldenSetting(true);
  const std::string before = DumpDrawing();
  h().Key(FKey(3));
  // The pick hits the arc, so the division does start; it is DivideArc that turns the golden
  // section down with its message.
  h().Point(0, 50);
  h().Run(kDivideMode);
  EXPECT_TRUE(PointsMade().empty());
  EXPECT_EQ(Shown(kGoldenOnArcMessage), 1);
  ExpectOneUndoStep(before, kDivideLabel);
  LeaveAll();

  // The current layer refuses points: the division ends at the first, told once.
  Fresh();
  // A count of 5 would try four points, at 20, 40, 60 and 80. The first refusal stops the run, so
  // one message is expected and not four.
  SetDivisionCountSetting(5);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  Points({{0, 0, 0}, {100, 0, 0}});
  h().Run(kDivideMode);
  EXPECT_TRUE(PointsMade().empty());
  EXPECT_EQ(Shown(Msg(5041)), 1);
  LeaveAll();
}

TEST_F(DividePointsTest, IntersectionPointsOfTwoLines) {
  Line({0, 0, 0}, {100, 0, 0});
  // This line ends 10 units below the first one, so the crossing at (50, 0) is found only if the
  // line is extended.
  Line({50, -50, 0}, {50, -10, 0});
  // Parallel to the first line, for the pair without a crossing further down.
  Line({0, 30, 0}, {100, 30, 0});
  const std::string before = DumpDrawing();
  Points({{10, 0, 0}, {50, -30, 0}});
  h().Run(kIntersectionPointMode);
  const std::vector<TVec3> made = PointsMade();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(made[0].x, 50, 1e-3);
  EXPECT_NEAR(made[0].y, 0, 1e-3);
  EXPECT_NE(OfType(TEntityType::pt)[0].index, 0) << "numbered on its layer";
  ExpectOneUndoStep(before, kIntersectionPointLabel);
  // Parallel lines meet nowhere.
  Points({{10, 0, 0}, {10, 30, 0}});
  // The command is still running from the first pair and has gone back to asking for a first line,
  // so no mode number is given.
  h().Run();
  EXPECT_EQ(PointsMade().size(), 1u);
  EXPECT_EQ(Shown(kParallelLinesMessage), 1);
  // The failed pair does not end the command; it waits for a point again.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kIntersectionPointMode, 3}));
  // F6 flips the all-layers switch, says so and shows the switches bar anew.
  testing::FakeLayerStatus status;
  ASSERT_FALSE(CommandsOnAllLayers());
  h().Key(FKey(6));
  h().Run();
  EXPECT_TRUE(CommandsOnAllLayers());
  EXPECT_EQ(Shown(Msg(542)), 1);
  EXPECT_EQ(status.calls, (std::vector<std::string>{"switches"}));
  // One back key is enough, because the command stands at its first line, where that key leaves at
  // once.
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
