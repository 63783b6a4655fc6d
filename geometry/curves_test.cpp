/*
 * Checks the curve functions against known coefficients, identities such as weights that sum to
 * one, and a direct recursion that the B-spline table has to reproduce. Bezier and B-spline points
 * are compared on control points from the same generator, with the Bezier as the reference at full
 * order. Orders and counts outside the usable range come last.
 */
#include "geometry/curves.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kv {
namespace {

// The basis as plainly defined: the recursion over the orders, each term with a zero knot
// difference taken as 0.
double PlainBasis(int i, int k, int count, int order, double x) {
  // The level k falls with each call while order stays fixed, because the knots belong to the
  // whole curve; passing k to KnotValue would change them in mid-recursion.
  const double ti = KnotValue(i, count, order), ti1 = KnotValue(i + 1, count, order);
  if (k == 1) return ti <= x && x < ti1 ? 1 : 0;
  double value = 0;
  const double left = KnotValue(i + k - 1, count, order) - ti;
  if (left != 0) value += (x - ti) * PlainBasis(i, k - 1, count, order, x) / left;
  const double tik = KnotValue(i + k, count, order);
  if (tik - ti1 != 0) value += (tik - x) * PlainBasis(i + 1, k - 1, count, order, x) / (tik - ti1);
  return value;
}

// The points step 0.5 in x while y cycles through -2, 0, 2, -1, 1, so a weight given to the wrong
// neighbour shows.
std::vector<TVec3> Wiggle(int count) {
  std::vector<TVec3> points;
  for (int i = 0; i < count; ++i) {
    points.push_back({static_cast<float>(i) * 0.5f, static_cast<float>((i * 7) % 5) - 2.0f, 0});
  }
  return points;
}

TEST(Curves, BinomialIsExactOverTheControlPointRange) {
  EXPECT_EQ(Binomial(19, 9), 92378);
  EXPECT_EQ(Binomial(33, 16), 1166803110);
  for (int n = 0; n <= 19; ++n) {
    long long sum = 0;
    for (int k = 0; k <= n; ++k) {
      EXPECT_EQ(Binomial(n, k), Binomial(n, n - k)) << n << " " << k;
      sum += Binomial(n, k);
    }
    EXPECT_EQ(sum, 1LL << n) << n;
  }
  const struct {
    int n, k;
  } outside[] = {{5, -1}, {5, 6}, {-1, 0}, {34, 17}};
  for (const auto& c : outside) EXPECT_EQ(Binomial(c.n, c.k), 0) << c.n << " " << c.k;
}

TEST(Curves, BernsteinWeightsSumToOne) {
  for (int count = 1; count <= kMaxCurveControlPoints; ++count) {
    for (double t : {0.0, 0.13, 0.5, 0.97, 1.0}) {
      double sum = 0;
      for (int i = 0; i < count; ++i) sum += Bernstein(i, count, t);
      EXPECT_NEAR(sum, 1, 1e-12) << count << " " << t;
    }
  }
  EXPECT_EQ(Bernstein(-1, 4, 0.5), 0);
  EXPECT_EQ(Bernstein(4, 4, 0.5), 0);
}

TEST(Curves, ABezierOfTwoPointsIsTheirLine) {
  // The ends carry z 9, so a result of 0 shows that z is dropped and not interpolated.
  const TVec3 ends[] = {{1, 2, 9}, {11, -3, 9}};
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 20.0;
    const TVec3 p = BezierPoint(ends, 2, t);
    EXPECT_NEAR(p.x, 1 + 10 * t, 1e-5) << i;
    EXPECT_NEAR(p.y, 2 - 5 * t, 1e-5) << i;
    EXPECT_EQ(p.z, 0);
  }
  const std::vector<TVec3> many = Wiggle(20);
  // At t = 1 each weight but the last contains 0 to a positive power, and the last is 1, so the
  // curve ends on its last point.
  const TVec3 last = BezierPoint(many.data(), 20, 1);
  EXPECT_FLOAT_EQ(last.x, many[19].x);
  EXPECT_FLOAT_EQ(last.y, many[19].y);
}

// The table gives the recursion's values, and the basis sums to one inside the knot range.
TEST(Curves, BasisTableMatchesTheRecursion) {
  const struct {
    int count, order;
  } curves[] = {{1, 1}, {2, 1}, {4, 2}, {5, 3}, {7, 4}, {8, 8}, {12, 5}};
  for (const auto& c : curves) {
    const int top = c.count - c.order + 1;
    for (int s = 0; s < 40; ++s) {
      // s stops at 39 to keep x below top, where every basis is 0 and the sum would fail: 7 points
      // of order 4 give top 4 and a last x of 3.9.
      const double x = top * s / 40.0;
      double sum = 0;
      for (int i = 0; i < c.count; ++i) {
        const double value = BSplineBasis(i, c.order, c.count, x);
        EXPECT_NEAR(value, PlainBasis(i, c.order, c.count, c.order, x), 1e-12)
            << c.count << "/" << c.order << " i " << i << " x " << x;
        sum += value;
      }
      EXPECT_NEAR(sum, 1, 1e-12) << c.count << "/" << c.order << " x " << x;
    }
    EXPECT_EQ(BSplineBasis(c.count, c.order, c.count, 0), 0);
    EXPECT_EQ(BSplineBasis(-1, c.order, c.count, 0), 0);
  }
}

TEST(Curves, FullOrderBSplineIsTheBezier) {
  for (int count = 2; count <= kMaxCurveControlPoints; ++count) {
    const std::vector<TVec3> control = Wiggle(count);
    for (int i = 0; i < 25; ++i) {
      const double t = i / 25.0;
      // With order equal to count the knots are count zeros followed by ones, which leaves the
      // single span 0 <= t < 1, and there the basis functions are the Bernstein weights.
      const TVec3 b = BSplinePoint(control.data(), count, count, t);
      const TVec3 z = BezierPoint(control.data(), count, t);
      EXPECT_NEAR(b.x, z.x, 1e-5) << count << " " << t;
      EXPECT_NEAR(b.y, z.y, 1e-5) << count << " " << t;
    }
  }
}

TEST(Curves, OrdersAndCountsFromADrawingAreKeptInRange) {
  const std::vector<TVec3> control = Wiggle(6);
  const struct {
    int order, used;
  } orders[] = {{0, 1}, {-3, 1}, {40, 6}, {6, 6}, {3, 3}};
  for (const auto& o : orders) {
    EXPECT_EQ(ClampCurveOrder(o.order, 6), o.used) << o.order;
    for (double x : {0.0, 0.4, 0.99}) {
      const TVec3 p = BSplinePoint(control.data(), 6, o.order, x);
      const TVec3 q = BSplinePoint(control.data(), 6, o.used, x);
      EXPECT_EQ(p.x, q.x) << o.order;
      EXPECT_EQ(p.y, q.y) << o.order;
    }
  }
  EXPECT_EQ(ClampCurveOrder(3, 0), 1);
  // The count is rejected before a control point is read, so 21 does not run past the six points.
  for (int count : {0, -2, 21}) {
    const TVec3 zero{0, 0, 0};
    EXPECT_EQ(BSplinePoint(control.data(), count, 2, 0.5), zero) << count;
    EXPECT_EQ(BezierPoint(control.data(), count, 0.5), zero) << count;
  }
}

}  // namespace
}  // namespace kv
