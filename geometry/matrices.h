#pragma once
// 4x4 matrices. Points are row vectors (p' = p . M) and the translation is the fourth row.
// The Make operations return a new matrix; each has a compose twin that appends the same matrix
// on the right (M := M . X), so the transform added last is applied last to a point.
//
// Transforms that write a point give ZeroVec when a result does not fit in a Single (an
// overflow); no failure reaches the caller.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

void SetIdentity(TMat4& m);
void FillMatrix(TMat4& m, float value);

TMat4 MakeTranslation(float dx, float dy, float dz);
void TranslateMatrix(TMat4& m, float dx, float dy, float dz);
TMat4 MakeScale(float sx, float sy, float sz);
void ScaleMatrix(TMat4& m, float sx, float sy, float sz);
// A scaling that keeps centre where it is.
TMat4 MakeScaleAbout(const TVec3& centre, float sx, float sy, float sz);
void ScaleMatrixAbout(TMat4& m, const TVec3& centre, float sx, float sy, float sz);
// About the axis 0 (x), 1 (y) or 2 (z); a positive angle turns counter-clockwise looking down the
// axis towards the origin. Any other axis gives a zero matrix with m15 = 1.
TMat4 MakeRotation(int axis, float angle);
void RotateMatrix(TMat4& m, int axis, float angle);
// The rotation about the axis line through centre.
TMat4 MakeRotationAbout(const TVec3& centre, int axis, float angle);
void ComposeRotationAbout(TMat4& m, const TVec3& centre, int axis, float angle);
// The rotation that turns the normal (a, b, c) onto +z: about Z by -atan2(b, a), then about Y by
// atan2(c, sqrt(a^2 + b^2)) - pi/2.
TMat4 NormalToZRotation(float a, float b, float c);
// Oblique parallel views: depth z is drawn along the direction angle, shortened by factor.
TMat4 MakeObliqueShear(float angle, float factor);
void ObliqueShearMatrix(TMat4& m, float angle, float factor);
// w' = 1 - z / distance (m11 = -1 / distance); a distance of exactly 0 gives m11 = 1.
TMat4 MakePerspective(float distance);
void ComposeProjectionTerm(TMat4& m, float distance);

// C = A . B; each element is accumulated term by term in its Single cell. c may be a or b.
void MulMatrix(const TMat4& a, const TMat4& b, TMat4& c);
void PostMulMatrix(TMat4& a, const TMat4& b);
// v . M, and M . v with v taken as a column.
TVec4 MulVec4Matrix(const TVec4& v, const TMat4& m);
TVec4 MulMatrixColumn(const TMat4& m, const TVec4& v);
void TransposeMatrix(TMat4& m);

// (x, y, z, 1) . M: x', y' and z' (w' is neither computed nor divided by).
TVec3 TransformPoint(const TVec3& p, const TMat4& m);
TVec3 TransformPointSafe(const TVec3& p, const TMat4& m);
// x' and y' as above, z kept from p.
TVec3 TransformPointKeepZ(const TVec3& p, const TMat4& m);
// x' and y' as above into r; r.z keeps its value. r may be p.
void ProjectPointXY(const TVec3& p, const TMat4& m, TVec3& r);
// x' = x m0 + y m4 + m12, y' = x m1 + y m5 + m13 (z taken as 0) into r; r.z keeps its value.
void TransformPoint2D(const TVec3& p, const TMat4& m, TVec3& r);
// (x, y, z, w) . M, all four results; on overflow ZeroVec and w' = 0.
TVec4 TransformVec4(const TVec3& p, float w, const TMat4& m);
// z m10 + m14: the image of a point on the z axis.
float TransformZ(float z, const TMat4& m);

// LU factorisation with partial pivoting (on equal magnitudes the upper row wins). The
// determinant is the signed product of the pivots; when its magnitude is below 1e-12 the matrix
// is singular and dst is not written.
void InvertMatrixLU(const TMat4& src, TMat4& dst, double& determinant, bool& singular);
// dst := the inverse of src; dst keeps its contents when src is singular. True when inverted.
// dst may be src.
bool InvertMatrix(const TMat4& src, TMat4& dst);
// The NEGATED determinant (-1 for the identity, +1 for a unit mirror): the face output relies
// on this sign.
float Determinant4(const TMat4& m);

// Length of the image of a diagonal unit vector: (k, k, k) with k = 1/sqrt 3 in 3D; in 2D
// k = 1/sqrt 2 and only x and y of the image count.
float MatrixScaleFactor(const TMat4& m, bool threeDimensional);
// The matrix's 3D scale: MatrixScaleFactor in three dimensions.
float MatrixScale(const TMat4& m);
// Length of the image of the unit z direction.
float MatrixZScale(const TMat4& m);
// The image of the direction (0, 0, 1): (m8, m9, m10).
TVec3 MatrixZAxis(const TMat4& m);
// True when points of the x-y plane leave it (|m2| or |m6| above Epsilon).
bool MatrixLeavesPlane(const TMat4& m);
// m0 m5 - m1 m4 < 0.
bool IsMirroring2D(const TMat4& m);

}  // namespace kv
