/*
 * Drives the skew box mode through the fixture's picks, keys and typed text, then checks the
 * stored entities, the info line and the view's settings. Each test puts the settings in place
 * with Start, gives its input and calls Run before it looks at the outcome. Several tests go on
 * after a first Run, relying on the mode keeping its step and corners between runs.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/measure.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/text/text_builders.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace skew_box_test {

using testing::ExpectNear;
using testing::F;

// Start sets only the thickness, so the base and top here must agree with the working heights the
// fixture provides.
constexpr float kBase = 100, kTop = 3072, kT = 300;

class SkewBoxModeTest : public testing::TPrimitiveFixture {
 protected:
  // The settings are written before the command starts, because the mode reads them from the view
  // as it goes. They are set straight, past the mode's own keys and its check on the thickness,
  // which lets a test begin with a thickness of 0.
  void Start(std::int16_t shape, bool vertical, std::int16_t heightMode, float t = kT) {
    ViewState().SetBoxShape(shape);
    ViewState().SetVerticalEdge(vertical);
    ViewState().SetBoxHeightMode(heightMode);
    ViewState().SetSolidThickness(t);
    h().Command(kSkewBoxMode);
  }
};

TEST_F(SkewBoxModeTest, ShapesAndHeightModesTable) {
  struct TCase {
    const char* name;
    std::int16_t shape;
    bool vertical;
    std::int16_t heightMode;
    std::vector<TVec3> picks;
    TVec3 s1, s2, s3, s4;
    std::int16_t label;
  };
  // Each leaning case has one pick more than its upright partner. That pick sets only the plan
  // position of s4: (100,50) on the base gives (100,50,400), and (-50,20) on the top gives
  // (-50,20,3372).
  const std::vector<TCase> cases = {
      {"rectangle, upright, on the base", 0, true, 0, {{0, 0, 0}, {1000, 500, 0}},
       {0, 0, kBase}, {1000, 0, kBase}, {0, 500, kBase}, {0, 0, kBase + kT}, Msg(4752)},
      {"rectangle, upright, on the top", 0, true, 1, {{0, 0, 0}, {1000, 500, 0}},
       {0, 0, kTop}, {1000, 0, kTop}, {0, 500, kTop}, {0, 0, kTop + kT}, Msg(4752)},
      {"rectangle, upright, base to top", 0, true, 2, {{0, 0, 0}, {1000, 500, 0}},
       {0, 0, kBase}, {1000, 0, kBase}, {0, 500, kBase}, {0, 0, kTop}, Msg(4752)},
      {"rectangle with a leaning edge", 0, false, 0, {{0, 0, 0}, {1000, 500, 0}, {100, 50, 0}},
       {0, 0, kBase}, {1000, 0, kBase}, {0, 500, kBase}, {100, 50, kBase + kT}, Msg(4752)},
      {"parallelogram, upright", 1, true, 2, {{0, 0, 0}, {1000, 0, 0}, {300, 400, 0}},
       {0, 0, kBase}, {1000, 0, kBase}, {300, 400, kBase}, {0, 0, kTop}, Msg(4379)},
      {"parallelogram with a leaning edge", 1, false, 1, {{0, 0, 0}, {1000, 0, 0}, {300, 400, 0}, {-50, 20, 0}},
       {0, 0, kTop}, {1000, 0, kTop}, {300, 400, kTop}, {-50, 20, kTop + kT}, Msg(4379)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new drawing for each case, so that the count of one box and the undo hint belong to this
    // case alone.
    FreshDrawing();
    Start(c.shape, c.vertical, c.heightMode);
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    const std::vector<TEntityRecord> stored = Stored(TEntityType::skewbox);
    ASSERT_EQ(stored.size(), 1u);
    const TEntityRecord& r = stored[0];
    ExpectNear(r.spnt1, c.s1, "spnt1");
    ExpectNear(r.spnt2, c.s2, "spnt2");
    ExpectNear(r.spnt3, c.s3, "spnt3");
    ExpectNear(r.spnt4, c.s4, "spnt4");
    EXPECT_TRUE(r.last);
    EXPECT_NE(LastUndoHint().find("{" + std::to_string(c.label) + "}"), std::string::npos);
    // Its area and volume on the info line, as the measures give them.
    float surface = 0, volume = 0;
    // The expected text is built from the stored record with the same measures and text builders,
    // so this checks that the line belongs to this box, not that the figures themselves are right.
    ASSERT_TRUE(SkewBoxMeasures(r, surface, volume));
    TShortString line;
    AppendMessageText(line, kShortStringMax, Msg(6153));
    AppendReal(line, kShortStringMax, surface);
    AppendMessageText(line, kShortStringMax, Msg(6154));
    AppendReal(line, kShortStringMax, volume);
    ASSERT_FALSE(h().InfoTexts().empty());
    EXPECT_EQ(h().InfoTexts().back(), std::string(line.View()));
    // The mode is still running after the box, since storing goes back to the first corner.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kSkewBoxMode, 3}));
  }
}

TEST_F(SkewBoxModeTest, TheVerticalEdgeKeyWhileTheFourthPointIsAsked) {
  Start(1, false, 0);
  // With the edge not vertical, these three points complete the base and leave the fourth point
  // being asked.
  Points({{0, 0, 0}, {1000, 0, 0}, {300, 400, 0}});
  h().Key(F(4));  // on: the fourth point is still asked
  h().Run();
  EXPECT_TRUE(ViewState().VerticalEdge());
  EXPECT_TRUE(InfoShown(Msg(5081)));
  EXPECT_TRUE(Entities().empty());
  h().Key(F(4));  // off again: back to the first corner
  // Four new points are needed, as the old base was dropped. Had the fourth point still been
  // asked, (0,0) would have finished the old box and the other three would have begun another. The
  // count would still be one, so it is spnt4 at (10,10) that proves the restart.
  Points({{0, 0, 0}, {1000, 0, 0}, {300, 400, 0}, {10, 10, 0}});
  h().Run();
  EXPECT_FALSE(ViewState().VerticalEdge());
  EXPECT_TRUE(InfoShown(Msg(5082)));
  const std::vector<TEntityRecord> stored = Stored(TEntityType::skewbox);
  ASSERT_EQ(stored.size(), 1u);
  ExpectNear(stored[0].spnt4, {10, 10, kBase + kT}, "spnt4");
}

TEST_F(SkewBoxModeTest, ShapeKeysSwitchTheBaseSteps) {
  Start(0, true, 0);
  h().Point(0, 0);
  // The first corner given before the key is kept, so two more points finish this upright box.
  h().Key(F(2));  // the parallelogram: the second corner is asked
  Points({{1000, 0, 0}, {300, 400, 0}});
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5388)));
  ASSERT_EQ(Stored(TEntityType::skewbox).size(), 1u);
  ExpectNear(Stored(TEntityType::skewbox)[0].spnt3, {300, 400, kBase}, "spnt3");
  h().Point(0, 0);
  h().Point(1000, 0);
  // The shape is still the parallelogram, so (1000,0) was taken as the second corner. The
  // rectangle's pick at (500,500) replaces it, and spnt2 comes out at (500,0) instead of (1000,0).
  h().Key(F(1));  // back to the rectangle's corner
  h().Point(500, 500);
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5387)));
  ASSERT_EQ(Stored(TEntityType::skewbox).size(), 2u);
  ExpectNear(Stored(TEntityType::skewbox)[1].spnt2, {500, 0, kBase}, "spnt2");
}

TEST_F(SkewBoxModeTest, HeightModeKeysShowTheirHeights) {
  struct TCase {
    std::int16_t key;
    std::int16_t mode;
    std::vector<std::string> parts;  // in this order on the info line
  };
  const std::vector<TCase> cases = {
      {F(6), 0, {"{5744}", "{5746}"}},
      {F(7), 1, {"{5745}", "{5746}"}},
      {F(8), 2, {"{5742}", "{5743}"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    FreshDrawing();
    // Starting in mode 1 makes F(6) and F(8) real changes, while F(7) checks that choosing the
    // present mode keeps it and still shows the line.
    Start(0, true, 1);
    h().Key(c.key);
    h().Run();
    EXPECT_EQ(ViewState().BoxHeightMode(), c.mode);
    ASSERT_FALSE(h().InfoTexts().empty());
    const std::string line = h().InfoTexts().back();
    const std::size_t first = line.find(c.parts[0]), second = line.find(c.parts[1]);
    // With the first part at position 0, finding the second at all means that it comes later,
    // which proves the order.
    EXPECT_EQ(first, 0u) << line;
    EXPECT_NE(second, std::string::npos) << line;
  }
}

TEST_F(SkewBoxModeTest, AFlatBoxIsRefused) {
  // At thickness 0 the upright fourth point falls on the first corner, both at (0,0,100), so the
  // box is refused while the mode goes on.
  Start(0, true, 0, 0);
  Points({{0, 0, 0}, {1000, 500, 0}});
  h().Run();
  EXPECT_TRUE(Entities().empty());
  EXPECT_TRUE(InfoShown(Msg(5347)));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kSkewBoxMode, 3}));
}

TEST_F(SkewBoxModeTest, TypedThicknessOfNothingKeepsTheOldOne) {
  double k = 0;
  // The expected value is parsed from the same text that is typed, so the test does not depend on
  // the unit lengths are entered in.
  ASSERT_TRUE(ParseLength("2", k));
  Start(0, true, 0);
  h().Key(F(9));
  h().Text("0");
  h().Run();
  // Compared exactly, because a refused value must leave the old thickness untouched and not write
  // it anew.
  EXPECT_EQ(ViewState().SolidThickness(), kT);
  h().Key(F(9));
  h().Text("2");
  h().Run();
  EXPECT_NEAR(ViewState().SolidThickness(), k, 1e-3);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kSkewBoxMode, 3}));
}

// A key that is no function key runs as a global command; the box goes on where it was.
TEST_F(SkewBoxModeTest, AnyOtherKeyIsAGlobalCommand) {
  Start(1, false, 0);
  Points({{0, 0, 0}, {1000, 0, 0}});
  // The key comes while the third corner is asked. Were that step lost, (300,400) would not become
  // spnt3 and (10,10) would not finish the box.
  h().Key('x');
  Points({{300, 400, 0}, {10, 10, 0}});
  h().Run();
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{'x'}));
  ASSERT_EQ(Stored(TEntityType::skewbox).size(), 1u);
  ExpectNear(Stored(TEntityType::skewbox)[0].spnt3, {300, 400, kBase}, "spnt3");
}

TEST_F(SkewBoxModeTest, ProjectedViewMapsTheFourPoints) {
  TurnedView(-0.4f);
  Start(0, true, 2);
  Points({{0, 0, 0}, {1000, 500, 0}});
  h().Run();
  const std::vector<TEntityRecord> stored = Stored(TEntityType::skewbox);
  ASSERT_EQ(stored.size(), 1u);
  // The expected points get their heights first and are mapped afterwards, the order StoreBox
  // follows. Mode 2 puts the second point at the base height and the fourth at the top, so both
  // heights are covered.
  ExpectNear(stored[0].spnt2, TransformPoint(MakeVec(1000, 0, kBase), Inverse()), "spnt2");
  ExpectNear(stored[0].spnt4, TransformPoint(MakeVec(0, 0, kTop), Inverse()), "spnt4");
}

}  // namespace skew_box_test
}  // namespace
}  // namespace kv
