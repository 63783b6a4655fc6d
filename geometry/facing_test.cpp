/*
 * Checks the facing functions on small shapes whose answers can be worked out by hand. The
 * identity matrix leaves corners where they are, so the expected classes follow directly from the
 * coordinates. A 10 by 10 square serves as the outline for the point and edge tests, with
 * tolerance 0.12.
 */
#include "geometry/facing.h"

#include <cmath>
#include <gtest/gtest.h>

#include "geometry/matrices.h"

namespace kv {
namespace {

TMat4 FacingIdentity() {
  TMat4 m;
  SetIdentity(m);
  return m;
}

TEST(Facing, TriangleClassesByNormalSize) {
  const TMat4 m = FacingIdentity();
  struct Case {
    // 0.39 stays in class 1; 0.4f widened to double is slightly above 0.4 and would fall in class
    // 2.
    float size;  // the triangle's doubled area, its normal's z
    int parallel;
  } cases[] = {{0.1f, 0}, {0.3f, -1}, {0.39f, -1}, {1.0f, -2}, {-0.3f, 1}, {-2.0f, 2}};
  for (const Case& c : cases) {
    const TVec3 p{0, 0, 0}, q{1, 0, 0}, r{0, c.size, 0};
    EXPECT_EQ(TriangleFacing(p, q, r, false, m, 1), c.parallel) << c.size;
    EXPECT_EQ(TriangleFacing(p, q, r, true, m, 1), -c.parallel) << c.size;
    EXPECT_TRUE(TriangleFacingFlag(0));
  }
  // An unknown view kind and a NaN corner say nothing.
  EXPECT_EQ(TriangleFacing({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, m, 4), 0);
  // The NaN reaches the normal, and the negated comparison turns it into 0.
  EXPECT_EQ(TriangleFacing({0, 0, 0}, {1, 0, 0}, {0, NAN, 0}, false, m, 1), 0);
}

TEST(Facing, PerspectiveUsesTheEyeRay) {
  const TMat4 m = FacingIdentity();
  // Normal (0, 0, 1) dotted with the first point (0, 0, 2).
  EXPECT_EQ(TriangleFacing({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, false, m, 3), 2);
  // The same normal dotted with z = -2 gives -2, so the sign follows the side of the eye.
  EXPECT_EQ(TriangleFacing({0, 0, -2}, {1, 0, -2}, {0, 1, -2}, false, m, 3), -2);
}

TEST(Facing, PointAgainstPlane) {
  const TPlane z5{0, 0, 1, -5};  // z = 5
  EXPECT_EQ(PointVsPlane({0, 0, 6}, z5, 0.12), 1);
  EXPECT_EQ(PointVsPlane({0, 0, 4}, z5, 0.12), -1);
  // The z distance is 0.1, inside the tolerance of 0.12.
  EXPECT_EQ(PointVsPlane({0, 0, 5.1f}, z5, 0.12), 0);
  // With c = 0 the answer comes before z is looked at.
  EXPECT_EQ(PointVsPlane({0, 0, -100}, TPlane{1, 0, 0, 0}, 0.12), 1);
}

TEST(Facing, InsideOutlineAndEdges) {
  const TVec3 square[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  EXPECT_EQ(InsideFaceOutline(square, 4, {5, 5, 0}, 0.12), 1);
  EXPECT_EQ(InsideFaceOutline(square, 4, {15, 5, 0}, 0.12), -1);
  EXPECT_EQ(InsideFaceOutline(square, 4, {10.05f, 5, 0}, 0.12), 0);
  EXPECT_EQ(InsideFaceOutline(square, 4, {12, 0, 0}, 0.12), -1);  // on the edge's line, beyond it
  // Reversed winding makes the angle sum negative; its absolute value keeps the answer at 1.
  const TVec3 clockwise[] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
  EXPECT_EQ(InsideFaceOutline(clockwise, 4, {5, 5, 0}, 0.12), 1);

  // The cross product has size 1 and the edge length 10, a distance of 0.1.
  EXPECT_TRUE(NearFaceEdge({5, 0.1f, 0}, square, 4, 0.12));
  EXPECT_FALSE(NearFaceEdge({5, 5, 0}, square, 4, 0.12));
  EXPECT_TRUE(SegmentIsFaceEdge({10, 10, 0}, {10, 0, 0}, square, 4, 0.12));
  // Both ends are corners, but not neighbouring ones.
  EXPECT_FALSE(SegmentIsFaceEdge({0, 0, 0}, {10, 10, 0}, square, 4, 0.12));
}

TEST(Facing, SegmentsBoxesAndPlanes) {
  const TVec3 min{0, 0, 0}, max{10, 10, 0};
  EXPECT_FALSE(SegmentBoxOverlap({-5, 1, 0}, {-1, 9, 0}, min, max));
  EXPECT_FALSE(SegmentBoxOverlap({1, 11, 0}, {9, 12, 0}, min, max));
  EXPECT_TRUE(SegmentBoxOverlap({-5, 5, 0}, {15, 5, 0}, min, max));

  TVec3 hit{};
  ASSERT_TRUE(SegmentPlaneIntersection({0, 0, 0}, {0, 0, 10}, TPlane{0, 0, 1, -4}, hit));
  EXPECT_FLOAT_EQ(hit.z, 4);
  // The direction has no z part, so its dot product with the normal is 0.
  EXPECT_FALSE(SegmentPlaneIntersection({0, 0, 0}, {10, 0, 0}, TPlane{0, 0, 1, -4}, hit));

  EXPECT_FLOAT_EQ(InterpolateZ({0, 0, 0}, {10, 0, 10}, {4, 0, 0}, 0.12), 4);
  EXPECT_FLOAT_EQ(InterpolateZ({0, 0, 0}, {0, 10, 10}, {0, 3, 0}, 0.12), 3);
  // Both spans are 0.01, below the tolerance, so a's z is returned.
  EXPECT_FLOAT_EQ(InterpolateZ({0, 0, 2}, {0.01f, 0.01f, 10}, {0, 0, 0}, 0.12), 2);
}

}  // namespace
}  // namespace kv
