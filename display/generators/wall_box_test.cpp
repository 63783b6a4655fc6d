// The box of a wall piece through its frame: which edges a plan, a view and a thin wall show, how
// roof cuts lower and break the top, and where curved walls are stepped.
#include "display/generators/wall_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display/generators/testing/generator_record.h"
#include "display/generators/testing/wall_segments.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::TWallSegment;

constexpr std::int16_t kParallelView = 1;

struct WallBox : ::testing::Test {
  testing::FreshContext fresh;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  TDrawAttributes attributes{};
  TWallFrame frame{};

  TAxisBox Frame(const TWallAxis& axis) {
    InitWallFrame(frame, axis, ctx, IdentityMatrix);
    return GetMitredAxisBox(axis, 0, 0);
  }
  void Draw(const TAxisBox& box) { DrawWallBox(frame, box, ctx, testing::RecordSegment, attributes, 1); }
  void Cut(const TWallAxis& axis, const TPlane& plane) { AddRoofCutPlane(frame, axis, plane); }
};

TEST_F(WallBox, PlanShowsTheBottomOutlineOnly) {
  ctx.curveSegs = 16;
  Draw(Frame(testing::StraightWallAxis(0, 100, 20)));
  testing::ExpectWallSegments(record, {{{-10, 0, 0}, {10, 0, 0}},
                                       {{-10, 0, 0}, {-10, 100, 0}},
                                       {{10, 0, 0}, {10, 100, 0}},
                                       {{-10, 100, 0}, {10, 100, 0}}});
  for (const auto& s : record.segments) {
    EXPECT_EQ(s.xformDepth, 1);
    EXPECT_EQ(s.matrix.m[12], frame.local.m[12]);
    EXPECT_EQ(s.mode, 1);
  }
  EXPECT_EQ(ctx.xformDepth, 0);
}

TEST_F(WallBox, ParallelViewShowsVerticalsAndTops) {
  ctx.projKind = kParallelView;
  Draw(Frame(testing::StraightWallAxis(0, 100, 20)));
  testing::ExpectWallSegments(record, {{{-10, 0, 0}, {10, 0, 0}},
                                       {{-10, 0, 250}, {10, 0, 250}},
                                       {{-10, 0, 0}, {-10, 0, 250}},
                                       {{10, 0, 0}, {10, 0, 250}},
                                       {{-10, 0, 0}, {-10, 100, 0}},
                                       {{-10, 0, 250}, {-10, 100, 250}},
                                       {{10, 0, 0}, {10, 100, 0}},
                                       {{10, 0, 250}, {10, 100, 250}},
                                       {{-10, 100, 0}, {-10, 100, 250}},
                                       {{10, 100, 0}, {10, 100, 250}},
                                       {{-10, 100, 0}, {10, 100, 0}},
                                       {{-10, 100, 250}, {10, 100, 250}}});
}

TEST_F(WallBox, ThinWallIsOneLinePerEdgePair) {
  ctx.projKind = kParallelView;
  Draw(Frame(testing::StraightWallAxis(0, 100, 0.5f)));
  testing::ExpectWallSegments(record, {{{-0.25f, 0, 0}, {-0.25f, 0, 250}},
                                       {{-0.25f, 0, 0}, {-0.25f, 100, 0}},
                                       {{-0.25f, 0, 250}, {-0.25f, 100, 250}},
                                       {{-0.25f, 100, 0}, {-0.25f, 100, 250}}});
}

TEST_F(WallBox, OnlyEdgesWhoseTwoFacesAreFlaggedShow) {
  ctx.projKind = kParallelView;
  TAxisBox box = Frame(testing::StraightWallAxis(0, 100, 20));
  for (std::uint8_t& face : box.faces) face = 0;
  box.faces[1] = box.faces[4] = 1;  // maximum side and bottom: one long edge
  Draw(box);
  testing::ExpectWallSegments(record, {{{10, 0, 0}, {10, 100, 0}}});
}

// z = 150 + x / 2 over the whole wall: tops lowered at both ends, one segment each.
TEST_F(WallBox, OneRoofCutClampsBothEndsOfASegment) {
  ctx.projKind = kParallelView;
  const TWallAxis axis = testing::StraightWallAxis(0, 100, 20);
  TAxisBox box = Frame(axis);
  Cut(axis, {-0.5f, 0, 1, -150});
  box.faces[0] = box.faces[2] = box.faces[3] = box.faces[4] = 0;  // the maximum side's top and its ends
  Draw(box);
  testing::ExpectWallSegments(record, {{{10, 0, 150}, {10, 100, 200}}});
}

// A ridge of z = 150 + x and z = 250 - x: the top is cut into 4-pixel pieces whose ends lie on it;
// a long edge is cut into at most 100 pieces.
TEST_F(WallBox, TwoRoofCutsSubdivideTheTopToFollowTheRidge) {
  ctx.projKind = kParallelView;
  for (const float length : {100.0f, 1000.0f}) {
    SCOPED_TRACE(length);
    record.segments.clear();
    const TWallAxis axis = testing::StraightWallAxis(0, length, 20);
    TAxisBox box = Frame(axis);
    Cut(axis, {-1, 0, 1, -150});
    Cut(axis, {1, 0, 1, -250});
    box.faces[0] = box.faces[2] = box.faces[3] = box.faces[4] = 0;
    Draw(box);
    const std::size_t pieces = length == 100 ? 25 : 100;
    ASSERT_EQ(record.segments.size(), pieces);
    float along = 0;
    for (const auto& s : record.segments) {
      EXPECT_NEAR(s.from.y, along, 1e-3);
      EXPECT_NEAR(s.to.y - s.from.y, length / pieces, 1e-3);
      for (const TVec3& p : {s.from, s.to}) EXPECT_NEAR(p.z, std::fmin(250, std::fmin(150 + p.y, 250 - p.y)), 1e-3);
      along = s.to.y;
    }
    EXPECT_NEAR(along, length, 1e-3);
  }
}

// The quarter is stepped at every eighth of pi; an opening over part of the same axis meets the
// same chord points.
TEST_F(WallBox, CurvedBoxIsSteppedAtTheSharedStations) {
  ctx.curveSegs = 16;
  const TWallAxis axis = testing::QuarterWallAxis();
  Draw(Frame(axis));
  testing::ExpectWallSegments(record, {{{185, 0, 0}, {215, 0, 0}},
                                       {{185, 0, 0}, {170.91771f, 70.79643f, 0}},
                                       {{215, 0, 0}, {198.63410f, 82.27694f, 0}},
                                       {{170.91771f, 70.79643f, 0}, {130.81475f, 130.81475f, 0}},
                                       {{198.63410f, 82.27694f, 0}, {152.02796f, 152.02796f, 0}},
                                       {{130.81475f, 130.81475f, 0}, {70.79643f, 170.91771f, 0}},
                                       {{152.02796f, 152.02796f, 0}, {82.27694f, 198.63410f, 0}},
                                       {{70.79643f, 170.91771f, 0}, {0, 185, 0}},
                                       {{82.27694f, 198.63410f, 0}, {0, 215, 0}},
                                       {{0, 185, 0}, {0, 215, 0}}});
  const TVec3 sharedMin = record.segments[3].to, sharedMax = record.segments[4].to;

  record.segments.clear();
  TWallAxis opening = axis;
  opening.back = 100;
  opening.front = 200;
  TAxisBox box = Frame(opening);
  box.faces[2] = box.faces[3] = 0;
  Draw(box);
  ASSERT_EQ(record.segments.size(), 4u);  // each side: up to the station at pi / 4 and on
  EXPECT_EQ(record.segments[0].to, sharedMin);
  EXPECT_EQ(record.segments[1].to, sharedMax);
  EXPECT_EQ(record.segments[2].from, sharedMin);
}

// Seen from the side (the view's depth is y), a curved wall round the back of its centre shows a
// vertical where its outer face turns away: at the station at pi.
TEST_F(WallBox, CurvedWallShowsItsSilhouetteInAView) {
  ctx.projKind = kParallelView;
  ctx.curveSegs = 16;
  ctx.viewMatrix = TMat4{{1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
  TWallAxis axis = InitAxis();
  MakeArcAxis(axis, {0, 0, 0}, 200, 0.3f, 6.0f);
  axis.width = 30;
  axis.hite = 250;
  Draw(Frame(axis));
  int verticals = 0;
  bool atPi = false;
  for (const auto& s : record.segments) {
    if (s.from.x != s.to.x || s.from.y != s.to.y) continue;
    ++verticals;
    atPi = atPi || (std::fabs(s.from.x + 215) < 1e-3 && std::fabs(s.from.y) < 1e-3);
  }
  EXPECT_EQ(verticals, 5);  // four corners and the silhouette
  EXPECT_TRUE(atPi);
}

// A junction face edge: along the bottom, and in a view also up, along the top and down again.
TEST_F(WallBox, FrameEdgeAddsHeightEdgesOutsideThePlan) {
  Frame(testing::StraightWallAxis(0, 100, 20));
  const struct {
    std::int16_t projKind;
    TVec3 to;
    std::vector<TWallSegment> golden;
  } cases[] = {
      {kProjectionPlan, {10, 5, 0}, {{{-10, 5, 0}, {10, 5, 0}}}},
      {kParallelView,
       {10, 5, 0},
       {{{-10, 5, 0}, {10, 5, 0}}, {{10, 5, 0}, {10, 5, 250}}, {{10, 5, 250}, {-10, 5, 250}}, {{-10, 5, 250}, {-10, 5, 0}}}},
      {kParallelView, {-9.5f, 5, 0}, {{{-10, 5, 0}, {-10, 5, 250}}}},  // short: the vertical alone
      {kProjectionPlan, {-9.5f, 5, 0}, {}},
  };
  for (const auto& c : cases) {
    record.segments.clear();
    ctx.projKind = c.projKind;
    DrawWallFrameEdge(frame, {-10, 5, 0}, c.to, testing::RecordSegment, attributes, 1, ctx, 0, 250);
    testing::ExpectWallSegments(record, c.golden);
  }
  EXPECT_EQ(ctx.xformDepth, 0);
}

TEST_F(WallBox, PlanTestNeedsEveryShortcutCondition) {
  EXPECT_TRUE(WallPlanTest(ctx));
  const struct {
    void (*change)(TDisplayContext&);
  } cases[] = {{[](TDisplayContext& c) { c.planShortcuts = 0; }},
               {[](TDisplayContext& c) { c.projKind = kParallelView; }},
               {[](TDisplayContext& c) { c.sectionBox = 1; }},
               {[](TDisplayContext& c) { c.nestDepth = 1; }}};
  for (const auto& c : cases) {
    TDisplayContext changed = ctx;
    c.change(changed);
    EXPECT_FALSE(WallPlanTest(changed));
  }
}

}  // namespace
}  // namespace kv
