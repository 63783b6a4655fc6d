#include "display/views/zoom_pan.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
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
    double dx, dy;  // in pixels: a quarter of the 999 x 799 the window spans from pixel to pixel
  } cases[] = {{kPanUpKey, 0, 199.75}, {kPanDownKey, 0, -199.75}, {kPanLeftKey, -249.75, 0}, {kPanRightKey, 249.75, 0}};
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

// A drawing of rectangles, each of four lines in a colour of its own, zoomed to as a whole (the zoom
// command's F1) on windows of odd and even sizes and pixels of three shapes, far from the origin
// too, where singles are coarse: every line's ends land on the window's pixels inside the view
// window, each side of every rectangle is there to be seen, and the fit keeps its margin.
TEST(ZoomToTheWholeDrawing, EveryEntityLiesInsideTheWindowsPixels) {
  struct TBox {
    float x1, y1, x2, y2;
  };
  const struct {
    const char* what;
    int width, height;
    float aspect;
    std::vector<TBox> boxes;
  } cases[] = {
      {"wide and thin", 1000, 800, 1, {{0, 0, 5000, 20}, {1200, 5, 1300, 15}}},
      {"lines reaching far out", 1000, 800, 1, {{-1e5f, -3, 2e5f, 7}, {0, -4e4f, 10, 3e4f}, {-50, -50, 50, 50}}},
      {"tall, taller pixels", 640, 480, 1.25f, {{-10, -10, 90, 1990}, {0, 0, 80, 80}}},
      {"far off, wider pixels", 333, 777, 0.8f, {{-3e5f, 4e5f, -3e5f + 1234.5f, 4e5f + 987.25f}}},
      {"a square on a square", 401, 401, 1, {{1e6f, 1e6f, 1e6f + 333.3f, 1e6f + 333.3f}}},
      // Where the stored scale and origin round the view window's far sides inward.
      {"rounded in at the top, a wide window", 1000, 401, 1, {{820168.3125f, -123742.1015625f, 838801.5625f, -34204.84375f}}},
      {"rounded in at the top, a square window", 401, 401, 1, {{-385463.65625f, -14034.11328125f, -365469.46875f, 35457.65625f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TDisplayHarness h(c.width, c.height);
    Dev().aspect = c.aspect;
    SelectScreenArea(kAreaDrawingWindow);
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    struct TSide {
      TVec3 from, to;
      std::int16_t colour;
    };
    std::vector<TSide> sides;
    std::int16_t colour = 1;
    for (const TBox& b : c.boxes) {
      const TVec3 corners[] = {{b.x1, b.y1, 0}, {b.x2, b.y1, 0}, {b.x2, b.y2, 0}, {b.x1, b.y2, 0}};
      for (int i = 0; i < 4; ++i) {
        TEntityRecord line;
        InitEntityRecord(line, TEntityType::line);
        ApplyEntityStyle(CurrentEntityStyle(), line);
        line.color = colour;
        line.linetype = 1;
        line.width = 0;
        line.pt1 = corners[i];
        line.pt2 = corners[(i + 1) % 4];
        TEntityStyle style;
        SaveEntityStyle(style, line);
        ASSERT_TRUE(AddEntity(line, style, h.layers[0]));
        sides.push_back({line.pt1, line.pt2, colour});
      }
      ++colour;
    }
    h.Key(FunctionKeyCode(1));
    h.Run(512);
    ASSERT_EQ(ZoomTable().Step(), 0);
    UpdateViewWindow();
    RepaintDrawing(1);

    const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
    const TViewWindow& view = ViewWindow();
    const testing::TDeviceImage image = testing::DeviceImage(c.width, c.height);
    ASSERT_FALSE(image.empty());
    const auto pixel = [&](double x, double y, int& px, int& py) {
      double dx = 0, dy = 0;
      WorldToDevice(x, y, dx, dy);
      px = static_cast<int>(std::nearbyint(dx));
      py = static_cast<int>(std::nearbyint(dy));
    };
    for (const TSide& side : sides) {
      for (const TVec3& end : {side.from, side.to}) {
        EXPECT_TRUE(end.x >= view.xmin && end.x <= view.xmax && end.y >= view.ymin && end.y <= view.ymax)
            << end.x << " " << end.y << " beyond the view window " << view.xmin << " " << view.ymin << " "
            << view.xmax << " " << view.ymax;
        int px = 0, py = 0;
        pixel(end.x, end.y, px, py);
        EXPECT_TRUE(px >= area.left && px <= area.right && py >= area.top && py <= area.bottom)
            << end.x << " " << end.y << " at pixel " << px << " " << py;
      }
      int px = 0, py = 0;
      pixel((double{side.from.x} + side.to.x) / 2, (double{side.from.y} + side.to.y) / 2, px, py);
      if (px < 0 || px >= c.width || py < 0 || py >= c.height) continue;  // reported above
      const std::size_t at = static_cast<std::size_t>(c.height - 1 - py) * static_cast<std::size_t>(c.width) +
                             static_cast<std::size_t>(px);
      EXPECT_EQ(image[at], side.colour) << "the side through " << side.from.x << " " << side.from.y << " and "
                                        << side.to.x << " " << side.to.y << " is not drawn";
    }
    // Fitted with the whole drawing's margin: the box spans 90 to 96 % of the window's width or
    // its height.
    TVec3 min{}, max{}, centre{};
    GetDrawingExtents(min, max, centre, false);
    const double f = ZoomTable().CurrentFactor();
    const double spanX = (double{max.x} - min.x) * f / (area.right - area.left);
    const double spanY = (double{max.y} - min.y) * f / std::trunc((area.bottom - area.top) / double{c.aspect});
    EXPECT_GE(std::max(spanX, spanY), 0.90);
    EXPECT_LE(std::max(spanX, spanY), 0.96);
  }
}

}  // namespace
}  // namespace kv
