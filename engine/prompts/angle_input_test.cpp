// The angle inputs (modes 14 and 15), the scaled length (mode 257) and the yes/no word (mode 17)
// driven through the engine harness with keys, texts and clicks.
#include "engine/prompts/angle_input.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "engine/ports/seams.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/test_values.h"
#include "foundation/text/angle_format.h"

namespace kv {
namespace {

using testing::kEnterKey;
using testing::kPi;
using testing::TEngineHarness;

constexpr std::int16_t AngleKey(int n) { return FunctionKeyCode(n); }
double RadiansOfDegrees(double degrees) { return degrees * kPi / 180; }
double DegreesOfRadians(double radians) { return radians * 180 / kPi; }
// Two directions' difference the short way round, in degrees.
double TurnDistance(double a, double b) {
  // Both angles are first brought into one turn, and the smaller of d and the rest of the turn is
  // taken. So 359 and 1 degrees lie 2 apart and not 358, and a result that lands just below a full
  // turn still counts as close to 0.
  const double d = std::fabs(NormaliseAngle(a) - NormaliseAngle(b));
  return DegreesOfRadians(std::min(d, 2 * kPi - d));
}

// The blocks are filled by hand: a request operation would aim the parameter pointer away from the
// event that the waiting root reads next.
class AngleInputTest : public ::testing::Test {
 protected:
  // Each test starts in degrees, minutes and seconds with two steps on offer, 30 degrees on key 1
  // and 45 on key 2. The expected sums of the step tests rest on these two values.
  AngleInputTest() {
    DrawingSettings().SetLengthUnitSystem(3);  // metres: expressions are evaluated
    SetUnit(kAngleDegreesMinutesSeconds);
    Sys().angleSteps.count = 2;
    Sys().angleSteps.steps[0] = float(RadiansOfDegrees(30));
    Sys().angleSteps.steps[1] = float(RadiansOfDegrees(45));
  }
  static void SetUnit(std::int16_t unit) { DrawingSettings().SetShort(angle_settings_at::kAngleUnit, unit); }
  static void SetDirections(double zeroDegrees, bool clockwise) {
    DrawingSettings().SetReal(angle_settings_at::kZeroDirection, float(RadiansOfDegrees(zeroDegrees)));
    DrawingSettings().SetFlag(angle_settings_at::kClockwise, clockwise);
  }
  static std::int16_t Unit() { return DrawingSettings().Short(angle_settings_at::kAngleUnit); }

  // Mode 14 on a target of `degrees`.
  void RunField(double degrees, std::uint8_t relative = 0) {
    // The request keeps a pointer to the target, and the mode may still be asking when this
    // function returns. Target and block are therefore members: a local would be gone when the
    // test goes on with h.Run().
    value = float(RadiansOfDegrees(degrees));
    field = TAngleFieldRequest{&value, 10, 0, 0, relative, {}, 0};
    h.Run(kEditAngleMode, &field);
  }
  // Mode 15 on a target of `degrees`.
  void RunAngle(double degrees, std::initializer_list<std::int16_t> keys, std::uint8_t relative = 0,
                std::uint8_t pointAllowed = 0) {
    value = float(RadiansOfDegrees(degrees));
    angle = TAngleRequest{&value, 0, 10, relative, 0, {}, 0, pointAllowed};
    // The keys are queued before the run, so one call can take the mode from its start to its end.
    // With no key and no text queued it is left asking, and the test can look at what is shown
    // before it goes on.
    h.Keys(keys);
    h.Run(kGetAngleMode, &angle);
  }
  bool Asking(std::int16_t mode) const {
    // The whole stack is searched and not just its top, because a mode that waits for an inner
    // input has that input's frame above its own.
    const std::vector<std::int16_t> frames = h.Frames();
    return std::find(frames.begin(), frames.end(), mode) != frames.end();
  }
  // Only the root's frame 0 is left, so the mode and every input it started have ended.
  bool Done() const { return h.Frames() == std::vector<std::int16_t>{0}; }

  TEngineHarness h;
  float value = 0;
  TAngleFieldRequest field;
  TAngleRequest angle;
};

TEST_F(AngleInputTest, TypedAnglesInEveryUnit) {
  // Bearings (unit 1) count from north through west: N is 0, W 90, S 180, and S30.0.0E is 180 + 30
  // = 210. In unit 2 a typed 90.0.0 is the direction 0, and in unit 5 a quarter turn is 100.
  const struct {
    std::int16_t unit;
    const char* typed;
    double degrees;
  } cases[] = {
      {0, "30.30.0", 30.5},  {1, "N", 0},   {1, "W", 90},      {1, "S", 180},  {1, "N30.0.0W", 30},
      {1, "S30.0.0E", 210},  {2, "90.0.0", 0}, {3, "30", 30},  {4, "1", DegreesOfRadians(1)}, {5, "100", 90},
      {3, "=30+15", 45},  // an expression shown as its angle, taken with a second Enter
  };
  for (const auto& c : cases) {
    SetUnit(c.unit);
    h.Text(c.typed);
    if (c.typed[0] == '=') h.Key(kEnterKey);
    // No case expects 7 degrees, so a field that ends without storing its answer fails the
    // comparison below.
    RunField(7);
    EXPECT_TRUE(Done()) << c.typed;
    EXPECT_EQ(field.resultKind, kInputDone) << c.typed;
    EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(c.degrees)), 0, 1e-4) << c.typed << " in unit " << c.unit;
  }
}

TEST_F(AngleInputTest, TheFieldShowsItsTargetAndRefusesWhatDoesNotRead) {
  RunField(30.5);
  EXPECT_EQ(testing::ShownInputField(h), "30.30.0");

  // Minutes of 60: message 104, and the field asks again.
  h.ClearShown();
  h.Text("30.60.0");
  h.Run();
  EXPECT_TRUE(Asking(kEditAngleMode));
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{104}"}));
  // Eleven characters are too many for the field of ten.
  h.Text("30.30.30.30");
  h.Run();
  EXPECT_EQ(h.InfoTexts().back(), "{2169}");
  // The two refused texts did not end the mode, so this text answers the same field that was
  // started on 30.5.
  h.Text("12.0.0");
  h.Run();
  EXPECT_TRUE(Done());
  EXPECT_NEAR(DegreesOfRadians(value), 12, 1e-4);

  // A key ends the field and is handed back with the value as it was.
  h.Key(AngleKey(5));
  RunField(20);
  EXPECT_TRUE(Done());
  // The kind tells the caller that a key and not a text ended the field; endKey then says which
  // key.
  EXPECT_EQ(field.resultKind, kInputKeyEnded);
  EXPECT_EQ(field.endKey, AngleKey(5));
  EXPECT_NEAR(DegreesOfRadians(value), 20, 1e-4);
}

TEST_F(AngleInputTest, StepsSignZeroAndTheWrapOfOneTurn) {
  SetUnit(kAngleDecimalDegrees);
  // The sign key works on the steps after it, not on the sum so far: 45 first, then the sign, then
  // 30 gives 45 - 30 = 15. Nine steps of 45 make 405, which is one turn and 45.
  const struct {
    const char* name;
    std::initializer_list<std::int16_t> keys;
    double degrees;
    std::int16_t endKey;
  } cases[] = {
      {"the first step replaces the value", {AngleKey(1), kEnterKey}, 30, kEnterKey},
      {"steps add up", {AngleKey(1), AngleKey(2), kEnterKey}, 75, kEnterKey},
      {"the sign turns the next steps", {AngleKey(2), AngleKey(18), AngleKey(1), kEnterKey}, 15, kEnterKey},
      {"zero", {AngleKey(19), kEnterKey}, 0, kEnterKey},
      {"nine steps of 45 wrap past one turn",
       {AngleKey(2), AngleKey(2), AngleKey(2), AngleKey(2), AngleKey(2), AngleKey(2), AngleKey(2), AngleKey(2),
        AngleKey(2), kEnterKey},
       45, kEnterKey},
      {"the back key leaves with the value", {AngleKey(2), kBackKey}, 45, kBackKey},
  };
  for (const auto& c : cases) {
    // The start of 100 is in none of the expected results. If the first step were added to it, the
    // first case would give 130 and not 30.
    RunAngle(100, c.keys);
    EXPECT_TRUE(Done()) << c.name;
    EXPECT_EQ(angle.endKey, c.endKey) << c.name;
    EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(c.degrees)), 0, 1e-3) << c.name;
  }
}

// Confirming what the field shows gives back the direction it started with, in every unit, with a
// zero direction and either way of counting; a typed direction counts from the zero direction.
TEST_F(AngleInputTest, DirectionsCountFromTheZeroDirection) {
  for (std::int16_t unit = 0; unit <= 5; ++unit) {
    for (const bool clockwise : {false, true}) {
      SetUnit(unit);
      SetDirections(30, clockwise);
      RunAngle(100, {kEnterKey});
      ASSERT_TRUE(Done());
      // Rounding to three decimals can move a radian value by 0.0005, which is about 0.029
      // degrees, so radians need a wider tolerance than the other units.
      const double precision = unit == kAngleRadians ? 0.03 : 1e-3;  // three decimals of a radian
      EXPECT_LE(TurnDistance(value, RadiansOfDegrees(100)), precision) << "unit " << unit << " clockwise " << clockwise;
    }
  }
  SetUnit(kAngleDecimalDegrees);
  // The round trip above would also pass if the zero direction were ignored both ways, so typed
  // values are checked too. With zero at 90 degrees, a typed 45 is 90 - 45 = 45 when counted
  // clockwise and 90 + 45 = 135 otherwise.
  SetDirections(90, true);
  h.Text("45");
  RunAngle(0, {});
  EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(45)), 0, 1e-3) << "45 clockwise from north";
  SetDirections(90, false);
  h.Text("45");
  RunAngle(0, {});
  EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(135)), 0, 1e-3) << "45 counter-clockwise from north";
}

TEST_F(AngleInputTest, ARotationInBearingsIsAskedInDegreesAndTheUnitComesBack) {
  SetUnit(kAngleBearing);
  // The last argument marks the value as a turn and not a direction. A compass bearing cannot
  // express a turn, so the mode asks for it in degrees, minutes and seconds.
  RunAngle(30, {}, 1);
  // The mode changes the drawing's own unit setting while it asks. Every way out must put it back,
  // or the drawing would go on showing its angles in the wrong unit.
  EXPECT_EQ(Unit(), kAngleDegreesMinutesSeconds) << "while it asks";
  EXPECT_EQ(testing::ShownInputField(h), "30.0.0");
  h.Key(kEnterKey);
  h.Run();
  EXPECT_TRUE(Done());
  EXPECT_EQ(Unit(), kAngleBearing);
  EXPECT_NEAR(DegreesOfRadians(value), 30, 1e-4);

  // An abort brings the unit back too.
  SetUnit(kAngleAzimuth);
  RunAngle(30, {}, 1);
  ASSERT_EQ(Unit(), kAngleDegreesMinutesSeconds);
  // The reset key ends the mode without an answer, so the unit has to be restored on this path as
  // well as after Enter.
  ASSERT_TRUE(h.Buffer({kResetKey}));
  h.Run();
  EXPECT_TRUE(Done());
  EXPECT_EQ(Unit(), kAngleAzimuth);
}

TEST_F(AngleInputTest, AnglesThatAreNoNumbersOrFarBeyondATurnEnd) {
  SetUnit(kAngleDecimalDegrees);
  // These starts are in radians. 1e30 still fits a float, but a single turn is far below its
  // precision there, so a wrap that took off one turn at a time would never end. Done() shows that
  // the mode gets through.
  for (const double start : {1e30, -1e30, testing::kNaNDouble, testing::kInfDouble}) {
    RunAngle(DegreesOfRadians(start), {kEnterKey});
    EXPECT_TRUE(Done()) << start;
    EXPECT_TRUE(std::isfinite(value)) << start;
    // The first step replaces the unusable start, so two steps of 45 give 90 whatever the value
    // was before.
    RunAngle(DegreesOfRadians(start), {AngleKey(2), AngleKey(2), kEnterKey});
    EXPECT_TRUE(Done()) << start;
    EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(90)), 0, 1e-3) << start;
  }
}

TEST_F(AngleInputTest, AnAngleMeasuredOffALine) {
  TEntityRecord line = testing::TDrawingFixture::Line(0, 0);
  // The line now runs at 45 degrees through 50, 50, the place where the test points at it.
  line.pt2 = {100, 100, 0};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[1]));
  SetUnit(kAngleDecimalDegrees);

  // Key 17 starts the measuring: mode 3 asks for the line while mode 15 waits below it.
  RunAngle(0, {AngleKey(17)});
  EXPECT_TRUE(Asking(3));
  h.Point(50, 50);
  h.Run();
  EXPECT_EQ(h.Frames().back(), 2) << "the measured angle offered";
  EXPECT_NE(testing::ShownInputField(h).find("{842}"), std::string::npos);
  // Key 3 turns the offered 45 into -45 and key 1 brings 45 back. The back key then hands the
  // angle to the field of mode 15, where Enter confirms it.
  h.Keys({AngleKey(3), AngleKey(1), kBackKey, kEnterKey});
  h.Run();
  EXPECT_TRUE(Done());
  EXPECT_NEAR(DegreesOfRadians(value), 45, 1e-3);

  // Its turns: negated, and the complements to a right and a straight angle.
  const struct {
    // From the measured 45 these give -45, 90 - 45 = 45 and 180 - 45 = 135.
    std::int16_t key;
    double degrees;
  } turns[] = {{AngleKey(3), -45}, {AngleKey(4), 45}, {AngleKey(5), 135}};
  for (const auto& t : turns) {
    RunAngle(0, {AngleKey(17)});
    h.Point(50, 50);
    h.Keys({t.key, kBackKey, kEnterKey});
    h.Run();
    EXPECT_TRUE(Done()) << t.key;
    EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(t.degrees)), 0, 1e-3) << t.key;
  }
}

TEST_F(AngleInputTest, AnAngleBetweenTwoPointsAndWhatIsNoLine) {
  SetUnit(kAngleDecimalDegrees);
  // Key 1 after key 17 asks for two points in place of a line.
  RunAngle(0, {AngleKey(17), AngleKey(1)});
  h.Point(10, 10);
  h.Point(10 - 100, 10 + 100 * std::tan(RadiansOfDegrees(30)));  // the fold keeps the angle within a half turn
  h.Keys({kBackKey, kEnterKey});
  h.Run();
  EXPECT_TRUE(Done());
  // The second point lies 100 to the left of the first and about 57.7 above it, a direction of 150
  // degrees. Folded by a half turn that is -30.
  EXPECT_NEAR(TurnDistance(value, RadiansOfDegrees(-30)), 0, 1e-2);
  EXPECT_EQ(Sys().lineFromBase, 0) << "the rubber line from the first point is gone";

  // A polygon is no line: message 513, and the pointing goes on.
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(4, 300);
  ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), h.layers[0]));
  h.ClearShown();
  RunAngle(0, {AngleKey(17)});
  h.Point(301, 1);
  h.Run();
  EXPECT_EQ(h.InfoTexts().back(), "{513}");
  EXPECT_TRUE(Asking(3));
  // The first back key leaves the pointing, the second leaves the angle input itself.
  h.Keys({kBackKey, kBackKey});
  h.Run();
  EXPECT_TRUE(Done());
}

TEST_F(AngleInputTest, APointAnswersOnlyWhereTheCallerAllowsIt) {
  RunAngle(10, {}, 0, 1);
  h.Point(40, 50);
  h.Run();
  ASSERT_TRUE(Done());
  EXPECT_EQ(angle.pointGiven, 1);
  EXPECT_EQ(angle.point[0], 40);
  EXPECT_EQ(angle.point[1], 50);

  RunAngle(10, {}, 0, 0);
  h.Point(40, 50);
  h.Run();
  // Without the caller's permission the click neither answers nor ends the input, so a key is
  // needed to leave it.
  EXPECT_TRUE(Asking(kGetAngleMode));
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(angle.pointGiven, 0);
}

// ---- Mode 257 -----------------------------------------------------------------------------------

TEST_F(AngleInputTest, ALengthAtThePlotScale) {
  // One unit of a stored length is 0.79375 mm, so a millimetre is about 1.26 units. Dividing a
  // stored value by this gives millimetres.
  constexpr double kMillimetre = 1 / 0.79375;
  DefaultZoomTable(ZoomTable());
  int step = 0;
  // The step is looked up by its scale, so the test does not depend on where the default table
  // keeps 1:100.
  for (int n = 1; n <= kZoomSteps; ++n)
    if (ZoomTable().InverseScale(n) == 100) step = n;
  ASSERT_GT(step, 0);
  // The neighbouring step gets an inverse scale of 0, which makes PlotScaleFactor return 0 for it.
  ZoomTable().SetInverseScale(step + 1, 0);

  // A typed 0.5 is half a metre, 500 mm. At 1:100 that is 5 mm on paper; wherever no factor
  // applies, the full 500 is stored.
  const struct {
    const char* name;
    std::int16_t index;
    std::uint8_t plotScale;
    const char* typed;
    double millimetres;
  } cases[] = {
      {"1:100: 0.5 m typed is 5 mm on paper", std::int16_t(step), 1, "0.5", 5},
      {"the answer is never negative", std::int16_t(step), 1, "-0.5", 5},
      {"without the plot-scale byte", std::int16_t(step), 0, "0.5", 500},
      {"a step of scale 0", std::int16_t(step + 1), 1, "0.5", 500},
      {"an index outside the table", 99, 1, "0.5", 500},
      {"an index below it", -3, 1, "0.5", 500},
  };
  for (const auto& c : cases) {
    DrawingSettings().SetShort(settings_at::kPlotScaleIndex, c.index);
    value = float(2.5 * kMillimetre);
    TScaledLengthRequest block{&value, 0, c.plotScale};
    h.Text(c.typed);
    h.Run(kScaledLengthMode, &block);
    EXPECT_TRUE(Done()) << c.name;
    EXPECT_NEAR(value / kMillimetre, c.millimetres, 1e-3) << c.name;
  }
  // What is offered: the paper length at the scale.
  DrawingSettings().SetShort(settings_at::kPlotScaleIndex, std::int16_t(step));
  value = float(2.5 * kMillimetre);
  TScaledLengthRequest block{&value, 0, 1};
  h.Run(kScaledLengthMode, &block);
  // 2.5 mm on paper times 100 is 250 mm, shown as 0.25 m. Enter on it divides by 100 again and
  // gives back 2.5 mm.
  EXPECT_EQ(testing::ShownInputField(h), "0.25");
  h.Key(kEnterKey);
  h.Run();
  EXPECT_NEAR(value / kMillimetre, 2.5, 1e-3);
}

// ---- Mode 17 ------------------------------------------------------------------------------------

TEST_F(AngleInputTest, YesOrNoAsExactWords) {
  // Only the two answer words get a real text; the other messages still come back as their number
  // in braces.
  Hooks().messageText = [](int n) -> std::string {
    if (n == 2137) return "ANO";
    if (n == 2138) return "NE";
    return "{" + std::to_string(n) + "}";
  };
  const struct {
    std::uint8_t start;
    std::vector<const char*> typed;
    std::uint8_t answer;
  } cases[] = {
      {0, {"ANO"}, 1},
      {1, {"NE"}, 0},
      {1, {""}, 1},                 // Enter on the word shown
      {0, {"AN", "ano", "ANO"}, 1},  // a prefix or another case asks again
  };
  for (const auto& c : cases) {
    std::uint8_t target = c.start;
    TYesNoWordRequest block{&target, 9, 0};
    // All texts are queued before the run, so the refused ones are used up one after another while
    // the same question goes on.
    for (const char* t : c.typed) h.Text(t);
    h.Run(kYesNoWordMode, &block);
    EXPECT_TRUE(Done()) << c.typed.back();
    EXPECT_EQ(block.resultKind, kInputDone);
    EXPECT_EQ(target, c.answer) << c.typed.back();
  }
  std::uint8_t target = 1;
  TYesNoWordRequest block{&target, 9, 0};
  // The text is left without its Enter, so NE still stands in the line when key 2 ends the field.
  // The target must stay 1 even though a valid no was typed.
  h.Text("NE", false);
  h.Key(AngleKey(2));
  h.Run(kYesNoWordMode, &block);
  EXPECT_EQ(block.resultKind, kInputKeyEnded);
  EXPECT_EQ(block.endKey, AngleKey(2));
  EXPECT_EQ(target, 1) << "another key keeps the answer as it was";
}

}  // namespace
}  // namespace kv
