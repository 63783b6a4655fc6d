/*
 * Builds a coordinate frame from a normal alone and uses it to take placement matrices apart.
 * ArbitraryAxisBasis picks the axes, MatrixFromBasis stores them as rows, and DecomposePlacement
 * carries a matrix into that frame, where position, angle and scales can be read off.
 */
#include "geometry/frames.h"

#include <cmath>

#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// The images of the unit axes under m, with the image of the origin subtracted.
void AxisImages(const TMat4& m, TVec3& ex, TVec3& ey, TVec3& ez) {
  const TVec3 origin = TransformPoint(ZeroVec, m);
  ex = SubVec(TransformPoint({1.0f, 0.0f, 0.0f}, m), origin);
  ey = SubVec(TransformPoint({0.0f, 1.0f, 0.0f}, m), origin);
  ez = SubVec(TransformPoint({0.0f, 0.0f, 1.0f}, m), origin);
}

}  // namespace

TVec3 MakeUnitVec(float x, float y, float z) { return NormaliseVec({x, y, z}); }

float DotVec3(const TVec3& a, const TVec3& b) { return DotVec(a, b); }

TVec3 CrossVec3(const TVec3& a, const TVec3& b) { return CrossVec(a, b); }

void ArbitraryAxisBasis(const TVec3& w, TVec3& u, TVec3& v, TVec3& wOut) {
  constexpr float kNearZ = 1.0f / 64.0f;
  const TVec3 normal = w;  // an output may be w itself
  TVec3 h{0.0f, 1.0f, 0.0f};
  // Near the z axis a cross product with world z would almost vanish, so world y is used there.
  if (std::fabs(normal.x) >= kNearZ || std::fabs(normal.y) >= kNearZ) h = {0.0f, 0.0f, 1.0f};
  const TVec3 x = NormaliseVec(CrossVec(h, normal));
  u = x;
  v = NormaliseVec(CrossVec(normal, x));
  wOut = normal;
}

TMat4 MatrixFromBasis(const TVec3& u, const TVec3& v, const TVec3& w) {
  return {{u.x, u.y, u.z, 0.0f,  //
           v.x, v.y, v.z, 0.0f,  //
           w.x, w.y, w.z, 0.0f,  //
           0.0f, 0.0f, 0.0f, 1.0f}};
}

// w must have unit length: it is copied unscaled into the third row, and DecomposePlacement relies
// on the transpose being the inverse.
TMat4 ArbitraryAxisMatrix(const TVec3& w) {
  TVec3 u, v, axis;
  ArbitraryAxisBasis(w, u, v, axis);
  return MatrixFromBasis(u, v, axis);
}

void DecomposePlacement(const TMat4& m, TVec3& normal, TVec3& position, float& angle,
                        TVec3& scales) {
  TVec3 ex, ey, ez;
  AxisImages(m, ex, ey, ez);
  // A negative triple product means the axis images are left-handed; a flattened matrix gives
  // about 0 and does not count as mirrored.
  const bool mirrors = DotVec(CrossVec(ex, ey), ez) < -1e-6;
  TVec3 n = NormaliseVec(ez);
  if (mirrors) NegateVec(n);
  // The frame's rotation is orthonormal: its transpose is its inverse.
  TMat4 frame = ArbitraryAxisMatrix(MakeUnitVec(n.x, n.y, n.z));
  TransposeMatrix(frame);
  TMat4 local;
  // Applies m first and the inverse frame second, giving the placement as seen from the normal's
  // frame.
  MulMatrix(m, frame, local);
  position = TransformPoint(ZeroVec, local);
  AxisImages(local, ex, ey, ez);
  scales = {VecLength(ex), VecLength(ey), VecLength(ez)};
  // Lengths carry no sign. As n was negated, the z image points against it, which the negative
  // scale records.
  if (mirrors) scales.z = -scales.z;
  angle = static_cast<float>(ArcTan2(ex.y, ex.x));
  normal = n;
}

}  // namespace kv
