// The stretch command through the engine harness: the vector by two points or the last one, the
// pick box and the window, F9's reversed vector and F8's new one.
#include "commands2d/change/stretch_mode.h"

#include <gtest/gtest.h>
#include <vector>

#include "commands2d/change/stretch_entities.h"
#include "commands2d/change/stretch_settings.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/transform/move_copy.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

constexpr std::int16_t StretchKey(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }

class StretchModeTest : public testing::TConstructionFixture {
 protected:
  StretchModeTest() {
    Fresh();
    RegisterStretchMode();
  }
  void Start() { h().Run(kStretchMode); }
  static void ExpectAt(const TVec3& p, float x, float y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
  }
};

TEST_F(StretchModeTest, AWindowRunMovesTheEndsInItAndTheCommandStaysForTheNextArea) {
  const TEntityRecord line = Line(MakeVec(100, 100, 0), MakeVec(300, 100, 0));
  SetStretchAreaKind(kStretchAreaWindow);
  // The vector (20, 10), then a window round the right end.
  Points({MakeVec(0, 0, 0), MakeVec(20, 10, 0), MakeVec(280, 80, 0), MakeVec(320, 120, 0)});
  Start();
  ExpectAt(Reread(line).pt2, 320, 110, "the end in the window");
  ExpectAt(Reread(line).pt1, 100, 100, "the end outside");
  ExpectAt(LastDisplacement(), 20, 10, "the vector is kept as the last one");
  EXPECT_TRUE(h().Waiting()) << "the next area is asked";
  // F9 reverses the vector: the same window (now round nothing) and one round the moved end.
  h().Key(StretchKey(9));
  Points({MakeVec(300, 90, 0), MakeVec(340, 130, 0)});
  h().Key(kBackKey);
  h().Run();
  ExpectAt(Reread(line).pt2, 300, 100, "moved back by the reversed vector");
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(StretchModeTest, ThePickBoxMovesOnlyPointsWithinAPixelAndF5TakesTheLastVector) {
  const TEntityRecord near = Line(MakeVec(100, 100, 0), MakeVec(200, 100, 0));
  const TEntityRecord far = Line(MakeVec(103, 100, 0), MakeVec(200, 150, 0));
  SetStretchAreaKind(kStretchAreaPickBox);
  SetLastDisplacement(MakeVec(0, 30, 0));
  h().Key(StretchKey(5));
  Points({MakeVec(100, 100, 0)});
  h().Key(kBackKey);
  Start();
  ExpectAt(Reread(near).pt1, 100, 130, "the picked point");
  ExpectAt(Reread(far).pt1, 103, 100, "three pixels off");
}

TEST_F(StretchModeTest, F8AsksANewVectorAndTheAreaKindsAreKept) {
  const TEntityRecord line = Line(MakeVec(100, 100, 0), MakeVec(300, 100, 0));
  SetStretchAreaKind(kStretchAreaPickBox);
  Points({MakeVec(0, 0, 0), MakeVec(20, 0, 0)});
  h().Key(StretchKey(3));  // the window
  h().Key(StretchKey(8));  // a new vector
  Points({MakeVec(0, 0, 0), MakeVec(0, 50, 0), MakeVec(90, 90, 0), MakeVec(110, 110, 0)});
  h().Key(kBackKey);
  Start();
  ExpectAt(Reread(line).pt1, 100, 150, "moved by the new vector");
  EXPECT_EQ(StretchAreaKind(), kStretchAreaWindow);
}

}  // namespace
}  // namespace kv
