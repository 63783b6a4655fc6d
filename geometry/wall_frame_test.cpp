#include "geometry/wall_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr float kFrameTol = 1e-3f;

void ExpectNearVec(const TVec3& a, const TVec3& b, float tol = kFrameTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TWallAxis StraightFrameAxis() {
  TWallAxis a = InitAxis();
  MakeLineAxis(a, {10, 20, 0}, {110, 70, 250});
  a.width = 24;
  return a;
}

TWallAxis ArcFrameAxis(bool clockwise) {
  TWallAxis a = InitAxis();
  MakeArcAxis(a, {50, -30, 0}, 200, clockwise ? 1.5f : 0.2f, clockwise ? 0.2f : 1.5f);
  a.width = 30;
  a.hite = 250;
  return a;
}

// The frame's plan point through its matrix lands where the axis puts the local point: at every
// station of an arc, and anywhere on a straight axis.
TEST(WallFrame, StationsMapToTheAxisWorldPoints) {
  struct Case {
    const char* name;
    TWallAxis axis;
  };
  const Case cases[] = {{"straight", StraightFrameAxis()}, {"ccw", ArcFrameAxis(false)}, {"cw", ArcFrameAxis(true)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWallFrame frame;
    InitWallAxis(frame, c.axis, 24);
    const double step = frame.alongStep;
    for (int k = -3; k <= 20; ++k) {
      const double along = c.axis.curved ? k * step : 7.5 * k;
      for (const float across : {c.axis.dis - 15, c.axis.dis, c.axis.dis + 15}) {
        const TVec3 local{across, static_cast<float>(along), 80};
        ExpectNearVec(TransformPoint(MapPointToWallAxis(frame, local), frame.local),
                      AxisLocalToWorld(c.axis, local));
      }
    }
  }
}

// Between two stations a point lies on the chord between the stations' points at its radius, so
// lines along a curved wall all follow one polygon.
TEST(WallFrame, ArcPointsBetweenStationsLieOnTheChord) {
  for (const bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "cw" : "ccw");
    const TWallAxis axis = ArcFrameAxis(clockwise);
    TWallFrame frame;
    InitWallAxis(frame, axis, 16);
    const float step = frame.alongStep;
    const float across = axis.dis + 10;
    const TVec3 p = MapPointToWallAxis(frame, {across, 3 * step, 0});
    const TVec3 q = MapPointToWallAxis(frame, {across, 4 * step, 0});
    for (const double share : {0.1, 0.5, 0.8}) {
      const TVec3 m = MapPointToWallAxis(frame, {across, static_cast<float>((3 + share) * step), 5});
      ExpectNearVec(m, TVec3{static_cast<float>(p.x + (q.x - p.x) * share),
                             static_cast<float>(p.y + (q.y - p.y) * share), 5});
    }
  }
}

std::vector<TVec3> WalkEdge(const TWallFrame& frame, const TVec3& from, const TVec3& to) {
  TAlongStepper stepper;
  BeginAlongStepper(frame, from, to, stepper);
  std::vector<TVec3> points;
  TVec3 a{}, b{};
  for (int i = 0; i < 1000 && NextAlongStation(frame, stepper, a, b); ++i) {
    if (points.empty()) points.push_back(a);
    EXPECT_EQ(a, points.back());  // pieces join
    points.push_back(b);
  }
  return points;
}

TEST(WallFrame, StepperWalksTheSharedStationsBothWays) {
  const TWallAxis axis = ArcFrameAxis(false);
  TWallFrame frame;
  InitWallAxis(frame, axis, 16);
  const float step = frame.alongStep;
  // From exactly a station (counted as passed) to a little past the third after it, rising.
  const TVec3 a{axis.dis, 2 * step, 0}, b{axis.dis + 10, 5.25f * step, 100};
  const std::vector<TVec3> forward = WalkEdge(frame, a, b);
  ASSERT_EQ(forward.size(), 5u);
  ExpectNearVec(forward[0], MapPointToWallAxis(frame, a));
  for (int k = 3; k <= 5; ++k) {
    const float t = (k - 2) / 3.25f;
    ExpectNearVec(forward[k - 2], MapPointToWallAxis(frame, {axis.dis + 10 * t, k * step, 100 * t}));
  }
  ExpectNearVec(forward[4], MapPointToWallAxis(frame, b));
  // Backwards the same points, reversed.
  const std::vector<TVec3> backward = WalkEdge(frame, b, a);
  ASSERT_EQ(backward.size(), forward.size());
  for (std::size_t i = 0; i < forward.size(); ++i) ExpectNearVec(backward[i], forward[forward.size() - 1 - i]);

  // A straight axis is one piece; so is an arc of radius 0, whose every point is the centre.
  TWallFrame straight;
  InitWallAxis(straight, StraightFrameAxis(), 16);
  EXPECT_EQ(WalkEdge(straight, {0, 0, 0}, {0, 500, 0}).size(), 2u);
  TWallAxis degenerate = axis;
  degenerate.dis = 0;
  TWallFrame point;
  InitWallAxis(point, degenerate, 16);
  EXPECT_EQ(WalkEdge(point, {0, 0, 0}, {0, 500, 0}).size(), 2u);
}

// A world plane z = 300 - x/10 seen through the frame lowers a plan point to the plane's height
// at its world position.
TEST(WallFrame, RoofCutPlanesFollowTheAxisIntoFrameCoordinates) {
  const TPlane slope{0.1f, 0, 1, -300};
  for (const TWallAxis& axis : {StraightFrameAxis(), ArcFrameAxis(false), ArcFrameAxis(true)}) {
    TWallFrame frame;
    InitWallAxis(frame, axis, 24);
    AddRoofCutPlane(frame, axis, slope);
    ASSERT_EQ(frame.roofCutCount, 1);
    for (const float along : {axis.back, (axis.back + axis.front) / 2}) {
      TVec3 p = MapPointToWallAxis(frame, {axis.dis, along, 1000});
      ClampToRoofCuts(frame, p);
      const TVec3 world = TransformPoint(p, frame.local);
      EXPECT_NEAR(world.z, 300 - world.x / 10, kFrameTol);
      TVec3 low{p.x, p.y, 1};
      ClampToRoofCuts(frame, low);  // below the plane: kept
      EXPECT_EQ(low.z, 1);
    }
  }
}

TEST(WallFrame, RoofCutListDropsPassedCutsAndIgnoresVerticalAndExtraPlanes) {
  TWallFrame frame;
  const TWallAxis axis = StraightFrameAxis();
  InitWallAxis(frame, axis, 24);
  auto cut = [&](float back, float front, const TPlane& plane) {
    TWallAxis c = axis;
    c.back = back, c.front = front;
    AddRoofCutPlane(frame, c, plane);
  };
  cut(0, 50, {0, 0, 1, -200});
  cut(50, 80, {0, 0, 1, -180});  // the first ends at its start: dropped
  ASSERT_EQ(frame.roofCutCount, 1);
  EXPECT_EQ(frame.roofCuts[0].alongStart, 50);
  cut(60, 90, {1, 0, 0, -5});  // vertical
  EXPECT_EQ(frame.roofCutCount, 1);
  for (int i = 0; i < 12; ++i) cut(60, 200, {0, 0, 1, -100.0f - i});
  EXPECT_EQ(frame.roofCutCount, kWallFrameRoofCuts);
  TVec3 p{0, 70, 500};
  ClampToRoofCuts(frame, p);
  EXPECT_NEAR(p.z, 100, 1e-4);  // the lowest of those kept
  InitWallAxis(frame, axis, 24);
  EXPECT_EQ(frame.roofCutCount, 0);
}

}  // namespace
}  // namespace kv
