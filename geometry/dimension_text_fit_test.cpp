#include "geometry/dimension_text_fit.h"

#include <gtest/gtest.h>

#include <limits>

#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

// A text 10 high between (0, 0) and (100, 0) with arrows of 1 x 3 text sizes: a mark takes 30.
TDimensionFitStyle Arrows() {
  TDimensionFitStyle style;
  style.dmtxtsz = 10;
  style.dmarrsz = 1;
  style.arratio = 3;
  style.dmtic = 0;
  return style;
}

constexpr TVec3 kFirst{0, 0, 0};
constexpr TVec3 kSecond{100, 0, 0};

TEST(DimensionTextFit, FootprintOfATextAlongAndAcrossTheLine) {
  TDimensionTextFit fit;
  // Along the line the upright sides of the box cut it: the footprint is the text's length.
  EXPECT_TRUE(FitDimensionText(Arrows(), 100, 1, 2, kSecond, kFirst, 0, 0, 40, fit));
  EXPECT_THAT(fit.nearFoot, VecNear(TVec3{30, 0, 0}, 1e-4f));
  EXPECT_THAT(fit.farFoot, VecNear(TVec3{70, 0, 0}, 1e-4f));
  EXPECT_FLOAT_EQ(fit.markLength, 30);
  EXPECT_FLOAT_EQ(fit.neededLength, 40 + 30 + 4);
  EXPECT_THAT(fit.middle, VecNear(TVec3{50, 0, 0}, 1e-4f));
  EXPECT_THAT(fit.insertion, VecNear(TVec3{30, -5, 0}, 1e-4f));  // half a text height below

  // Across the line it takes one and a half text sizes to each side of its middle line.
  EXPECT_TRUE(FitDimensionText(Arrows(), 100, 1, 2, kSecond, kFirst, 0, HalfPi, 40, fit));
  EXPECT_NEAR(fit.farFoot.x - fit.nearFoot.x, 30, 1e-3);
  EXPECT_NEAR(fit.nearFoot.y, 0, 1e-4);
  // Twice the text size for a text of two lines.
  FitDimensionText(Arrows(), 100, 2, 2, kSecond, kFirst, 0, HalfPi, 40, fit);
  EXPECT_NEAR(fit.farFoot.x - fit.nearFoot.x, 60, 1e-3);

  // The near foot is the one nearer to the first point, whichever way the line runs.
  FitDimensionText(Arrows(), 100, 1, 2, kFirst, kSecond, Pi, 0, 40, fit);
  EXPECT_THAT(fit.nearFoot, VecNear(TVec3{70, 0, 0}, 1e-3f));
  EXPECT_THAT(fit.farFoot, VecNear(TVec3{30, 0, 0}, 1e-3f));
}

TEST(DimensionTextFit, MarksInsideOrOutside) {
  TDimensionFitStyle ticks = Arrows();
  ticks.dmtic = 1;
  TDimensionFitStyle dots = Arrows();
  dots.dmtic = 2;
  TDimensionFitStyle flat = Arrows();
  flat.arratio = 0;
  TDimensionFitStyle none = Arrows();
  none.nolftmk = none.nortmk = true;
  const struct {
    const char* what;
    TDimensionFitStyle style;
    float available;
    float markLength;
    bool inside;
  } cases[] = {
      {"arrows with room", Arrows(), 61, 30, true},
      {"arrows reaching the length", Arrows(), 60, 30, false},
      {"ticks stay inside", ticks, 1, 5, true},
      {"dots go out", dots, 10, 5, false},
      {"arrows of no length", flat, 0, 0, true},
      {"both marks suppressed take half a mark", none, 10, 5, false},
  };
  for (const auto& c : cases) {
    TDimensionTextFit fit;
    FitDimensionText(c.style, c.available, 1, 0, kSecond, kFirst, 0, 0, 40, fit);
    EXPECT_FLOAT_EQ(fit.markLength, c.markLength) << c.what;
    EXPECT_EQ(fit.marksInside, c.inside) << c.what;
  }
}

TEST(DimensionTextFit, ANeededLengthEqualToTheAvailableOneDoesNotFit) {
  TDimensionTextFit fit;
  EXPECT_FALSE(FitDimensionText(Arrows(), 74, 1, 2, kSecond, kFirst, 0, 0, 40, fit));
  EXPECT_TRUE(FitDimensionText(Arrows(), 74.01f, 1, 2, kSecond, kFirst, 0, 0, 40, fit));
}

TEST(DimensionTextFit, WithoutAnyFootprintTheTextsEndsStandForItAndItDoesNotFit) {
  TDimensionTextFit fit;
  const float bad = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(FitDimensionText(Arrows(), 1e30f, 1, 2, kSecond, kFirst, bad, 0, 40, fit));
  EXPECT_THAT(fit.nearFoot, VecNear(TVec3{30, 0, 0}, 1e-4f));
  EXPECT_THAT(fit.farFoot, VecNear(TVec3{70, 0, 0}, 1e-4f));
}

}  // namespace
}  // namespace kv
