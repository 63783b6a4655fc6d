#include "display/views/zoom_pan.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

class ZoomPanTest : public ::testing::Test {
 protected:
  ZoomPanTest() {
    DefaultZoomTable(ZoomTable());
    SetCount(kZoomSteps);
    DrawingSettings().SetPanFraction(0.25f);
  }
  static void SetCount(int n) { DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(n)); }
  static void Centre(double& x, double& y) {
    int w = 0, h = 0;
    DrawingWindowPort().DrawingWindowSize(w, h);
    x = ZoomTable().OriginX() + w / 2.0 / ZoomTable().CurrentFactor();
    y = ZoomTable().OriginY() + h / 2.0 / ZoomTable().CurrentFactor();
  }
  static void SetView(int step, float scale, float x, float y) {
    ZoomTable().SetStep(static_cast<std::int16_t>(step));
    ZoomTable().SetCurrentFactor(scale);
    ZoomTable().SetOrigin(x, y);
  }
  testing::TDisplayHarness h{1000, 800};
};

TEST_F(ZoomPanTest, StepsThroughTheTableKeepingTheCentre) {
  const TZoomTable& t = ZoomTable();
  // A free scale between entries 3 and 4: +1 lands one level out of the closest entry further in,
  // -1 adds to the same start.
  const float between = (t.Factor(3) + t.Factor(4)) / 2;
  const struct {
    int step;
    float scale;
    int steps;
    int expectStep;
    const char* info;
  } cases[] = {
      {0, between, 1, 4, nullptr},  {0, between, -1, 3, nullptr}, {5, t.Factor(5), 1, 6, nullptr},
      {5, t.Factor(5), -2, 3, nullptr}, {18, t.Factor(18), 1, 18, "{107}"}, {1, t.Factor(1), -1, 1, "{106}"},
      {0, t.Factor(18) / 2, 1, 18, nullptr},  // beyond the widest entry: the widest is the start
      {0, t.Factor(1) * 2, -1, 0, "{106}"},   // closer than the first: the free scale stays
  };
  for (const auto& c : cases) {
    SetView(c.step, c.scale, 100, 200);
    double cx = 0, cy = 0;
    Centre(cx, cy);
    h.ClearShown();
    ZoomStep(c.steps, false);
    const bool moved = c.info == nullptr;
    EXPECT_EQ(ZoomTable().Step(), moved ? c.expectStep : c.step) << c.step << " " << c.steps;
    EXPECT_EQ(ZoomTable().CurrentFactor(), moved ? t.Factor(c.expectStep) : c.scale);
    double nx = 0, ny = 0;
    Centre(nx, ny);
    // Single-precision origins: 1e-4 at the sizes drawings have, relative far out.
    EXPECT_NEAR(nx, cx, 1e-4 + 1e-7 * std::fabs(cx));
    EXPECT_NEAR(ny, cy, 1e-4 + 1e-7 * std::fabs(cy));
    if (!moved) {
      EXPECT_EQ(ZoomTable().OriginX(), 100);
      EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{c.info}));
    }
  }
}

TEST_F(ZoomPanTest, AnEmptyTableOnlyReports) {
  SetCount(0);
  for (int steps : {1, -1}) {
    SetView(0, 3, 5, 6);
    h.ClearShown();
    ZoomStep(steps, true);
    ZoomToScaleIndex(steps);
    EXPECT_EQ(ZoomTable().Step(), 0);
    EXPECT_EQ(ZoomTable().CurrentFactor(), 3);
    EXPECT_EQ(ZoomTable().OriginX(), 5);
    EXPECT_EQ(h.InfoTexts().size(), 2u);
  }
}

TEST_F(ZoomPanTest, HistoryRemembersTableViewsAndSkipsUnusableOnes) {
  SetView(0, 1.5f, 0, 0);
  ZoomStep(1, false);  // from a free scale: nothing remembered
  EXPECT_EQ(ZoomTable().HistoryCount(), 0);
  const int start = ZoomTable().Step();
  for (int i = 0; i < 6; ++i) ZoomStep(1, false);
  EXPECT_EQ(ZoomTable().HistoryCount(), 5);
  EXPECT_EQ(ZoomTable().HistoryEntry(4).step, start + 1);  // the first push fell off
  // An entry naming step 40 (from a file) is passed over on the way back.
  ZoomTable().SetHistoryEntry(0, TViewHistoryEntry{40, 1, 1});
  const TViewHistoryEntry second = ZoomTable().HistoryEntry(1);
  RestorePreviousView();
  EXPECT_EQ(ZoomTable().Step(), second.step);
  EXPECT_EQ(ZoomTable().OriginX(), second.originX);
  EXPECT_EQ(ZoomTable().HistoryCount(), 3);
  for (int i = 0; i < 3; ++i) RestorePreviousView();
  h.ClearShown();
  RestorePreviousView();
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{144}"}));
}

TEST_F(ZoomPanTest, PanKeysMoveByTheFractionAndTheLockBlocks) {
  ZoomPanValues().homeX = 500;
  ZoomPanValues().homeY = 300;
  const struct {
    std::int16_t key;
    double dx, dy;  // in pixels
  } cases[] = {{kPanUpKey, 0, 200}, {kPanDownKey, 0, -200}, {kPanLeftKey, -250, 0}, {kPanRightKey, 250, 0}};
  for (const auto& c : cases) {
    SetView(8, 2, 10, 20);
    PanView(c.key, false);
    EXPECT_NEAR(ZoomTable().OriginX(), 10 + c.dx / 2, 1e-4) << c.key;
    EXPECT_NEAR(ZoomTable().OriginY(), 20 + c.dy / 2, 1e-4) << c.key;
  }
  PanView(kPanHomeKey, false);
  double cx = 0, cy = 0;
  Centre(cx, cy);
  EXPECT_NEAR(cx, 500, 1e-4);
  EXPECT_NEAR(cy, 300, 1e-4);
  ZoomPanValues().locked = true;
  SetView(8, ZoomTable().Factor(8), 10, 20);
  PanView(kPanUpKey, true);
  ZoomStep(1, true);
  EXPECT_EQ(ZoomTable().OriginY(), 20);
  EXPECT_EQ(ZoomTable().Step(), 8);
}

TEST_F(ZoomPanTest, ZoomCommandCentresTheWindow) {
  for (bool snap : {false, true}) {
    DrawingSettings().SetZoomSnapToTable(snap);
    SetView(8, ZoomTable().Factor(8), 0, 0);
    h.Point(100, 100);
    h.Point(400, 250);
    h.Run(512);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << snap;
    double cx = 0, cy = 0;
    Centre(cx, cy);
    EXPECT_NEAR(cx, 250, 1e-4) << snap;
    EXPECT_NEAR(cy, 175, 1e-4) << snap;
    if (snap) {
      EXPECT_GE(ZoomTable().Step(), 1);
    } else {
      EXPECT_EQ(ZoomTable().Step(), 0);
    }
  }
}

TEST_F(ZoomPanTest, ZoomCommandReportsEmptyLimitedAndSnapToggle) {
  SetView(8, ZoomTable().Factor(8), 0, 0);
  h.Point(100, 100);
  h.Point(300, 100);  // no height
  h.Run(512);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{294}"}));
  h.ClearShown();
  // A free zoom needs an entry closer than the window: here the first entry is closer than the limit.
  SetZoomScale(ZoomTable(), 1, 1000);
  SetView(0, 10, 50, 50);
  h.Point(100, 100);
  h.Point(101, 101);
  h.Run(512);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{2174}"}));
  h.ClearShown();
  h.Keys({FunctionKeyCode(3), FunctionKeyCode(3), kBackKey});
  h.Run(512);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{2633}", "{2634}"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
