/*
 * Drives the plot's small modes through the engine harness and checks the settings, the change
 * flag, the info texts and the key labels they leave. Keys and typed texts are queued first and
 * Run then works through them; when they run out inside a menu the mode stays open, so a test can
 * look at it and go on with another Run. A frame list of just 0 shows that the mode has left.
 * Message texts appear as their number in braces. The last tests need only a drawing, and cover
 * the choice of entities to plot and the raster flags.
 */
#include "output/plot/plot_paper_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "display/views/named_views.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/modes/function_keys.h"
#include "output/plot/raster_flags.h"

namespace kv {
namespace {

class PlotPaperModesTest : public ::testing::Test {
 protected:
  // The harness is a member, so it already stands when the modes are registered here.
  PlotPaperModesTest() {
    RegisterPlotPaperModes();
    RegisterNamedViewModes();  // the scale pick
  }
  testing::TEngineHarness h;
};

TEST_F(PlotPaperModesTest, QuestionReportsOnlyAYes) {
  struct Case {
    std::int16_t key;
    // F5 answers yes and brings message 959; F6 answers no and brings nothing.
    std::vector<std::string> info;
  } cases[] = {{kKeyF1 + 4, {"{959}"}}, {kKeyF1 + 5, {}}};
  for (const Case& c : cases) {
    h.status.calls.clear();
    h.Keys({c.key});
    h.Run(kPlotQuestionMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0})) << c.key;
    std::vector<std::string> info = h.InfoTexts();
    // Blank info texts are dropped, so that only real messages are compared.
    info.erase(std::remove(info.begin(), info.end(), std::string()), info.end());
    EXPECT_EQ(info, c.info) << c.key;
  }
}

TEST_F(PlotPaperModesTest, ScaleFollowsThePickAndScalesHeightsAtPaperScale) {
  struct Case {
    bool paperScale;
    int key;  // the scale picked
    std::uint8_t changed;
    // 0.5 comes from the factors 2 and 1 set below: going from scale 3 to 4 takes 96 to 48 and 40
    // to 20. It stays 1 without paper scale, and also when the pick is the scale already in use.
    float ratio;  // of the text heights
  } cases[] = {{true, 4, 1, 0.5f}, {false, 4, 1, 1.0f}, {true, 3, 0, 1.0f}};
  for (const Case& c : cases) {
    TDrawingSettings& d = DrawingSettings();
    d.SetShort(settings_at::kZoomEntries, 18);
    ZoomTable().SetInverseScale(3, 2.0f);
    ZoomTable().SetInverseScale(4, 1.0f);
    // Scale and heights are set afresh for each case, because the case before may have changed
    // them.
    d.SetPlotScaleIndex(3);
    d.SetLengthsAtPaperScale(c.paperScale);
    d.SetReal(272, 96);
    d.SetReal(128, 40);
    TPlotModeRequest block;
    // Scale n is picked with function key n, so 4 is F4.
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

// F10 is key 10 and Shift+F1 is key 11, so the papers run from F10 to Shift+F5. Shift+F3 is key 13
// and in the inch family gives 1 + 13 - 10 = 4. F3 followed by Shift+F5 lists family C and takes
// its last paper, 18 + 15 - 10 = 23.
TEST_F(PlotPaperModesTest, PaperKeysChooseWithinTheFamily) {
  struct Case {
    std::int16_t start;
    std::vector<std::int16_t> keys;
    std::int16_t index;
    std::uint8_t changed;
  } cases[] = {
      {3, {kKeyShiftF1 + 4}, 3, 0},           // the inch family has no fifth paper
      {3, {kKeyShiftF1 + 2}, 4, 1},           // Shift+F3: the fourth inch paper
      {7, {kKeyShiftF1 + 4}, 11, 1},          // A0
      {7, {kKeyF1 + 1, kKeyF1 + 9}, 12, 1},   // family B, its first paper
      {7, {kKeyF1 + 2, kKeyShiftF1 + 4}, 23, 1},
  };
  for (const Case& c : cases) {
    DrawingSettings().SetPlotPaperIndex(c.start);
    TPlotModeRequest block;
    for (std::int16_t key : c.keys) h.Key(key);
    // A paper key brings the menu back, so each case needs this key to leave the mode.
    h.Key(kBackKey);
    h.Run(kPlotPaperMode, &block);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(DrawingSettings().PlotPaperIndex(), c.index) << c.start;
    EXPECT_EQ(block.changed, c.changed) << c.start;
  }
}

TEST_F(PlotPaperModesTest, MenuShowsTheFamilyAndThePaper) {
  DrawingSettings().SetPlotPaperIndex(8);
  // No key is queued, so the mode is left waiting at its menu.
  h.Run(kPlotPaperMode);
  // A star marks a key that is switched on. Paper 8 is the third of family A, hence key 12.
  EXPECT_EQ(testing::KeyMenuLabels(),
            "1:{3983}* 2:{3984} 3:{3985} 4:{3986} 10:{3898} 11:{3899} 12:{3900}* 13:{3901} 14:{3902} 15:{3903} "
            "17:{3490} 20:{3480}");
  h.Key(kKeyF1 + 3);
  h.Run();
  // Five papers instead of six, and none has a star, because paper 8 is still in use and belongs
  // to family A.
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{3983} 2:{3984} 3:{3985} 4:{3986}* 10:{3505} 11:{3506} 12:{3507} 13:{3508} "
                                      "14:{3509} 17:{3490} 20:{3480}");
  // The name keeps its padding up to eight characters.
  EXPECT_EQ(GetPaperName(23), "{3982}  ");
  h.Key(kBackKey);
  h.Run();
}

TEST_F(PlotPaperModesTest, PapersAreShownInCentimetresWhileTheModeRuns) {
  TDrawingSettings& d = DrawingSettings();
  d.SetLengthUnitSystem(3);  // metres
  d.SetPlotPaperIndex(7);
  h.Run(kPlotPaperMode);
  EXPECT_EQ(d.LengthUnitSystem(), 6);
  const std::vector<std::string> info = h.InfoTexts();
  ASSERT_FALSE(info.empty());
  EXPECT_NE(info.back().find("{1523}"), std::string::npos) << info.back();
  EXPECT_NE(info.back().find("cm"), std::string::npos) << info.back();
  // The user paper: width and length typed in centimetres, kept in inches.
  h.Key(kKeyShiftF1 + 6);
  // The width is asked for first, then the length.
  h.Text("50.8");
  h.Text("76.2");
  h.Run();
  EXPECT_EQ(d.PlotPaperIndex(), 0);
  // 50.8 cm / 2.54 = 20 inches, and 76.2 cm gives 30. The tolerance allows for rounding in the
  // conversions.
  EXPECT_NEAR(d.UserPaperWidth(), 20.0f, 1e-3);
  EXPECT_NEAR(d.UserPaperLength(), 30.0f, 1e-3);
  h.Key(kBackKey);
  h.Run();
  // The drawing is back in metres once the mode has left.
  EXPECT_EQ(d.LengthUnitSystem(), 3);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST(PlotSelection, ScopeWordChoosesLayerSetOrAll) {
  testing::TDrawingFixture d(1);
  struct Case {
    std::int16_t scope;
    // One bit for each selection set, and scope 2 needs exactly one of them: 0x04 is set 2, while
    // 0x05 names two sets and is refused. 0x8008 counts as set 3 alone.
    std::uint16_t mask;
    bool chosen;
    std::int16_t filterScope;
    std::int16_t set;
  } cases[] = {
      {0, 0, true, kFilterScopeVisibleLayers, 0},
      {1, 0, true, kFilterScopeLayer, 0},
      {2, 0, false, 0, 0},
      {2, 0x04, true, kFilterScopeSelectionSet, 2},
      {2, 0x01, true, kFilterScopeSelectionSet, 0},
      {2, 0x05, false, 0, 0},
      {2, 0x8008, true, kFilterScopeSelectionSet, 3},  // bit 15 is no set
  };
  for (const Case& c : cases) {
    // The scope word is read from the view state, the mask from the drawing settings, so both are
    // set for each case.
    ViewState().SetShort(384, c.scope);
    DrawingSettings().SetAutoSelection(c.mask);
    TEntityFilter filter;
    EXPECT_EQ(SelectPlotEntities(filter), c.chosen) << c.scope << " " << c.mask;
    // A refused choice leaves no filter worth comparing.
    if (!c.chosen) continue;
    // Only the last decimal digit of the scope is compared.
    EXPECT_EQ(filter.scope % 10, c.filterScope) << c.scope << " " << c.mask;
    if (c.filterScope == kFilterScopeSelectionSet) EXPECT_EQ(filter.setNumber, c.set);
  }
}

TEST(RasterFlags, SwitchesAndStartValues) {
  testing::TDrawingFixture d(1);
  EXPECT_TRUE(GetRasterSwitchB()) << "kept inverted: a zero byte reads as on";
  SetRasterSwitchB(false);
  EXPECT_FALSE(GetRasterSwitchB());
  // Turning B off raises the stored flag, since it is kept inverted.
  EXPECT_TRUE(DrawingSettings().RasterSwitch(1));
  SetRasterSwitchA(1);
  SetRasterSwitchC(2);
  EXPECT_TRUE(GetRasterSwitchA());
  EXPECT_FALSE(GetRasterSwitchC()) << "only 1 switches on";
  EXPECT_FALSE(GetRasterSwitchD());
  // Plot, resolution and switch A are moved off their start values first, so that the reset below
  // has something to undo.
  SetRasterPlot();
  SetRasterResolution(600);
  SetStartupPlotDefaults();
  EXPECT_FALSE(IsRasterPlot());
  EXPECT_EQ(GetRasterResolution(), kDefaultRasterResolution);
  EXPECT_FALSE(GetRasterSwitchA());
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
  // A value above the limit is cut down to it rather than refused, so the earlier 600 does not
  // stay.
  SetRasterResolution(9000);
  EXPECT_EQ(GetRasterResolution(), kMaxRasterResolution);
}

}  // namespace
}  // namespace kv
