#include "output/plot/plot_paper_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/drawing/zoom_table.h"
#include "display/views/named_views.h"
#include "engine/testing/engine_harness.h"
#include "output/plot/raster_flags.h"

namespace kv {
namespace {

class PlotPaperModesTest : public ::testing::Test {
 protected:
  PlotPaperModesTest() {
    RegisterPlotPaperModes();
    RegisterNamedViewModes();  // the scale pick
  }
  testing::TEngineHarness h;
};

TEST_F(PlotPaperModesTest, QuestionReportsOnlyAYes) {
  struct Case {
    std::int16_t key;
    std::vector<std::string> info;
  } cases[] = {{kKeyF1 + 4, {"{959}"}}, {kKeyF1 + 5, {}}};
  for (const Case& c : cases) {
    h.status.calls.clear();
    h.Keys({c.key});
    h.Run(kPlotQuestionMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.key;
    std::vector<std::string> info = h.InfoTexts();
    info.erase(std::remove(info.begin(), info.end(), std::string()), info.end());
    EXPECT_EQ(info, c.info) << c.key;
  }
}

TEST_F(PlotPaperModesTest, ScaleFollowsThePickAndScalesHeightsAtPaperScale) {
  struct Case {
    bool paperScale;
    int key;  // the scale picked
    std::uint8_t changed;
    float ratio;  // of the text heights
  } cases[] = {{true, 4, 1, 0.5f}, {false, 4, 1, 1.0f}, {true, 3, 0, 1.0f}};
  for (const Case& c : cases) {
    TDrawingSettings& d = DrawingSettings();
    d.SetShort(settings_at::kZoomEntries, 18);
    ZoomTable().SetFactor(3, 2.0f);
    ZoomTable().SetFactor(4, 1.0f);
    d.SetPlotScaleIndex(3);
    d.SetLengthsAtPaperScale(c.paperScale);
    d.SetReal(272, 96);
    d.SetReal(128, 40);
    TPlotModeRequest block;
    h.Keys({static_cast<std::int16_t>(kKeyF1 + c.key - 1)});
    h.Run(kPlotScaleMode, &block);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(block.changed, c.changed) << c.key;
    EXPECT_EQ(d.PlotScaleIndex(), c.key);
    EXPECT_FLOAT_EQ(d.Real(272), 96 * c.ratio);
    EXPECT_FLOAT_EQ(d.Real(128), 40 * c.ratio);
  }
}

TEST_F(PlotPaperModesTest, IdleModeLeavesAtOnce) {
  h.Run(kPlotIdleMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST(RasterFlags, SwitchAndResolution) {
  testing::TDrawingFixture d(1);
  EXPECT_FALSE(IsRasterPlot());
  SetRasterPlot();
  EXPECT_TRUE(IsRasterPlot());
  ClearRasterPlot();
  EXPECT_FALSE(IsRasterPlot());
  SetRasterResolution(600);
  EXPECT_EQ(GetRasterResolution(), 600);
  SetRasterResolution(9000);
  EXPECT_EQ(GetRasterResolution(), kMaxRasterResolution);
}

}  // namespace
}  // namespace kv
