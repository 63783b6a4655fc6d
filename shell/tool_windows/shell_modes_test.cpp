// Mode 1043 through the engine harness: a clicked point, Ins stepping the six input kinds, a point
// typed as three values from the last point or the relative origin, keys that end the input or give
// the point request back, what leaving restores; and the axis marker's strokes.
#include "shell/tool_windows/shell_modes.h"

#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/testing/echo_draw_fake.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_requests.h"
#include "shell/tool_windows/coord_window_state.h"

namespace kv {
namespace {

constexpr std::int16_t kIns = 338;
constexpr std::int16_t kSpace = 32;
constexpr std::int16_t kShiftF10 = 349;

class CoordinateInputModeTest : public ::testing::Test {
 protected:
  CoordinateInputModeTest() {
    RegisterShellModes();
    block.displayMode = 4;
    TDrawingSettings& s = DrawingSettings();
    s.SetReal(coord_at::kRelativeOrigin, 1000);
    s.SetReal(coord_at::kRelativeOrigin + 4, 2000);
    s.SetReal(coord_at::kRelativeOrigin + 8, 30);
    Sys().basePoint[0] = 10;
    Sys().basePoint[1] = 20;
    Sys().basePoint[2] = 0;
  }
  void Start(std::int16_t storedMode) {
    ViewState().SetShort(coord_at::kInputMode, storedMode);
    h.Command(kCoordinateInputMode, &block);
  }
  std::vector<float> Point() const { return {block.point[0], block.point[1], block.point[2]}; }

  testing::TEngineHarness h;
  TPointRequest block;
};

TEST_F(CoordinateInputModeTest, AClickGivesThePointAndLeavingRestores) {
  DrawingSettings().SetObjectModeFlag(true);
  Sys().echoKind = 7;
  Start(0);
  h.Run();
  EXPECT_FALSE(DrawingSettings().ObjectModeFlag());
  EXPECT_TRUE(CoordReadout().inputActive);
  EXPECT_EQ(Sys().echoKind, kEchoAxisMarker);
  EXPECT_TRUE(ViewState().Flag(coord_at::kInputEcho));
  h.Point(40, 50);
  h.Run();
  EXPECT_EQ(block.kind, kPointGiven);
  EXPECT_EQ(block.point[0], 40);
  EXPECT_EQ(block.point[1], 50);
  EXPECT_TRUE(DrawingSettings().ObjectModeFlag());
  EXPECT_FALSE(CoordReadout().inputActive);
  EXPECT_FALSE(ViewState().Flag(coord_at::kInputEcho));
  EXPECT_EQ(Sys().echoKind, 7);
}

TEST_F(CoordinateInputModeTest, InsSteppingThroughAllSixKindsComesBack) {
  Start(0);
  for (int i = 0; i < 6; ++i) h.Key(kIns);
  h.Run();
  EXPECT_EQ(kv::CoordinateInputMode(), 0);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5641}", "{5642}", "{5643}", "{5644}", "{5645}", "{5640}"}));
  h.Key(kIns);
  h.Run();
  EXPECT_EQ(kv::CoordinateInputMode(), 1);
  EXPECT_EQ(h.Frames().back(), 3);  // still asking for the point
}

TEST_F(CoordinateInputModeTest, TypedValuesTable) {
  // Lengths are typed in the drawing's unit: k drawing units each.
  double k = 0;
  ASSERT_TRUE(ParseLength("1", k));
  struct Case {
    std::int16_t mode;
    const char* a;
    const char* b;
    const char* c;
    bool fromOrigin;
    std::vector<double> typed;  // in typed units from the reference
  };
  const Case cases[] = {
      {0, "5", "6", "7", false, {5, 6, 7}},
      {1, "5", "6", "7", true, {5, 6, 7}},
      {3, "100", "90", "0", true, {0, 100, 0}},
      {2, "100", "180", "4", false, {-100, 0, 4}},
      {4, "100", "0", "90", false, {0, 0, 100}},
      {5, "100", "90", "0", true, {0, 100, 0}},
      {200, "5", "6", "7", false, {5, 6, 7}},  // a stored mode out of range reads as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    block = TPointRequest{};
    Start(c.mode);
    h.Key(kSpace);
    h.Text(c.a);
    h.Text(c.b);
    h.Text(c.c);
    h.Run();
    EXPECT_EQ(block.kind, kPointGiven);
    const std::vector<double> base = c.fromOrigin ? std::vector<double>{1000, 2000, 30} : std::vector<double>{10, 20, 0};
    const std::vector<float> got = Point();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], base[i] + k * c.typed[i], 1e-2 * k) << i;
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(CoordinateInputModeTest, KeysEndTheInputOrGiveThePointRequestBack) {
  Start(0);
  h.Key(kSpace);
  h.Text("5");
  h.Key(kShiftF10);  // answers the second value: back to the point
  h.Run();
  EXPECT_EQ(h.Frames().back(), 3);
  h.Key('a');
  h.Run();
  EXPECT_EQ(block.kind, kPointKeyEnded);
  EXPECT_EQ(block.key, 'a');
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(CoordReadout().inputActive);
}

TEST(AxisMarker, ThreeAxesAndTheLettersWhenAsked) {
  testing::TDrawingFixture drawing;
  testing::FakeEchoDraw echo;
  Sys().viewportWidth = 1000;
  DrawAxisMarker(MakeVec(5, 5, 0));
  EXPECT_EQ(echo.Shown().size(), 3u);
  DrawAxisMarker(MakeVec(5, 5, 0));
  EXPECT_TRUE(echo.Shown().empty());  // drawn twice: gone
  DrawingSettings().SetAxisLetter(true);
  DrawAxisMarker(MakeVec(5, 5, 0));
  EXPECT_EQ(echo.Shown().size(), 3u + 2 + 3 + 3);
  EXPECT_NEAR(AxisMarkerLength(), 70 * EchoPixelSize(), 1e-9);
}

}  // namespace
}  // namespace kv
