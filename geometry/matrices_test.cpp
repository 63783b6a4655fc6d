#include "geometry/matrices.h"

#include <gtest/gtest.h>
#include <limits>

#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::MatNear;
using kv::testing::VecNear;

// Translate by (10, 0, 0), then turn a quarter about z: the point is moved first, then turned.
TEST(Matrices, CompositionAppendsOnTheRight) {
  TMat4 m = MakeTranslation(10, 0, 0);
  RotateMatrix(m, 2, HalfPi);
  const TMat4 expected{{0, 1, 0, 0,   //
                        -1, 0, 0, 0,  //
                        0, 0, 1, 0,   //
                        0, 10, 0, 1}};
  EXPECT_THAT(m, MatNear(expected, 5e-7f));
  EXPECT_NE(m.m[0], 0.0f);  // cos(HalfPi) is not 0 in Single arithmetic
  EXPECT_THAT(TransformPoint({1, 0, 0}, m), VecNear(TVec3{0, 11, 0}, 1e-6f));
  // The other order turns first: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
  TMat4 n = MakeRotation(2, HalfPi);
  TranslateMatrix(n, 10, 0, 0);
  EXPECT_THAT(TransformPoint({1, 0, 0}, n), VecNear(TVec3{10, 1, 0}, 1e-6f));
}

TEST(Matrices, RotationsTurnCounterClockwiseLookingDownTheAxis) {
  const struct {
    int axis;
    TVec3 from, to;
  } cases[] = {
      {2, {1, 0, 0}, {0, 1, 0}},  // x to y about z
      {0, {0, 1, 0}, {0, 0, 1}},  // y to z about x
      {1, {0, 0, 1}, {1, 0, 0}},  // z to x about y
  };
  for (const auto& c : cases)
    EXPECT_THAT(TransformPoint(c.from, MakeRotation(c.axis, HalfPi)), VecNear(c.to, 1e-7f))
        << c.axis;
  // Any other axis: a zero matrix with m15 = 1.
  const TMat4 bad = MakeRotation(3, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bad.m[i], i == 15 ? 1.0f : 0.0f) << i;
}

TEST(Matrices, TransformsAboutACentreKeepItFixed) {
  const TVec3 c{5, -3, 2};
  EXPECT_THAT(TransformPoint(c, MakeScaleAbout(c, 2, 3, 4)), VecNear(c, 0));
  EXPECT_THAT(TransformPoint({7, -3, 2}, MakeScaleAbout(c, 2, 3, 4)), VecNear(TVec3{9, -3, 2}, 0));
  const TMat4 r = MakeRotationAbout(c, 2, HalfPi);
  EXPECT_THAT(TransformPoint(c, r), VecNear(c, 1e-6f));
  EXPECT_THAT(TransformPoint({6, -3, 2}, r), VecNear(TVec3{5, -2, 2}, 1e-6f));
  TMat4 m = MakeTranslation(1, 1, 1);
  ComposeRotationAbout(m, c, 2, HalfPi);
  EXPECT_THAT(TransformPoint({5, -4, 1}, m), VecNear(TVec3{5, -2, 2}, 1e-6f));
}

TEST(Matrices, ProjectionAndShearTerms) {
  EXPECT_EQ(MakePerspective(0).m[11], 1.0f);
  EXPECT_EQ(MakePerspective(4).m[11], -0.25f);
  const TVec4 h = TransformVec4({0, 0, 2}, 1, MakePerspective(4));
  EXPECT_EQ(h.w, 0.5f);  // 1 - z/d
  const TMat4 shear = MakeObliqueShear(HalfPi, 0.5f);
  EXPECT_THAT(TransformPoint({0, 0, 4}, shear), VecNear(TVec3{0, 2, 4}, 1e-6f));
}

TEST(Matrices, MulMatrixMayWriteOverAnInput) {
  TMat4 a = MakeRotation(0, 0.3f);
  TranslateMatrix(a, 1, 2, 3);
  const TMat4 b = MakeScale(2, 3, 4);
  TMat4 expected;
  MulMatrix(a, b, expected);
  TMat4 c = a;
  MulMatrix(c, b, c);
  EXPECT_THAT(c, MatNear(expected, 0));
  TMat4 d = b;
  MulMatrix(a, d, d);
  EXPECT_THAT(d, MatNear(expected, 0));
  // The column product is the row product of the transpose.
  TMat4 t = a;
  TransposeMatrix(t);
  const TVec4 v{1, 2, 3, 1};
  const TVec4 row = MulVec4Matrix(v, t), column = MulMatrixColumn(a, v);
  EXPECT_EQ(row.x, column.x);
  EXPECT_EQ(row.w, column.w);
}

TEST(Matrices, InverseUndoesTheTransform) {
  TMat4 m = MakeScale(2, 0.5f, 4);
  RotateMatrix(m, 1, 0.7f);
  TranslateMatrix(m, 100, -20, 3);
  TMat4 inverse;
  ASSERT_TRUE(InvertMatrix(m, inverse));
  TMat4 product;
  MulMatrix(m, inverse, product);
  EXPECT_THAT(product, MatNear(IdentityMatrix, 2e-6f));
  // In place.
  TMat4 same = m;
  ASSERT_TRUE(InvertMatrix(same, same));
  EXPECT_THAT(same, MatNear(inverse, 0));
  // A permutation needs row exchanges; the determinant keeps their sign.
  const TMat4 swapXY{{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  TMat4 out = IdentityMatrix;
  double det = 0;
  bool singular = true;
  InvertMatrixLU(swapXY, out, det, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(det, -1.0);
  EXPECT_THAT(out, MatNear(swapXY, 0));
}

TEST(Matrices, SingularMatricesLeaveTheDestination) {
  const TMat4 tiny = MakeScale(1e-5f, 1e-5f, 1e-5f);  // determinant 1e-15
  TMat4 flat = IdentityMatrix;
  flat.m[10] = 0;  // squashes z
  TMat4 zero{};
  TMat4 nan = IdentityMatrix;
  nan.m[5] = std::numeric_limits<float>::quiet_NaN();
  for (const TMat4& src : {tiny, flat, zero, nan}) {
    TMat4 dst = MakeTranslation(7, 8, 9);
    EXPECT_FALSE(InvertMatrix(src, dst));
    EXPECT_THAT(dst, MatNear(MakeTranslation(7, 8, 9), 0));
    double det = 1;
    bool singular = false;
    InvertMatrixLU(src, dst, det, singular);
    EXPECT_TRUE(singular);
    EXPECT_THAT(dst, MatNear(MakeTranslation(7, 8, 9), 0));
  }
}

TEST(Matrices, Determinant4IsNegated) {
  EXPECT_EQ(Determinant4(IdentityMatrix), -1.0f);
  EXPECT_EQ(Determinant4(MakeScale(-1, 1, 1)), 1.0f);
  EXPECT_EQ(Determinant4(MakeScale(2, 3, 4)), -24.0f);
  TMat4 m = MakeRotation(2, 0.4f);
  TranslateMatrix(m, 5, 6, 7);
  EXPECT_NEAR(Determinant4(m), -1.0f, 1e-6);
  // The projection term counts too.
  EXPECT_EQ(Determinant4(MakePerspective(4)), -1.0f);
}

// No trap catches an overflow here: the transforms test the Single range themselves and give
// ZeroVec (and w' = 0) for a point they cannot represent.
TEST(Matrices, OverflowGivesZeroVec) {
  const TMat4 scale = MakeScale(10, 10, 10);
  const TVec3 huge{3e38f, 1, 1};
  EXPECT_EQ(TransformPoint(huge, scale), ZeroVec);
  EXPECT_EQ(TransformPointSafe(huge, scale), ZeroVec);
  EXPECT_EQ(TransformPointKeepZ(huge, scale), ZeroVec);
  TVec3 r{1, 2, 3};
  ProjectPointXY(huge, scale, r);
  EXPECT_EQ(r, ZeroVec);
  r = {1, 2, 3};
  TransformPoint2D(huge, scale, r);
  EXPECT_EQ(r, ZeroVec);
  const TVec4 h = TransformVec4(huge, 1, scale);
  EXPECT_EQ(h.x, 0.0f);
  EXPECT_EQ(h.w, 0.0f);
  // Only z overflows.
  EXPECT_EQ(TransformPoint({1, 1, 3e38f}, scale), ZeroVec);
  // An infinite input is no result either.
  EXPECT_EQ(TransformPoint({std::numeric_limits<float>::infinity(), 0, 0}, IdentityMatrix), ZeroVec);
  // The largest Single still goes through.
  const float max = std::numeric_limits<float>::max();
  EXPECT_EQ(TransformPoint({max, 0, 0}, IdentityMatrix), (TVec3{max, 0, 0}));
}

TEST(Matrices, PointVariants) {
  TMat4 m = MakeRotation(0, HalfPi);  // y to z
  TranslateMatrix(m, 1, 2, 3);
  EXPECT_THAT(TransformPointKeepZ({0, 1, 0}, m), VecNear(TVec3{1, 2, 0}, 1e-6f));
  TVec3 r{9, 9, 9};
  ProjectPointXY({0, 0, 1}, m, r);  // z = 1 goes to -y
  EXPECT_THAT(r, VecNear(TVec3{1, 1, 9}, 1e-6f));
  r = {9, 9, 9};
  TransformPoint2D({4, 0, 100}, m, r);  // z is taken as 0
  EXPECT_THAT(r, VecNear(TVec3{5, 2, 9}, 1e-6f));
  EXPECT_EQ(TransformZ(2, MakeTranslation(0, 0, 5)), 7.0f);
  // The origin's image keeps the point's z.
  EXPECT_EQ(TransformPointKeepZ({0, 0, 4}, IdentityMatrix), (TVec3{0, 0, 4}));
}

TEST(Matrices, ScaleAndPlaneQueries) {
  EXPECT_NEAR(MatrixScaleFactor(MakeScale(3, 3, 3), true), 3.0f, 1e-6);
  EXPECT_NEAR(MatrixScaleFactor(MakeScale(3, 3, 3), false), 3.0f, 1e-6);
  // In 2D the diagonal's z (also 1/sqrt 2) reaches x and y only through m8 and m9.
  TMat4 tilt = IdentityMatrix;
  tilt.m[8] = 1;
  EXPECT_NEAR(MatrixScaleFactor(tilt, false), std::sqrt(2.5f), 1e-6);
  EXPECT_EQ(MatrixZScale(MakeScale(1, 1, -5)), 5.0f);
  EXPECT_EQ(MatrixZAxis(tilt), (TVec3{1, 0, 1}));
  EXPECT_FALSE(MatrixLeavesPlane(MakeRotation(2, 1)));
  EXPECT_TRUE(MatrixLeavesPlane(MakeRotation(0, 0.1f)));
  EXPECT_TRUE(IsMirroring2D(MakeScale(1, -1, 1)));
  EXPECT_FALSE(IsMirroring2D(MakeScale(-1, -1, 1)));  // a half turn
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The rotation takes every normal, whatever its direction, onto +z at its own length.
TEST(NormalToZRotation, TurnsTheNormalOntoZ) {
  const TVec3 normals[] = {{0, 0, 1}, {1, 0, 0}, {0, -2, 0}, {1, 2, 3}, {-3, 1, -0.5f}, {0, 0, -1}};
  for (const TVec3& n : normals) {
    const TMat4 r = NormalToZRotation(n.x, n.y, n.z);
    const TVec4 t = TransformVec4(n, 0, r);
    const float length = VecLength(n);
    EXPECT_NEAR(t.x, 0, 1e-5f * length) << n.x << " " << n.y << " " << n.z;
    EXPECT_NEAR(t.y, 0, 1e-5f * length);
    EXPECT_NEAR(t.z, length, 1e-5f * length);
  }
}

}  // namespace
}  // namespace kv
