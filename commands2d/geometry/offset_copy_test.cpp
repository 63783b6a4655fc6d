// The offset copy through the engine: picks and side or through points given as the user gives
// them; ellipses (which the harness's picking does not see) through the offset step itself.
#include "commands2d/geometry/offset_copy.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/constructions/construction_echoes.h"
#include "commands2d/geometry/geometry_settings.h"
#include "commands2d/testing/geometry_fixture.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "database/undo/undo_journal.h"

namespace kv {
namespace {

using testing::DumpDrawing;
using testing::FKey;

class OffsetCopyTest : public testing::TGeometryFixture {};

TEST_F(OffsetCopyTest, CopiesAtTheDistanceOnTheSideOfThePoint) {
  constexpr TEntityType L = TEntityType::line, L3 = TEntityType::line3, C = TEntityType::circle,
                        A = TEntityType::arc;
  struct TCase {
    const char* name;
    TEntityType type;
    float distance;
    TVec3 pick, side;
    // A line's copy: its two ends; a circle's or arc's: the radius in v[0]. Empty: no copy, 1419.
    std::vector<float> copy;
  };
  const TCase cases[] = {
      {"line, side above", L, 10, {50, 0, 0}, {50, 30, 0}, {0, 10, 5, 100, 10, 7}},
      {"line, side below", L, 10, {50, 0, 0}, {40, -30, 0}, {0, -10, 5, 100, -10, 7}},
      {"line, side on it goes along +x", L, 10, {50, 0, 0}, {70, 0, 0}, {10, 0, 5, 110, 0, 7}},
      {"3D line keeps its z", L3, 10, {50, 0, 0}, {50, 30, 0}, {0, 10, 5, 100, 10, 7}},
      {"circle outward", C, 10, {50, 0, 0}, {80, 0, 0}, {60}},
      {"circle inward", C, 10, {50, 0, 0}, {20, 0, 0}, {40}},
      {"arc inward", A, 10, {0, 50, 0}, {0, 20, 0}, {40}},
      {"circle inward by its radius", C, 50, {50, 0, 0}, {20, 0, 0}, {}},
      {"arc inward beyond its radius", A, 70, {0, 50, 0}, {0, 20, 0}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const TEntityRecord original = c.type == L || c.type == L3
                                       ? Line({0, 0, 5}, {100, 0, 7}, c.type)
                                       : Round(c.type, {0, 0, 0}, 50, 0, 3.14159265f);
    SetOffsetDistanceSetting(c.distance);
    const std::string before = DumpDrawing();
    testing::FakeEditDisplay display;
    h().Key(FKey(5));
    Points({c.pick, c.side});
    h().Run(kOffsetMode);
    const std::vector<TEntityRecord> got = OfType(c.type);
    if (got.size() == 2) {
      // Drawn once, before it is numbered as a copy.
      const std::string copy = std::to_string(static_cast<int>(c.type)) + "/0";
      EXPECT_EQ(display.Count("draw " + copy), 1) << "the copy is drawn";
      EXPECT_NE(got[1].index, 0);
      EXPECT_NE(got[1].index, original.index);
    }
    ExpectOneUndoStep(before, kOffsetLabel);
    if (c.copy.empty()) {
      EXPECT_EQ(got.size(), 1u);
      EXPECT_EQ(Shown(kOffsetTooLargeMessage), 1);
    } else if (c.type == L || c.type == L3) {
      ASSERT_EQ(got.size(), 2u);
      const TEntityRecord& r = got[1];
      const float ends[6] = {r.pt1.x, r.pt1.y, r.pt1.z, r.pt2.x, r.pt2.y, r.pt2.z};
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(ends[i], c.copy[static_cast<std::size_t>(i)], 1e-3) << i;
    } else {
      ASSERT_EQ(got.size(), 2u);
      EXPECT_NEAR(got[1].Radius, c.copy[0], 1e-3);
      EXPECT_EQ(got[1].Center.x, original.Center.x);
    }
    // Back to the pick after each side point; the second back leaves.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kOffsetMode, 3}));
    Back();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(SelectionSetCount(10), 0);
  }
}

// Through points stay on the picked entity; leaving stores the last distance a line's copy took.
TEST_F(OffsetCopyTest, ThroughPointsAndTheDistanceTheyLeave) {
  Line({0, 0, 0}, {100, 0, 0});
  Round(TEntityType::circle, {0, 200, 0}, 50);
  SetOffsetDistanceSetting(7);
  h().Key(FKey(1));
  Points({{50, 0, 0}});
  h().Run(kOffsetMode);
  const std::string before = DumpDrawing();
  Points({{60, 0, 0}});
  h().Run();
  std::vector<TEntityRecord> lines = OfType(TEntityType::line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[1].pt1.y, 0) << "a through point on the line puts the copy on top of it";
  ExpectOneUndoStep(before, kOffsetLabel);
  Points({{30, 25, 0}});
  h().Run();
  lines = OfType(TEntityType::line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[2].pt1.y, 25);
  EXPECT_FLOAT_EQ(lines[2].pt2.x, 100);
  // Back to the pick: a circle through a point.
  h().Key(kBackKey);
  Points({{50, 200, 0}, {0, 230, 0}});
  h().Run();
  const std::vector<TEntityRecord> circles = OfType(TEntityType::circle);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_NEAR(circles[1].Radius, 30, 1e-3);
  Back(2);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FLOAT_EQ(GeometrySettings().offsetDistance, 25);
  h().Run(kOffsetMode);
  EXPECT_FALSE(GeometrySettings().throughPoint) << "every run starts with the switch off";
  Back();
}

TEST_F(OffsetCopyTest, TheDistanceIsMeasuredOrTypedAndKept) {
  Line({0, 0, 0}, {100, 0, 0});
  // Two points 50 apart, then the pick and the side.
  Points({{0, 0, 0}, {30, 40, 0}, {50, 0, 0}, {50, 10, 0}});
  h().Run(kOffsetMode);
  EXPECT_FLOAT_EQ(GeometrySettings().offsetDistance, 50);
  ASSERT_EQ(OfType(TEntityType::line).size(), 2u);
  EXPECT_NEAR(OfType(TEntityType::line)[1].pt1.y, 50, 1e-3);
  Back();
  // F2 and a typed distance.
  h().Key(FKey(2));
  h().Text(Typed(20));
  Points({{50, 0, 0}, {50, -1, 0}});
  h().Run(kOffsetMode);
  EXPECT_NEAR(GeometrySettings().offsetDistance, 20, 1e-3);
  ASSERT_EQ(OfType(TEntityType::line).size(), 3u);
  EXPECT_NEAR(OfType(TEntityType::line)[2].pt1.y, -20, 1e-3);
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// A drawing without room for the settings: the values hold for the run, and the user hears of it
// once.
TEST_F(OffsetCopyTest, SettingsTheDrawingRefusesAreKeptForTheRun) {
  const TGeometrySettings defaults = GeometrySettings();
  EXPECT_EQ(defaults.offsetDistance, 0);
  EXPECT_EQ(defaults.divisionCount, 2);
  EXPECT_FALSE(defaults.throughPoint);
  EXPECT_FALSE(defaults.golden);
  ASSERT_TRUE(testing::FillStore(DrawingStore()));
  {
    testing::TDiskFull full;
    SetOffsetDistanceSetting(12);
    SetDivisionCountSetting(5);
  }
  EXPECT_EQ(GeometrySettings().offsetDistance, 12);
  EXPECT_EQ(GeometrySettings().divisionCount, 5);
  EXPECT_EQ(Shown(Msg(5041)), 1);
}

// With the automatic selection on set 3 every copy joins set 3, and the word is as it was.
TEST_F(OffsetCopyTest, TheCollectWordPutsEachCopyIntoItsSet) {
  Line({0, 0, 0}, {100, 0, 0});
  const std::uint16_t word = 0x8000 | (1 << 3);
  DrawingSettings().SetAutoSelection(word);
  SetOffsetDistanceSetting(10);
  h().Key(FKey(5));
  Points({{50, 0, 0}, {50, 5, 0}, {50, 10, 0}, {50, 20, 0}});
  h().Run(kOffsetMode);
  Back();
  EXPECT_EQ(DrawingSettings().AutoSelection(), word);
  const std::vector<TEntityRecord> lines = OfType(TEntityType::line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(SelectionSetCount(3), 2);
  EXPECT_FALSE(IsInSelectionSet(3, lines[0]));
  EXPECT_TRUE(IsInSelectionSet(3, lines[2]));
}

TEST_F(OffsetCopyTest, EllipseSideInsideAndOutside) {
  TEntityRecord e;
  InitEntityRecord(e, TEntityType::ellipse);
  e.cent = MakeVec(10, 10, 0);
  e.rads = MakeVec(40, 20, 0);
  e.ang3 = 1.5707963f;  // the first axis along y
  struct TCase {
    const char* name;
    TVec3 point;
    float distance;
    int side;
    bool allowed;
  };
  const TCase cases[] = {
      {"beyond the first axis", {10, 55, 0}, 5, 1, true},
      {"beyond the second axis", {35, 10, 0}, 5, 1, true},
      {"inside, small", {10, 20, 0}, 5, -1, true},
      {"inside, below one semi-axis only", {10, 20, 0}, 30, -1, false},
      {"inside, beyond both", {10, 20, 0}, 45, -1, false},
  };
  for (const TCase& c : cases) {
    bool allowed = !c.allowed;
    EXPECT_EQ(EllipseSide(e, c.point, c.distance, allowed), c.side) << c.name;
    EXPECT_EQ(allowed, c.allowed) << c.name;
  }
}

TEST_F(OffsetCopyTest, EllipsesBySideAndThroughAPoint) {
  struct TCase {
    const char* name;
    bool through;
    float distance;
    TVec3 point;
    bool arc;            // an elliptic arc over the first quarter, its reference found or not
    float a, b;          // the copy's semi-axes; 0 when none is made (1419)
  };
  const TCase cases[] = {
      {"outward", false, 5, {50, 0, 0}, false, 45, 25},
      {"inward", false, 5, {30, 0, 0}, false, 35, 15},
      {"inward too far", false, 25, {30, 0, 0}, false, 0, 0},
      {"through a point twice as far", true, 0, {80, 3, 0}, false, 80, 40},
      {"through, no reference", true, 0, {80, 3, 0}, true, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const TEntityRecord e = Ellipse({0, 0, 0}, 40, 20, 0, 0, c.arc ? 1.5707963f : 6.2831853f);
    SetThroughPointSetting(c.through);
    TOffsetState s{};
    s.entity = e;
    s.distance = c.distance;
    s.step = 4;
    // The echo of the through-point step hands over the reference from the pick point: on the
    // arc's end, but below its sweep, for the arc.
    const TVec3 pick = c.arc ? MakeVec(40, -2, 0) : MakeVec(40, 0, 0);
    if (c.through) SetOffsetEllipseEcho(e, pick, s.axisAngle, s.reference);
    const std::string before = DumpDrawing();
    RunOffset(s, c.point);
    const std::vector<TEntityRecord> got = OfType(TEntityType::ellipse);
    if (c.a == 0) {
      EXPECT_EQ(got.size(), 1u);
      EXPECT_EQ(Shown(kOffsetTooLargeMessage), 1);
      continue;
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1].rads.x, c.a, 1e-3);
    EXPECT_NEAR(got[1].rads.y, c.b, 1e-3);
    ExpectOneUndoStep(before, kOffsetLabel);
  }
}

}  // namespace
}  // namespace kv
