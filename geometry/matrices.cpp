/*
 * Builds, combines, applies, inverts and measures 4x4 matrices stored row by row. The composing
 * functions build a matrix and hand it to PostMulMatrix, so the order of calls is the order in
 * which a point meets the transforms. Point transforms take their sums in double, mostly through
 * Column, and the checked ones test the range before rounding to Single. Inversion works on a
 * double copy and writes its destination only once the matrix has proved regular.
 */
#include "geometry/matrices.h"

#include <cmath>
#include <utility>

#include "geometry/constants.h"
#include "geometry/rounding.h"
#include "geometry/single.h"

namespace kv {
namespace {

// The row vector (x, y, z, w) times column c of m, in double.
double Column(const TMat4& m, int c, double x, double y, double z, double w) {
  return x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + w * m.m[12 + c];
}

// x, y and z of (p, 1) . M, or ZeroVec when one of them overflows a Single.
TVec3 TransformChecked(const TVec3& p, const TMat4& m) {
  const double x = Column(m, 0, p.x, p.y, p.z, 1.0);
  const double y = Column(m, 1, p.x, p.y, p.z, 1.0);
  const double z = Column(m, 2, p.x, p.y, p.z, 1.0);
  // All three results are tested before any is used, so an overflow in one coordinate never leaves
  // a half-transformed point.
  if (!FitsSingle(x) || !FitsSingle(y) || !FitsSingle(z)) return ZeroVec;
  return {Single(x), Single(y), Single(z)};
}

// x' and y' of (p, 1) . M; false when one of them overflows a Single.
bool TransformXY(const TVec3& p, const TMat4& m, float& x, float& y) {
  const double dx = Column(m, 0, p.x, p.y, p.z, 1.0);
  const double dy = Column(m, 1, p.x, p.y, p.z, 1.0);
  if (!FitsSingle(dx) || !FitsSingle(dy)) return false;
  x = Single(dx);
  y = Single(dy);
  return true;
}

}  // namespace

void SetIdentity(TMat4& m) { m = IdentityMatrix; }

void FillMatrix(TMat4& m, float value) {
  for (float& e : m.m) e = value;
}

TMat4 MakeTranslation(float dx, float dy, float dz) {
  TMat4 m = IdentityMatrix;
  m.m[12] = dx;
  m.m[13] = dy;
  m.m[14] = dz;
  return m;
}

void TranslateMatrix(TMat4& m, float dx, float dy, float dz) {
  PostMulMatrix(m, MakeTranslation(dx, dy, dz));
}

TMat4 MakeScale(float sx, float sy, float sz) {
  TMat4 m{};
  m.m[0] = sx;
  m.m[5] = sy;
  m.m[10] = sz;
  m.m[15] = 1.0f;
  return m;
}

void ScaleMatrix(TMat4& m, float sx, float sy, float sz) { PostMulMatrix(m, MakeScale(sx, sy, sz)); }

TMat4 MakeScaleAbout(const TVec3& centre, float sx, float sy, float sz) {
  TMat4 m = MakeScale(sx, sy, sz);
  // The translation makes up for what scaling does to the centre: for centre 5 and scale 2 it is 5
  // - 10 = -5, so 5 maps to 10 - 5 = 5 and 7 maps to 9.
  m.m[12] = Single(centre.x - double{sx} * centre.x);
  m.m[13] = Single(centre.y - double{sy} * centre.y);
  m.m[14] = Single(centre.z - double{sz} * centre.z);
  return m;
}

void ScaleMatrixAbout(TMat4& m, const TVec3& centre, float sx, float sy, float sz) {
  PostMulMatrix(m, MakeScaleAbout(centre, sx, sy, sz));
}

TMat4 MakeRotation(int axis, float angle) {
  TMat4 m{};
  m.m[15] = 1.0f;
  // The angle is in radians. Each case fills the rows that hold the images of the axes: about z,
  // row 0 is (c, s), which turns x towards y. Axis 1 has its signs the other way round because it
  // turns z towards x.
  const float c = Single(std::cos(double{angle})), s = Single(std::sin(double{angle}));
  switch (axis) {
    case 0:
      m.m[0] = 1.0f;
      m.m[5] = c;
      m.m[6] = s;
      m.m[9] = -s;
      m.m[10] = c;
      break;
    case 1:
      m.m[0] = c;
      m.m[2] = -s;
      m.m[5] = 1.0f;
      m.m[8] = s;
      m.m[10] = c;
      break;
    case 2:
      m.m[0] = c;
      m.m[1] = s;
      m.m[4] = -s;
      m.m[5] = c;
      m.m[10] = 1.0f;
      break;
    default:
      break;
  }
  return m;
}

void RotateMatrix(TMat4& m, int axis, float angle) { PostMulMatrix(m, MakeRotation(axis, angle)); }

TMat4 MakeRotationAbout(const TVec3& centre, int axis, float angle) {
  // The order matters: the centre moves to the origin, the turn happens there, and the last step
  // moves it back.
  TMat4 m = MakeTranslation(-centre.x, -centre.y, -centre.z);
  RotateMatrix(m, axis, angle);
  TranslateMatrix(m, centre.x, centre.y, centre.z);
  return m;
}

void ComposeRotationAbout(TMat4& m, const TVec3& centre, int axis, float angle) {
  PostMulMatrix(m, MakeRotationAbout(centre, axis, angle));
}

TMat4 NormalToZRotation(float a, float b, float c) {
  // The first turn brings the normal into the x-z plane with x not negative, and the second tips
  // it up to +z. For (1, 0, 0) the angles are 0 and -pi/2, and x lands on z. Because atan2 takes
  // both parts with their signs, the normal needs no unit length and may point straight up or
  // down.
  TMat4 m = MakeRotation(2, Single(-std::atan2(double{b}, double{a})));
  RotateMatrix(m, 1, Single(std::atan2(double{c}, std::hypot(double{a}, double{b})) - Pi / 2.0));
  return m;
}

TMat4 MakeObliqueShear(float angle, float factor) {
  TMat4 m = IdentityMatrix;
  // Row 2 is the image of the z direction, so a point at depth 4 with angle 0 and factor 0.5
  // shifts by 2 in x, while its z stays.
  m.m[8] = Single(factor * std::cos(double{angle}));
  m.m[9] = Single(factor * std::sin(double{angle}));
  return m;
}

void ObliqueShearMatrix(TMat4& m, float angle, float factor) {
  PostMulMatrix(m, MakeObliqueShear(angle, factor));
}

TMat4 MakePerspective(float distance) {
  TMat4 m = IdentityMatrix;
  // This element lies in the fourth column, which the transforms returning only x, y or z leave
  // out; TransformVec4 delivers the resulting w.
  m.m[11] = distance == 0.0f ? 1.0f : Single(-1.0 / distance);
  return m;
}

void ComposeProjectionTerm(TMat4& m, float distance) { PostMulMatrix(m, MakePerspective(distance)); }

void MulMatrix(const TMat4& a, const TMat4& b, TMat4& c) {
  // The product is collected in a local matrix because c may be a or b, whose elements are still
  // being read.
  TMat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float cell = 0.0f;
      // Rounding after each term makes the low bits depend on the order of k; a sum kept in double
      // could give different results.
      for (int k = 0; k < 4; ++k) cell = Single(cell + double{a.m[4 * i + k]} * b.m[4 * k + j]);
      r.m[4 * i + j] = cell;
    }
  }
  c = r;
}

void PostMulMatrix(TMat4& a, const TMat4& b) { MulMatrix(a, b, a); }

TVec4 MulVec4Matrix(const TVec4& v, const TMat4& m) {
  return {Single(Column(m, 0, v.x, v.y, v.z, v.w)), Single(Column(m, 1, v.x, v.y, v.z, v.w)),
          Single(Column(m, 2, v.x, v.y, v.z, v.w)), Single(Column(m, 3, v.x, v.y, v.z, v.w))};
}

TVec4 MulMatrixColumn(const TMat4& m, const TVec4& v) {
  float r[4];
  for (int i = 0; i < 4; ++i) {
    const float* row = &m.m[4 * i];
    r[i] = Single(double{row[0]} * v.x + double{row[1]} * v.y + double{row[2]} * v.z +
             double{row[3]} * v.w);
  }
  return {r[0], r[1], r[2], r[3]};
}

void TransposeMatrix(TMat4& m) {
  // Only pairs above the diagonal are swapped; visiting both halves would swap each pair back.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) std::swap(m.m[4 * i + j], m.m[4 * j + i]);
}

TVec3 TransformPoint(const TVec3& p, const TMat4& m) { return TransformChecked(p, m); }

TVec3 TransformPointSafe(const TVec3& p, const TMat4& m) { return TransformChecked(p, m); }

TVec3 TransformPointKeepZ(const TVec3& p, const TMat4& m) {
  float x, y;
  if (!TransformXY(p, m, x, y)) return ZeroVec;
  return {x, y, p.z};
}

void ProjectPointXY(const TVec3& p, const TMat4& m, TVec3& r) {
  // Both results go into locals first, so r may be p. On overflow r.z is cleared as well.
  float x, y;
  if (!TransformXY(p, m, x, y)) {
    r = ZeroVec;
    return;
  }
  r.x = x;
  r.y = y;
}

void TransformPoint2D(const TVec3& p, const TMat4& m, TVec3& r) {
  // Written out instead of using Column, so that p.z and the third row play no part.
  const double x = double{p.x} * m.m[0] + double{p.y} * m.m[4] + m.m[12];
  const double y = double{p.x} * m.m[1] + double{p.y} * m.m[5] + m.m[13];
  if (!FitsSingle(x) || !FitsSingle(y)) {
    r = ZeroVec;
    return;
  }
  r.x = Single(x);
  r.y = Single(y);
}

// w scales the fourth row: 1 transforms a position, while 0 leaves the translation out and
// transforms a direction.
TVec4 TransformVec4(const TVec3& p, float w, const TMat4& m) {
  double r[4];
  for (int c = 0; c < 4; ++c) {
    r[c] = Column(m, c, p.x, p.y, p.z, w);
    if (!FitsSingle(r[c])) return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  return {Single(r[0]), Single(r[1]), Single(r[2]), Single(r[3])};
}

float TransformZ(float z, const TMat4& m) { return Single(double{z} * m.m[10] + m.m[14]); }

void InvertMatrixLU(const TMat4& src, TMat4& dst, double& determinant, bool& singular) {
  // Working on a copy lets dst be src. After the elimination it holds both factors: the
  // multipliers below the diagonal, and the upper triangle on and above it.
  double a[4][4];
  int perm[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = src.m[4 * i + j];
  double det = 1.0;
  for (int k = 0; k < 4; ++k) {
    int pivot = k;
    for (int r = k + 1; r < 4; ++r)
      if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
    if (pivot != k) {
      // Whole rows are exchanged, including the multipliers already stored on the left, so they
      // stay matched with perm. Each exchange flips the sign of the determinant.
      std::swap(a[pivot], a[k]);
      std::swap(perm[pivot], perm[k]);
      det = -det;
    }
    det *= a[k][k];
    // Stopping here also avoids dividing by the zero pivot.
    if (a[k][k] == 0.0) break;  // the determinant is 0: singular below
    for (int r = k + 1; r < 4; ++r) {
      const double f = a[r][k] / a[k][k];
      a[r][k] = f;
      for (int c = k + 1; c < 4; ++c) a[r][c] -= f * a[k][c];
    }
  }
  // The caller receives the determinant even when the matrix turns out singular. The limit that
  // follows is absolute, so a uniform scale of 1e-5, with determinant about 1e-15, is refused
  // although no pivot is zero.
  determinant = det;
  // A NaN determinant (NaN elements) counts as singular too.
  singular = !(std::fabs(det) >= 1e-12);
  if (singular) return;
  for (int col = 0; col < 4; ++col) {
    double x[4];
    for (int i = 0; i < 4; ++i) {
      // The right side is column col of the identity with its rows in pivot order. If rows 0 and 1
      // were exchanged, column 0 starts as (0, 1, 0, 0).
      double sum = perm[i] == col ? 1.0 : 0.0;
      // Forward substitution; the lower factor has ones on its diagonal, so nothing is divided.
      for (int c = 0; c < i; ++c) sum -= a[i][c] * x[c];
      x[i] = sum;
    }
    // Back substitution runs upwards in place: the entries below i are final when row i needs
    // them. The pivots are not zero, since their product passed the test above.
    for (int i = 3; i >= 0; --i) {
      double sum = x[i];
      for (int c = i + 1; c < 4; ++c) sum -= a[i][c] * x[c];
      x[i] = sum / a[i][i];
    }
    for (int i = 0; i < 4; ++i) dst.m[4 * i + col] = Single(x[i]);
  }
}

bool InvertMatrix(const TMat4& src, TMat4& dst) {
  TMat4 inverse;
  double determinant = 0.0;
  bool singular = true;
  // The scratch matrix stays unset when src is singular, so the flag must be tested before copying
  // it to dst.
  InvertMatrixLU(src, inverse, determinant, singular);
  if (singular) return false;
  dst = inverse;
  return true;
}

float Determinant4(const TMat4& m) {
  double sum = 0.0;
  // Expands along the fourth column: each minor drops row i and that column. The signs start with
  // plus at row 0, the opposite of the usual cofactor signs, which negates the result. For the
  // identity only i = 3 contributes, giving -1.
  for (int i = 0; i < 4; ++i) {
    double r[3][3];
    for (int row = 0, k = 0; row < 4; ++row) {
      if (row == i) continue;
      for (int c = 0; c < 3; ++c) r[k][c] = m.m[4 * row + c];
      ++k;
    }
    const double minor = r[0][0] * r[1][1] * r[2][2] + r[0][1] * r[1][2] * r[2][0] +
                         r[0][2] * r[1][0] * r[2][1] - r[0][2] * r[1][1] * r[2][0] -
                         r[0][0] * r[1][2] * r[2][1] - r[0][1] * r[1][0] * r[2][2];
    const double term = m.m[4 * i + 3] * minor;
    sum += (i % 2 == 0) ? term : -term;
  }
  return Single(sum);
}

float MatrixScaleFactor(const TMat4& m, bool threeDimensional) {
  const double k = 1.0 / (threeDimensional ? double{Sqrt3} : double{Sqrt2});
  // The translation is left out because a direction is measured. Unequal scales give a root mean
  // square: (1, 1, 4) in 3D gives sqrt(18 / 3), about 2.45.
  const double x = k * m.m[0] + k * m.m[4] + k * m.m[8];
  const double y = k * m.m[1] + k * m.m[5] + k * m.m[9];
  const double z = threeDimensional ? k * m.m[2] + k * m.m[6] + k * m.m[10] : 0.0;
  return Single(std::sqrt(x * x + y * y + z * z));
}

float MatrixScale(const TMat4& m) { return MatrixScaleFactor(m, true); }

// Being a length, this loses the sign of a z mirror.
float MatrixZScale(const TMat4& m) { return VecLength(MatrixZAxis(m)); }

TVec3 MatrixZAxis(const TMat4& m) { return {m.m[8], m.m[9], m.m[10]}; }

bool MatrixLeavesPlane(const TMat4& m) {
  // m2 and m6 carry x and y into z. A shift along z through m14 does not count, as the plane stays
  // parallel to itself.
  return std::fabs(m.m[2]) > Epsilon || std::fabs(m.m[6]) > Epsilon;
}

bool IsMirroring2D(const TMat4& m) {
  // The sign of the upper-left 2x2 determinant tells whether orientation flips; a determinant of 0
  // counts as not mirroring.
  return double{m.m[0]} * m.m[5] - double{m.m[1]} * m.m[4] < 0;
}

}  // namespace kv
