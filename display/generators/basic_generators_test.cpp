// The registered generators through the drawing vectoriser: segment counts that the screen and
// the hit tests rely on, and the stored values that used to keep a redraw from ending.
#include "display/generators/basic_generators.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_state.h"
#include "display/generators/testing/generator_record.h"
#include "display/pipeline/vectorise.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Serves the 2D, 3D and auxiliary lines and the carcass alike; the z of the two points holds the
// heights, which the perspective cases vary.
TEntityRecord LineOf(TEntityType type, const TVec3& from, const TVec3& to) {
  TEntityRecord e;
  e.type = type;
  e.pt1 = from;
  e.pt2 = to;
  return e;
}

// One record fits both the 3D arc and the cylinder: the arc generator passes a height of 0 and
// does not read cylLen.
TEntityRecord SolidOf(TEntityType type, std::int16_t division, float end = TwoPi) {
  TEntityRecord e;
  e.type = type;
  e.modmat = IdentityMatrix;
  e.rad = 10;
  e.eang = end;
  e.division = division;
  e.cylLen = 5;
  return e;
}

// Registers the generators before the walks, as the test reaches them through the vectoriser and
// not by name. One loaded file type is enough for line type 5, since 5 - 4 = 1 is within the
// count.
struct BasicGenerators : ::testing::Test {
  testing::FreshContext fresh;
  testing::TLoadedLineTypes lineTypes{1};
  BasicGenerators() {
    RegisterBasicGenerators();
    // This is why the solids of division 0 and -5 are expected to have 12 chords, while a division
    // of 16 stays at 16.
    ViewState().SetShort(18, 12);  // the view's least segment count
    GeometryState().WorldPixelSize = 0.01f;
  }
};

TEST_F(BasicGenerators, SegmentCountsOfTheDrawingWalk) {
  TEntityRecord quarter = testing::ArcRecord(100, 0, HalfPi);
  // The arc is about 157 long and the pattern 1000, so the pattern alone would give a single
  // chord; the floor of 20 a turn makes it 5.
  quarter.linetype = 5;
  quarter.factor = 1000;
  TEntityRecord point;
  point.type = TEntityType::pt;
  TEntityRecord ellipse;
  ellipse.type = TEntityType::ellipse;
  ellipse.rads = {100, 40, 0};
  ellipse.ang2 = TwoPi;
  // Another line type would send the ellipse down the path for views in space, with 32 chords in
  // place of the 22 that its larger radius asks for.
  ellipse.linetype = 1;
  struct TCase {
    const char* what;
    TEntityRecord entity;
    std::int16_t projKind = kProjectionPlan;
    float curveDensity = 0;
    float viewHalfWidth = 1000;
    int segments = 0, markers = 0;
  } const cases[] = {
      {"a circle of 100 pixels", testing::ArcRecord(100, 0, TwoPi), kProjectionPlan, 0, 1000, 22},
      {"the same with curve density 2", testing::ArcRecord(100, 0, TwoPi), kProjectionPlan, 2, 1000, 43},
      {"a quarter arc with a longer file pattern", quarter, kProjectionPlan, 0, 1000, 5},
      {"a 2D line in perspective", LineOf(TEntityType::line, {0, 0, 1}, {5, 5, 1}), kProjectionPerspective, 0, 1000,
       1},
      {"a 2D line between two heights in perspective", LineOf(TEntityType::line, {0, 0, 1}, {5, 5, 2}),
       kProjectionPerspective, 0, 1000, 4},
      {"an auxiliary line at 5000 repetitions", LineOf(TEntityType::auxline, {0, 0, 0}, {1, 0, 0}), kProjectionPlan,
       0, 2500, 1, 0},
      {"an upright cylinder in plan", SolidOf(TEntityType::cylin3d, 16), kProjectionPlan, 0, 1000, 16},
      {"a 3D arc of division -5", SolidOf(TEntityType::arc3d, -5), kProjectionPlan, 0, 1000, 12},
      {"a 3D arc of division 0", SolidOf(TEntityType::arc3d, 0), kProjectionPlan, 0, 1000, 12},
      {"a cylinder of division 0", SolidOf(TEntityType::cylin3d, 0), kProjectionPlan, 0, 1000, 12},
      {"a 3D arc to 1e30 rad", SolidOf(TEntityType::arc3d, 16, 1e30f), kProjectionPlan, 0, 1000, 16},
      {"an arc to 1e30 rad", testing::ArcRecord(100, 0, 1e30f), kProjectionPlan, 0, 1000, 22},
      {"an ellipse", ellipse, kProjectionPlan, 0, 1000, 22},
      {"a 3D line", LineOf(TEntityType::line3, {0, 0, 0}, {1, 2, 3}), kProjectionPerspective, 0, 1000, 1},
      {"a point", point, kProjectionPlan, 0, 1000, 0, 1},
      {"a carcass", LineOf(TEntityType::rohbau, {0, 0, 0}, {1, 2, 3}), kProjectionPlan, 0, 1000, 0},
  };
  for (const TCase& c : cases) {
    // Record and context are rebuilt for each case, so no setting or segment carries over to the
    // next.
    testing::TGeneratorRecord record;
    TDisplayContext ctx = testing::RecordingContext(record);
    // Limited to the auxiliary line because 3D arcs and cylinders would answer markPoints with
    // marks of their own, and their cases expect none.
    ctx.markPoints = c.entity.type == TEntityType::auxline;  // ticks, were there fewer repetitions
    ctx.lineTypes = 1;
    ctx.projKind = c.projKind;
    ctx.curveDensity = c.curveDensity;
    // The view is a square about the origin: a half width of 2500 makes it 5000 across, which is
    // 5000 lengths of the auxiliary line from 0 to 1.
    ctx.viewMin = TVec3{-c.viewHalfWidth, -c.viewHalfWidth, 0};
    ctx.viewMax = TVec3{c.viewHalfWidth, c.viewHalfWidth, 0};
    VectoriseEntity(ctx, c.entity, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix, false);
    EXPECT_EQ(static_cast<int>(record.segments.size()), c.segments) << c.what;
    EXPECT_EQ(static_cast<int>(record.markers.size()), c.markers) << c.what;
  }
}

}  // namespace
}  // namespace kv
