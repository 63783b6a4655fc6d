// The 3D settings menu (1024), the 3D debug settings (1035) and the point-in-contour test (1038)
// through the engine harness.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/testing/path_builder.h"
#include "foundation/modes/function_keys.h"
#include "geometry/tolerance.h"
#include "model3d/commands/settings_3d_modes.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
namespace settings_3d_test {

using testing::F;

// Drives the modes with queued keys, text and points, then checks the stored bytes, the messages
// shown and the stack of active frames. A lone frame 0 means that the command has ended.
class Settings3DTest : public testing::TPrimitiveFixture {
 protected:
  Settings3DTest() { RegisterTransform3DModes(); }
  // Gives a loop a fresh drawing for each case; the modes are registered again after it, as the
  // constructor did for the first.
  void Again() {
    FreshDrawing();
    RegisterTransform3DModes();
  }
  std::uint8_t SettingsByte(int at) { return DrawingSettings().Byte(at); }
  std::uint8_t ViewByte(int at) { return ViewState().Byte(at); }
  // The whole stack is compared, so a frame left over from an earlier input fails the check too.
  bool InMode(std::int16_t mode) { return h().Frames() == std::vector<std::int16_t>{0, mode, 3}; }
  // The key-or-point input (11) reads through the point input (3).
  bool InMenu(std::int16_t mode, std::int16_t input) {
    return h().Frames() == std::vector<std::int16_t>{0, mode, input, 3};
  }
};

// ---- 1024 ----------------------------------------------------------------------------------------

TEST_F(Settings3DTest, EverySwitchKeyFlipsItsByteAndShowsItsMessages) {
  // The offsets and message numbers are written out as plain numbers rather than taken from the
  // named constants, so a changed constant shows up here as a failure.
  struct TCase {
    int key;
    bool settings;
    int at;
    std::int16_t on, off;
  } const cases[] = {
      {1, true, 925, 5251, 5252},  {2, false, 9, 5493, 5226},   {3, true, 924, 5468, 5469},
      {4, false, 46, 5484, 5485},  {5, false, 11, 5223, 5224},  {6, false, 13, 5184, 5185},
      {7, false, 14, 5182, 5183},  {8, false, 12, 5253, 5254},  {9, true, 1173, 5571, 5572},
      {10, false, 158, 5600, 5601},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    Again();
    // Reads the byte anew at each call, so the same check works before and after a key.
    auto byte = [&] { return c.settings ? SettingsByte(c.at) : ViewByte(c.at); };
    // A switch that was already on would turn the two message checks below round.
    ASSERT_EQ(byte(), 0);
    h().Command(kSettings3DMode);
    h().Key(F(c.key));
    h().Run();
    EXPECT_EQ(byte(), 1);
    EXPECT_EQ(Shown(c.on), 1);
    // Makes sure that the first press showed only the "on" message.
    EXPECT_EQ(Shown(c.off), 0);
    h().Key(F(c.key));
    h().Run();
    EXPECT_EQ(byte(), 0);
    // The "off" message has appeared once in the whole case, so it came from the second press.
    EXPECT_EQ(Shown(c.off), 1);
    // The menu stays until Shift+F10.
    EXPECT_TRUE(InMenu(kSettings3DMode, 11));
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(Settings3DTest, ValuesAreTypedIntoTheirPlaces) {
  // Sets the lower end of the range that the typed divisions are held to.
  ViewState().SetMinCurveDivision(6);
  h().Command(kSettings3DMode);
  h().Key(F(14));
  h().Text("50");
  h().Run();
  // 50 is over the upper end of the range, so 36 is stored.
  EXPECT_EQ(ViewState().CurveDivision2(), 36);
  h().Key(F(14));
  h().Text("2");
  // The first input must have returned to the menu for this key to open the second; both run in
  // one go.
  h().Key(F(13));
  h().Text("12");
  h().Run();
  EXPECT_EQ(ViewState().CurveDivision2(), 6) << "raised to the least segment count";
  EXPECT_EQ(ViewState().CurveDivision(), 12);
  h().Key(F(15));
  h().Text("250");
  h().Key(F(16));
  h().Text("2750");
  h().Key(F(17));
  h().Text("400");
  h().Key(F(18));
  h().Text("900");
  h().Run();
  double parsed = 0;
  // Typed lengths are read in the drawing's length unit, so the expected values are scaled by what
  // "1" parses to: a typed 250 must be stored as 250 * unit.
  ASSERT_TRUE(ParseLength("1", parsed));
  const float unit = static_cast<float>(parsed);
  EXPECT_NEAR(DrawingSettings().DefaultBase(), 250 * unit, 1e-2 * unit);
  EXPECT_NEAR(DrawingSettings().DefaultHeight(), 2750 * unit, 1e-2 * unit);
  EXPECT_NEAR(ViewState().WorkHeight1(), 400 * unit, 1e-2 * unit);
  EXPECT_NEAR(ViewState().WorkHeight2(), 900 * unit, 1e-2 * unit);
  EXPECT_TRUE(InMenu(kSettings3DMode, 11));
  // Shift+F9 calls the 3D view definition and comes back to the menu.
  h().Key(F(19));
  h().Run();
  EXPECT_EQ(viewDefinitions, 1);
  EXPECT_TRUE(InMenu(kSettings3DMode, 11));
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- 1035 ----------------------------------------------------------------------------------------

TEST_F(Settings3DTest, DebugKeysFlipTheDebugSwitches) {
  h().Command(kDebug3DMode);
  for (int n = 1; n <= 8; ++n) h().Key(F(n));
  h().Run();
  // Keys count from 1 and bytes from 0, so F3 belongs to offset 2, the one flipped back below.
  for (int n = 0; n < 8; ++n) EXPECT_EQ(ViewByte(view_at::kDebugSwitches + n), 1) << n + 1;
  // The byte after the eight switches must stay untouched.
  EXPECT_EQ(ViewByte(view_at::kDebugSwitches + 8), 0);
  h().Key(F(3));
  h().Run();
  EXPECT_EQ(ViewByte(view_at::kDebugSwitches + 2), 0);
  // Shift+F5 asks for nothing the engine has: the menu stays.
  h().Key(F(15));
  h().Run();
  EXPECT_TRUE(InMode(kDebug3DMode));
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(Settings3DTest, TheToleranceIsTypedWithinItsRange) {
  h().Command(kDebug3DMode);
  h().Key(F(12));
  h().Text("0.0001");
  h().Run();
  EXPECT_FLOAT_EQ(GeometryState().Tolerance, 1e-4f);
  // The square is stored beside the tolerance and has to follow it: 1e-4 squared is 1e-8.
  EXPECT_FLOAT_EQ(GeometryState().ToleranceSq, 1e-8f);
  // Zero, a negative value and one above the range. Each must leave both the tolerance and its
  // square as they were.
  for (const char* refused : {"0", "-1", "5"}) {
    SCOPED_TRACE(refused);
    // Without this the messages of the earlier rounds would be counted and the expected 1 would
    // fail.
    h().ClearShown();
    h().Key(F(12));
    h().Text(refused);
    h().Run();
    EXPECT_FLOAT_EQ(GeometryState().Tolerance, 1e-4f);
    EXPECT_FLOAT_EQ(GeometryState().ToleranceSq, 1e-8f);
    EXPECT_EQ(Shown(Msg(5494)), 1);
    EXPECT_TRUE(InMode(kDebug3DMode));
  }
  h().Key(F(11));
  h().Text("2.5");
  h().Key(F(13));
  h().Text("77");
  h().Key(F(14));
  h().Text("1234");
  h().Run();
  EXPECT_FLOAT_EQ(ViewState().Real(view_at::kDebugReal), 2.5f);
  EXPECT_EQ(ViewState().Short(view_at::kDebugInteger), 77);
  EXPECT_EQ(GeometryState().DebugInteger, 1234);
  // The test has left 1e-4 as the tolerance, so a small value is set again at the end.
  SetGeometricTolerance(1e-6);
}

TEST_F(Settings3DTest, LeavingTheDebugSettingsClosesTheLayersGroup) {
  TEntityRecord line = Line({0, 0, 0}, {100, 0, 0});
  // An open group: the line is not the end of one.
  SetGroupEnd(DrawingStore(), line.addr, false);
  // Confirms the open group first; otherwise the last check could pass without the mode having
  // done anything.
  ASSERT_FALSE(Reread(line).last);
  h().Command(kDebug3DMode);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Reread(line).last);
}

// ---- 1038 ----------------------------------------------------------------------------------------

class Test3DModeTest : public Settings3DTest {
 protected:
  // A closed polyline: the square from (0, 0) to (1000, 1000), or with an arc bulging out of its
  // right side to x = 1500.
  TEntityRecord Square(bool arc) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    // The third number of the second point belongs to the side from (1000, 0) to (1000, 1000).
    // With 1 that side is a half circle: its radius is 500, half the side, which takes it to x =
    // 1500.
    const testing::TPathChain chain =
        testing::BuildPath({{0, 0}, {1000, 0, arc ? 1.0f : 0.0f}, {1000, 1000}, {0, 1000}});
    r.firstVertex = chain.head;
    r.lastVertex = chain.tail;
    // The closing side comes from this flag, so the first point is not repeated in the path.
    r.pclos = true;
    return Add(r);
  }
  // Gives an empty string when nothing was shown, so a comparison fails cleanly instead of reading
  // past an empty list.
  std::string LastInfo() {
    const std::vector<std::string> infos = h().InfoTexts();
    return infos.empty() ? "" : infos.back();
  }
};

TEST_F(Test3DModeTest, PickModeTwoClassifiesPoints) {
  for (const bool arc : {false, true}) {
    SCOPED_TRACE(arc ? "with an arc" : "straight");
    Again();
    ViewState().SetCurveDivision(24);  // the arc's segments per circle
    Square(arc);
    h().Command(kTest3DMode);
    h().Key(F(6));
    h().Point(500, 0);  // picks the polyline on its bottom edge
    h().Run();
    EXPECT_TRUE(InMode(kTest3DMode));
    // The expected texts are "1" inside, "0" on the outline and "255" outside. (1200, 500) tells
    // the two shapes apart: it lies 200 from the arc's centre (1000, 500), well within the radius
    // of 500, but outside the plain square.
    const struct {
      float x, y;
      const char* want;
    } points[] = {{500, 500, "1"}, {500, 0, "0"}, {1200, 500, arc ? "1" : "255"}, {-200, 500, "255"}};
    for (const auto& p : points) {
      SCOPED_TRACE(p.x);
      h().Point(p.x, p.y);
      h().Run();
      EXPECT_EQ(LastInfo(), p.want);
    }
    // Shift+F9 calls the view definition from the classify state and comes back to it.
    h().Key(F(19));
    // An inside point again, to show that the picked polyline is still known after the detour.
    h().Point(500, 500);
    h().Run();
    EXPECT_EQ(viewDefinitions, 1);
    EXPECT_EQ(LastInfo(), "1");
    // Back to the pick state, to the first point, out.
    h().Keys({kBackKey, kBackKey, kBackKey});
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(Test3DModeTest, PickModeZeroOnlyPicks) {
  Square(false);
  h().Command(kTest3DMode);
  // Two points of the first state, then the pick of mode 0, which stays in the pick state.
  h().Point(100, 100);
  h().Point(200, 200);
  h().Key(F(5));
  h().Point(1000, 300);
  h().ClearShown();
  h().Point(500, 500);
  h().Run();
  EXPECT_TRUE(InMode(kTest3DMode));
  // (500, 500) lies inside the square and would give "1" if this pick mode classified points.
  for (const std::string& info : h().InfoTexts()) EXPECT_NE(info, "1");
  // Two back keys are enough here, against three in the test above, because no classify state was
  // entered.
  h().Keys({kBackKey, kBackKey});
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace settings_3d_test
}  // namespace
}  // namespace kv
