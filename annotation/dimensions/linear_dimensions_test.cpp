// Linear dimension records against the settings, the chain bookkeeping, the text angle rule and
// reading a record back.
#include "annotation/dimensions/linear_dimensions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace linear_dimensions_test {

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }
float Degrees(double d) { return static_cast<float>(d * std::numbers::pi / 180); }

// The member `drawing` is constructed before the constructor's body runs, so the new-drawing
// settings are applied with the fixture's drawing already in place. Later tests build on these
// defaults, such as the gap of 192, the 96 beyond the line and the increment of 768.
class LinearDimensions : public ::testing::Test {
 protected:
  LinearDimensions() { testing::UseNewDrawingSettings(); }
  TDrawingSettings& S() { return DrawingSettings(); }
  testing::TDrawingFixture drawing{1};
};

// Pins the defaults that the other tests use in their sums. Type 2 is the aligned direction, so
// the stored length is the plain distance between the points.
TEST_F(LinearDimensions, ANewDrawingsDimensionHasArrowsGapsAndAlignedDirection) {
  TEntityRecord r;
  InitLinearDimension(r, V(0, 0), V(1000, 0), V(0, 500));
  EXPECT_FLOAT_EQ(r.dmarrsz, 0.5f);
  EXPECT_FLOAT_EQ(r.dmexo1, 192);
  EXPECT_FLOAT_EQ(r.dmexo2, 192);
  EXPECT_FLOAT_EQ(r.dmexe, 96);
  EXPECT_FLOAT_EQ(r.dmdli, 768);
  EXPECT_EQ(r.dmtype, 2);
  EXPECT_TRUE(r.dmtad);
  EXPECT_TRUE(r.dinstd);
  EXPECT_FLOAT_EQ(r.dmdis, 1000);  // one entity: the length is kept
  EXPECT_FALSE(r.nolftmk);
}

// The line point (-100, 1000) moves the feet but must not change the length. The last case reaches
// the vertical result through the angle setting instead of the fixed direction, so both have to
// give 400.
TEST_F(LinearDimensions, DirectionSettingGivesTheLineAndItsMeasure) {
  struct TCase {
    std::int16_t direction;
    float angleSetting;
    float dmang;
    float length;
  };
  // p1 (0, 0), p2 (300, 400): 500 apart.
  const TCase cases[] = {
      {0, 0, 0, 300},
      {1, 0, HalfPi, 400},
      {2, 0, static_cast<float>(std::atan2(400.0, 300.0)), 500},
      {3, Degrees(90), HalfPi, 400},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.direction);
    S().SetShort(settings_at::kDimDirection, c.direction);
    S().SetReal(settings_at::kDimDirectionAngle, c.angleSetting);
    TEntityRecord r;
    InitLinearDimension(r, V(0, 0), V(300, 400), V(-100, 1000));
    EXPECT_EQ(r.dmtype, c.direction);
    EXPECT_NEAR(r.dmang, c.dmang, 1e-5);
    EXPECT_NEAR(r.dmdis, c.length, 1e-2);
    EXPECT_EQ(r.dmangl, c.angleSetting);
  }
}

// The aligned direction of two equal points is atan2(0, 0), which is 0. The line then runs level
// through (50, 200), both feet land there, and the angle between them is 0 again.
TEST_F(LinearDimensions, CoincidentPointsAlignedGiveDirectionZeroAndNoLength) {
  TEntityRecord r;
  InitLinearDimension(r, V(50, 50), V(50, 50), V(50, 200));
  EXPECT_EQ(r.dmang, 0);
  EXPECT_EQ(r.dmdis, 0);
}

TEST_F(LinearDimensions, SettingsThatFallBackOrDependOnOthers) {
  // A current colour that no case asks for itself, so a 7 in the record can come from the fallback
  // alone.
  CurrentEntityStyle().color = 7;
  struct TCase {
    std::int16_t tick, textColour, tickColour;
    float increment;
    bool asEntity;
    std::int16_t ticwgt, txtclr, ticclr;
    bool nolftmk;
  };
  const TCase cases[] = {
      {1, 0, 16, 768, true, 3, 7, 7, false},  // colours 0 and 16 are the entity's
      {0, 5, 15, 0, true, 1, 5, 15, true},    // no oblique tick: weight 1; increment 0: no left mark
      {2, 1, 1, 768, false, 1, 1, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.tick);
    S().SetShort(settings_at::kDimTickKind, c.tick);
    S().SetShort(settings_at::kDimTextColour, c.textColour);
    S().SetShort(settings_at::kDimTickColour, c.tickColour);
    S().SetReal(settings_at::kDimBaselineIncrement, c.increment);
    S().SetFlag(settings_at::kDimAsEntity, c.asEntity);
    TEntityRecord r;
    EXPECT_EQ(InitLinearDimension(r, V(0, 0), V(100, 0), V(0, 50)), c.ticclr);
    EXPECT_EQ(r.ticwgt, c.ticwgt);
    EXPECT_EQ(r.txtclr, c.txtclr);
    EXPECT_EQ(r.ticclr, c.ticclr);
    EXPECT_EQ(r.nolftmk, c.nolftmk);
    // The length is written only for a dimension kept as one entity; otherwise the field stays as
    // the fresh record has it, at 0.
    EXPECT_EQ(r.dmdis, c.asEntity ? 100.0f : 0.0f);
  }
}

// 90 degrees is the last angle left alone and 271 is still turned, so both edges of the rule are
// covered. -10 degrees is wrapped to 350, which lies past the turned range.
TEST_F(LinearDimensions, TextAngleIsTurnedToReadAndEndsOnAnyInput) {
  EXPECT_NEAR(NormaliseDimensionTextAngle(Degrees(91)), Degrees(271), 1e-5);
  EXPECT_NEAR(NormaliseDimensionTextAngle(Degrees(90)), Degrees(90), 1e-5);
  EXPECT_NEAR(NormaliseDimensionTextAngle(Degrees(271)), Degrees(451), 1e-5);
  EXPECT_NEAR(NormaliseDimensionTextAngle(Degrees(-10)), Degrees(350), 1e-4);
  EXPECT_EQ(NormaliseDimensionTextAngle(std::numeric_limits<float>::quiet_NaN()), 0);
  // Neighbouring floats at 1e30 are much farther apart than a full turn, so no particular angle
  // can be expected, just that the call ends with a bounded one. The bound is a full turn from the
  // wrap plus the half turn that may be added.
  const float huge = NormaliseDimensionTextAngle(1e30f);
  EXPECT_TRUE(huge >= 0 && huge <= TwoPi + Pi);
}

TEST_F(LinearDimensions, ChainPreviewLinesWithAndWithoutDin) {
  S().SetShort(settings_at::kDimDirection, 0);
  TDimensionChain chain;
  chain.index = 4;
  for (const bool din : {true, false}) {
    SCOPED_TRACE(din);
    S().SetFlag(settings_at::kDimDinStyle, din);
    TEntityRecord r;
    TDimensionPreview preview;
    // Starts at a wrong value so that the check for 0 proves the call wrote it.
    float direction = 1;
    BuildChainDimension(r, V(0, 0), V(1000, 100), chain, direction, preview, V(0, 500));
    EXPECT_EQ(direction, 0);
    EXPECT_NEAR(preview.extensionDirection, HalfPi, 1e-6);
    EXPECT_EQ(r.dminc, 4);
    EXPECT_TRUE(S().Flag(settings_at::kDimBuilding));
    // In DIN style both lines start 96 before the foot, at 404, whatever the height of the
    // measured points. Otherwise they start one gap above their own point, at 192 for p1 and at
    // 292 for p2, which lies at y 100.
    const float start1 = din ? 500 - 96 : 0 + 192;
    const float start2 = din ? 500 - 96 : 100 + 192;
    EXPECT_NEAR(preview.extensionEnds[0].y, start1, 1e-3);
    EXPECT_NEAR(preview.extensionEnds[1].y, 596, 1e-3);
    EXPECT_NEAR(preview.extensionEnds[2].y, start2, 1e-3);
    EXPECT_NEAR(preview.extensionEnds[3].y, 596, 1e-3);
    // Exact equality holds although the cosine of a float pi/2 is not quite 0: the error over a
    // gap of 192 is below 0.00001 and vanishes when rounded to a float near 1000.
    EXPECT_EQ(preview.extensionEnds[2].x, 1000);
  }
}

TEST_F(LinearDimensions, ChainFieldsByKind) {
  // Differs from the ordinary gap of 192, so the record shows which of the two settings was read.
  S().SetReal(settings_at::kDimExtOffsetCurrent, 300);
  TDimensionChain chain;
  chain.basePoint = V(-500, 0);
  TEntityRecord r;
  TDimensionPreview preview;
  float direction = 0;
  BuildChainDimension(r, V(0, 0), V(1000, 0), chain, direction, preview, V(0, 500));
  EXPECT_EQ(r.dmexo2, 192);  // no chain: the ordinary gap
  chain.kind = kContinuousChain;
  BuildChainDimension(r, V(0, 0), V(1000, 0), chain, direction, preview, V(0, 500));
  EXPECT_EQ(r.dmexo2, 300);
  EXPECT_EQ(r.frstpt.x, 0);
  // The base point was set from the start but had no effect while the increment was 768. An
  // increment of 0 is what makes the chain measure from it.
  S().SetReal(settings_at::kDimBaselineIncrement, 0);
  BuildChainDimension(r, V(0, 0), V(1000, 0), chain, direction, preview, V(0, 500));
  EXPECT_EQ(r.frstpt.x, -500);  // a running chain measures from its first point
}

// Four points make three dimensions in either kind of chain. Without a chain the index still
// advances, so all three cases end at the same call.
TEST_F(LinearDimensions, NextChainPointsByKind) {
  const std::vector<TVec3> points = {V(0, 0), V(10, 0), V(25, 0), V(40, 0)};
  struct TCase {
    std::int16_t kind;
    std::vector<float> pairs;  // x of p1, x of p2 per step
  };
  const TCase cases[] = {
      {kContinuousChain, {0, 10, 10, 25, 25, 40}},
      {kBaselineChain, {0, 10, 0, 25, 0, 40}},
      {kNoChain, {-1, -1, -1, -1, -1, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    TDimensionChain chain;
    chain.kind = c.kind;
    int index = 1;
    std::vector<float> got;
    TVec3 p1{}, p2{};
    for (int step = 0; step < 3; ++step) {
      // Reset before each step, so that values left untouched by the call show up as -1 instead of
      // the previous pair.
      p1 = p2 = V(-1, -1);
      ASSERT_TRUE(NextChainDimensionPoints(chain, points, index, p1, p2));
      got.push_back(p1.x);
      got.push_back(p2.x);
    }
    EXPECT_EQ(got, c.pairs);
    EXPECT_FALSE(NextChainDimensionPoints(chain, points, index, p1, p2));
  }
}

TEST_F(LinearDimensions, CloseChainPointsGoWithTheDefaultMinimum) {
  S().SetReal(settings_at::kDimChainMinDistance, 0);
  // With the default minimum of 0.001 the second point goes, being 0.0005 from the first. The
  // third is then 0.002 from the first and stays, and the fourth goes, being 0.0005 from the
  // third.
  std::vector<TVec3> points = {V(0, 0), V(0.0005f, 0), V(0.002f, 0), V(0.0025f, 0), V(5, 0)};
  RemoveCloseChainPoints(points, 1);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].x, 0.002f);
  EXPECT_EQ(points[2].x, 5);
  S().SetReal(settings_at::kDimChainMinDistance, 10);
  // Point 1 is just 0.002 from point 0, far below the new minimum of 10, but it lies before the
  // start and stays. The point at 5 goes, which leaves two.
  RemoveCloseChainPoints(points, 2);  // before the start nothing goes
  EXPECT_EQ(points.size(), 2u);
}

TEST_F(LinearDimensions, BaselineStepMovesTheLineAndGrowsBothGaps) {
  TDimensionChain chain;
  // Begins as another kind of chain, to show that the step itself turns it into a baseline.
  chain.kind = kContinuousChain;
  chain.first = V(0, 0);
  chain.second = V(1000, 0);
  chain.linePoint = V(0, 500);
  chain.stepAngle = HalfPi;
  chain.extensionEnds[0] = V(0, 192);
  chain.extensionEnds[1] = V(0, 596);
  chain.extensionEnds[2] = V(1000, 192);
  chain.extensionEnds[3] = V(1000, 596);
  TVec3 p1{}, p2{};
  StepBaselineDimension(chain, p1, p2);
  EXPECT_EQ(p1.x, 0);
  EXPECT_EQ(p2.x, 1000);
  EXPECT_NEAR(chain.linePoint.y, 500 + 768, 1e-3);
  EXPECT_EQ(chain.kind, kBaselineChain);
  EXPECT_TRUE(chain.active);
  // The end farthest from p1 is 596 away, so the gap becomes 788. The second gap builds on that
  // grown value, not on the original 192, and reaches 1384.
  EXPECT_FLOAT_EQ(S().Real(settings_at::kDimExtOffset), 192 + 596);
  EXPECT_FLOAT_EQ(S().Real(settings_at::kDimExtOffsetCurrent), 192 + 596 + 596);
}

TEST_F(LinearDimensions, ReadBackGivesWhatWasWrittenAndItsText) {
  S().SetShort(settings_at::kDimDirection, 0);
  S().SetShort(settings_at::kDimTickKind, 1);
  S().SetFlag(settings_at::kDimDinStyle, false);
  TEntityRecord r;
  // The points differ by 30 in y, so their distance of about 1260.2 is not the horizontal length
  // of 1259.84. A read-back that skipped the projection would fail the checks below.
  InitLinearDimension(r, V(100, 50), V(1359.84f, 80), V(100, 600));
  TLinearDimensionGeometry g;
  GetLinearDimensionGeometry(r, g);
  EXPECT_NEAR(g.length, 1259.84f, 1e-4 * 1259.84);
  EXPECT_NEAR(r.dmdis, 1259.84f, 1e-4 * 1259.84);
  EXPECT_NEAR(g.foot1.y, 600, 1e-4);
  EXPECT_NEAR(g.foot2.x, 1359.84f, 1e-4 * 1359.84);
  EXPECT_NEAR(g.direction, 0, 1e-4);
  EXPECT_NEAR(g.extensionEnds[0].y, 50 + 192, 1e-3);
  EXPECT_NEAR(g.extensionEnds[3].y, 600 + 96, 1e-3);
  EXPECT_EQ(g.handTextAngle, HalfPi);
  EXPECT_EQ(g.text.View(), "1.00 m");  // one metre in the new drawing's metres
}

}  // namespace linear_dimensions_test
}  // namespace
}  // namespace kv
