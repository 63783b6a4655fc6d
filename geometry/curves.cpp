#include "geometry/curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/single.h"

namespace kv {

namespace {

// C(34, 17) is the first coefficient beyond an int.
constexpr int kCurveMaxBinomialN = 33;
// Knots of the largest B-spline: count + order of them.
constexpr int kCurveMaxKnots = 2 * kMaxCurveControlPoints;

bool CurveCountUsable(int count) { return count >= 1 && count <= kMaxCurveControlPoints; }

// The basis functions N(i, order) at x for i = 0..count - 1 into basis, built up row by row from
// the lowest order: row r holds N(i, r) for i = 0..count + order - 1 - r, which is every entry
// the next row reads.
void CurveBasisRow(int count, int order, double x, double (&basis)[kCurveMaxKnots]) {
  double knot[kCurveMaxKnots + 1];
  const int knots = count + order;
  for (int j = 0; j < knots; ++j) knot[j] = KnotValue(j, count, order);
  for (int i = 0; i + 1 < knots; ++i) basis[i] = (knot[i] <= x && x < knot[i + 1]) ? 1.0 : 0.0;
  for (int r = 2; r <= order; ++r) {
    // Ascending i reads basis[i + 1] before it is overwritten: the row stays the row below.
    for (int i = 0; i + r < knots; ++i) {
      double value = 0;
      const double left = knot[i + r - 1] - knot[i];
      if (left != 0) value += (x - knot[i]) * basis[i] / left;
      const double right = knot[i + r] - knot[i + 1];
      if (right != 0) value += (knot[i + r] - x) * basis[i + 1] / right;
      basis[i] = value;
    }
  }
}

}  // namespace

int Binomial(int n, int k) {
  if (n < 0 || k < 0 || k > n || n > kCurveMaxBinomialN) return 0;
  k = std::min(k, n - k);
  std::int64_t c = 1;
  // Each partial product is itself a binomial coefficient, so the division is exact.
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return static_cast<int>(c);
}

double Bernstein(int i, int count, double t) {
  if (i < 0 || i > count - 1) return 0;
  return Binomial(count - 1, i) * std::pow(t, i) * std::pow(1 - t, count - 1 - i);
}

TVec3 BezierPoint(const TVec3* control, int count, double t) {
  if (!CurveCountUsable(count) || control == nullptr) return TVec3{0, 0, 0};
  double x = 0, y = 0;
  for (int i = 0; i < count; ++i) {
    const double b = Bernstein(i, count, t);
    x += b * control[i].x;
    y += b * control[i].y;
  }
  return TVec3{Single(x), Single(y), 0};
}

int ClampCurveOrder(int order, int count) {
  if (count < 1) return 1;
  return std::clamp(order, 1, count);
}

int KnotValue(int j, int count, int order) {
  if (j < order) return 0;
  if (j <= count - 1) return j - order + 1;
  return count - order + 1;
}

double BSplineBasis(int i, int order, int count, double x) {
  if (!CurveCountUsable(count) || i < 0 || i >= count) return 0;
  double basis[kCurveMaxKnots];
  CurveBasisRow(count, ClampCurveOrder(order, count), x, basis);
  return basis[i];
}

TVec3 BSplinePoint(const TVec3* control, int count, int order, double x) {
  if (!CurveCountUsable(count) || control == nullptr) return TVec3{0, 0, 0};
  double basis[kCurveMaxKnots];
  CurveBasisRow(count, ClampCurveOrder(order, count), x, basis);
  double px = 0, py = 0;
  for (int i = 0; i < count; ++i) {
    px += basis[i] * control[i].x;
    py += basis[i] * control[i].y;
  }
  return TVec3{Single(px), Single(py), 0};
}

}  // namespace kv
