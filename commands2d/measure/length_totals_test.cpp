// Filtered totals of lengths and surfaces: the walk against a small drawing, and the mode through
// the engine.
#include "commands2d/measure/length_totals.h"

#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "commands2d/testing/measure_fixture.h"
#include "database/testing/drawing_dump.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace length_totals_test {

using testing::DumpDrawing;
using testing::FKey;

constexpr double kPi = std::numbers::pi;

// Stops the walk after the given number of polls.
class TStopAfter final : public testing::TPortFake<TBreakPort> {
 public:
  explicit TStopAfter(int polls) : left_(polls) {}
  int CheckBreak() override { return --left_ <= 0 ? kBreakStop : kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }

 private:
  int left_;
};

class LengthTotalsTest : public testing::TMeasureFixture {
 protected:
  // On the first layer: a flat line (colour 1, type 1, width 1) of 500, a rising 3D line (colour 2)
  // of 500 by 100, a circle of radius 100 and height 10 (line type 2), a quarter arc of radius 100
  // (width 3), an open square polyline of side 100 and a closed one, a text; on the second layer a
  // line of 1000.
  void Drawing() {
    Line({0, 0, 0}, {300, 400, 0});
    CurrentEntityStyle().color = 2;
    Line({0, 0, 0}, {300, 400, 100}, TEntityType::line3);
    CurrentEntityStyle().color = 1;
    CurrentEntityStyle().linetype = 2;
    TEntityRecord c;
    InitEntityRecord(c, TEntityType::circle);
    c.Radius = 100;
    c.base = 0;
    c.hite = 10;
    Add(c);
    CurrentEntityStyle().linetype = 1;
    CurrentEntityStyle().width = 3;
    Round(TEntityType::arc, {0, 0, 0}, 100, 0, static_cast<float>(kPi / 2));
    CurrentEntityStyle().width = 1;
    Polyline(Square(0, 0, 100), false);
    Polyline(Square(500, 0, 100), true);
    TEntityRecord t;
    InitEntityRecord(t, TEntityType::chars);
    t.txt = TShortString("TEXT");
    Add(t);
    Line({0, 0, 0}, {1000, 0, 0}, TEntityType::line, 1);
  }
};

TEST_F(LengthTotalsTest, TotalsByCriteriaOnTheCurrentLayerAndOnAll) {
  const auto style = CurrentEntityStyle();
  CurrentEntityStyle().color = 1;
  CurrentEntityStyle().linetype = 1;
  CurrentEntityStyle().width = 1;
  Drawing();
  CurrentEntityStyle() = style;
  const double circle = 2 * kPi * 100, arc = kPi * 50;
  struct TCase {
    const char* name;
    TTotalsCriteria criteria;
    double length, surface;
  };
  const TCase cases[] = {
      {"every line-like entity of the layer", {}, 500 + 500 + circle + arc + 300 + 400, 500 * 100 + circle * 10},
      {"all layers", {.allLayers = true}, 500 + 500 + circle + arc + 300 + 400 + 1000, 500 * 100 + circle * 10},
      {"colour 2", {.byColour = true, .colour = 2}, 500, 500 * 100},
      {"line type 2", {.byLineType = true, .lineType = 2}, circle, circle * 10},
      {"width 3", {.byWidth = true, .width = 3}, arc, 0},
      {"colour 1 and width 1", {.byColour = true, .byWidth = true, .colour = 1, .width = 1},
       500 + circle + 300 + 400, circle * 10},
      {"nothing of colour 9", {.byColour = true, .colour = 9}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLengthTotals t = SumLengthTotals(c.criteria);
    EXPECT_NEAR(t.length, c.length, 1e-2);
    EXPECT_NEAR(t.surface, c.surface, 1);
    EXPECT_EQ(t.counted, c.length > 0);
    EXPECT_FALSE(t.broken);
  }
  TStopAfter stop(2);
  const TLengthTotals partial = SumLengthTotals({});
  EXPECT_TRUE(partial.broken);
  EXPECT_NEAR(partial.length, 1000, 1e-2);
}

TEST_F(LengthTotalsTest, TheModeComputesShowsAndPlacesBothTexts) {
  Line({0, 0, 0}, {300, 400, 100}, TEntityType::line3);
  DrawingSettings().SetCoordinateTracking(5);
  h().Key(FKey(10));
  h().Run(kLengthTotalsMode);
  const std::vector<std::string> infos = h().InfoTexts();
  ASSERT_FALSE(infos.empty());
  EXPECT_NE(infos.back().find(Length(500)), std::string::npos) << infos.back();
  EXPECT_EQ(DrawingSettings().CoordinateTracking(), 0);
  // Both texts, each one undo step, then back to the menu: the tracking word is back.
  h().Keys({FKey(1), FKey(3)});
  h().Point(1000, 0);
  h().Run();
  EXPECT_EQ(DrawingSettings().CoordinateTracking(), 5);
  std::string before = DumpDrawing();
  h().Point(1000, 500);
  h().Run();
  ASSERT_EQ(Texts().size(), 2U);
  EXPECT_EQ(Texts()[0], Length(500));
  ExpectOneUndoStep(before, kPlaceTextLabel);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kLengthTotalsMode, 11, 3}));
  Back(2);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingSettings().CoordinateTracking(), 5);
}

TEST_F(LengthTotalsTest, AWidthFactorOfAHundredthIsRefusedAndZeroTaken) {
  Line({0, 0, 0}, {100, 0, 0});
  DrawingSettings().SetReal(settings_at::kTextAspect, 1);
  h().Keys({FKey(10), FKey(1), FKey(1), FKey(5)});
  h().Text("0.01");
  h().Run(kLengthTotalsMode);
  EXPECT_EQ(DrawingSettings().Real(settings_at::kTextAspect), 1);
  h().Key(FKey(5));
  h().Text("0");
  h().Run();
  EXPECT_EQ(DrawingSettings().Real(settings_at::kTextAspect), 0);
}

TEST_F(LengthTotalsTest, NothingCountedIsSaidAndOffersNoText) {
  h().Key(FKey(10));
  h().Run(kLengthTotalsMode);
  EXPECT_EQ(Shown(31), 1);
  h().Key(FKey(1));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kLengthTotalsMode, 11, 3}));
}

}  // namespace length_totals_test
}  // namespace
}  // namespace kv
