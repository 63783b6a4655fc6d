// Diameter and radius dimensions through the engine: the parts each stores, its one undo step and
// closed group, the text placed automatically or by a point with its landing, the radius from the
// far side and its short line, and dimensions without terminators.
#include "annotation/dimensions/round_dimensions.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "annotation/dimensions/angular_dimension.h"
#include "annotation/dimensions/dimension_commands.h"
#include "annotation/testing/dimension_drawing.h"
#include "commands2d/testing/undo_labels.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/view_window.h"
#include "engine/input/key_conversion.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace round_dimensions_test {

double Length(const TEntityRecord& l) { return std::hypot(double{l.pt2.x} - l.pt1.x, double{l.pt2.y} - l.pt1.y); }

class RoundDimensions : public testing::TDimensionDrawing {
 protected:
  // The value texts stored, joined.
  std::string Texts(std::size_t skip) {
    std::string out;
    for (const TEntityRecord& t : Of(TEntityType::chars, skip)) out += std::string(t.txt.View());
    return out;
  }
  // The lines stored after the first `skip` entities that end at the point (within half a unit).
  std::vector<TEntityRecord> LinesAt(const TVec3& point, std::size_t skip = 1) {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& l : Of(TEntityType::line, skip)) {
      for (const TVec3& p : {l.pt1, l.pt2})
        if (std::hypot(double{p.x} - point.x, double{p.y} - point.y) < 0.5) out.push_back(l);
    }
    return out;
  }
  // One unit per pixel divided by the factor, from the origin.
  void Zoom(double factor) {
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(factor);
    UpdateViewWindow();
  }
  bool Asking(std::int16_t mode) { return h.Frames() == std::vector<std::int16_t>{0, mode, 3}; }
};


// A new drawing's diameter text is wider than a circle of radius 300: the text point is asked, at
// 20 degrees. The line through the centre to the leader's end and its landing, the arrows at both
// ends, the centre cross and the value with the diameter sign: one undo step, the group closed
// after its last entity, and one Undo takes it back.
TEST_F(RoundDimensions, ADiameterIsOneUndoStepAndOneClosedGroup) {
  Circle(320, 240, 300);
  h.Point(532, 452);          // on the circle at 45 degrees
  h.Key(testing::kEnterKey);  // the value as offered
  h.Point(320 + 400 * std::cos(0.349f), 240 + 400 * std::sin(0.349f));
  h.Run(kDiameterDimensionMode);
  const std::vector<TEntityRecord> all = Entities();
  EXPECT_EQ(Of(TEntityType::line, 1).size(), 8u);  // line, landing, 2 x 2 arrow strokes, cross
  const std::string texts = Texts(1);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(static_cast<unsigned char>(texts[0]), 176);  // the character message 1317 names
  EXPECT_NE(texts.find("0.476"), std::string::npos);
  EXPECT_TRUE(all.back().last);
  for (std::size_t i = 1; i + 1 < all.size(); ++i) EXPECT_FALSE(all[i].last) << i;
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3304)));
  EXPECT_TRUE(Asking(kDiameterDimensionMode));  // the next circle
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  Undo();
  EXPECT_EQ(Entities().size(), 1u);
}

// The text goes into the middle when the line's gap and the arrows leave room for it; without
// DimAutoTextPlace, or for a text wider than the diameter, the user points where it goes.
TEST_F(RoundDimensions, TheTextGoesInTheMiddleOnlyWhenItFits) {
  struct TCase {
    const char* name;
    float textSize;
    bool autoPlace;
    bool asked;
  };
  const TCase cases[] = {{"fits", 40, true, false}, {"placed by hand", 40, false, true}, {"too wide", 96, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Entities().size();
    S().SetReal(settings_at::kDimTextSize, c.textSize);
    S().SetFlag(settings_at::kDimAutoTextPlace, c.autoPlace);
    Circle(320, 240, 300);
    h.Point(532, 452);
    h.Key(testing::kEnterKey);
    h.Run(kDiameterDimensionMode);
    // Asked for the text point, nothing is stored yet.
    EXPECT_EQ(Entities().size() == before + 1, c.asked);
    if (!c.asked) {
      // Two lines from the text's gap to the circle and an arrow at each end; no centre mark.
      EXPECT_EQ(Of(TEntityType::line, before + 1).size(), 6u);
      EXPECT_EQ(LinesAt(MakeVec(532.13f, 452.13f, 0), before + 1).size(), 3u);
      EXPECT_EQ(LinesAt(MakeVec(107.87f, 27.87f, 0), before + 1).size(), 3u);
      const std::vector<TEntityRecord> texts = Of(TEntityType::chars, before + 1);
      ASSERT_FALSE(texts.empty());
      EXPECT_LT(texts[0].start.x, 320);  // centred on the centre
    }
    h.Key(kKeyCtrlC);
    h.Run();
  }
}

// The leader of a text point within 15 degrees of the horizontal carries the text itself, which
// stands one blank beyond its end; elsewhere a landing of half an arrow length turns it level. Two
// arrows do not fit into a diameter of 200: the leader runs from the circle, one arrow at its start.
TEST_F(RoundDimensions, ALandingOnlyAwayFromTheHorizontal) {
  struct TCase {
    float degrees;
    std::size_t lines;
  };
  for (const TCase c : {TCase{0, 5}, TCase{20, 6}, TCase{160, 6}}) {
    SCOPED_TRACE(c.degrees);
    const std::size_t before = Entities().size();
    Circle(320, 240, 100);
    h.Point(420, 240);
    h.Text("D200");  // the value edited: the first key replaces it
    const float a = c.degrees * Pi / 180;
    h.Point(320 + 250 * std::cos(a), 240 + 250 * std::sin(a));
    h.Key(kBackKey);
    h.Run(kDiameterDimensionMode);
    const std::vector<TEntityRecord> lines = Of(TEntityType::line, before + 1);
    EXPECT_EQ(lines.size(), c.lines);
    const std::vector<TEntityRecord> texts = Of(TEntityType::chars, before + 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].txt.View(), "D200");
    if (c.lines == 5) {
      EXPECT_GT(texts[0].start.x, 320 + 250);  // right of the leader's end
      continue;
    }
    int landings = 0;
    for (const TEntityRecord& l : lines)
      landings += std::fabs(l.pt1.y - l.pt2.y) < 1e-3f && std::fabs(Length(l) - 72) < 0.01 &&
                  std::fabs(l.pt1.y - 240) > 50;  // 0.5 x 96 x 3 / 2, at the leader's end
    EXPECT_EQ(landings, 1);
  }
}

// A pick on the side of a 270 degree arc away from it is dimensioned from the arc's far side through
// the centre; a dimension without DimArrowSize has no terminators.
TEST_F(RoundDimensions, TheRadiusRunsFromTheArcAndTerminatorsFollowTheSize) {
  struct TCase {
    const char* name;
    bool arc;
    float arrowSize;
    std::size_t lines;
  };
  const TCase cases[] = {{"far side", true, 0.5f, 6}, {"no terminators", false, 0, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Entities().size();
    S().SetReal(settings_at::kDimTextSize, 40);
    S().SetReal(settings_at::kDimArrowSize, c.arrowSize);
    if (c.arc)
      Arc(320, 240, 300, Pi / 4, 7 * Pi / 4);
    else
      Circle(320, 240, 300);
    const float a = 7 * Pi / 4 + 0.02f;  // just beyond the arc's end
    h.Point(320 + 300 * std::cos(a), 240 + 300 * std::sin(a));
    h.Key(testing::kEnterKey);
    h.Run(kRadiusDimensionMode);
    EXPECT_EQ(Of(TEntityType::line, before + 1).size(), c.lines);
    const float towards = c.arc ? a - Pi : a;
    const TVec3 onCircle = MakeVec(320 + 300 * std::cos(towards), 240 + 300 * std::sin(towards), 0);
    EXPECT_EQ(LinesAt(onCircle, before + 1).size(), c.arrowSize != 0 ? 3u : 1u);
    // The line from the text to the centre, and the centre cross.
    EXPECT_EQ(LinesAt(MakeVec(320, 240, 0), before + 1).size(), 1u);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3535)));
    h.Key(kKeyCtrlC);
    h.Run();
  }
}

// The short line (Shift+F1, one metre offered) runs that length in from the arc, without the
// centre mark; zoomed far out its two-pixel floor does not carry it past the centre.
TEST_F(RoundDimensions, TheShortRadiusLine) {
  struct TCase {
    double zoom;
    float radius;
    double length;
  };
  for (const TCase c : {TCase{0.1, 2000, 1259.84}, TCase{0.01, 1000, 1000}}) {
    SCOPED_TRACE(c.radius);
    Zoom(c.zoom);
    const std::size_t before = Entities().size();
    const float x = static_cast<float>(3200 / c.zoom / 10), y = static_cast<float>(2400 / c.zoom / 10);
    Arc(x, y, c.radius, -HalfPi, HalfPi);
    Key(11);
    h.Key(testing::kEnterKey);  // the length as offered
    h.Point(x + c.radius, y);
    h.Key(testing::kEnterKey);
    h.Run(kRadiusDimensionMode);
    const std::vector<TEntityRecord> lines = Of(TEntityType::line, before + 1);
    ASSERT_EQ(lines.size(), 3u);  // the line and its arrow
    EXPECT_NEAR(Length(lines[0]), c.length, 0.01);
    EXPECT_NEAR(std::max(lines[0].pt1.x, lines[0].pt2.x), x + c.radius, 0.01);
    TShortString shown;
    AssignMessageText(shown, kShortStringMax, Msg(6509));  // followed by the length
    EXPECT_EQ(h.InfoTexts().back().rfind(std::string(shown.View()), 0), 0u);
    h.Key(kKeyCtrlC);
    h.Run();
  }
}

// F2, F3 and F4 of the dimensioning menu start the angular, diameter and radius dimensions; each
// leaves back to the menu.
TEST_F(RoundDimensions, TheDimensioningMenuStartsThem) {
  const std::pair<int, std::int16_t> keys[] = {
      {2, kAngularDimensionMode}, {3, kDiameterDimensionMode}, {4, kRadiusDimensionMode}};
  h.Run(kDimensioningMenuMode);
  for (const auto& [key, mode] : keys) {
    SCOPED_TRACE(key);
    Key(key);
    h.Run();
    ASSERT_GE(h.Frames().size(), 3u);
    EXPECT_EQ(h.Frames()[2], mode);
    h.Key(kBackKey);
    h.Run();
    const std::vector<std::int16_t> frames = h.Frames();  // the menu asks again
    EXPECT_EQ(frames[1], kDimensioningMenuMode);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), mode), 0);
  }
}

// The gap the dimension line leaves for the text: the box's pair of sides whose crossings lie
// closer; a line level with the box crosses only its upright sides; no crossing pair, no gap (the
// mode then asks where the text goes).
TEST_F(RoundDimensions, TheTextGapOnTheDimensionLine) {
  struct TCase {
    float direction, width;
    bool found;
    TVec3 first;
  };
  S().SetReal(settings_at::kDimTextSize, 10);  // the box 15 above and below the anchor
  S().SetReal(settings_at::kDimTextSlant, 0);
  const TCase cases[] = {
      {0, 40, true, MakeVec(20, 0, 0)},
      {Pi / 4, 40, true, MakeVec(15, 15, 0)},
      {Pi / 4, 20, true, MakeVec(10, 10, 0)},
      {0, INFINITY, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.direction) + " " + ::testing::PrintToString(c.width));
    TVec3 first{}, second{};
    const TVec3 point = MakeVec(100 * std::cos(c.direction), 100 * std::sin(c.direction), 0);
    ASSERT_EQ(FindLineTextGap(point, c.direction, MakeVec(0, 0, 0), c.width, first, second), c.found);
    if (!c.found) continue;
    EXPECT_NEAR(std::max(first.x, second.x), c.first.x, 1e-3);
    EXPECT_NEAR(std::max(first.y, second.y), c.first.y, 1e-3);
    EXPECT_NEAR(first.x + second.x, 0, 1e-3);
    EXPECT_NEAR(first.y + second.y, 0, 1e-3);
  }
}

}  // namespace round_dimensions_test
}  // namespace
}  // namespace kv
