#include "geometry/contour_spans.h"

#include <algorithm>
#include <cmath>

#include "geometry/single.h"

namespace kv {

namespace {

constexpr double kOneThird = 1.0 / 3.0, kTwoThirds = 2.0 / 3.0;

int ClampKnotCount(int count) { return std::clamp(count, 0, kMaxContourSpanKnots); }

// Knot i of 1..count, any other i wrapped into that range.
const TVec3& Knot(const TVec3* knots, int count, int i) {
  const int k = ((i - 1) % count + count) % count;
  return knots[k];
}

TVec3 ScaledDifference(const TVec3& from, const TVec3& to, double factor) {
  return TVec3{Single(factor * (double{to.x} - from.x)), Single(factor * (double{to.y} - from.y)),
               Single(factor * (double{to.z} - from.z))};
}

double Distance(const TVec3& p, const TVec3& q) {
  return std::hypot(double{q.x} - p.x, double{q.y} - p.y, double{q.z} - p.z);
}

// s |AB| / d (B - A); zero when d is: a repeated knot bends nothing.
TVec3 KnotTangent(const TVec3& a, const TVec3& b, double d, double stiffness) {
  const double factor = d > 0 ? stiffness * Distance(a, b) / d : 0;
  return ScaledDifference(a, b, std::isfinite(factor) ? factor : 0);
}

void AddSpan(TContourSpans& spans, const TVec3& from, const TVec3& to, const TVec3& fromTangent,
             const TVec3& toTangent) {
  if (spans.count < kMaxContourSpanKnots) {
    spans.span[static_cast<std::size_t>(spans.count++)] = TContourSpan{from, to, fromTangent, toTangent};
  }
}

void ClosedSpans(const TContourShape& shape, int n, TContourSpans& spans) {
  const TVec3* k = shape.knots;
  const auto point = [&](int span, double x) { return ContourPoint(k, n, span, x); };
  TVec3 out = ContourTangents(point(n, kTwoThirds), point(1, kOneThird), Knot(k, n, 1), shape.stiffness).out;
  for (int i = 1; i <= n; ++i) {
    const int h = i % n + 1;
    const TKnotTangents at = ContourTangents(point(i, kTwoThirds), point(h, kOneThird), Knot(k, n, h), shape.stiffness);
    AddSpan(spans, Knot(k, n, i), Knot(k, n, h), out, at.in);
    out = at.out;
  }
}

// The inner knots take their tangents from the points a third and two thirds along the spans
// either side; the first span's points are interpolated over knots 1..4, the last span's over
// n - 3..n, so that an open contour never reaches round to its other end for them (except where
// it has fewer than four knots).
void OpenSpans(const TContourShape& shape, int n, TContourSpans& spans) {
  const TVec3* k = shape.knots;
  const float s = shape.stiffness;
  const bool given = shape.mode == kContourGivenTangents;
  const auto point = [&](int span, double x) { return ContourPoint(k, n, span, x); };
  const TVec3& first = Knot(k, n, 1);
  TVec3 out = given ? ContourEndTangent(shape.startTangentPoint, first, s, true)
                    : ContourEndTangent(first, point(2, -kTwoThirds), s, false);
  TVec3 before = point(2, -kOneThird);  // two thirds along the span that ends at the next knot
  for (int i = 1; i <= n - 3; ++i) {
    const int h = i + 1;
    const TKnotTangents at = ContourTangents(before, point(h, kOneThird), Knot(k, n, h), s);
    AddSpan(spans, Knot(k, n, i), Knot(k, n, h), out, at.in);
    out = at.out;
    before = point(h, kTwoThirds);
  }
  // Two knots make one span: the span before the last would run from the last knot back.
  if (n >= 3) {
    const TKnotTangents at = ContourTangents(before, point(n - 2, 1 + kOneThird), Knot(k, n, n - 1), s);
    AddSpan(spans, Knot(k, n, n - 2), Knot(k, n, n - 1), out, at.in);
    out = at.out;
  }
  const TVec3& last = Knot(k, n, n);
  const TVec3 in = given ? ContourEndTangent(last, shape.endTangentPoint, s, true)
                         : ContourEndTangent(point(n - 2, 1 + kTwoThirds), last, s, false);
  AddSpan(spans, Knot(k, n, n - 1), last, out, in);
}

}  // namespace

std::array<double, 4> LagrangeWeights(double x) {
  return {-x * (x - 1) * (x - 2) / 6, (x + 1) * (x - 1) * (x - 2) / 2, -(x + 1) * x * (x - 2) / 2,
          (x + 1) * x * (x - 1) / 6};
}

TVec3 ContourPoint(const TVec3* knots, int count, int span, double x) {
  const int n = ClampKnotCount(count);
  if (n < 1 || knots == nullptr) return TVec3{0, 0, 0};
  const std::array<double, 4> w = LagrangeWeights(x);
  double px = 0, py = 0, pz = 0;
  for (int j = 0; j < 4; ++j) {
    const TVec3& k = Knot(knots, n, span - 1 + j);
    px += w[static_cast<std::size_t>(j)] * k.x;
    py += w[static_cast<std::size_t>(j)] * k.y;
    pz += w[static_cast<std::size_t>(j)] * k.z;
  }
  return TVec3{Single(px), Single(py), Single(pz)};
}

TVec3 HermitePoint(const TVec3& p0, const TVec3& p1, const TVec3& t0, const TVec3& t1, double t) {
  const double t2 = t * t, t3 = t2 * t;
  const double h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
  const auto mix = [&](float a, float b, float c, float d) {
    return Single(h00 * a + h01 * b + h10 * c + h11 * d);
  };
  return TVec3{mix(p0.x, p1.x, t0.x, t1.x), mix(p0.y, p1.y, t0.y, t1.y), mix(p0.z, p1.z, t0.z, t1.z)};
}

TKnotTangents ContourTangents(const TVec3& a, const TVec3& b, const TVec3& knot, float stiffness) {
  return TKnotTangents{KnotTangent(a, b, Distance(a, knot), stiffness), KnotTangent(a, b, Distance(b, knot), stiffness)};
}

TVec3 ContourEndTangent(const TVec3& from, const TVec3& to, float stiffness, bool scaled) {
  if (stiffness == 0) return TVec3{0, 0, 0};
  return ScaledDifference(from, to, scaled ? double{stiffness} : 1.0);
}

TContourSpans ContourSpans(const TContourShape& shape) {
  TContourSpans spans;
  const int n = ClampKnotCount(shape.count);
  if (n < 2 || shape.knots == nullptr) return spans;
  switch (shape.mode) {
    case kContourClosed: ClosedSpans(shape, n, spans); break;
    case kContourOpen:
    case kContourGivenTangents: OpenSpans(shape, n, spans); break;
    default: break;
  }
  return spans;
}

}  // namespace kv
