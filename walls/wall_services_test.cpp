#include "walls/wall_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/ports/walls.h"
#include "display/generators/basic_generators.h"
#include "display/generators/wall_generators.h"
#include "display/generators/testing/generator_record.h"
#include "display/pipeline/vectorise.h"
#include "engine/ports/selection.h"
#include "geometry/matrices.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

// The lower folders reach the walls through the ports once the door is open: a reference by layer
// and number, the box outline piece by piece with only the count kept between the calls, and the
// numbering of a new wall.
TEST(WallServices, TheDoorServesThePortsOfTheLowerFolders) {
  TWallFixture d;
  EXPECT_TRUE(PortOnDefault<TWallServicesPort>());
  InstallWallServices();
  EXPECT_FALSE(PortOnDefault<TWallServicesPort>());
  EXPECT_FALSE(PortOnDefault<TWallSelectionPort>());

  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  WallServicesPort().NumberNewWall(wall);
  EXPECT_GT(wall.index, 0);
  TEntityRecord found;
  char name[kLayerNameLength] = {'L', '0', ' ', ' ', ' ', ' ', ' ', ' '};
  ASSERT_TRUE(WallServicesPort().FindEntityByLayerAndIndex(found, name, wall.index));
  EXPECT_EQ(found.type, TEntityType::wall);

  TWallOutlineIterator iterator;
  WallServicesPort().BeginWallOutline(wall, iterator);
  std::vector<TVec3> starts;
  TEntityRecord piece;
  while (starts.size() < 10 && WallServicesPort().NextWallBoxSegment(wall, iterator, piece)) {
    ASSERT_EQ(piece.type, TEntityType::line);
    starts.push_back(piece.pt1);
  }
  ASSERT_EQ(starts.size(), 6u);
  EXPECT_EQ(starts[1].x, 100);
  EXPECT_EQ(starts[3].y, 10);
}

// In outline mode the wall generator draws what the walls' outline walk gives: the box outline,
// in the wall's own style.
TEST(WallServices, InOutlineModeAWallIsDrawnByItsOutlineWalkInItsStyle) {
  TWallFixture d;
  RegisterBasicGenerators();
  RegisterWallGenerators();
  InstallWallServices();
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  wall.color = 5;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  ctx.wallFlags = kWallFlagOutlineMode;
  TMat4 identity;
  SetIdentity(identity);
  VectoriseEntity(ctx, wall, 1, testing::RecordMarker, testing::RecordSegment, identity, false);
  std::vector<std::string> drawn;
  for (const auto& s : record.segments) {
    EXPECT_EQ(s.attributes.color, 5);
    if (s.from.x != s.to.x || s.from.y != s.to.y) {
      drawn.push_back(std::to_string(int(s.from.x)) + "," + std::to_string(int(s.from.y)) + " " +
                      std::to_string(int(s.to.x)) + "," + std::to_string(int(s.to.y)));
    }
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"0,-10 100,-10", "100,-10 100,10", "100,10 0,10", "0,10 0,-10"}));
}

}  // namespace
}  // namespace kv
