// The view commands as the user reaches them: mode 6's pan, zoom, history and extents through the
// display's view service, the zoom command's further keys, and the display-list question of the
// zoom window.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/counted_lines.h"
#include "display/testing/display_harness.h"
#include "display/views/zoom_pan.h"
#include "engine/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

constexpr std::int16_t kGlobalCommandMode = 6;
constexpr int kRecordingMarginAt = 1016;  // i16 of the drawing settings

class FakePixelZoom final : public testing::TPortFake<TPixelZoomPort> {
 public:
  bool PixelZoomExists() override { return false; }
  bool PixelZoomShown() override { return false; }
  void MagnifyPixelZoom(int, int) override {}
  void FollowPixelZoom(int, int) override {}
  void OpenPixelZoom(int, int, int, int) override {}
  void ClosePixelZoom() override {}
  bool PixelZoomOn() override { return on; }
  void SetPixelZoomOn(bool value) override { on = value; }
  std::int16_t PixelZoomScale() override { return scale; }
  void SetPixelZoomScale(std::int16_t value) override { scale = value; }
  bool PixelZoomDrawnByDriver() override { return false; }
  bool on = false;
  std::int16_t scale = 2;
};

// What the drawing window shows, in drawing units.
struct TShownRect {
  double left, bottom, right, top;
};

class ViewCommandsTest : public ::testing::Test {
 protected:
  explicit ViewCommandsTest(bool displayList = false) : h(1000, 800, 2, displayList) {
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    DrawingSettings().SetPanFraction(0.25f);
  }
  void Global(std::int16_t command) {
    word = command;
    h.Run(kGlobalCommandMode, &word);
  }
  static TShownRect Shown() {
    int w = 0, ht = 0;
    DrawingWindowPort().DrawingWindowSize(w, ht);
    const TZoomTable& t = ZoomTable();
    return {t.OriginX(), t.OriginY(), t.OriginX() + w / t.CurrentFactor(), t.OriginY() + ht / t.CurrentFactor()};
  }
  static void SetView(int step, float x, float y) {
    ZoomTable().SetStep(static_cast<std::int16_t>(step));
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(step));
    ZoomTable().SetOrigin(x, y);
  }
  // A line on the current layer, the layer's extents grown to hold it.
  void AddSegment(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {x1, y1, 0};
    r.pt2 = {x2, y2, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  }
  // Overwrites the first layer's stored extents, as a drawing whose extents were not kept up does.
  void SetStoredExtents(TVec3 min, TVec3 max) {
    TLayerRecord layer = h.Layer(h.layers[0]);
    layer.min = min;
    layer.max = max;
    ASSERT_TRUE(WriteLayer(layer));
  }
  static void ExpectShows(double x1, double y1, double x2, double y2, const char* what) {
    const TShownRect s = Shown();
    EXPECT_NEAR((s.left + s.right) / 2, (x1 + x2) / 2, 1e-2) << what;
    EXPECT_NEAR((s.bottom + s.top) / 2, (y1 + y2) / 2, 1e-2) << what;
    // Inside with a margin of at least 2 % of the window on every side...
    const double width = s.right - s.left, height = s.top - s.bottom;
    EXPECT_GE(x1 - s.left, 0.02 * width) << what;
    EXPECT_GE(s.right - x2, 0.02 * width) << what;
    EXPECT_GE(y1 - s.bottom, 0.02 * height) << what;
    EXPECT_GE(s.top - y2, 0.02 * height) << what;
    // ...and fitted, not merely inside: at most 5 % on the sides that set the scale.
    const double fill = std::max((x2 - x1) / width, (y2 - y1) / height);
    EXPECT_GE(fill, 0.90) << what;
    EXPECT_LE(fill, 0.96) << what;
  }

  testing::TDisplayHarness h;
  std::int16_t word = 0;
};

TEST_F(ViewCommandsTest, PanZoomAndHistoryThroughTheGlobalCommands) {
  SetView(8, 0, 0);
  const double scale = ZoomTable().CurrentFactor();
  // The window's extent runs from its first pixel to its last.
  Global(209);  // left by the pan fraction of the window's width
  EXPECT_NEAR(ZoomTable().OriginX(), -999 * 0.25 / scale, 1e-3);
  Global(212);  // down by the fraction of its height
  EXPECT_NEAR(ZoomTable().OriginY(), -799 * 0.25 / scale, 1e-3);
  Global(218);
  EXPECT_EQ(ZoomTable().Step(), 9);
  Global(337);
  EXPECT_EQ(ZoomTable().Step(), 8);
  Global(514);  // back to step 9, then to 8 as it was before the first zoom
  EXPECT_EQ(ZoomTable().Step(), 9);
  Global(514);
  EXPECT_EQ(ZoomTable().Step(), 8);
  h.ClearShown();
  Global(514);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{144}"}));
  ZoomPanValues().locked = 1;
  const float x = ZoomTable().OriginX();
  Global(210);
  Global(218);
  EXPECT_EQ(ZoomTable().OriginX(), x);
  EXPECT_EQ(ZoomTable().Step(), 8);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(ViewCommandsTest, ExtentsFitTheWindowFromEveryCommand) {
  AddSegment(-200, -100, 300, 400);
  SetStoredExtents({-200, -100, 0}, {300, 400, 0});
  const struct {
    const char* what;
    std::vector<std::int16_t> keys;  // for mode 512; none runs mode 6's command
    std::int16_t command;
    double x1, y1, x2, y2;
  } cases[] = {
      {"512 F1", {FunctionKeyCode(1)}, 0, -200, -100, 300, 400},
      {"6: 31", {}, 31, -200, -100, 300, 400},
      {"6: 407 about the origin", {}, 407, -300, -400, 300, 400},
  };
  for (const auto& c : cases) {
    SetView(3, 5000, 5000);
    ZoomPanValues().corners[0][0] = 7;
    if (c.keys.empty()) {
      Global(c.command);
    } else {
      for (std::int16_t key : c.keys) h.Key(key);
      h.Run(512);
    }
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.what;
    ExpectShows(c.x1, c.y1, c.x2, c.y2, c.what);
    EXPECT_EQ(ZoomPanValues().corners[0][0], 7) << c.what;  // the remembered corners come back
  }
}

TEST_F(ViewCommandsTest, OnlyTheRecomputingKeySeesStaleExtents) {
  AddSegment(-200, -100, 300, 400);
  SetStoredExtents({0, 0, 0}, {100, 100, 0});
  SetView(3, 5000, 5000);
  h.Key(FunctionKeyCode(1));
  h.Run(512);
  ExpectShows(0, 0, 100, 100, "F1 takes the stored extents");
  h.Key(FunctionKeyCode(2));
  h.Run(512);
  ExpectShows(-200, -100, 300, 400, "F2 recomputes them");
  EXPECT_EQ(h.Layer(h.layers[0]).max.y, 400);
}

TEST_F(ViewCommandsTest, ZoomCommandSwitchesPixelZoomAndTheViewWord) {
  FakePixelZoom pixelZoom;
  h.Keys({FunctionKeyCode(6), FunctionKeyCode(7), FunctionKeyCode(5)});  // F6 and F7 wait for the zoom
  h.Key(FunctionKeyCode(6));
  h.Text("4");
  h.Key(FunctionKeyCode(6));
  h.Text("0");  // no magnification: the old one stays
  h.Keys({FunctionKeyCode(16), FunctionKeyCode(16), FunctionKeyCode(5), kBackKey});
  h.Run(512);
  EXPECT_FALSE(pixelZoom.on);
  EXPECT_EQ(pixelZoom.scale, 4);
  EXPECT_EQ(ViewState().ViewDisplayWord(), 0);
  // 866 is the integer input's own hint.
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{2612}", "{866}", "{866}", "{2608}", "{2609}", "{2613}"}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // F7 places the window by two corners (mode 1094); left at its first corner, the command goes on.
  h.ClearShown();
  h.Keys({FunctionKeyCode(5), FunctionKeyCode(7), kBackKey, kBackKey});
  h.Run(512);
  EXPECT_TRUE(pixelZoom.on);
  EXPECT_EQ(h.InfoTexts().back(), "{2612}");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

class ViewCommandsListTest : public ViewCommandsTest {
 protected:
  ViewCommandsListTest() : ViewCommandsTest(true) {}
  // A window far larger than the view: it leaves what the list recorded.
  static TMode511Request FarWindow() {
    TMode511Request zoom;
    zoom.point[0] = zoom.point[1] = -1e5f;
    zoom.point2[0] = zoom.point2[1] = 1e5f;
    return zoom;
  }
};

TEST_F(ViewCommandsListTest, ZoomWindowAsksBeforeLeavingTheList) {
  ASSERT_TRUE(IsDisplayListActive());
  DrawingSettings().SetZoomAskLeavingList(true);
  const struct {
    std::int16_t answer;
    bool zoomed;
  } cases[] = {{FunctionKeyCode(6), false}, {FunctionKeyCode(5), true}};
  for (const auto& c : cases) {
    SetView(8, 0, 0);
    h.ClearShown();
    h.Key(c.answer);
    TMode511Request zoom = FarWindow();
    h.Run(511, &zoom);
    EXPECT_EQ(h.InfoTexts().front(), "{1636}");
    EXPECT_EQ(ZoomTable().Step() != 8, c.zoomed);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
  // Without the setting nobody is asked.
  DrawingSettings().SetZoomAskLeavingList(false);
  SetView(8, 0, 0);
  h.ClearShown();
  TMode511Request zoom = FarWindow();
  h.Run(511, &zoom);
  EXPECT_NE(ZoomTable().Step(), 8);
  EXPECT_TRUE(h.InfoTexts().empty());
}

// The replays the driver counted since it was opened (its sixth status output).
std::int32_t Replays() {
  TDisplayListStatus status{};
  DisplayListStatus(status);
  return status[5];
}

std::vector<std::uint8_t> WindowBits() {
  std::vector<std::uint8_t> bits(1000 * 800);
  EXPECT_TRUE(DeviceGetBits(0, 799, 999, 0, bits));
  return bits;
}

// With a margin of the view's own size recorded on every side, a step to the closer scale (Page
// Down) lies inside the recording: it is replayed, drawing what walking the drawing draws, and the
// drawing is not read. A step out beyond the recording walks the drawing and records anew.
TEST_F(ViewCommandsListTest, AZoomStepInsideTheRecordingReplaysAndOneBeyondItRegenerates) {
  using testing::GeneratedLines;
  DrawingSettings().SetShort(kRecordingMarginAt, 1);
  SetView(9, 0, 0);
  const TShownRect view = Shown();
  const double w = view.right - view.left, ht = view.top - view.bottom;
  constexpr int kLines = 24;
  for (int i = 0; i < kLines; ++i) {
    const double f = (i + 0.5) / kLines;
    AddSegment(static_cast<float>(view.left + f * w), static_cast<float>(view.bottom + ht / 4),
               static_cast<float>(view.left + w / 2), static_cast<float>(view.bottom + f * ht));
  }
  RegisterDrawGenerator(TEntityType::line, testing::CountedLine);
  GeneratedLines() = 0;
  RepaintDrawing(1);
  ASSERT_EQ(GeneratedLines(), kLines);
  const std::int32_t recorded = Replays();

  ASSERT_FALSE(ZoomLeavesDisplayList(-1));
  Global(337);
  EXPECT_EQ(ZoomTable().Step(), 8);
  EXPECT_EQ(Replays(), recorded + 1);
  EXPECT_EQ(GeneratedLines(), kLines);
  const std::vector<std::uint8_t> replayed = WindowBits();
  RepaintDrawing(1);
  const std::vector<std::uint8_t> walked = WindowBits();
  // The recording's units are finer than a pixel, so a replayed end point lands at most one pixel
  // off the walked one.
  std::size_t lit = 0, differing = 0;
  for (std::size_t i = 0; i < walked.size(); ++i) {
    lit += walked[i] != 0 ? 1 : 0;
    differing += walked[i] != replayed[i] ? 1 : 0;
  }
  EXPECT_GT(lit, 1000U);
  EXPECT_LT(differing, lit / 50);

  // Recorded around the closer view now: one step out (Page Up) still lies inside, the next not.
  GeneratedLines() = 0;
  const std::int32_t again = Replays();
  Global(218);
  EXPECT_EQ(ZoomTable().Step(), 9);
  EXPECT_EQ(Replays(), again + 1);
  ASSERT_TRUE(ZoomLeavesDisplayList(1));
  Global(218);
  EXPECT_EQ(ZoomTable().Step(), 10);
  EXPECT_EQ(Replays(), again + 1);
  EXPECT_EQ(GeneratedLines(), kLines);
}

// A line a command draws between repaints lands in screen pixels, not in the list's space: the list
// no longer stands for the drawing, so the next step walks the drawing and records anew, and the
// step after that replays again.
TEST_F(ViewCommandsListTest, AnEntityDrawnBetweenRepaintsLetsTheNextStepRegenerate) {
  using testing::GeneratedLines;
  DrawingSettings().SetShort(kRecordingMarginAt, 1);
  SetView(9, 0, 0);
  const TShownRect view = Shown();
  AddSegment(static_cast<float>(view.left), static_cast<float>(view.bottom), static_cast<float>(view.right),
             static_cast<float>(view.top));
  RegisterDrawGenerator(TEntityType::line, testing::CountedLine);
  RepaintDrawing(1);
  const std::int32_t recorded = Replays();

  UpdateViewWindow();
  AddSegment(static_cast<float>(view.left), static_cast<float>(view.top), static_cast<float>(view.right),
             static_cast<float>(view.bottom));
  TEntityRecord drawn;
  ASSERT_TRUE(ReadEntity(drawn, h.Layer(h.layers[0]).last));
  DrawEntity(drawn, 1, true);
  GeneratedLines() = 0;
  Global(337);
  EXPECT_EQ(Replays(), recorded);
  EXPECT_EQ(GeneratedLines(), 2);
  Global(218);
  EXPECT_EQ(Replays(), recorded + 1);
  EXPECT_EQ(GeneratedLines(), 2);
}

}  // namespace
}  // namespace kv
