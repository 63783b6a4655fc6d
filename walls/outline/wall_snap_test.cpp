// Object snap on walls: a wall snaps as the segments of its full plan outline.
#include <gtest/gtest.h>

#include "database/ports/walls.h"
#include "engine/feedback/object_snap.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

using testing::TWallFixture;

// The wall runs along x from 0 to 100, 20 wide, with a door from 30 to 70; a line crosses its
// y = -10 side at x = 20.
TEST(WallSnap, WallsSnapAsTheSegmentsOfTheirOutline) {
  const struct {
    const char* name;
    std::int16_t kind;
    TVec3 cursor, point;
  } cases[] = {
      {"intersection of a line with a side", kSnapIntersection, {21, -9, 0}, {20, -10, 0}},
      {"end point at the door's reveal corner", kSnapEndPoint, {31, -8, 0}, {30, -10, 0}},
      {"nearest on the side", kSnapNearest, {80, -12, 0}, {80, -10, 0}},
      {"mid point of the stretch before the door", kSnapMidPoint, {14, -9, 0}, {15, -10, 0}},
  };
  for (const auto& c : cases) {
    TWallFixture d;
    testing::TWallPicking picking;
    InstallWallServices();
    DrawingSettings().SetShort(snap_at::kAperture, 5);
    DrawingSettings().SetWord(snap_at::kKinds, static_cast<std::uint16_t>(1u << c.kind));
    TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
    d.AddItem(wall, TWallFixture::Opening(wall, 1, 30, 40));
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {20, -30, 0};
    line.pt2 = {20, 30, 0};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
    TVec3 p = c.cursor;
    ASSERT_TRUE(ObjectSnap(p)) << c.name;
    EXPECT_NEAR(p.x, c.point.x, 1e-3) << c.name;
    EXPECT_NEAR(p.y, c.point.y, 1e-3) << c.name;
  }
}

}  // namespace
}  // namespace kv
