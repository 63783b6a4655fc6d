// The terrain model command (mode 3014) through the engine harness: the options INI's largest
// division, the clamped inputs, the keys whose meaning follows the selection, the points file and
// its factor, and a build from selected contour lines.
#include "building/terrain/terrain_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "building/building_modes.h"
#include "building/terrain/terrain_builder.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "display/display_services.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace terrain_mode_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys follow the ten plain ones, so ShiftF(8) is FunctionKeyCode(18).
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

class TerrainModeTest : public ::testing::Test {
 protected:
  TerrainModeTest() {
    InitConfigFileNames();
    RegisterDisplayGenerators();
    RegisterBuildingModes();
    testing::RegisterSelectionStandIn(selection);
    UnregisterMode(505);
    RegisterMode(505, DefineMode<char, TSaveFileRequest>(
                          [this](char&, TSaveFileRequest& b) {
                            // One entry for each time the dialog opens, so an empty list proves
                            // that no file was asked for.
                            filters.push_back(b.filterText.Str());
                            if (chosen.empty()) {
                              b.status = 2;
                              b.key = kBackKey;
                            } else {
                              *b.fullName = TShortString(chosen);
                              b.filterIndex = chosenType;
                              b.status = 0;
                            }
                            return kModeLeave;
                          },
                          [](char&, TSaveFileRequest&) { return kModeLeave; }));
    TViewState& v = ViewState();
    v.SetTerrainDivisionsX(20);
    v.SetTerrainDivisionsY(20);
    // Outside 1..10 on purpose: the entry test expects to find it brought down to 10.
    v.SetTerrainSmoothing(50);
    v.SetTerrainDiagonalSections(1);
    v.SetTerrainBase(true);
    v.SetTerrainBaseDepth(3840);
  }
  ~TerrainModeTest() override { InitConfigFileNames(); }

  // Section and key are spelled out instead of taken from the header, so a change of the constants
  // makes the tests fail.
  void SetMax(const std::string& value) { WriteOptionString("GELAENDE", "MaxDivisions", value); }
  void Press(std::int16_t key) {
    h.Key(key);
    h.Run();
  }
  void Type(const std::string& text) {
    h.Text(text);
    h.Run();
  }
  // Searches all the messages, since others may have been shown after the one looked for.
  bool Shown(const std::string& text) const {
    const std::vector<std::string> infos = h.InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // Three contour lines rising by 10 from y 0 to y 2000, on layer L1.
  void Contours() {
    for (int i = 0; i < 3; ++i) {
      TEntityRecord r;
      InitEntityRecord(r, TEntityType::line3);
      r.pt1 = {0, 1000.0f * i, 10.0f * i};
      r.pt2 = {3000, 1000.0f * i + 200, 10.0f * i};
      ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[1]));
      selection.picks.push_back(r.addr);
    }
  }
  // The finished model is looked for on layers[0]; the contours lie on layers[1] and so never get
  // in the way.
  TEntityRecord First() const {
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterLayer(f, h.layers[0]);
    TEntityRecord r;
    ReadEntity(r, FirstFilteredEntity(f));
    return r;
  }
  std::size_t Polygons() const {
    TEntityFilter f;
    InitEntityFilter(f);
    SetFilterLayer(f, h.layers[0]);
    std::size_t n = 0;
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
      n += r.type == TEntityType::polygon ? 1 : 0;
    return n;
  }

  // The order of the members matters: the folder must exist before its path goes into the
  // environment, and both variables must be set before the harness is constructed.
  testing::TTempFolder home{"kv_terrain_home"};
  testing::TScopedEnv data{"XDG_DATA_HOME", home.Dir() + "/data"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", home.Dir() + "/config"};
  testing::TEngineHarness h;
  testing::TSelectionStandIn selection;
  std::vector<std::string> filters;
  std::string chosen;
  std::int16_t chosenType = 1;
};

TEST_F(TerrainModeTest, TheLargestDivisionComesFromTheIniFileWithinItsBounds) {
  // Each case is the text in the file and the maximum expected from it: the sign is dropped, and
  // values outside 4..200 move to the nearer bound.
  const std::pair<std::string, std::int16_t> cases[] = {
      {"-50", 50}, {"0", 100}, {"", 100}, {"5000", 200}, {"32767", 200}, {"2", 4}, {"10", 10},
  };
  for (const auto& [value, most] : cases) {
    SetMax(value);
    EXPECT_EQ(ReadTerrainMaxDivisions(), most) << value;
    // 0 and a missing value are written back as 100; any other is kept as written.
    EXPECT_EQ(ReadOptionString("GELAENDE", "MaxDivisions"), value.empty() || value == "0" ? "100" : value);
  }
}

TEST_F(TerrainModeTest, EntryClampsTheStoredDivisionsAndTheInputsAreClamped) {
  SetMax("10");
  h.Run(kTerrainModelMode);
  // The command opens the selection request at once; each later answer returns to this same menu.
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kTerrainModelMode, kSelectionByMessageMode}));
  EXPECT_EQ(ViewState().TerrainDivisionsX(), 10);
  EXPECT_EQ(ViewState().TerrainDivisionsY(), 10);
  EXPECT_EQ(ViewState().TerrainSmoothing(), 10);  // the stored 50 brought into range
  Press(F(8));
  Type("2");
  // The typed 2 is raised to the least division, 4; the 50 typed for Y below is cut to the 10 from
  // the INI.
  EXPECT_EQ(ViewState().TerrainDivisionsX(), 4);
  Press(F(9));
  Type("50");
  EXPECT_EQ(ViewState().TerrainDivisionsY(), 10);
  Press(F(10));
  Type("0");
  EXPECT_EQ(ViewState().TerrainSmoothing(), 1);
  // The settings line comes after a change of them.
  EXPECT_EQ(h.InfoTexts().back().rfind("{6711}4, {6712}10, {6713}1, {6715}", 0), 0U) << h.InfoTexts().back();
  Press(ShiftF(1));
  EXPECT_TRUE(ViewState().TerrainSections());
  EXPECT_EQ(h.InfoTexts().back(), "{6708}");
  // The key has an effect only because sections were switched on just before; the 7 is then cut to
  // 2.
  Press(ShiftF(2));
  Type("7");
  EXPECT_EQ(ViewState().TerrainDiagonalSections(), 2);
  Press(ShiftF(5));
  EXPECT_FALSE(ViewState().TerrainBase());
  Press(ShiftF(4));
  EXPECT_TRUE(ViewState().TerrainDiagonalEdges());
  Press(kBackKey);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode}));
}

TEST_F(TerrainModeTest, WithoutASelectionShiftF8AsksForAFileAndShiftF9ForTheFactor) {
  SetMax("100");
  // System 3 counts as metric, so Enter picks 1259.84 as the factor, shown below as 1.00 m.
  DrawingSettings().SetLengthUnitSystem(3);  // metres: the factor starts at one metre
  h.Run(kTerrainModelMode);
  chosen = home.Path("missing.txt");
  Press(ShiftF(8));
  ASSERT_EQ(filters.size(), 1U);
  EXPECT_EQ(filters[0], "{6741}{6833}");
  // The message gives the path in capitals, so the expected text has to be raised as well.
  std::string upper = chosen;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(h.InfoTexts().back(), "{6702}" + upper + "{6703}");
  EXPECT_EQ(Polygons(), 0U);

  Press(ShiftF(9));
  EXPECT_TRUE(Shown("{6710}1.00 m"));
  const std::vector<std::int16_t> frames = h.Frames();
  EXPECT_NE(std::find(frames.begin(), frames.end(), 13), frames.end());  // the factor is asked for as a length
  Type("0");                         // below one drawing unit: the old factor stays
  Press(ShiftF(9));
  // 0.001 m is 1.25984 drawing units, just above the least factor of 1, so it is accepted.
  Type("0.001");  // a millimetre per file unit
  chosen = testing::SourceDir() + "/tests/testdata/terrain_survey20.txt";
  Press(ShiftF(8));
  // Two triangles for each of the 20 × 20 cells make 800, and four further polygons bring the
  // count to 804.
  ASSERT_EQ(Polygons(), 2U * 20 * 20 + 4);
  // The x of 65.13 from the file times 1.25984 gives about 82.05 drawing units.
  EXPECT_NEAR(First().poly[0].x, 65.13 * 1259.84 / 1000, 0.01);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kTerrainModelMode, kSelectionByMessageMode}));
}

TEST_F(TerrainModeTest, SelectedContoursAreBuiltWithShiftF8AndReleasedWithShiftF9) {
  SetMax("100");
  // Unequal divisions give a count of 2 × 6 × 4 + 4 = 52, which the fixture's 20 × 20 would not.
  ViewState().SetTerrainDivisionsX(6);
  ViewState().SetTerrainDivisionsY(4);
  Contours();
  h.Run(kTerrainModelMode);
  h.Point(10, 10);
  h.Run();
  EXPECT_EQ(SelectionSetCount(kTerrainSelectionSet), 3);
  Press(ShiftF(9));
  EXPECT_EQ(SelectionSetCount(kTerrainSelectionSet), 0);
  EXPECT_TRUE(filters.empty());  // with members, Shift+F9 only released them
  // The set was emptied, so the contours have to be picked again before they can be built.
  h.Point(10, 10);
  h.Run();
  Press(ShiftF(8));
  EXPECT_TRUE(filters.empty());
  EXPECT_EQ(Polygons(), 2U * 6 * 4 + 4);
}

}  // namespace terrain_mode_test
}  // namespace
}  // namespace kv
