/*
 * Implements the vector arithmetic on Singles by widening operands to double where products or
 * differences could lose digits, then narrowing the result with Single. The length-based
 * operations build on one another: SetVecLength scales what NormaliseVec returns, which in turn
 * relies on VecLength. Epsilon is the shared threshold below which a length has no direction and a
 * component is snapped to zero. Nothing here keeps state, so calls can come in any order.
 */
#include "geometry/vectors.h"

#include <cmath>
#include <utility>

#include "geometry/constants.h"
#include "geometry/rounding.h"
#include "geometry/single.h"

namespace kv {

TVec3 MakeVec(float x, float y, float z) { return {x, y, z}; }

TVec3 FillVec(float value) { return {value, value, value}; }

TVec3 AddVec(const TVec3& p, const TVec3& q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }

TVec3 SubVec(const TVec3& p, const TVec3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }

void AddVec2D(const TVec3& p, const TVec3& q, TVec3& r) {
  const float x = p.x + q.x, y = p.y + q.y;
  r.x = x;
  r.y = y;
}

void SubVec2D(const TVec3& p, const TVec3& q, TVec3& r) {
  const float x = p.x - q.x, y = p.y - q.y;
  r.x = x;
  r.y = y;
}

TVec3 ScaleVec(const TVec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

void NegateVec(TVec3& v) { v = {-v.x, -v.y, -v.z}; }

// The sum is formed in double, so two Singles near the top of their range do not overflow before
// the halving.
float MidValue(float a, float b) { return Single((double{a} + b) * 0.5); }

TVec3 MidPoint(const TVec3& p, const TVec3& q) {
  return {MidValue(p.x, q.x), MidValue(p.y, q.y), MidValue(p.z, q.z)};
}

float DotVec(const TVec3& p, const TVec3& q) {
  return Single(double{p.x} * q.x + double{p.y} * q.y + double{p.z} * q.z);
}

float DotVec4(const TVec4& p, const TVec4& q) {
  float sum = Single(double{p.x} * q.x);
  sum = Single(sum + double{p.y} * q.y);
  sum = Single(sum + double{p.z} * q.z);
  return Single(sum + double{p.w} * q.w);
}

float DotFrom2D(const TVec3& p, const TVec3& q, const TVec3& r) {
  return Single((double{q.x} - p.x) * (double{r.x} - p.x) + (double{q.y} - p.y) * (double{r.y} - p.y));
}

TVec3 CrossVec(const TVec3& p, const TVec3& q) {
  return {Single(double{p.y} * q.z - double{p.z} * q.y), Single(double{p.z} * q.x - double{p.x} * q.z),
          Single(double{p.x} * q.y - double{p.y} * q.x)};
}

// Expanded along the first row, which is why the middle term is subtracted. The products stay in
// double until the final rounding.
float TripleProduct(const TVec3& a, const TVec3& b, const TVec3& c) {
  return Single(double{a.x} * (double{b.y} * c.z - double{b.z} * c.y) -
           double{a.y} * (double{b.x} * c.z - double{b.z} * c.x) +
           double{a.z} * (double{b.x} * c.y - double{b.y} * c.x));
}

TVec3 TriangleNormal(const TVec3& p, const TVec3& q, const TVec3& r) {
  const double ax = double{q.x} - p.x, ay = double{q.y} - p.y, az = double{q.z} - p.z;
  const double bx = double{r.x} - q.x, by = double{r.y} - q.y, bz = double{r.z} - q.z;
  // The components are held in double until their range is checked: edges of 1e30 give a product
  // of 1e60, which a double holds and a Single does not.
  const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  // An overflow gives the zero vector, never an infinite normal.
  if (!FitsSingle(nx) || !FitsSingle(ny) || !FitsSingle(nz)) return ZeroVec;
  return {Single(nx), Single(ny), Single(nz)};
}

// This is twice the signed area of the triangle: (0, 0), (2, 0), (2, 3) gives 2 * 3 - 0 * 0 = 6.
float Orientation2D(const TVec3& p, const TVec3& q, const TVec3& r) {
  return Single((double{q.x} - p.x) * (double{r.y} - q.y) - (double{q.y} - p.y) * (double{r.x} - q.x));
}

float VecLength(const TVec3& v) {
  return Single(std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z));
}

TVec3 NormaliseVec(const TVec3& v) {
  const float length = VecLength(v);
  // Written as a negated comparison so that a NaN length also ends in ZeroVec.
  if (!(length > Epsilon)) return ZeroVec;
  return {Single(v.x / double{length}), Single(v.y / double{length}), Single(v.z / double{length})};
}

// A vector too short to normalise stays zero whatever length is asked for.
TVec3 SetVecLength(const TVec3& v, float length) { return ScaleVec(NormaliseVec(v), length); }

void SnapTiny(float& s) {
  if (std::fabs(s) < Epsilon) s = 0.0f;
}

void SnapTinyVec(TVec3& v) {
  SnapTiny(v.x);
  SnapTiny(v.y);
  SnapTiny(v.z);
}

TVec3 PointTowards(const TVec3& p, const TVec3& q, float d) {
  const double dx = double{q.x} - p.x, dy = double{q.y} - p.y, dz = double{q.z} - p.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  TVec3 r = q;
  if (length > Epsilon) {
    // The factor is not limited to 0..1: a d beyond the distance passes q, and a negative d moves
    // away from it.
    const double k = d / length;
    r = {Single(p.x + dx * k), Single(p.y + dy * k), Single(p.z + dz * k)};
  }
  // This runs on both paths, so even when q is returned its components below Epsilon become 0.
  SnapTinyVec(r);
  return r;
}

void SwapSingle(float& a, float& b) { std::swap(a, b); }

float MinSingle(float a, float b) { return a < b ? a : b; }

float MaxSingle(float a, float b) { return a > b ? a : b; }

float MaxOf3(float a, float b, float c) { return MaxSingle(MaxSingle(a, b), c); }

void OrderPair(float a, float b, float& larger, float& smaller) {
  const float lo = MinSingle(a, b), hi = MaxSingle(a, b);
  larger = hi;
  smaller = lo;
}

bool OrderBoxCorners(TVec3& lo, TVec3& hi) {
  // Measured with absolute differences before the swaps, so the order in which the corners arrive
  // does not matter. A box that is too narrow is still put in order; only the return value tells.
  const bool wide = std::fabs(double{hi.x} - lo.x) >= Epsilon &&
                    std::fabs(double{hi.y} - lo.y) >= Epsilon;
  if (lo.x > hi.x) std::swap(lo.x, hi.x);
  if (lo.y > hi.y) std::swap(lo.y, hi.y);
  if (lo.z > hi.z) std::swap(lo.z, hi.z);
  return wide;
}

int SignWithTolerance(float x, float tol) {
  // The bound is inclusive, so with a tolerance of 0 exactly zero still gives 0.
  if (std::fabs(x) <= tol) return 0;
  return x > 0 ? 1 : -1;
}

}  // namespace kv
