/*
 * Checks the view set-ups on a known footing: the default zoom table with its full number of steps
 * in use, a current factor of 0.5 and an 800 by 600 window. Expected values are mostly worked out
 * from the table's factors, so the tests do not fix the factors themselves. Several cases make a
 * refused call and then check that the caller's record or variables kept their values.
 */
#include "render/testing/matrix_expect.h"
#include "render/views/view_setups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::ExpectMatrix;
using testing::kViewTolerance;

// The zoom table, settings and window size are shared state, so the constructor sets them afresh
// for each test; RectangleFit, for one, lowers the number of steps. `drawing` is a member and so
// exists before the constructor's body writes to the settings.
class ViewSetupTest : public ::testing::Test {
 protected:
  ViewSetupTest() {
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    ZoomTable().SetCurrentFactor(0.5f);
    Sys().viewportWidth = 800;
    Sys().viewportHeight = 600;
    InitViewRecord(view);
  }
  testing::TDrawingFixture drawing{2};
  TViewRecord view;
};


TEST_F(ViewSetupTest, PlanIndexOutsideTheTableTakesStepNine) {
  for (const std::int16_t index : {0, 19, -3}) {
    SetPlanViewSetup(view, TVec3{100, 200, 0}, index);
    EXPECT_EQ(view.kind, 0);
    EXPECT_EQ(view.scaleIndex, 9) << index;
    EXPECT_FLOAT_EQ(view.zoom, ZoomTable().Factor(9));
    EXPECT_NEAR(view.originX, 100 - 400 / view.zoom, 1e-2);
  }
}

TEST_F(ViewSetupTest, ParallelViewFromAboveIsThePlanButForTheDepthTerm) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadCurrentLayer(layer));
  layer.gridorg = TVec3{0, 0, 50};
  // Written back because the set-up reads the current layer itself and would not see a change to
  // this local copy.
  ASSERT_TRUE(WriteLayer(layer));
  // These angles cancel both rotations, and the moves to and from the centre cancel too. What
  // remains is the shift that brings the grid origin's height of 50 to depth 0.
  SetRotatedViewSetup(view, TVec3{10, 20, 0}, 5, -HalfPi, HalfPi);
  TMat4 want = MakeTranslation(0, 0, -50);
  ExpectMatrix(view.parallel, want);
  EXPECT_EQ(view.kind, 1);
  EXPECT_EQ(view.scaleIndex, 5);
}

TEST_F(ViewSetupTest, NinetyDegreesPutsTheTargetAtHalfTheWindowWidth) {
  const TVec3 eye{0, 0, 0};
  TVec3 target{1000, 0, 0};
  // Half of a right angle has tangent 1, so the fitted distance is half the window's width; the
  // target lies along x, so its x equals that distance.
  ASSERT_TRUE(SetTwoPointViewSetup(view, eye, target, HalfPi, TVec3{}, 9));
  const double width = Sys().viewportWidth / ZoomTable().Factor(9);
  EXPECT_NEAR(view.cameraValue, width / 2, width * kViewTolerance);
  EXPECT_NEAR(target.x, width / 2, width * kViewTolerance);
  EXPECT_TRUE(view.fitted);
  EXPECT_EQ(view.kind, 3);
}

TEST_F(ViewSetupTest, UnsoundViewingAnglesAndCoincidentPointsLeaveTheRecord) {
  SetPlanViewSetup(view, TVec3{}, 4);
  const TViewRecord before = view;
  // Zero and pi stand at the ends of the range, 4 and -1 outside it, and NaN fails every
  // comparison.
  for (const float angle : {0.0f, Pi, 4.0f, -1.0f, std::nanf("")}) {
    TVec3 target{1000, 0, 0};
    EXPECT_FALSE(SetTwoPointViewSetup(view, TVec3{}, target, angle, TVec3{}, 9)) << angle;
    EXPECT_EQ(target.x, 1000);
  }
  // Straight above the eye the plan distance is 0, so the refusal comes even with a good angle.
  TVec3 above{0, 0, 500};
  EXPECT_FALSE(SetTwoPointViewSetup(view, TVec3{}, above, 1.0f, TVec3{}, 9));
  EXPECT_EQ(view.kind, before.kind);
  ExpectMatrix(view.parallel, before.parallel);
  ExpectMatrix(view.perspective, before.perspective);
}

TEST_F(ViewSetupTest, ObliquePlanFormWithoutFactorIsATurnedPlan) {
  const TVec3 c{30, 40, 0};
  // The 0.5 is `angle`; with a factor of 0 the shear adds nothing and the turn about the centre
  // remains.
  SetTiltedViewSetup(view, c, 0, 0, 0.5f, 0, 3);
  ExpectMatrix(view.parallel, MakeRotationAbout(c, 2, 0.5f));
  EXPECT_EQ(view.kind, 2);
}

// A set-up replaces the geometry, so the box kept for the old one goes: corners zero and switched
// off (a box of no size left on would clip away the whole drawing). A refused set-up keeps it.
TEST_F(ViewSetupTest, EverySetupResetsTheSectionBoxOfTheRecord) {
  const std::vector<std::pair<const char*, std::function<void(TViewRecord&)>>> setups = {
      {"plan", [](TViewRecord& v) { SetPlanViewSetup(v, TVec3{}, 4); }},
      {"rotated", [](TViewRecord& v) { SetRotatedViewSetup(v, TVec3{10, 20, 0}, 4, 0.5f, 0.7f); }},
      {"tilted", [](TViewRecord& v) { SetTiltedViewSetup(v, TVec3{}, 1, 0.2f, 0.5f, 0.7f, 4); }},
      {"two-point",
       [](TViewRecord& v) {
         TVec3 target{1000, 0, 0};
         ASSERT_TRUE(SetTwoPointViewSetup(v, TVec3{}, target, HalfPi, TVec3{}, 9));
       }},
      {"eye-target",
       [](TViewRecord& v) { SetEyeTargetViewSetup(v, TVec3{1000, 0, 0}, TVec3{}, 0, -HalfPi, TVec3{}, 9, false); }},
  };
  for (const auto& [name, setup] : setups) {
    // The box is filled again in each round; otherwise the first reset would hide a later set-up
    // that failed to clear it.
    view.boxOn = true;
    view.boxMin = TVec3{-5, -5, 0};
    view.boxMax = TVec3{15, 15, 30};
    setup(view);
    EXPECT_FALSE(view.boxOn) << name;
    EXPECT_EQ(view.boxMin.x, 0) << name;
    EXPECT_EQ(view.boxMin.y, 0) << name;
    EXPECT_EQ(view.boxMax.x, 0) << name;
    EXPECT_EQ(view.boxMax.z, 0) << name;
  }
  view.boxOn = true;
  view.boxMax = TVec3{15, 15, 30};
  TVec3 above{0, 0, 500};
  EXPECT_FALSE(SetTwoPointViewSetup(view, TVec3{}, above, 1.0f, TVec3{}, 9));
  EXPECT_TRUE(view.boxOn);
  EXPECT_EQ(view.boxMax.z, 30);
}

TEST_F(ViewSetupTest, RectangleFit) {
  float x = 1, y = 2, zoom = 3;
  std::int16_t index = 7;
  // A width of 0.0005 lies under the 0.001 limit, so the starting values must survive.
  EXPECT_FALSE(FitWindowToScale(TVec3{0, 0, 0}, TVec3{0.0005f, 100, 0}, x, y, zoom, index));
  EXPECT_EQ(index, 7);
  EXPECT_EQ(x, 1);
  DrawingSettings().SetShort(settings_at::kZoomEntries, 12);
  // Too large for the steps in use, so the search ends on the last of the 12 and not on the
  // table's last.
  ASSERT_TRUE(FitWindowToScale(TVec3{0, 0, 0}, TVec3{1e9f, 1e9f, 0}, x, y, zoom, index));
  EXPECT_EQ(index, 12);
  EXPECT_FLOAT_EQ(zoom, ZoomTable().Factor(12));
}

TEST_F(ViewSetupTest, IndexPastTheTableReadsNothingBeyondIt) {
  SetRotatedViewSetup(view, TVec3{}, 25, 0, 1);
  EXPECT_EQ(view.scaleIndex, kDefaultSetupIndex);
  EXPECT_FLOAT_EQ(view.zoom, ZoomTable().Factor(kDefaultSetupIndex));
  float x, y, zoom;
  // The same index 25 gives two results: a set-up replaces it with the default step, while this
  // function falls back to the zoom in force.
  WindowOriginForScale(TVec3{}, 25, x, y, zoom);
  EXPECT_FLOAT_EQ(zoom, ZoomTable().CurrentFactor());
}

}  // namespace
}  // namespace kv
