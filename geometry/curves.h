#pragma once
// Points on Bezier curves and open uniform B-splines of at most 20 control points in x and y.
//
// Counts and orders come from drawings, so every function takes whatever it is given: a count
// outside 1..20 gives the zero point, and a B-spline order is clamped to 1..count before use (an
// order of 0 or below has no basis at all, one above the count no knot span).
//
// The B-spline basis is evaluated with the triangular Cox-de Boor table: one row per order, each
// entry from two of the row below, so a point costs order x (count + order) steps instead of the
// 2^order calls of the plain recursion.
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kMaxCurveControlPoints = 20;

// The binomial coefficient C(n, k), exact while it fits (n up to 33); 0 for k < 0, k > n or n < 0
// and for n above 33.
int Binomial(int n, int k);
// C(count - 1, i) t^i (1 - t)^(count - 1 - i); 0 for an i outside 0..count - 1.
double Bernstein(int i, int count, double t);
// The sum of Bernstein(i, count, t) P_i, with z 0.
TVec3 BezierPoint(const TVec3* control, int count, double t);

// The order actually used for a B-spline of count control points: clamped to 1..count (1 for a
// count below 1).
int ClampCurveOrder(int order, int count);
// The open uniform knot vector of count points and the order: 0 for j < order, j - order + 1 up to
// j = count - 1, count - order + 1 from there on.
int KnotValue(int j, int count, int order);
// The basis function N(i, order) at x over KnotValue; each term whose knot difference is 0 counts
// as 0, and the lowest order is 1 on t_i <= x < t_(i+1). 0 for an i outside 0..count - 1.
double BSplineBasis(int i, int order, int count, double x);
// The sum of BSplineBasis(i, order, count, x) P_i, with z 0. Defined on 0 <= x < count - order + 1
// (at the right end every basis is 0).
TVec3 BSplinePoint(const TVec3* control, int count, int order, double x);

}  // namespace kv
