// The contour's interpolation, Hermite pieces and tangents, and the spans of open and closed
// contours, including knots that repeat and counts no array holds.
#include "geometry/contour_spans.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kv {
namespace {

void ExpectNear(const TVec3& p, const TVec3& q, const char* what, double tolerance = 1e-4) {
  EXPECT_NEAR(p.x, q.x, tolerance) << what;
  EXPECT_NEAR(p.y, q.y, tolerance) << what;
  EXPECT_NEAR(p.z, q.z, tolerance) << what;
}

bool Finite(const TVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Knots on the cubic y = x^3 - 2x at x = 0, 1, 2, 3, 4: the interpolation reproduces it exactly.
std::vector<TVec3> CubicKnots() {
  std::vector<TVec3> knots;
  for (int i = 0; i < 5; ++i) knots.push_back({float(i), float(i * i * i - 2 * i), 0});
  return knots;
}

TEST(ContourSpans, LagrangeInterpolationReproducesACubicAndWrapsItsKnots) {
  const std::vector<TVec3> k = CubicKnots();
  struct TCase {
    int span;
    double x;
  } const cases[] = {{2, 0}, {2, 1}, {2, 1.0 / 3}, {2, -2.0 / 3}, {2, 5.0 / 3}, {3, 0.5}};
  for (const TCase& c : cases) {
    const double x = c.span - 1 + c.x;  // the cubic's own parameter (knot 1 at 0)
    ExpectNear(ContourPoint(k.data(), 5, c.span, c.x), TVec3{float(x), float(x * x * x - 2 * x), 0}, "cubic");
  }
  for (double x : {-1.3, 0.25, 2.7}) {
    const std::array<double, 4> w = LagrangeWeights(x);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1, 1e-12) << x;
  }
  // Knot 0 is knot 5 and knot 6 knot 1: a span index moved by the count is the same span.
  ExpectNear(ContourPoint(k.data(), 5, 1, 0.4), ContourPoint(k.data(), 5, 6, 0.4), "wrapped up");
  ExpectNear(ContourPoint(k.data(), 5, 1, 0.4), ContourPoint(k.data(), 5, -4, 0.4), "wrapped down");
  ExpectNear(ContourPoint(k.data(), 0, 1, 0.4), TVec3{0, 0, 0}, "no knots");
}

TEST(ContourSpans, HermitePiecesRunFromEndToEndAlongTheirTangents) {
  const TVec3 p0{1, 2, 3}, p1{7, -4, 9};
  const TVec3 chord{6, -6, 6};
  ExpectNear(HermitePoint(p0, p1, {5, 5, 5}, {-3, 1, 0}, 0), p0, "start");
  ExpectNear(HermitePoint(p0, p1, {5, 5, 5}, {-3, 1, 0}, 1), p1, "end");
  // With both tangents the chord the piece is the straight chord, evenly paced.
  ExpectNear(HermitePoint(p0, p1, chord, chord, 0.25), TVec3{2.5f, 0.5f, 4.5f}, "paced");
  // With no tangents it is straight too, but eased: a quarter of the time covers 5/32 of it.
  ExpectNear(HermitePoint(p0, p1, {}, {}, 0.25), TVec3{1 + 6 * 5.f / 32, 2 - 6 * 5.f / 32, 3 + 6 * 5.f / 32},
             "eased");
}

TEST(ContourSpans, TangentsScaleByTheDistancesAndVanishAtARepeatedKnot) {
  // |AB| = 4, |AK| = 1, |BK| = 3.
  const TKnotTangents t = ContourTangents({0, 0, 0}, {4, 0, 0}, {1, 0, 0}, 0.5f);
  ExpectNear(t.in, TVec3{8, 0, 0}, "in");       // 0.5 x 4 / 1 x (4, 0, 0)
  ExpectNear(t.out, TVec3{8.f / 3, 0, 0}, "out");  // 0.5 x 4 / 3 x (4, 0, 0)
  const TKnotTangents atA = ContourTangents({1, 1, 0}, {4, 0, 0}, {1, 1, 0}, 1);
  ExpectNear(atA.in, TVec3{0, 0, 0}, "zero distance");
  EXPECT_TRUE(Finite(atA.out));
  ExpectNear(ContourEndTangent({1, 1, 1}, {3, 0, 1}, 2, true), TVec3{4, -2, 0}, "given, scaled");
  ExpectNear(ContourEndTangent({1, 1, 1}, {3, 0, 1}, 2, false), TVec3{2, -1, 0}, "interpolated");
  ExpectNear(ContourEndTangent({1, 1, 1}, {3, 0, 1}, 0, false), TVec3{0, 0, 0}, "stiffness 0");
}

TContourShape Shape(const std::vector<TVec3>& knots, std::int16_t mode, float stiffness = 1, int count = -1) {
  TContourShape s;
  s.knots = knots.data();
  s.count = count < 0 ? static_cast<int>(knots.size()) : count;
  s.mode = mode;
  s.stiffness = stiffness;
  return s;
}

// Cross product length of two tangents, relative to their lengths: 0 when they are parallel.
double Kink(const TVec3& a, const TVec3& b) {
  const double cx = double{a.y} * b.z - double{a.z} * b.y, cy = double{a.z} * b.x - double{a.x} * b.z,
               cz = double{a.x} * b.y - double{a.y} * b.x;
  const double la = std::hypot(a.x, a.y, a.z), lb = std::hypot(b.x, b.y, b.z);
  return std::hypot(cx, cy, cz) / (la * lb);
}

TEST(ContourSpans, SpansJoinKnotToKnotWithoutAKink) {
  const std::vector<TVec3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {-5, 5, 0}};
  const std::vector<TVec3> three = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  struct TCase {
    const char* what;
    TContourShape shape;
    int spans;
  } const cases[] = {
      {"closed, 3 knots", Shape(three, kContourClosed), 3},
      {"open, 3 knots", Shape(three, kContourOpen), 2},
      {"closed, 5 knots", Shape(square, kContourClosed), 5},
      {"open, 5 knots", Shape(square, kContourOpen), 4},
      {"given tangents, 5 knots", Shape(square, kContourGivenTangents), 4},
      {"open, 2 knots: one span, not back and forth", Shape(three, kContourOpen, 1, 2), 1},
      {"one knot", Shape(three, kContourOpen, 1, 1), 0},
      {"no mode of its own", Shape(three, 3), 0},
  };
  for (const TCase& c : cases) {
    const TContourSpans spans = ContourSpans(c.shape);
    ASSERT_EQ(spans.count, c.spans) << c.what;
    for (int i = 0; i < spans.count; ++i) {
      const TContourSpan& s = spans.span[static_cast<std::size_t>(i)];
      const int next = (i + 1) % c.shape.count;
      ExpectNear(s.from, c.shape.knots[i], c.what);
      ExpectNear(s.to, c.shape.knots[next], c.what);
      if (i + 1 < spans.count) {
        EXPECT_LT(Kink(s.toTangent, spans.span[static_cast<std::size_t>(i + 1)].fromTangent), 1e-5) << c.what << i;
      }
    }
  }
  // Closed: the last span's end tangent leads into the first span's start tangent.
  const TContourSpans closed = ContourSpans(Shape(square, kContourClosed));
  EXPECT_LT(Kink(closed.span[4].toTangent, closed.span[0].fromTangent), 1e-5);
}

TEST(ContourSpans, OpenEndsTakeGivenOrInterpolatedTangentsAndStiffnessZeroDropsThemAll) {
  const std::vector<TVec3> k = CubicKnots();
  TContourShape given = Shape(k, kContourGivenTangents, 2);
  given.startTangentPoint = {-1, 1, 0};
  given.endTangentPoint = {5, 60, 0};
  const TContourSpans g = ContourSpans(given);
  ExpectNear(g.span[0].fromTangent, TVec3{2, -2, 0}, "start: s (K1 - T1)");
  ExpectNear(g.span[3].toTangent, TVec3{2, 8, 0}, "end: s (T2 - Kn)");
  // Open without given tangents: from the first knot to a third along the first span.
  const TContourSpans open = ContourSpans(Shape(k, kContourOpen, 2));
  ExpectNear(open.span[0].fromTangent, SubVec(ContourPoint(k.data(), 5, 2, -2.0 / 3), k[0]), "interpolated start");
  const TContourSpans limp = ContourSpans(Shape(k, kContourOpen, 0));
  ASSERT_EQ(limp.count, 4);
  for (int i = 0; i < limp.count; ++i) {
    ExpectNear(limp.span[static_cast<std::size_t>(i)].fromTangent, TVec3{0, 0, 0}, "limp");
    ExpectNear(limp.span[static_cast<std::size_t>(i)].toTangent, TVec3{0, 0, 0}, "limp");
  }
}

// Counts above the array are cut to it; doubled knots bend nothing but still get finite spans.
TEST(ContourSpans, DamagedCountsAndDoubledKnotsStayInsideAndFinite) {
  std::vector<TVec3> full(kMaxContourSpanKnots);
  for (int i = 0; i < kMaxContourSpanKnots; ++i) full[static_cast<std::size_t>(i)] = {float(i), float(i % 2), 0};
  EXPECT_EQ(ContourSpans(Shape(full, kContourClosed, 1, 40)).count, kMaxContourSpanKnots);
  EXPECT_EQ(ContourSpans(Shape(full, kContourOpen, 1, 40)).count, kMaxContourSpanKnots - 1);
  const std::vector<TVec3> doubled = {{0, 0, 0}, {5, 5, 0}, {5, 5, 0}, {10, 0, 0}};
  for (std::int16_t mode : {kContourOpen, kContourClosed}) {
    const TContourSpans spans = ContourSpans(Shape(doubled, mode));
    for (int i = 0; i < spans.count; ++i) {
      const TContourSpan& s = spans.span[static_cast<std::size_t>(i)];
      for (double t : {0.0, 0.5, 1.0}) {
        EXPECT_TRUE(Finite(HermitePoint(s.from, s.to, s.fromTangent, s.toTangent, t))) << mode << " span " << i;
      }
    }
  }
}

}  // namespace
}  // namespace kv
