// The dimension position inputs (315, 316) with their echoes, and the dimension parameter menus
// (305-308), through the engine.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "annotation/dimensions/dimension_inputs.h"
#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/feedback/cursor.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_modes_test {

using TLines = std::vector<testing::FakeEchoDraw::TLine>;

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }

// The members are built before the constructor body runs, so the settings of a new drawing go in
// last, once the harness and the fake screen exist. A test that needs other values sets them after
// that, before it starts its mode.
class DimensionModes : public ::testing::Test {
 protected:
  DimensionModes() { testing::UseNewDrawingSettings(); }
  TDrawingSettings& S() { return DrawingSettings(); }
  float Real(int at) { return S().Real(at); }

  // What the echo leaves on the screen drawn once at the point.
  TLines EchoAt(const TVec3& p) {
    // Lines left by an earlier echo would be counted with the new ones, so the record is emptied
    // before the single drawing.
    screen.xorLines.clear();
    DrawRubberBand(p, true);
    TLines lines;
    // Rounding to three decimals lets the float results be compared exactly with whole numbers,
    // and adding 0.0 turns a negative zero into a plain one.
    const auto round = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
    for (const auto& [x1, y1, x2, y2] : screen.Shown()) lines.push_back(L(round(x1), round(y1), round(x2), round(y2)));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // The end with the smaller x, or the smaller y when the x are equal, comes first, so the
  // direction in which a line was drawn does not matter: L(140, 110, 100, 110) gives (100, 110,
  // 140, 110).
  static testing::FakeEchoDraw::TLine L(double x1, double y1, double x2, double y2) {
    if (std::make_pair(x2, y2) < std::make_pair(x1, y1)) return {x2, y2, x1, y1};
    return {x1, y1, x2, y2};
  }
  // Expected lines pass through the same end order and sorting as EchoAt gives the drawn ones, so
  // a test may list them in any order.
  static TLines Sorted(TLines lines) {
    for (auto& l : lines) l = L(std::get<0>(l), std::get<1>(l), std::get<2>(l), std::get<3>(l));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // Takes the number of a function key; other keys go to h.Key directly with their own code.
  void Key(int n) { h.Key(FunctionKeyCode(n)); }
  bool Labelled(int n) { return GetKey(n)->set; }
  // Key n carries the label of message m.
  bool LabelIs(int n, std::int16_t m) {
    // A menu label holds only kMenuKeyLabelLength characters, so the message is cut to that length
    // before comparing. An unset key fails first, whatever text its label still holds.
    return Labelled(n) && GetKey(n)->label.View() == MessageText(m).substr(0, kMenuKeyLabelLength);
  }

  testing::TAnnotationHarness h;
  testing::FakeEchoDraw screen;
};

// With a slant of 0 the parallelogram is a rectangle: the requested width 40 and the text size 10
// put its corners at (100, 100) and (140, 110). The first run stops at the question, which lets
// the echo be looked at before the point is given.
TEST_F(DimensionModes, TextBoxIsTheSlantedParallelogram) {
  S().SetReal(settings_at::kDimTextSize, 10);
  S().SetReal(settings_at::kDimTextSlant, 0);
  TRubberBandPointRequest block;
  block.width = 40;
  h.Run(kTextPositionInputMode, &block);
  EXPECT_EQ(Sys().echoKind, kEchoTextBox);
  EXPECT_EQ(EchoAt(V(100, 100)),
            Sorted({L(100, 100, 140, 100), L(140, 100, 140, 110), L(140, 110, 100, 110), L(100, 110, 100, 100)}));
  h.Point(120, 130);
  h.Run();
  // Only the root frame is left, so the input mode has ended by itself after one point.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(block.key, 0);
  EXPECT_EQ(block.resultKind, 0);
  EXPECT_EQ(block.point[0], Sys().currentPoint[0]);
  EXPECT_EQ(block.point[1], Sys().currentPoint[1]);
  EXPECT_EQ(Sys().echoKind, 0);
}

// Limits with unequal tolerances take two lines of text, so size and aspect are doubled while the
// position is asked. Each way of ending, the cancel included, must put back 10 and 0.5.
TEST_F(DimensionModes, UnequalLimitsDoubleTheTextWhileAsking) {
  struct TCase {
    const char* name;
    float minus;
    int end;  // 0 a point, 1 a key, 2 a cancel
    float during;
  };
  const TCase cases[] = {
      {"point", 5, 0, 20}, {"key", 5, 1, 20}, {"cancel", 5, 2, 20}, {"equal", 10, 0, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    S().SetFlag(settings_at::kDimLimits, true);
    S().SetReal(settings_at::kDimTolPlus, 10);
    S().SetReal(settings_at::kDimTolMinus, c.minus);
    S().SetReal(settings_at::kDimTextSize, 10);
    S().SetReal(settings_at::kDimTextAspect, 0.5f);
    TRubberBandPointRequest block;
    block.width = 40;
    h.Run(kTextPositionInputMode, &block);
    EXPECT_EQ(Real(settings_at::kDimTextSize), c.during);
    // Dividing by 20 gives the expected aspect in both situations: 20 / 20 = 1 when doubled from
    // 0.5, and 10 / 20 = 0.5 when the equal tolerances leave it alone.
    EXPECT_EQ(Real(settings_at::kDimTextAspect), c.during / 20);
    if (c.end == 0) h.Point(50, 50);
    else if (c.end == 1) h.Key(kBackKey);
    else h.Key(kKeyCtrlC);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(Real(settings_at::kDimTextSize), 10);
    EXPECT_EQ(Real(settings_at::kDimTextAspect), 0.5f);
    // Only the key case looks at the block; the other endings are checked by the restored settings
    // alone.
    if (c.end == 1) {
      EXPECT_EQ(block.resultKind, 2);
      EXPECT_EQ(block.key, kBackKey);
    }
  }
}

TEST_F(DimensionModes, DimensionLineInputShowsTheDimensionAndHandsBackAKey) {
  S().SetShort(settings_at::kDimDirection, 0);
  S().SetFlag(settings_at::kDimBaselineAuto, false);
  TRubberBandBoxRequest block;
  block.p2[0] = 100;
  block.p2[1] = 20;
  h.Run(kDimensionLinePositionInputMode, &block);
  EXPECT_EQ(Sys().echoKind, kEchoLinearDimension);
  // Gaps 192 and overhang 96 of a new drawing, the line horizontal through the cursor.
  EXPECT_EQ(EchoAt(V(50, 500)), Sorted({L(0, 500, 100, 500), L(0, 192, 0, 596), L(100, 212, 100, 596)}));
  S().SetFlag(settings_at::kDimBaselineAuto, true);  // the line goes to the increment: 768 above p2
  // The cursor's y of 500 now only tells the side. The line lies at 20 + 768 = 788, and the
  // extension lines end 96 beyond it at 884, while their starts at 192 and 212 stay as they were.
  EXPECT_EQ(EchoAt(V(50, 500)), Sorted({L(0, 788, 100, 788), L(0, 192, 0, 884), L(100, 212, 100, 884)}));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(block.resultKind, 2);
  EXPECT_EQ(block.key, kBackKey);
}

// Only the coordinate across the dimension line may move; the other keeps the cursor's value. For
// direction 1 the cursor at x 100 is right of both points, so x becomes 50 + 10 = 60 and y stays
// 7.
TEST_F(DimensionModes, IncrementPlacementByDirection) {
  struct TCase {
    std::int16_t direction;
    TVec3 p1, p2, cursor, want;
  };
  S().SetReal(settings_at::kDimBaselineIncrement, 10);
  S().SetReal(settings_at::kDimDirectionAngle, 0);
  const TCase cases[] = {
      {0, V(0, 0), V(50, 20), V(10, 100), V(10, 30)},   // above: from the higher point
      {0, V(0, 0), V(50, 20), V(10, -100), V(10, -10)}, // below: from the lower one
      {0, V(0, 5), V(50, 5), V(10, -100), V(10, -5)},   // level: p1
      {1, V(0, 0), V(50, 20), V(100, 7), V(60, 7)},
      {2, V(0, 0), V(100, 0), V(30, 40), V(30, 10)},
      {3, V(0, 0), V(100, 50), V(30, -40), V(30, -10)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.direction);
    S().SetShort(settings_at::kDimDirection, c.direction);
    // The function changes the point it is given, so it works on a copy of the case's cursor.
    TVec3 p = c.cursor;
    PlaceDimensionLineAtIncrement(c.p1, c.p2, p);
    EXPECT_NEAR(p.x, c.want.x, 1e-4);
    EXPECT_NEAR(p.y, c.want.y, 1e-4);
  }
}

// The echo kind and base point are set by hand, without a mode. A tolerance of 5 gives a rectangle
// from y -5 to y 5 around the line; at 0 its long sides would coincide, and a single line is drawn
// instead.
TEST_F(DimensionModes, ChainBandAroundTheLineOrTheLineAlone) {
  Sys().basePoint[0] = Sys().basePoint[1] = 0;
  Sys().echoKind = kEchoChainBand;
  S().SetReal(settings_at::kDimChainTolerance, 5);
  EXPECT_EQ(EchoAt(V(100, 0)), Sorted({L(0, 5, 100, 5), L(100, 5, 100, -5), L(100, -5, 0, -5), L(0, -5, 0, 5)}));
  S().SetReal(settings_at::kDimChainTolerance, 0);
  EXPECT_EQ(EchoAt(V(100, 0)), (TLines{L(0, 0, 100, 0)}));
  // No mode runs here that would end the echo, so the test switches it off itself.
  Sys().echoKind = 0;
}

// ---- The parameter menus -------------------------------------------------------------------------

TEST_F(DimensionModes, AngularTextParametersOfferOnlyTheTextValuesAndColour) {
  TMode305Request block;
  block.word = kAngularDimensionKind;
  h.Run(kDimensionTextParametersMode, &block);
  for (int n : {6, 7, 8, 9, 10, 11}) EXPECT_FALSE(Labelled(n)) << n;
  EXPECT_TRUE(Labelled(12));
  // The flag is compared with its own earlier value, so the test does not depend on what a new
  // drawing starts with. F6 belongs to other kinds and must change nothing here.
  const bool inside = S().Flag(settings_at::kDimTextInsideHorizontal);
  Key(6);
  h.Run();
  EXPECT_EQ(S().Flag(settings_at::kDimTextInsideHorizontal), inside);
  Key(2);
  h.Text("4");
  h.Run();
  EXPECT_EQ(S().Short(settings_at::kDimTextWeight), 4);
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// The cases share one run of the mode and depend on their order: 0.03 lies under the limit of
// about 0.0316, so the 0.5 stored by the case before it must survive. The sign does not count,
// hence -0.5 is taken.
TEST_F(DimensionModes, AspectsTooCloseToZeroAreRefused) {
  TMode305Request block;
  block.word = kLinearDimensionKind;
  h.Run(kDimensionTextParametersMode, &block);
  struct TCase {
    const char* typed;
    float want;
  };
  const TCase cases[] = {{"0.5", 0.5f}, {"0.03", 0.5f}, {"0.032", 0.032f}, {"0", 0}, {"-0.5", -0.5f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Key(4);
    h.Text(c.typed);
    h.Run();
    EXPECT_FLOAT_EQ(Real(settings_at::kDimTextAspect), c.want);
  }
  Key(20);
  h.Run();
}

TEST_F(DimensionModes, LineParametersIncrementTolerancesAndLimits) {
  TMode306Request block;
  block.word = kLinearDimensionKind;
  h.Run(kDimensionLineParametersMode, &block);
  Key(6);
  h.Text("-500");
  h.Run();
  EXPECT_NEAR(Real(settings_at::kDimBaselineIncrement), 500 * 1259.8425, 0.1);  // metres, made positive
  // Taking an increment can switch this flag off but not on, so it must already be on in a new
  // drawing.
  EXPECT_TRUE(S().Flag(settings_at::kDimBaselineAuto));
  const float stored = Real(settings_at::kDimBaselineIncrement);
  Key(6);
  h.Text("0");
  h.Run();
  EXPECT_EQ(Real(settings_at::kDimBaselineIncrement), 0);
  EXPECT_FALSE(S().Flag(settings_at::kDimBaselineAuto));
  EXPECT_GT(stored, 0);

  EXPECT_FALSE(Labelled(16));  // neither tolerances nor limits: no values to ask
  Key(15);
  h.Run();
  EXPECT_TRUE(S().Flag(settings_at::kDimTolerance));
  EXPECT_TRUE(LabelIs(16, Msg(3558)));
  EXPECT_TRUE(LabelIs(17, Msg(3559)));
  // F14 is pressed while tolerances are on: limits replace them, and keys 16 and 17 change their
  // labels. F15 then goes the other way.
  Key(14);
  h.Run();
  EXPECT_TRUE(S().Flag(settings_at::kDimLimits));
  EXPECT_FALSE(S().Flag(settings_at::kDimTolerance));
  EXPECT_TRUE(LabelIs(16, Msg(3920)));
  EXPECT_TRUE(LabelIs(17, Msg(3921)));
  Key(15);
  h.Run();
  EXPECT_FALSE(S().Flag(settings_at::kDimLimits));
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// The typed 2 degrees are stored as about 0.0349 radians in the angular setting, and the linear
// tolerance keeps its 7.
TEST_F(DimensionModes, AngularTolerancesAreAngles) {
  S().SetFlag(settings_at::kDimTolerance, true);
  S().SetReal(settings_at::kDimTolPlus, 7);
  TMode306Request block;
  block.word = kAngularDimensionKind;
  h.Run(kDimensionLineParametersMode, &block);
  Key(16);
  h.Text("2");
  h.Run();
  EXPECT_NEAR(Real(settings_at::kDimAngleTolPlus), 2 * Pi / 180, 1e-5);
  EXPECT_EQ(Real(settings_at::kDimTolPlus), 7);
  Key(20);
  h.Run();
}

TEST_F(DimensionModes, ThirdTerminatorKindLeavesF6Inert) {
  TMode307Request block;
  block.word = kLinearDimensionKind;
  h.Run(kDimensionArrowParametersMode, &block);
  EXPECT_TRUE(Labelled(6));
  Key(3);
  h.Run();
  EXPECT_EQ(S().Short(settings_at::kDimTickKind), 2);
  EXPECT_FALSE(Labelled(6));
  // Both keys wait for one run. F6 goes straight back to the menu for this kind, so F20 reaches
  // the menu and ends the mode.
  Key(6);
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(DimensionModes, ChainSearchSwitchesExcludeEachOther) {
  h.Run(kDimensionChainParametersMode);
  // If both start off, the keys leave outer, points, outer, none, points, none switched on. The
  // sequence covers switching over as well as switching the same one off.
  for (int n : {4, 5, 4, 4, 5, 5}) {
    Key(n);
    h.Run();
    EXPECT_FALSE(S().Flag(settings_at::kDimChainOuterOnly) && S().Flag(settings_at::kDimChainIgnorePoints));
  }
  Key(1);
  h.Run();
  EXPECT_EQ(S().Short(settings_at::kDimChainKind), 0);
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace dimension_modes_test
}  // namespace
}  // namespace kv
