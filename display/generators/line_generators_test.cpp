// The straight generators: when a 2D line is seen as the rectangle between its heights, the
// auxiliary line's stretch and ticks across the view, points and 3D lines.
#include "display/generators/line_generators.h"

#include <gtest/gtest.h>
#include <limits>

#include "display/generators/emitters.h"
#include "display/generators/testing/generator_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

struct LineGenerators : ::testing::Test {
  testing::FreshContext fresh;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  static TEntityRecord Line(TEntityType type, const TVec3& from, const TVec3& to) {
    TEntityRecord e;
    e.type = type;
    e.pt1 = from;
    e.pt2 = to;
    return e;
  }
  int Segments() const { return static_cast<int>(record.segments.size()); }
  int Markers() const { return static_cast<int>(record.markers.size()); }
};

// The plan form is one segment; in space a line between two heights is the upright rectangle.
TEST_F(LineGenerators, A2DLineInSpaceIsTheRectangleBetweenItsHeights) {
  const TMat4 tilted = MakeRotation(0, 0.5f);
  const TMat4 turned = MakeRotation(2, 0.5f);  // about z: the plane stays flat
  struct TCase {
    const char* what;
    std::int16_t projKind, nestDepth;
    std::uint8_t sectionBox, planShortcuts;
    TMat4 matrix;
    int segments;
  } const cases[] = {
      {"plan", kProjectionPlan, 0, 0, 1, IdentityMatrix, 1},
      {"perspective", kProjectionPerspective, 0, 0, 1, IdentityMatrix, 4},
      {"parallel view", 1, 0, 0, 1, IdentityMatrix, 4},
      {"section box", kProjectionPlan, 0, 1, 1, IdentityMatrix, 4},
      {"no plan shortcuts", kProjectionPlan, 0, 0, 0, IdentityMatrix, 4},
      {"in a turned symbol", kProjectionPlan, 1, 0, 1, turned, 1},
      {"in a tilted symbol", kProjectionPlan, 1, 0, 1, tilted, 4},
      {"tilted at the top level", kProjectionPlan, 0, 0, 1, tilted, 1},
  };
  for (const TCase& c : cases) {
    record = {};
    ctx.projKind = c.projKind;
    ctx.nestDepth = c.nestDepth;
    ctx.sectionBox = c.sectionBox;
    ctx.planShortcuts = c.planShortcuts;
    VectoriseLine(ctx, Line(TEntityType::line, {0, 0, 0}, {10, 0, 3}), 1, testing::RecordMarker,
                  testing::RecordSegment, c.matrix);
    EXPECT_EQ(Segments(), c.segments) << c.what;
  }
  ASSERT_EQ(Segments(), 1);
  record = {};
  ctx.projKind = kProjectionPerspective;
  VectoriseLine(ctx, Line(TEntityType::line, {0, 0, 0}, {10, 0, 3}), 1, nullptr, testing::RecordSegment,
                IdentityMatrix);
  const TVec3 ends[4][2] = {{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 0, 3}}, {{0, 0, 3}, {10, 0, 3}},
                            {{0, 0, 0}, {0, 0, 3}}};
  ASSERT_EQ(Segments(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(record.segments[i].from.x, ends[i][0].x) << i;
    EXPECT_EQ(record.segments[i].from.z, ends[i][0].z) << i;
    EXPECT_EQ(record.segments[i].to.x, ends[i][1].x) << i;
    EXPECT_EQ(record.segments[i].to.z, ends[i][1].z) << i;
  }
  record = {};
  VectoriseLine(ctx, Line(TEntityType::line, {0, 0, 2}, {10, 0, 2}), 1, nullptr, testing::RecordSegment,
                IdentityMatrix);
  EXPECT_EQ(Segments(), 1);  // equal heights: its lower edge
}

// The stretch across the view window, lengthened by itself at both ends, with a tick at every
// repetition of the defining points in the view while fewer than 1000 are there.
TEST_F(LineGenerators, AnAuxiliaryLineSpansTheViewWithItsTicks) {
  GeometryState().WorldPixelSize = 0.01f;
  ctx.markPoints = 1;
  struct TCase {
    const char* what;
    TVec3 p1, p2;
    float viewHalfWidth;
    int ticks;
    float from, to;  // x of the segment's ends
  } const cases[] = {
      {"10 repetitions", {0, 0, 0}, {1, 0, 0}, 5, 11, -15, 15},
      {"backwards", {0, 0, 0}, {-1, 0, 0}, 5, 11, -15, 15},
      {"5000 repetitions", {0, 0, 0}, {1, 0, 0}, 2500, 0, -7500, 7500},
      {"999 repetitions", {0.5f, 0, 0}, {1.5f, 0, 0}, 499.5f, 1000, -1498.5f, 1498.5f},
      {"a point on the screen", {3, 4, 0}, {3.001f, 4, 0}, 5, 1, 3, 3},
  };
  for (const TCase& c : cases) {
    record = {};
    ctx.viewMin = TVec3{-c.viewHalfWidth, -1, 0};
    ctx.viewMax = TVec3{c.viewHalfWidth, 1, 0};
    VectoriseAuxLine(ctx, Line(TEntityType::auxline, c.p1, c.p2), 1, testing::RecordMarker, testing::RecordSegment,
                     IdentityMatrix);
    EXPECT_EQ(Markers(), c.ticks) << c.what;
    ASSERT_EQ(Segments(), 1) << c.what;
    EXPECT_NEAR(record.segments[0].from.x, c.from, 1e-3) << c.what;
    EXPECT_NEAR(record.segments[0].to.x, c.to, 1e-3) << c.what;
  }
  // Upright lines measure the view by its height; the ticks lie on the repetitions.
  record = {};
  ctx.viewMin = TVec3{-100, -2, 0};
  ctx.viewMax = TVec3{100, 2, 0};
  VectoriseAuxLine(ctx, Line(TEntityType::auxline, {7, 0, 0}, {7, 1, 0}), 1, testing::RecordMarker,
                   testing::RecordSegment, IdentityMatrix);
  ASSERT_EQ(Markers(), 5);
  EXPECT_FLOAT_EQ(record.markers[0].point.y, -2);
  EXPECT_FLOAT_EQ(record.markers[4].point.y, 2);
  EXPECT_FLOAT_EQ(record.markers[4].point.x, 7);
  EXPECT_EQ(record.markers[4].kind, kCharacteristicMark);
  // A stretch that is not a number gives the line as its point.
  record = {};
  ctx.viewMin = TVec3{-std::numeric_limits<float>::infinity(), -1, 0};
  VectoriseAuxLine(ctx, Line(TEntityType::auxline, {2, 0, 0}, {3, 0, 0}), 1, testing::RecordMarker,
                   testing::RecordSegment, IdentityMatrix);
  ASSERT_EQ(Segments(), 1);
  EXPECT_EQ(record.segments[0].from.x, 2);
  EXPECT_EQ(record.segments[0].to.x, 2);
  EXPECT_EQ(Markers(), 1);
}

TEST_F(LineGenerators, PointsMarkTheirKindAnd3DLinesAreOneSegment) {
  TEntityRecord point;
  point.type = TEntityType::pt;
  point.mrkpnt = {1, 2, 3};
  point.mrktyp = 3;
  VectorisePoint(ctx, point, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
  ASSERT_EQ(Markers(), 1);
  EXPECT_EQ(record.markers[0].kind, 3);
  ctx.drawPoints = 0;  // plots leave points out
  VectorisePoint(ctx, point, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
  EXPECT_EQ(Markers(), 1);

  ctx.projKind = kProjectionPerspective;
  VectoriseLine3D(ctx, Line(TEntityType::line3, {0, 0, 0}, {1, 1, 5}), 1, nullptr, testing::RecordSegment,
                  IdentityMatrix);
  VectoriseCarcass(ctx, Line(TEntityType::rohbau, {0, 0, 0}, {1, 1, 5}), 1, testing::RecordMarker,
                   testing::RecordSegment, IdentityMatrix);
  EXPECT_EQ(Segments(), 1);
  EXPECT_EQ(Markers(), 1);
}

}  // namespace
}  // namespace kv
