// The geometry menu: each key calls its command and the menu comes back; leaving it switches the
// working-plane snap off.
#include "commands2d/geometry/geometry_menu.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/geometry_fixture.h"
#include "database/drawing/view_state.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/object_snap.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace {

using testing::FKey;

class GeometryMenuTest : public testing::TGeometryFixture {};

// The menu waiting for its key: the menu base input and its point input above it.
const std::vector<std::int16_t> kMenuFrames{0, kGeometryMenuMode, 11, 3};

TEST_F(GeometryMenuTest, EveryKeyReachesItsCommandAndTheMenuComesBack) {
  const struct {
    std::int16_t key, mode;
  } keys[] = {{FKey(1), kDivideMode}, {FKey(2), kIntersectionPointMode}, {FKey(3), kOffsetMode}, {FKey(4), 569},
              {FKey(5), kAuxiliaryLineMode}};
  h().Run(kGeometryMenuMode);
  EXPECT_EQ(h().Frames(), kMenuFrames);
  for (const auto& k : keys) {
    SCOPED_TRACE(k.mode);
    h().Key(k.key);
    h().Run();
    const std::vector<std::int16_t> frames = h().Frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[2], k.mode);
    for (int i = 0; i < 3 && h().Frames() != kMenuFrames; ++i) Back();
    EXPECT_EQ(h().Frames(), kMenuFrames);
  }
  // Another key leaves the menu showing.
  h().Key(FKey(7));
  h().Run();
  EXPECT_EQ(h().Frames(), kMenuFrames);
  ViewState().SetShort(snap_at::kWorkingPlane, 1);
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(ViewState().Short(snap_at::kWorkingPlane), 0);
}

// A command that is not there is reported, and the menu stays.
TEST_F(GeometryMenuTest, AMissingCommandIsReportedAndTheMenuStays) {
  UnregisterMode(kAuxiliaryLineMode);
  h().Key(FKey(5));
  h().Run(kGeometryMenuMode);
  EXPECT_EQ(h().Frames(), kMenuFrames);
  EXPECT_EQ(h().InfoTexts(), (std::vector<std::string>{"{1366}598"}));
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
