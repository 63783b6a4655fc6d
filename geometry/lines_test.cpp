#include "geometry/lines.h"

#include <gtest/gtest.h>
#include <limits>

#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using kv::testing::VecNear;

class Lines : public ::testing::Test {
 protected:
  kv::testing::FreshContext context;
};

TEST_F(Lines, IntersectLines) {
  TVec3 point{1, 1, 1};
  ASSERT_TRUE(IntersectLines({0, 0, 5}, {10, 10, 5}, {0, 10, 5}, {10, 0, 5}, point));
  EXPECT_EQ(point, (TVec3{5, 5, 0}));  // z is always 0
  // Parallel lines: false and ZeroVec.
  point = {1, 1, 1};
  EXPECT_FALSE(IntersectLines({0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, point));
  EXPECT_EQ(point, ZeroVec);
  // The output may be one of the inputs.
  TVec3 p{0, 0, 0};
  ASSERT_TRUE(IntersectLines(p, {4, 0, 0}, {2, -1, 0}, {2, 1, 0}, p));
  EXPECT_EQ(p, (TVec3{2, 0, 0}));
}

// Lines count as parallel while their determinant is within the squared pixel size, so short
// crossing segments do not cross before a view has set a smaller pixel.
TEST_F(Lines, IntersectLinesFollowsThePixelSize) {
  const TVec3 p{0, 0, 0}, q{0.5f, 0, 0}, r{0.2f, -0.5f, 0}, s{0.2f, 0.5f, 0};  // det 0.5
  TVec3 point;
  EXPECT_FALSE(IntersectLines(p, q, r, s, point));
  GeometryState().WorldPixelSize = 0.1f;
  EXPECT_TRUE(IntersectLines(p, q, r, s, point));
  EXPECT_THAT(point, VecNear(TVec3{0.2f, 0, 0}, 1e-7f));
  // Nearly parallel lines fail even when they are not exactly parallel.
  EXPECT_FALSE(IntersectLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.001f, 0}, point));
  EXPECT_TRUE(LinesParallel({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.001f, 0}, 0.01f));
  EXPECT_FALSE(LinesParallel({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.1f, 0}, 0.01f));
}

TEST_F(Lines, LocateOnSegment) {
  const TVec3 a{0, 0, 0}, b{10, 0, 0};
  const struct {
    TVec3 p;
    float tol;
    int code;
  } cases[] = {
      {{0.05f, 0, 0}, 0.1f, 1},  {{9.95f, 0, 0}, 0.1f, 2}, {{5, 0, 0}, 0.1f, 0},
      {{-1, 0, 0}, 0.1f, -1},    {{11, 0, 0}, 0.1f, -2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocateOnSegmentTol(a, b, c.p, c.tol), c.code) << c.p.x << " " << c.p.y;
  // A segment shorter than the tolerance: a point near both ends is at a.
  EXPECT_EQ(LocateOnSegmentTol({0, 0, 0}, {0.01f, 0, 0}, {0.005f, 0, 0}, 0.1f), 1);
  // The point tolerance is one unit until a view sets the pixel size.
  EXPECT_EQ(LocateOnSegment(a, b, {0.9f, 0, 0}), 1);
  GeometryState().WorldPixelSize = 0.5f;
  EXPECT_EQ(LocateOnSegment(a, b, {0.9f, 0, 0}), 0);
}

TEST_F(Lines, IntersectSegments) {
  TVec3 point;
  EXPECT_TRUE(IntersectSegments({0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, point));
  EXPECT_FALSE(IntersectSegments({0, 0, 0}, {10, 0, 0}, {20, -5, 0}, {20, 5, 0}, point));
  // Within the tolerance of an end counts.
  EXPECT_TRUE(
      IntersectSegmentsTol({0, 0, 0}, {10, 0, 0}, {10.05f, -5, 0}, {10.05f, 5, 0}, 0.1f, point));
  EXPECT_FALSE(
      IntersectSegmentsTol({0, 0, 0}, {10, 0, 0}, {10.2f, -5, 0}, {10.2f, 5, 0}, 0.1f, point));
}

TEST_F(Lines, SameSideOfLine) {
  const TVec3 a{0, 0, 0}, b{10, 0, 0};
  EXPECT_EQ(SameSideOfLine(a, b, {1, 1, 0}, {5, 3, 0}), 1);
  EXPECT_EQ(SameSideOfLine(a, b, {1, 1, 0}, {5, -3, 0}), -1);
  EXPECT_EQ(SameSideOfLine(a, b, {1, 0, 0}, {5, -3, 0}), 0);
}

TEST_F(Lines, ProjectPointOnSegment) {
  TVec3 q{3, 4, 7};
  ProjectPointOnSegment({0, 0, 1}, {10, 0, 1}, q);
  EXPECT_EQ(q, (TVec3{3, 0, 7}));  // z kept
  EXPECT_EQ(ProjectPointOnSegmentCopy({0, 0, 0}, {2, 2, 0}, {2, 0, 5}), (TVec3{1, 1, 5}));
  // Beyond the ends too: the line, not the segment.
  EXPECT_EQ(ProjectPointOnSegmentCopy({0, 0, 0}, {1, 0, 0}, {-4, 1, 0}), (TVec3{-4, 0, 0}));
  // A segment without length: q becomes a, z and all.
  EXPECT_EQ(ProjectPointOnSegmentCopy({1, 2, 3}, {1, 2, 9}, {5, 5, 5}), (TVec3{1, 2, 3}));
  // Coordinates that are not sane become 0: a foot a hair off the axis, an infinite z.
  const TVec3 r = ProjectPointOnSegmentCopy({0, 1e-13f, 0}, {10, 1e-13f, 0},
                                            {4, 5, std::numeric_limits<float>::infinity()});
  EXPECT_EQ(r, (TVec3{4, 0, 0}));
}

}  // namespace
}  // namespace kv
