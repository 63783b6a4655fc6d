// The highlight's draws and selection set 10, and the edit frame's grips, drawing and setting.
#include "engine/feedback/highlight.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "engine/ports/display.h"
#include "engine/testing/view_fakes.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using TDraws = std::vector<std::string>;

// Answers the same view on each call and ignores a new grid origin, so the frame tests depend only
// on the corners and points they pass.
class FramePixel final : public testing::TPortFake<TCursorViewPort> {
 public:
  TCursorView CursorView() override { return {0, 0, 100, 100, 100, 1}; }
  void SetProjectedGridOrigin(const TVec3&) override {}
};

class Highlight : public ::testing::Test {
 protected:
  // Hands back the record as AddEntity left it in the first layer, so that the tests work with a
  // stored entity; the loose line further down is the other case.
  TEntityRecord StoredLine(float x) {
    TEntityRecord r = testing::TDrawingFixture::Line(x, 0);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), drawing.layers[0]));
    return r;
  }

  // Members are built from the top and destroyed from the bottom, so the context stands before the
  // drawing and the fakes and outlasts them.
  testing::FreshContext fresh;
  testing::TDrawingFixture drawing{1};
  testing::FakeViewVectoriser vectoriser;
  testing::FakeViewEcho view;
  FramePixel pixel;
};

TEST_F(Highlight, OnAndOffMarkAndDrawEachLook) {
  TEntityRecord line = StoredLine(0);
  DrawEntityHighlight(true, line, true, false);
  EXPECT_TRUE(IsInSelectionSet(kHighlightSelectionSet, line));
  EXPECT_EQ(view.draws, (TDraws{"1 erase normal picked", "1 draw highlighted picked"}));
  view.draws.clear();
  DrawEntityHighlight(false, line, true, true);
  EXPECT_FALSE(IsInSelectionSet(kHighlightSelectionSet, line));
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  EXPECT_EQ(view.draws, (TDraws{"1 erase highlighted picked", "1 draw normal picked"}));
  view.draws.clear();
  TEntityRecord loose = testing::TDrawingFixture::Line(5, 5);  // in no layer: no pick identifier
  // With the last two arguments false the erase stands alone; no normal look is drawn after it.
  DrawEntityHighlight(false, loose, false, false);
  EXPECT_EQ(view.draws, TDraws{"1 erase highlighted"});
}

TEST_F(Highlight, WalkingTheSet) {
  TEntityRecord a = StoredLine(0), b = StoredLine(3);
  DrawEntityHighlight(true, a, true, false);
  DrawEntityHighlight(true, b, true, false);
  view.draws.clear();
  WalkHighlightSet(false, false, false);
  EXPECT_TRUE(view.draws.empty());
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 2);
  RedrawSelectionHighlight(false, true);
  EXPECT_EQ(view.draws, (TDraws{"1 erase highlighted picked", "1 draw normal picked", "1 erase highlighted picked",
                                "1 draw normal picked"}));
  // Clearing the draws does not reset this count, so 1 also shows that neither the two single
  // highlights nor the walk without drawing opened a pass.
  EXPECT_EQ(view.begins, 1);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 2);
  view.draws.clear();
  ForgetHighlight();
  EXPECT_TRUE(view.draws.empty());
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
}

TEST_F(Highlight, HitGripFindsTheFirstGripWithinReach) {
  TEditFrame frame;
  frame.SetCorners({0, 0, 10}, {20, 20, 10});  // above the ground, beyond the reach: every grip at 10
  struct TCase {
    TVec3 point;
    int code;
    TVec3 grip;
  } const cases[] = {
      {{1, 1, 10}, 3, {0, 0, 10}},     // lower left
      {{0, 19, 10}, 1, {0, 20, 10}},   // upper left
      {{20, 20, 8}, 2, {20, 20, 10}},  // upper right, within reach in z
      {{21, 1, 10}, 4, {20, 0, 10}},   // lower right
      {{10, 4, 10}, 8, {10, 0, 10}},   // lower middle
      {{0, 10, 10}, 5, {0, 10, 10}},   // left middle
      {{10, 10, 10}, 0, {10, 10, 10}}, // nowhere near
      {{0, 0, 0}, 0, {0, 0, 0}},       // too low
  };
  for (const TCase& c : cases) {
    // HitGrip writes the grip's position through its argument and leaves the point as it was when
    // it answers 0, so each case works on a copy.
    TVec3 p = c.point;
    EXPECT_EQ(frame.HitGrip(p), c.code) << c.point.x << ", " << c.point.y;
    EXPECT_EQ(p, c.grip);
  }
  // Between two grips closer than the reach: the lower grip's code.
  frame.SetCorners({0, 0, 0}, {6, 6, 0});
  // The left grips lie at y 0, 3 and 6, so this point is 1.5 from both the lower left and the left
  // middle one.
  TVec3 between{0, 1.5f, 0};
  EXPECT_EQ(frame.HitGrip(between), 3);
  // With equal corners the grips fall together on one point, and the lower left's code comes out.
  frame.SetCorners({4, 4, 0}, {4, 4, 0});
  TVec3 p{4, 4, 0};
  EXPECT_EQ(frame.HitGrip(p), 3);
}

TEST_F(Highlight, FrameDrawsInExclusiveOrAndKeepsItsSetting) {
  // Any value but the 1 the frame sets while it lives would do; it has to be back at the end.
  DrawingSettings().SetByte(kEditFrameSettingAt, 7);
  {
    TEditFrame frame;
    EXPECT_EQ(DrawingSettings().Byte(kEditFrameSettingAt), 1);
    frame.SetCorners({0, 0, 0}, {20, 10, 0});
    frame.Show();
    // A second Show must draw nothing: in exclusive or a repeated line takes itself off again, and
    // the frame would vanish.
    frame.Show();
    EXPECT_EQ(view.Shown().size(), 4u + 8 * 4);  // the edges and a square at each grip
    frame.SetShowGrips(false);
    EXPECT_EQ(view.Shown().size(), 4u);
    frame.SetCorners({0, 0, 0}, {30, 10, 0});  // moved while shown
    EXPECT_TRUE(frame.Drawn());
    // The count comes first because at() throws for a missing key; this is the new top edge.
    EXPECT_EQ(view.xorLines.count({0, 10, 30, 10}) ? view.xorLines.at({0, 10, 30, 10}) : false, true);
    frame.Hide();
    EXPECT_TRUE(view.Shown().empty());
    frame.Show();
  }
  EXPECT_TRUE(view.Shown().empty());  // taken off when it goes
  EXPECT_EQ(DrawingSettings().Byte(kEditFrameSettingAt), 7);
}

}  // namespace
}  // namespace kv
