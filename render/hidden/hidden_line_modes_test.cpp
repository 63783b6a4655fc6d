// The hidden-line command as the user reaches it through the display harness.
#include "render/hidden/hidden_line_modes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "render/hidden/hidden_line_run.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

constexpr std::int16_t kHlF1 = 315, kHlF3 = 317, kHlF5 = 319, kHlShiftF10 = 349;

class HiddenLineModes : public ::testing::Test {
 protected:
  HiddenLineModes() : h(800, 600) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    ZoomTable().SetStep(9);
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(9));
    ZoomTable().SetOrigin(-400 / ZoomTable().CurrentFactor(), -300 / ZoomTable().CurrentFactor());
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    HiddenLineSeams() = THiddenLineSeams{};
  }
  ~HiddenLineModes() override { HiddenLineSeams() = THiddenLineSeams{}; }

  // Four walls of a box, lines from height 0 to `height` round a square.
  static void AddBox(float x, float y, float size, float height) {
    const TVec3 c[4] = {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}};
    for (int i = 0; i < 4; ++i) {
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = c[i];
      line.pt2 = c[(i + 1) % 4];
      line.pt2.z = height;
      ASSERT_TRUE(AddEntity(line, DrawingState().style, DrawingSettings().CurrentLayer()));
    }
  }
  static int StoreFilesLeft() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(GetPath(kPathSlotTemp)))
      if (e.path().filename().string().rfind("kvfaces", 0) == 0) ++n;
    return n;
  }
  void Run(std::initializer_list<std::int16_t> keys) {
    h.Keys(keys);
    h.Key(kHlShiftF10);
    h.Run(kHiddenLineMenuMode);
  }
  testing::TDisplayHarness h;
};

TEST_F(HiddenLineModes, TileCountsAreRepairedWhenTheMenuOpens) {
  struct Case {
    std::int16_t given, kept;
  } cases[] = {{0, 4}, {250, 100}, {50, 50}, {-3, 4}};
  for (const Case& c : cases) {
    THiddenLineSettingsView view(ViewState());
    view.SetColumns(c.given);
    view.SetRows(c.given);
    Run({});
    EXPECT_EQ(view.Columns(), c.kept) << c.given;
    EXPECT_EQ(view.Rows(), c.kept) << c.given;
  }
}

TEST_F(HiddenLineModes, NothingInScopeSaysSo) {
  Run({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5255);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

TEST_F(HiddenLineModes, ARunStoresTheVisibleEdgesOnANewLayerAndCountsItsTime) {
  testing::FakeJournalDrawing journal;
  AddBox(0, 0, 100, 100);
  SetIsometricView();
  int tick = 0;
  HiddenLineSeams().clock = [&tick] { return tick++ == 0 ? 23 * 3600 + 59 * 60 + 50 : 10; };
  Run({kHlF3, kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  // Four walls without top or bottom, seen from above: every edge but the far corner's lower
  // part shows.
  EXPECT_GT(HiddenLineSeams().lastLines, 0);
  EXPECT_EQ(HiddenLineSeams().lastDuration, "00:00:20");
  EXPECT_EQ(journal.counters[0], 20);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

TEST_F(HiddenLineModes, TilingGivesTheLinesOfOneTile) {
  AddBox(0, 0, 100, 100);
  AddBox(150, 0, 50, 200);
  SetIsometricView();
  THiddenLineSettingsView view(ViewState());
  view.SetLineOptions(kLineMerge);
  Run({kHlF1});
  const std::int32_t whole = HiddenLineSeams().lastFound;
  EXPECT_GT(whole, 8);
  view.SetColumns(2);
  view.SetRows(2);
  Run({kHlF5, kHlF1});
  EXPECT_TRUE(view.Tiling());
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
  EXPECT_EQ(HiddenLineSeams().lastFound, whole);
}

TEST_F(HiddenLineModes, ABreakKeepsTheFinishedTilesAndAFullStoreIsReported) {
  AddBox(0, 0, 100, 100);
  SetIsometricView();
  THiddenLineSettingsView view(ViewState());
  view.SetTiling(true);
  view.SetClip(true);
  view.SetColumns(4);
  view.SetRows(4);
  HiddenLineSeams().checkBreak = [](int column, int row) { return column == 2 && row == 3; };
  Run({kHlF3, kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5711);
  EXPECT_GT(HiddenLineSeams().lastLines, 0);
  EXPECT_EQ(StoreFilesLeft(), 0);

  HiddenLineSeams().checkBreak = nullptr;
  HiddenLineSeams().pieceLimit = 3;
  Run({kHlF1});
  EXPECT_EQ(HiddenLineSeams().lastMessage, 5712);
  EXPECT_EQ(StoreFilesLeft(), 0);
}

TEST_F(HiddenLineModes, ToleranceFollowsTheExtents) {
  EXPECT_DOUBLE_EQ(HiddenLineTolerance(0, 0, 1), 0.12);
  EXPECT_DOUBLE_EQ(HiddenLineTolerance(30, 10, 100), 0.3);
  EXPECT_DOUBLE_EQ(HiddenLineTolerance(1e6, 10, 1), 0.35);
  EXPECT_EQ(FormatDuration(3 * 3600 + 7), "03:00:07");
  EXPECT_EQ(ElapsedSeconds(86390, 10), 20);
}

}  // namespace
}  // namespace kv
