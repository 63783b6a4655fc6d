#pragma once
// The spline contour: a curve through its knots, span by span a cubic Hermite piece whose tangents
// come from a cubic Lagrange interpolation of four neighbouring knots. Its wire frame and its faces
// share the spans computed here.
//
// Counts come from drawings, so the functions take whatever they are given: a knot count is
// brought into 0..36, knot indices wrap into 1..count, and a knot that repeats its neighbour (a
// zero distance) gets a zero tangent, never an infinite one.
#include <array>
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr int kMaxContourSpanKnots = 36;

// cmode values.
inline constexpr std::int16_t kContourOpen = 0;
inline constexpr std::int16_t kContourClosed = 1;
inline constexpr std::int16_t kContourGivenTangents = 2;  // open, with its end tangents given by points

// The cubic Lagrange weights of the nodes -1, 0, 1 and 2 at x.
std::array<double, 4> LagrangeWeights(double x);

// The interpolation over the knots span - 1 .. span + 2 (1-based, wrapping into 1..count) at x:
// x 0 is knot span, x 1 knot span + 1. The zero point for a count below 1.
TVec3 ContourPoint(const TVec3* knots, int count, int span, double x);

// (2t^3 - 3t^2 + 1) P0 + (3t^2 - 2t^3) P1 + (t^3 - 2t^2 + t) T0 + (t^3 - t^2) T1.
TVec3 HermitePoint(const TVec3& p0, const TVec3& p1, const TVec3& t0, const TVec3& t1, double t);

// The tangents into and out of knot K, from A (two thirds along the span before K) and B (a third
// along the span after it): s |AB| / |AK| (B - A) and s |AB| / |BK| (B - A).
struct TKnotTangents {
  TVec3 in{}, out{};
};
TKnotTangents ContourTangents(const TVec3& a, const TVec3& b, const TVec3& knot, float stiffness);

// The tangent at an open end, `to` - `from`, scaled by the stiffness when the end's tangent is
// given by a point; zero when the stiffness is.
TVec3 ContourEndTangent(const TVec3& from, const TVec3& to, float stiffness, bool scaled);

struct TContourShape {
  const TVec3* knots = nullptr;
  int count = 0;
  std::int16_t mode = kContourOpen;
  TVec3 startTangentPoint{}, endTangentPoint{};
  float stiffness = 0;
};

// One Hermite piece of the contour.
struct TContourSpan {
  TVec3 from{}, to{};
  TVec3 fromTangent{}, toTangent{};
};

struct TContourSpans {
  std::array<TContourSpan, kMaxContourSpanKnots> span{};
  int count = 0;
};

// The spans in drawing order: a closed contour of n knots has n, an open one n - 1. Fewer than
// two knots and a mode other than open, closed or given tangents have none.
TContourSpans ContourSpans(const TContourShape& shape);

}  // namespace kv
