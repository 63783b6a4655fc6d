#pragma once
// Points, directions, planes and 4x4 matrices of single-precision reals, and the vector
// arithmetic every other unit builds on.
//
// Stored values are Singles; each operation computes in double and rounds once where it stores,
// unless a comment says an intermediate result is rounded too. Every operation here returns its
// result or writes its output argument and has no other effect; "in place" operations change
// their argument. 2D operations read and write x and y and leave z alone unless they say so.
#include <cstdint>

namespace kv {

// A point or a direction.
struct TVec3 {
  float x, y, z;
};

// A homogeneous vector.
struct TVec4 {
  float x, y, z, w;
};

// A 4x4 matrix stored row by row: element (row r, column c) is m[4r + c]. Points are row
// vectors (p' = p . M), the translation is the fourth row (m12, m13, m14).
struct TMat4 {
  float m[16];
};

// a.x + b.y + c.z + d = 0; (a, b, c) is the normal, unit length only where an operation says so.
struct TPlane {
  float a, b, c, d;
};

// These are stored in records and files as they stand.
static_assert(sizeof(TVec3) == 12 && sizeof(TVec4) == 16 && sizeof(TMat4) == 64 &&
              sizeof(TPlane) == 16);

constexpr bool operator==(const TVec3& p, const TVec3& q) {
  return p.x == q.x && p.y == q.y && p.z == q.z;
}

TVec3 MakeVec(float x, float y, float z);
TVec3 FillVec(float value);

TVec3 AddVec(const TVec3& p, const TVec3& q);
TVec3 SubVec(const TVec3& p, const TVec3& q);
// x and y only; r.z keeps its value. r may be p or q.
void AddVec2D(const TVec3& p, const TVec3& q, TVec3& r);
void SubVec2D(const TVec3& p, const TVec3& q, TVec3& r);
TVec3 ScaleVec(const TVec3& v, float s);
void NegateVec(TVec3& v);
float MidValue(float a, float b);
TVec3 MidPoint(const TVec3& p, const TVec3& q);

float DotVec(const TVec3& p, const TVec3& q);
// Each partial sum is rounded to Single before the next term is added.
float DotVec4(const TVec4& p, const TVec4& q);
// (q - p) . (r - p) in x and y.
float DotFrom2D(const TVec3& p, const TVec3& q, const TVec3& r);
TVec3 CrossVec(const TVec3& p, const TVec3& q);
// The determinant of the rows a, b, c.
float TripleProduct(const TVec3& a, const TVec3& b, const TVec3& c);
// (q - p) x (r - q), not normalised; ZeroVec when a component leaves the Single range.
TVec3 TriangleNormal(const TVec3& p, const TVec3& q, const TVec3& r);
// Positive when p -> q -> r turns counter-clockwise.
float Orientation2D(const TVec3& p, const TVec3& q, const TVec3& r);

float VecLength(const TVec3& v);
// v divided by its length (rounded to Single first); ZeroVec when the length is not above Epsilon.
TVec3 NormaliseVec(const TVec3& v);
TVec3 SetVecLength(const TVec3& v, float length);
// Components below Epsilon in magnitude become 0.
void SnapTiny(float& s);
void SnapTinyVec(TVec3& v);
// The point at distance d from p towards q; q itself when p and q are not Epsilon apart.
TVec3 PointTowards(const TVec3& p, const TVec3& q, float d);

void SwapSingle(float& a, float& b);
// The smaller of two, b when they are equal; the larger of two.
float MinSingle(float a, float b);
float MaxSingle(float a, float b);
float MaxOf3(float a, float b, float c);
void OrderPair(float a, float b, float& larger, float& smaller);
// Swaps x, y and z independently so that lo <= hi; true when the box was at least Epsilon wide
// in both x and y.
bool OrderBoxCorners(TVec3& lo, TVec3& hi);
// 0 when |x| <= tol, else the sign of x.
int SignWithTolerance(float x, float tol);

}  // namespace kv
