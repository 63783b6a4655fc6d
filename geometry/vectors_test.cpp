#include "geometry/vectors.h"

#include <gtest/gtest.h>
#include <limits>

#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

TEST(Vectors, ProductsFollowTheRightHandRule) {
  const TVec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  EXPECT_EQ(CrossVec(x, y), z);
  EXPECT_EQ(CrossVec(y, z), x);
  EXPECT_EQ(CrossVec(z, x), y);
  EXPECT_EQ(TripleProduct(x, y, z), 1.0f);
  EXPECT_EQ(TripleProduct(y, x, z), -1.0f);
  // (q - p) x (r - q) of a counter-clockwise triangle points up; Orientation2D is its z.
  const TVec3 p{0, 0, 5}, q{2, 0, 5}, r{2, 3, 5};
  EXPECT_EQ(TriangleNormal(p, q, r), (TVec3{0, 0, 6}));
  EXPECT_EQ(Orientation2D(p, q, r), 6.0f);
  EXPECT_EQ(Orientation2D(r, q, p), -6.0f);
  EXPECT_EQ(DotFrom2D(p, q, r), 4.0f);
}

TEST(Vectors, DotVec4RoundsItsPartialSums) {
  // 1e8 + 1 is 1e8 as a Single, so the middle term is lost before -1e8 cancels the first.
  EXPECT_EQ(DotVec4({1, 1, 1, 1}, {1e8f, 1, -1e8f, 0}), 0.0f);
  EXPECT_EQ(DotVec({1, 1, 1}, {1e8f, 1, -1e8f}), 1.0f);
}

TEST(Vectors, TriangleNormalOverflowGivesZeroVec) {
  const float big = 1e30f;
  EXPECT_EQ(TriangleNormal({0, 0, 0}, {big, 0, 0}, {big, big, 0}), ZeroVec);
  EXPECT_EQ(TriangleNormal({0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {1, 1, 0}),
            ZeroVec);
}

TEST(Vectors, NormaliseBelowEpsilonGivesZeroVec) {
  EXPECT_EQ(NormaliseVec({1e-7f, 0, 0}), ZeroVec);
  EXPECT_EQ(NormaliseVec({0, 0, 0}), ZeroVec);
  EXPECT_THAT(NormaliseVec({3, 0, 4}), VecNear(TVec3{0.6f, 0, 0.8f}, 1e-7f));
  EXPECT_THAT(SetVecLength({0, 2, 0}, 5), VecNear(TVec3{0, 5, 0}, 0));
  EXPECT_EQ(VecLength({2, 3, 6}), 7.0f);
}

TEST(Vectors, PointTowardsSnapsTinyComponents) {
  EXPECT_THAT(PointTowards({0, 0, 0}, {10, 0, 0}, 4), VecNear(TVec3{4, 0, 0}, 0));
  // Points closer than Epsilon give q itself.
  EXPECT_EQ(PointTowards({5, 5, 5}, {5, 5, 5.0000005f}, 100), (TVec3{5, 5, 5.0000005f}));
  // The perpendicular components that rounding leaves near zero become exactly zero.
  const TVec3 r = PointTowards({1e-7f, 0, 0}, {1e-7f, 10, 0}, 3);
  EXPECT_EQ(r, (TVec3{0, 3, 0}));
}

TEST(Vectors, TwoDimensionalOperationsLeaveZAlone) {
  TVec3 r{0, 0, 7};
  AddVec2D({1, 2, 3}, {4, 5, 6}, r);
  EXPECT_EQ(r, (TVec3{5, 7, 7}));
  SubVec2D(r, {1, 1, 100}, r);
  EXPECT_EQ(r, (TVec3{4, 6, 7}));
  EXPECT_EQ(MidPoint({0, 2, 4}, {2, 4, 8}), (TVec3{1, 3, 6}));
}

TEST(Vectors, OrderingHelpers) {
  TVec3 lo{5, 0, 1}, hi{1, 0.5f, 0};
  EXPECT_TRUE(OrderBoxCorners(lo, hi));
  EXPECT_EQ(lo, (TVec3{1, 0, 0}));
  EXPECT_EQ(hi, (TVec3{5, 0.5f, 1}));
  TVec3 flatLo{0, 3, 0}, flatHi{10, 3, 0};  // no height in y
  EXPECT_FALSE(OrderBoxCorners(flatLo, flatHi));

  float larger = 0, smaller = 0;
  OrderPair(2, 9, larger, smaller);
  EXPECT_EQ(larger, 9);
  EXPECT_EQ(smaller, 2);
  EXPECT_EQ(MaxOf3(1, 7, 3), 7);
  // Equal operands: MinSingle gives the second (-0.0 and 0.0 compare equal).
  EXPECT_TRUE(std::signbit(MinSingle(0.0f, -0.0f)));

  const struct {
    float x, tol;
    int sign;
  } cases[] = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0.51f, 0.5f, 1}, {-0.51f, 0.5f, -1}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(SignWithTolerance(c.x, c.tol), c.sign) << c.x;
}

}  // namespace
}  // namespace kv
