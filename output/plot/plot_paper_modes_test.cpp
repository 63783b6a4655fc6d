#include "output/plot/plot_paper_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "output/plot/raster_flags.h"

namespace kv {
namespace {

class PlotPaperModesTest : public ::testing::Test {
 protected:
  PlotPaperModesTest() { RegisterPlotPaperModes(); }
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
