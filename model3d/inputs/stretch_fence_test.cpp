// The 2D stretch with its fence area, which runs the polygon fence input for each area.
#include <gtest/gtest.h>
#include <vector>

#include "commands2d/change/stretch_entities.h"
#include "commands2d/change/stretch_mode.h"
#include "commands2d/change/stretch_settings.h"
#include "commands2d/testing/construction_fixture.h"
#include "foundation/modes/function_keys.h"
#include "model3d/inputs/polygon_fence.h"

namespace kv {
namespace {

class StretchFenceTest : public testing::TConstructionFixture {
 protected:
  StretchFenceTest() {
    Fresh();
    RegisterStretchMode();
    RegisterPolygonFenceMode();
  }
};

TEST_F(StretchFenceTest, AFenceOfFivePointsStretchesWhatLiesInItAndTheNextFenceStartsEmpty) {
  const TEntityRecord inside = Line(MakeVec(150, 240, 0), MakeVec(400, 240, 0));
  const TEntityRecord outsideFence = Line(MakeVec(290, 280, 0), MakeVec(400, 280, 0));  // in its box only
  SetStretchAreaKind(kStretchAreaFence);
  // The vector (10, 0), then a house-shaped fence over (100..300, 100..300).
  Points({MakeVec(0, 0, 0), MakeVec(10, 0, 0), MakeVec(100, 100, 0), MakeVec(300, 100, 0), MakeVec(300, 250, 0),
          MakeVec(200, 300, 0), MakeVec(100, 250, 0)});
  h().Key(kBackKey);  // closes the fence
  h().Run(kStretchMode);
  const TEntityRecord a = Reread(inside), b = Reread(outsideFence);
  EXPECT_NEAR(a.pt1.x, 160, 1e-3);
  EXPECT_NEAR(a.pt2.x, 400, 1e-3);
  EXPECT_NEAR(b.pt1.x, 290, 1e-3);
  EXPECT_TRUE(h().Waiting()) << "the next fence is asked";
  h().Key(kBackKey);  // no point yet: the fence hands the key back, which leaves
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
