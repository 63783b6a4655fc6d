// The coordinate window's state headless: its layouts, the label sets, the texts it passes on only
// when they change, the cursor readout (reference point, sign flag, user frame, W and D), the input
// display of mode 1043 and the working heights.
#include "shell/tool_windows/coord_window_state.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/shell.h"
#include "database/symbols/symbol_preview.h"
#include "database/testing/drawing_fixture.h"
#include "engine/commands/global_commands.h"
#include "engine/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// A window that notes what the state shows.
class CoordViewLog final : public TCoordView {
 public:
  // The update brackets need no record; the tests look at the final bounds and texts.
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetClientSize(int width, int height) override { client = {width, height}; }
  int ChildCount() override { return kCoordControlCount; }
  void SetChildBounds(int index, const TLayoutRect& bounds) override { bounds_[index] = bounds; }
  // Values and the system name are logged in order, so a repeated call would show up as an extra
  // entry. Row names and the distance flag only keep their latest state and leave the log alone.
  void ShowValue(int row, std::string_view oem) override { log.push_back("v" + std::to_string(row) + "=" + std::string(oem)); }
  void ShowCoordSys(std::string_view oem) override { log.push_back("sys=" + std::string(oem)); }
  void ShowRowName(int row, std::string_view oem) override { names[row] = std::string(oem); }
  void ShowDistanceRow(bool shown) override { distanceShown = shown; }

  std::vector<std::string> log;
  std::string names[kCoordRows];
  bool distanceShown = true;
  TClientSize client;
  TLayoutRect bounds_[kCoordControlCount];
};

// In field order: row 20, column 120, strip 24, then 22, 33 and 110 for 2, 3 and 10 letters M (11
// pixels a letter), and text height 14.
constexpr TCoordMetrics kMetrics{20, 120, 24, 22, 33, 110, 14};

// Expected lengths go through the drawing's own formatter, so the tests hold for whatever units
// the fixture sets. The minus is not part of it; tests put it in front themselves.
std::string Len(float x) {
  TShortString t;
  FormatCurrentLength(t, x);
  return t.Str();
}

// Uses the same flags as the W text in ComputeCursorReadout; the Y text of the input kinds is
// formatted differently.
std::string Dir(float a) {
  TShortString t;
  FormatAngle(t, false, true, a);
  return t.Str();
}

// The drawing fixture is declared first, so the settings exist before the state is built and
// bound, and outlast both.
class CoordStateTest : public ::testing::Test {
 protected:
  CoordStateTest() : state(kMetrics) {
    state.SetToolWindow(&view);
    BindCoordState(&state);
    // Clears the third coordinate too, which Cursor leaves as it is.
    Sys().echoPoint[0] = Sys().echoPoint[1] = Sys().echoPoint[2] = 0;
  }
  // The readout holds a bare pointer to the state, which would dangle once this fixture is gone.
  ~CoordStateTest() override { BindCoordState(nullptr); }
  void Cursor(float x, float y) {
    Sys().echoPoint[0] = x;
    Sys().echoPoint[1] = y;
  }

  testing::TDrawingFixture drawing;
  CoordViewLog view;
  TCoordState state;
};

TEST(CoordLayouts, FollowTheTablesOfBothStrips) {
  const TCoordLayouts l = BuildCoordLayouts(kMetrics);
  // r = 20, w = 120, hM = 14: c = 20 + 10 - 7 + 1 = 24.
  EXPECT_EQ(l.vertical.client, (TLayoutRect{0, 0, 120, 140}));
  EXPECT_EQ(l.vertical.controls[0], (TLayoutRect{0, 0, 120, 20}));
  // The sixth value row's bevel: 6 * 20 = 120, which ends exactly at the client height of 140.
  EXPECT_EQ(l.vertical.controls[6], (TLayoutRect{0, 120, 120, 20}));
  EXPECT_EQ(l.vertical.controls[7], (TLayoutRect{4, 24, 33, 14}));
  // Name of the last row, five rows below the first: 24 + 5 * 20 = 124.
  EXPECT_EQ(l.vertical.controls[12], (TLayoutRect{4, 124, 33, 14}));
  EXPECT_EQ(l.vertical.controls[13], (TLayoutRect{4, 2, 112, 14}));
  // The value width is 120 - 33 - 5 = 82.
  EXPECT_EQ(l.vertical.controls[14], (TLayoutRect{33, 24, 82, 14}));
  EXPECT_EQ(l.vertical.controls[19], (TLayoutRect{33, 124, 82, 14}));
  // s = 24, w10 = 110, w2 = 22: t = 12 - 7 = 5.
  EXPECT_EQ(l.horizontal.client, (TLayoutRect{0, 0, 770, 24}));
  EXPECT_EQ(l.horizontal.controls[3], (TLayoutRect{330, 0, 110, 24}));
  // The first value column starts at 110, and the name sits 6 pixels inside it.
  EXPECT_EQ(l.horizontal.controls[7], (TLayoutRect{116, 5, 22, 14}));
  EXPECT_EQ(l.horizontal.controls[13], (TLayoutRect{4, 5, 102, 14}));
  // Column 6 starts at 660; 660 + 22 + 4 = 686 and 110 - 22 - 10 = 78.
  EXPECT_EQ(l.horizontal.controls[19], (TLayoutRect{686, 5, 78, 14}));
  // A strip lower than the text: labels of s - 2 from the top.
  TCoordMetrics low = kMetrics;
  low.stripHeight = 10;
  // Index 8 is the Y name in column 2, so left is 2 * 110 + 6 = 226; height 10 - 2 = 8 and top 5 -
  // 4 = 1.
  EXPECT_EQ(BuildCoordLayouts(low).horizontal.controls[8], (TLayoutRect{226, 1, 22, 8}));
}

TEST_F(CoordStateTest, LabelSetsOnlyWhileTheInputDisplayIsOn) {
  struct Case {
    int set;
    std::vector<std::string> names;
    bool distance;
  };
  const Case cases[] = {{0, {"X", "Y", "Z"}, false}, {1, {"D", "W", "Z"}, false}, {2, {"D", "LW", "BW"}, false}};
  state.SetLabelSet(2);  // refused: the cursor display is on
  EXPECT_EQ(state.LabelSet(), kCoordLabelsCursor);
  // The set is still the cursor's after this call, so the first case counts as a change and is
  // applied.
  state.SetInputDisplay(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    state.SetLabelSet(c.set);
    EXPECT_EQ(state.LabelSet(), c.set);
    EXPECT_EQ((std::vector<std::string>{view.names[0], view.names[1], view.names[2]}), c.names);
    EXPECT_EQ(view.distanceShown, c.distance);
  }
  // No set is chosen here: switching the display off has to restore the names and the distance row
  // by itself.
  state.SetInputDisplay(false);
  EXPECT_EQ(state.LabelSet(), kCoordLabelsCursor);
  EXPECT_EQ((std::vector<std::string>{view.names[0], view.names[1], view.names[2], view.names[3]}),
            (std::vector<std::string>{"X", "Y", "W", "D"}));
  EXPECT_TRUE(view.distanceShown);
}

TEST_F(CoordStateTest, TextsReachTheWindowOnlyWhenTheyChange) {
  // The rows start as "0.0", so the first call is a change and the second, equal one must not
  // reach the log.
  state.SetX("1.00");
  state.SetX("1.00");
  state.SetZHeight("3.00");
  state.SetCoordSysText("SVET");
  state.SetCoordSysText("SVET");
  EXPECT_EQ(view.log, (std::vector<std::string>{"v0=1.00", "v5=3.00", "sys=SVET"}));
  // Switching the strip sends the horizontal table to the view; value 19 stands for the last
  // column.
  state.SetVertical(false);
  EXPECT_EQ(view.client, (TClientSize{770, 24}));
  EXPECT_EQ(view.bounds_[19], (TLayoutRect{686, 5, 78, 14}));
}

TEST_F(CoordStateTest, CursorReadoutTable) {
  TDrawingSettings& s = DrawingSettings();
  // The two reference points lie apart, so the first two cases reach the same difference of 30 and
  // 40 only if the flag picks the right one: 130 - 100 = 30 and 40 - 10 = 30.
  s.SetReal(coord_at::kRelativeOrigin, 100);
  s.SetReal(coord_at::kRelativeOrigin + 4, 200);
  Sys().basePoint[0] = 10;
  Sys().basePoint[1] = 20;
  // The large shift must vanish from the result, since both points pass through the matrix. The
  // scale stays: (13 - 10) * 2 = 6 and (24 - 20) * 2 = 8, a distance of 10.
  TMat4 shift = MakeTranslation(1000, 0, 0);
  ScaleMatrix(shift, 2, 2, 1);
  struct Case {
    const char* name;
    bool origin, sign, user;
    float x, y;
    float dx, dy;  // expected difference
  };
  const Case cases[] = {
      {"last point", false, false, false, 40, 60, 30, 40},
      {"relative origin", true, false, false, 130, 240, 30, 40},
      {"sign, left and below", false, true, false, 7, 16, -3, -4},
      {"no sign flag, unsigned", false, false, false, 7, 16, -3, -4},
      {"user frame scales both", false, false, true, 13, 24, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.SetFlag(coord_at::kRelativeOriginOn, c.origin);
    s.SetFlag(coord_at::kSignFlag, c.sign);
    s.SetFlag(coord_at::kUserCoordinates, c.user);
    // Set for each case, so that the flag alone decides whether the matrix applies.
    CoordReadout().userMatrix = shift;
    const TCursorReadout r = ComputeCursorReadout(MakeVec(c.x, c.y, 0));
    // A minus is expected only with the flag on and a negative difference; the cases with -3 and
    // -4 run both ways.
    EXPECT_EQ(r.x, (c.sign && c.dx < 0 ? "-" : "") + Len(c.dx));
    EXPECT_EQ(r.y, (c.sign && c.dy < 0 ? "-" : "") + Len(c.dy));
    EXPECT_EQ(r.w, Dir(std::atan2(c.dy, c.dx)));
    EXPECT_EQ(r.d, Len(std::hypot(c.dx, c.dy)));
  }
}

TEST_F(CoordStateTest, CursorMovesFillTheRowsAndTheStatusLine) {
  CoordReadout().systemNames = {"SVETOVY-SYSTEM", "UZIVATEL", "", "PROJEKT"};
  Sys().basePoint[0] = Sys().basePoint[1] = 0;
  Cursor(30, 40);
  struct Case {
    std::int16_t system;
    const char* name;
  };
  // The 14-character name is cut to 9. Numbers outside 0..3 go to the nearest end: 9 to the last
  // name and -4 to the first, which is why the status line checked later begins with the first
  // name.
  for (const Case c : {Case{0, "SVETOVY-S"}, Case{1, "UZIVATEL"}, Case{9, "PROJEKT"}, Case{-4, "SVETOVY-S"}}) {
    DrawingSettings().SetCoordinateSystem(c.system);
    ShowCursorCoordinates();
    EXPECT_EQ(state.CoordSysText(), c.name);
  }
  EXPECT_EQ(state.Value(kCoordRowD), Len(50));
  EXPECT_EQ(CoordReadout().statusLine.substr(0, 9), "SVETOVY-S");
  EXPECT_NE(CoordReadout().statusLine.find(Len(50)), std::string::npos);
  // The option off: nothing changes.
  GlobalCommandValues().coordinateDisplay = false;
  // The distance would now be 70, so a value still at 50 shows that the move was ignored.
  Cursor(0, 70);
  ShowCursorCoordinates();
  EXPECT_EQ(state.Value(kCoordRowD), Len(50));
  GlobalCommandValues().coordinateDisplay = true;
}

TEST_F(CoordStateTest, InputDisplayShowsTheKindOfTheStoredMode) {
  Sys().basePoint[0] = Sys().basePoint[1] = Sys().basePoint[2] = 0;
  // The input display takes its height from the working base; at 0 the height difference is 0, and
  // the spherical radius equals the plan distance of 100.
  DrawingSettings().SetDefaultBase(0);
  Cursor(0, 100);
  CoordReadout().inputActive = true;
  struct Case {
    std::int16_t stored;
    int set;
    std::string x, y;
  };
  TShortString right;
  // The cursor lies straight up from the base, so the angle is a quarter turn, built with
  // AppendAngle as the input rows do.
  AppendAngle(right, kShortStringMax, false, std::atan2(1.0, 0.0));
  const Case cases[] = {
      {0, kCoordLabelsCartesian, Len(0), Len(100)},
      {3, kCoordLabelsCylindrical, Len(100), right.Str()},
      {5, kCoordLabelsSpherical, Len(100), right.Str()},
      {200, kCoordLabelsCartesian, Len(0), Len(100)},  // out of range: mode 0
      {-1, kCoordLabelsCartesian, Len(0), Len(100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ViewState().SetShort(coord_at::kInputMode, c.stored);
    ShowCursorCoordinates();
    EXPECT_TRUE(state.InputDisplay());
    EXPECT_EQ(state.LabelSet(), c.set);
    EXPECT_EQ(state.Value(kCoordRowX), c.x);
    EXPECT_EQ(state.Value(kCoordRowY), c.y);
    // Compares through CoordinateInputMode, so the stored 200 and -1 have to give the name of mode
    // 0 as well.
    EXPECT_EQ(state.CoordSysText(), CoordInputModeName(CoordinateInputMode()));
  }
  // One more move without the input flag must bring the cursor labels back.
  CoordReadout().inputActive = false;
  ShowCursorCoordinates();
  EXPECT_FALSE(state.InputDisplay());
  EXPECT_EQ(state.LabelSet(), kCoordLabelsCursor);
}

TEST_F(CoordStateTest, WorkingHeightsGoToTheRowsAndTheInfoLine) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  DrawingSettings().SetDefaultBase(-96);
  DrawingSettings().SetDefaultHeight(3072);
  DrawingSettings().SetFlag(coord_at::kHeightsDisplay, false);
  // With the flag off the call only clears the info line, which gives the first logged entry,
  // "info " with nothing after it.
  ShowCoordinateStatus();
  EXPECT_EQ(state.Value(kCoordRowZBase), "0.0");
  DrawingSettings().SetFlag(coord_at::kHeightsDisplay, true);
  ShowCoordinateStatus();
  // The minus shows although this test never turns the sign flag on, because heights are formatted
  // with the sign forced.
  EXPECT_EQ(state.Value(kCoordRowZBase), "-" + Len(96));
  EXPECT_EQ(state.Value(kCoordRowZHeight), Len(3072));
  ASSERT_EQ(status.calls.size(), 2u);
  EXPECT_EQ(status.calls[0], "info ");
  EXPECT_NE(status.calls[1].find("-" + Len(96) + " / " + Len(3072)), std::string::npos);
}

TEST_F(CoordStateTest, TrackedGridCellsNameANewCellOnce) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  ASSERT_TRUE(AllocSymbolListBuffer());
  // A rectangle of 100 by 100 split into two cells side by side, so x below 50 is cell 0 and x
  // above it cell 1.
  SymbolPreviewGrid() = {MakeVec(0, 0, 0), MakeVec(100, 100, 0), 2, 1};
  SetSymbolListLine(0, "DVERE");
  SetSymbolListLine(1, "OKNO");
  CoordReadout().gridCellTracking = true;
  // The cells come out as 0, 0, 1, 1, 0. Only a change of cell writes the status, hence three
  // messages, and going back to the first cell names it again.
  for (float x : {10.0f, 20.0f, 70.0f, 80.0f, 30.0f}) {
    Cursor(x, 50);
    ShowCursorCoordinates();
  }
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info DVERE", "info OKNO", "info DVERE"}));
  EXPECT_EQ(state.Value(kCoordRowX), "0.0");  // the rows wait while cells are tracked
  FreeSymbolListBuffer();
}

TEST_F(CoordStateTest, PortsServeTheReadoutAndPassTheHintPauseOn) {
  InstallCoordPorts();
  // The value goes through to the port underneath and is read back from there, as the coordinate
  // port stores no pause itself.
  LayerShellPort().SetHintPause(123);
  EXPECT_EQ(LayerShellPort().HintPause(), 123);
  // The test in the port is for above 0, so 0 means off and 3 means on.
  DrawingSettings().SetShort(coord_at::kCoordinateTracking, 0);
  EXPECT_FALSE(ScreenStatusPort().CoordinateDisplayOn());
  DrawingSettings().SetShort(coord_at::kCoordinateTracking, 3);
  EXPECT_TRUE(ScreenStatusPort().CoordinateDisplayOn());
  Cursor(3, 4);
  Sys().basePoint[0] = Sys().basePoint[1] = 0;
  // Fills the rows without a direct call to the readout; differences of 3 and 4 give the distance
  // 5.
  ScreenStatusPort().RefreshStatusPanels();
  EXPECT_EQ(state.Value(kCoordRowD), Len(5));
  // Both ports are still in force here, so removing them leaves the slots on their defaults.
  UninstallCoordPorts();
  EXPECT_TRUE(PortOnDefault<TLayerShellPort>());
  EXPECT_TRUE(PortOnDefault<TScreenStatusPort>());
}

}  // namespace
}  // namespace kv
