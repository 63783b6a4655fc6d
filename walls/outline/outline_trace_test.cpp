/*
 * Builds small drawings of walls and lines, has an outline traced from a picked point, and checks
 * the path, length and area that come back. Trace goes through CreateOutline and reads the stored
 * polyline's path into a plain list, so the tests compare values and not records. The failing
 * cases count the store's used pieces before and after, which shows up a vertex or polyline left
 * behind by a trace that was given up. Expected figures for walls follow from their axes and half
 * their width.
 */
#include "walls/outline/outline_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_init.h"
#include "database/testing/path_builder.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/constants.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_joins.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::Fresh;
using testing::TWallFixture;

// The far point's z is replaced by 250, the same figure Trace passes as the outline's height, so
// callers give plan points alone.
TWallAxis Line(TVec3 p, TVec3 q, float width) {
  TWallAxis a = InitAxis();
  MakeLineAxis(a, p, {q.x, q.y, 250});
  a.width = width;
  return a;
}

class OutlineTrace : public ::testing::Test {
 protected:
  TEntityFilter AllLayers() {
    TEntityFilter filter;
    InitEntityFilterAllLayers(filter);
    return filter;
  }
  // Four walls around 0..400 joined by mitre corners, axes on the square, 20 wide.
  void Room() {
    const TVec3 corners[] = {{0, 0, 0}, {400, 0, 0}, {400, 400, 0}, {0, 400, 0}};
    std::vector<TEntityRecord> walls;
    for (int i = 0; i < 4; ++i) walls.push_back(d_.AddWall(Line(corners[i], corners[(i + 1) % 4], 20)));
    for (int i = 0; i < 4; ++i) {
      // Each wall is joined twice, once at either end: wall 0 takes part at i = 0 and again at i =
      // 3. Both are therefore read anew, since a copy from before the last join would lack its
      // junction.
      TEntityRecord a = Fresh(walls[i]), b = Fresh(walls[(i + 1) % 4]);
      ASSERT_TRUE(JoinWallsAtCorner(a, b, corners[(i + 1) % 4], false, false)) << i;
    }
  }
  struct TTraced {
    bool ok = false;
    float length = 0, area = 0;
    std::vector<TPathCursor> path;
  };
  TTraced Trace(const TVec3& point, std::int16_t method = kOutlineByWalls) {
    TTraced t;
    TEntityRecord polyline;
    t.ok = CreateOutline(method, point, AllLayers(), t.length, t.area, d_.layers[1], polyline, 0, 250);
    if (t.ok) t.path = testing::ReadPath(polyline.firstVertex);
    return t;
  }
  std::int32_t Used() const { return testing::UsedPieces(DrawingStore()); }

  TWallFixture d_;
  testing::TWallPicking picking_{20};
};

TEST_F(OutlineTrace, FourMitredWallsGiveTheirInnerSides) {
  Room();
  const TTraced t = Trace({200, 25, 0});
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.path.size(), 4U);
  std::vector<std::pair<float, float>> corners;
  for (const TPathCursor& v : t.path) {
    EXPECT_EQ(v.kind, kSegmentStraight);
    corners.emplace_back(std::round(v.pnt.x), std::round(v.pnt.y));
  }
  // Sorting makes the check independent of the corner the walk starts from and of its direction,
  // which is also why the area is compared without its sign.
  std::sort(corners.begin(), corners.end());
  // The axes lie at 0 and 400 and half the width is 10, so the inner faces lie at 10 and 390 and
  // each side is 380 long.
  EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{10, 10}, {10, 390}, {390, 10}, {390, 390}}));
  EXPECT_NEAR(std::fabs(t.area), 380 * 380, 1);
  EXPECT_NEAR(t.length, 4 * 380, 0.1);
}

TEST_F(OutlineTrace, AFreeStandingWallIsWalkedAround) {
  d_.AddWall(TWallFixture::AlongX(0, 400, 20));
  const TTraced t = Trace({200, 25, 0});
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.path.size(), 4U);
  EXPECT_NEAR(std::fabs(t.area), 400 * 20, 1);
  EXPECT_NEAR(t.length, 840, 0.1);
}

TEST_F(OutlineTrace, ARoundRoomGivesTwoHalfCircles) {
  TEntityRecord ring = d_.AddWall(TWallFixture::Arc(200, 0, 2 * Pi - 0.05f, 20));
  ASSERT_TRUE(CloseCurvedWall(ring, false, false));
  const TTraced t = Trace({175, 0, 0});
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.path.size(), 2U);
  for (const TPathCursor& v : t.path) {
    EXPECT_EQ(v.kind, kSegmentArc);
    // A bulge is the tangent of a quarter of the arc's angle; for a half circle that is tan 45° =
    // 1. The radius is the axis' 200 less half the width, 190.
    EXPECT_NEAR(std::fabs(v.bulge), 1, 1e-4);
    EXPECT_NEAR(std::hypot(v.pnt.x, v.pnt.y), 190, 0.1);
  }
  EXPECT_NEAR(std::fabs(t.area), Pi * 190 * 190, 50);
}

TEST_F(OutlineTrace, FailedTracesLeaveNothingStored) {
  Room();
  const std::int32_t before = Used();
  {
    // A break during the walk.
    testing::FakeBreak keys;
    // The first check lets the walk go on and the second stops it, so the trace ends with work
    // already begun.
    keys.breaks = {kBreakNone, kBreakStop};
    EXPECT_FALSE(Trace({200, 25, 0}).ok);
  }
  EXPECT_EQ(Used(), before);
  EXPECT_FALSE(Trace({2000, 2000, 0}).ok) << "no wall near";
  EXPECT_EQ(Used(), before);

  // The boundary over lines: a closed square, an open U, nothing, a break.
  const auto line = [&](TVec3 p, TVec3 q) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = p;
    r.pt2 = q;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d_.layers[0]));
  };
  const TVec3 square[] = {{1000, 0, 0}, {1400, 0, 0}, {1400, 400, 0}, {1000, 400, 0}};
  for (int i = 0; i < 4; ++i) line(square[i], square[(i + 1) % 4]);
  line({2000, 400, 0}, {2000, 0, 0});
  line({2000, 0, 0}, {2400, 0, 0});
  line({2400, 0, 0}, {2400, 400, 0});
  const std::int32_t withLines = Used();
  struct TCase {
    const char* what;
    TVec3 point;
    bool broken;
    const char* message;
  } cases[] = {
      {"open", {2200, 200, 0}, false, "{3097}"},
      {"nothing", {5000, 5000, 0}, false, "{3028}"},
      {"broken off", {1200, 200, 0}, true, "{3159}"},
  };
  for (const TCase& c : cases) {
    testing::FakeBreak keys;
    for (int i = 0; i < 50 && c.broken; ++i) keys.breaks.push_back(kBreakStop);
    EXPECT_FALSE(Trace(c.point, 2).ok) << c.what;
    EXPECT_TRUE(d_.Shown(c.message)) << c.what;
    EXPECT_EQ(Used(), withLines) << c.what;
  }
  // The point is the one that was broken off above, so that failure came from the break and not
  // from the square.
  const TTraced inside = Trace({1200, 200, 0}, 2);
  ASSERT_TRUE(inside.ok);
  EXPECT_NEAR(std::fabs(inside.area), 400 * 400, 2);
  EXPECT_NEAR(inside.length, 1600, 0.1);
}

// Walls whose junctions name the wall itself, each with a second, impassable junction on the
// same face as its partner's half. On the first, a junction on its plus side leads back to the
// same point of that side: a walk that reaches it never comes back to where it started. On the
// second, a junction on its minus side leads to its own back end on that side: the walk closes at
// once, round nothing.
TEST_F(OutlineTrace, AWalkThatNeverClosesOrClosesOnNothingLeavesNoPolyline) {
  // Items are given as kind, hinge, back and front; each junction gets the wall itself as partner,
  // so crossing over leads back onto the same wall.
  const auto selfJoined = [&](const TWallAxis& axis, std::initializer_list<std::tuple<int, int, float, float>> items) {
    TEntityRecord wall = d_.AddWall(axis);
    for (const auto& [kind, hinge, back, front] : items) {
      TEntityRecord junction = TWallFixture::Junction(wall, static_cast<std::int16_t>(kind),
                                                      static_cast<std::uint16_t>(hinge), back, front);
      SetJunctionPartner(junction, wall);
      d_.AddItem(wall, junction);
    }
  };
  selfJoined(TWallFixture::AlongX(0, 400, 20), {{4, 1, 50, 120}, {7, 1, 50, 120}});
  selfJoined(Line({0, 1000, 0}, {400, 1000, 0}, 20), {{4, 2, 200, 250}, {7, 2, 200, 250}});
  const std::int32_t before = Used();
  {
    testing::FakeBreak keys;
    EXPECT_FALSE(Trace({300, 25, 0}).ok);
    // There is one break check per step: reaching the full count shows that the step limit ended
    // the walk, not an earlier failure.
    EXPECT_EQ(keys.checks, kOutlineTraceMaxSteps);
  }
  EXPECT_EQ(Used(), before);
  float length = -1, area = -1;
  TEntityRecord polyline;
  // CreateOutline would turn this outline down, so the wall tracer is called directly; it does
  // store a polyline, which the test has to delete before counting.
  ASSERT_TRUE(CreateOutlineByWalls({100, 1025, 0}, AllLayers(), polyline, length, area, d_.layers[1], 0, 250));
  EXPECT_EQ(area, 0);
  ASSERT_TRUE(DeleteEntity(polyline));
  EXPECT_EQ(Used(), before);
  EXPECT_FALSE(Trace({100, 1025, 0}).ok) << "an outline round no area is no outline";
  EXPECT_EQ(Used(), before) << "and it is not left on the layer";
}

TEST_F(OutlineTrace, OutlinesTurnSolidOrDashed) {
  TEntityRecord a, b;
  const testing::TPathChain path = testing::BuildPath({{0, 0}, {10, 0}, {10, 10}});
  InitEntityRecord(a, TEntityType::polyline);
  a.firstVertex = path.head;
  a.lastVertex = path.tail;
  // Both entities go on the current layer, so the line is passed over for its type and not for its
  // layer.
  ASSERT_TRUE(AddEntity(a, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  InitEntityRecord(b, TEntityType::line);
  b.pt2 = {5, 5, 0};
  ASSERT_TRUE(AddEntity(b, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  SetOutlineLineType(false);
  EXPECT_EQ(Fresh(a).linetype, 2);
  // 400 × 1000 / 0.79375 is about 503 937; floats of that size lie 1/32 apart, well inside the
  // tolerance of 1.
  EXPECT_NEAR(Fresh(a).factor, 400 * 1000 / 0.79375, 1);
  EXPECT_EQ(Fresh(b).linetype, b.linetype) << "only polylines";
  SetOutlineLineType(true);
  EXPECT_EQ(Fresh(a).linetype, 1);
  EXPECT_EQ(Fresh(a).factor, 0);
}

}  // namespace
}  // namespace kv
