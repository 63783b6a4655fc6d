#include "geometry/arc_frames.h"

#include <algorithm>
#include <cmath>

#include "foundation/files/dll_case.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/frames.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {
namespace {

bool ArcFrameVanishes(const TVec3& v) {
  return std::fabs(v.x) <= Epsilon && std::fabs(v.y) <= Epsilon && std::fabs(v.z) <= Epsilon;
}

TVec3 ArcFramePoint(const TMat4& frame, float radius, double angle) {
  return TransformPoint({Single(radius * std::cos(angle)), Single(radius * std::sin(angle)), 0.0f},
                        frame);
}

// The world point p in the plane coordinates of the frame with axes x, y, n about c.
TVec3 ArcFrameLocal(const TVec3& p, const TVec3& c, const TVec3& x, const TVec3& y,
                    const TVec3& n) {
  const TVec3 d = SubVec(p, c);
  return {DotVec(d, x), DotVec(d, y), DotVec(d, n)};
}

// The arc's steps for span and n (step 2pi/n): the smallest step count k (at least 1) whose
// total reaches the span, and the margin left at each end. Doubles, so that a huge span cannot
// overflow the count before the caller sees it is too many.
double ArcFrameSteps(double span, int n, double& rest) {
  const double step = double{TwoPi} / n;
  double k = std::max(1.0, std::ceil(span / step));
  // ceil of a rounded quotient can be one off either way.
  if (k > 1 && (k - 1) * step >= span) k -= 1;
  if (k * step < span) k += 1;
  rest = (span - (k - 1) * step) / 2;
  return k;
}

// Points an arc writes: its two ends, the first middle point when rest is left, k - 1 more.
double ArcFramePointCount(double k, double rest) { return k + 1 + (rest > 0 ? 1 : 0); }

float ArcFrameFactor(double wanted, double extent) {
  // An extent of 0 (a flat picture) has no scale that fits it.
  if (!(extent > 0)) return 1.0f;
  const float factor = Single(wanted / extent);
  return std::isfinite(factor) ? factor : 1.0f;
}

}  // namespace

bool ArcThroughThreePoints(const TVec3& p1, const TVec3& p2, const TVec3& p3, TMat4& frame,
                           float& endAngle, float& startAngle, float& radius, TVec3& centre) {
  const TVec3 m1 = MidPoint(p1, p2), m2 = MidPoint(p3, p2);
  const TVec3 d1 = SubVec(p1, p2), d3 = SubVec(p3, p2);
  TVec3 n = CrossVec(d1, d3);
  if (ArcFrameVanishes(n)) return false;
  n = NormaliseVec(n);
  const TVec3 x = NormaliseVec(CrossVec(n, d3));
  const double t = double{DotVec(SubVec(m1, m2), d1)} / DotVec(x, d1);
  const TVec3 c{Single(m2.x + t * x.x), Single(m2.y + t * x.y), Single(m2.z + t * x.z)};
  const float r = VecLength(SubVec(p1, c));
  // A centre that overflows gives an infinite or NaN radius: no circle either.
  if (!std::isfinite(r) || !(r > Epsilon)) return false;
  const TVec3 y = CrossVec(n, x);

  const TVec3 q1 = ArcFrameLocal(p1, c, x, y, n), q2 = ArcFrameLocal(p2, c, x, y, n),
              q3 = ArcFrameLocal(p3, c, x, y, n);
  float start = Single(ArcTan2(q1.y, q1.x)), end = Single(ArcTan2(q3.y, q3.x));
  // Counter-clockwise from start to end must pass p2.
  if (Orientation2D(q1, q3, q2) > 0) std::swap(start, end);
  FixFullCircle(start, end);
  NormaliseArcAngles(start, end);

  frame = MatrixFromBasis(x, y, n);
  frame.m[12] = c.x;
  frame.m[13] = c.y;
  frame.m[14] = c.z;
  endAngle = end;
  startAngle = start;
  radius = r;
  centre = c;
  return true;
}

TVec3 ArcPoint(const TMat4& frame, float radius, float angle) {
  return ArcFramePoint(frame, radius, angle);
}

void ArcPolygon(int kind, TVec3 (&points)[kArcPolygonPoints], std::int16_t& count,
                const TMat4& frame, int n, float angleA, float angleB, float radius) {
  count = 0;
  n = std::max(n, 4);
  if (kind == kArcPolygonCircle) {
    n = std::min(n, kArcPolygonPoints);
    const double step = double{TwoPi} / n;
    for (int i = 0; i < n; ++i) points[i] = ArcFramePoint(frame, radius, i * step);
    count = static_cast<std::int16_t>(n);
    return;
  }
  if (kind != kArcPolygonArc) return;

  const double span = std::fabs(double{angleB} - angleA);
  if (!std::isfinite(span)) return;
  double rest = 0;
  double k = ArcFrameSteps(span, n, rest);
  if (ArcFramePointCount(k, rest) > kArcPolygonPoints) {
    // The largest n that fits is near 34 steps over the span; step down from just above it.
    const double fitting = std::floor((kArcPolygonPoints - 2) * double{TwoPi} / span) + 1;
    n = static_cast<int>(std::min<double>(n, std::max(fitting, 4.0)));
    for (;; --n) {
      if (n < 4) return;  // not even quarter steps fit
      k = ArcFrameSteps(span, n, rest);
      if (ArcFramePointCount(k, rest) <= kArcPolygonPoints) break;
    }
  }

  const double step = double{TwoPi} / n;
  const TVec3 first = points[0], second = points[1];
  int written = 0;
  points[written++] = second;
  if (rest > 0) points[written++] = ArcFramePoint(frame, radius, angleB + rest);
  for (int i = 1; i < static_cast<int>(k); ++i)
    points[written++] = ArcFramePoint(frame, radius, angleB + rest + i * step);
  points[written++] = first;
  count = static_cast<std::int16_t>(written);
}

void PolygonPlaceholder(const TVec3 (&points)[kArcPolygonPoints], std::int16_t count) {
  TVec3 copy[kArcPolygonPoints];
  std::copy_n(points, std::clamp<int>(count, 0, kArcPolygonPoints), copy);
  GMsetOperationA();
}

bool PlaneTextureMatrix(const TVec3& pictureP1, const TVec3& pictureP2, const TVec3& offset,
                        const TVec3& origin, TMat4& matrix, const TVec3& pointA,
                        const TVec3& pointB, std::uint8_t textureFlags) {
  SetIdentity(matrix);
  const TVec3 edge = SubVec(pointB, origin), toA = SubVec(pointA, origin);
  TVec3 n = CrossVec(edge, toA);
  if (ArcFrameVanishes(n)) return false;
  n = NormaliseVec(n);
  const TVec3 u = NormaliseVec(edge);
  const TVec3 v = CrossVec(n, u);
  const bool yAlongEdge = (textureFlags & kTextureYAlongEdge) != 0;

  if (textureFlags & kTextureFitEdge) {
    const double l = VecLength(edge);
    const double s = yAlongEdge ? std::fabs(double{pictureP2.y} - pictureP1.y)
                                : std::fabs(double{pictureP2.z} - pictureP1.z);
    if (std::fabs(l - s) > Epsilon) {
      const float f = ArcFrameFactor(l, s);
      if (yAlongEdge)
        ScaleMatrix(matrix, 1, f, 1);
      else
        ScaleMatrix(matrix, 1, 1, f);
    }
  }
  if (textureFlags & kTextureFitHeight) {
    const double h = std::fabs(double{DotVec(v, toA)});
    const double e = std::fabs(double{pictureP2.x} - pictureP1.x);
    if (std::fabs(h - e) > Epsilon) ScaleMatrix(matrix, ArcFrameFactor(h, e), 1, 1);
  }
  if (std::fabs(offset.x) > Epsilon || std::fabs(offset.y) > Epsilon)
    TranslateMatrix(matrix, -offset.x, -offset.y, 0);
  PostMulMatrix(matrix, yAlongEdge ? MatrixFromBasis(v, u, n) : MatrixFromBasis(v, n, u));
  TranslateMatrix(matrix, origin.x, origin.y, origin.z);
  return true;
}

bool PolygonToPolygonMatrix(std::span<const TVec3> source, std::span<const TVec3> target,
                            const TMat4& placement, TMat4& matrix, std::uint8_t textureFlags) {
  SetIdentity(matrix);
  if (source.size() < 3 || target.size() < 3) return false;
  const TVec3 &t0 = target[0], &s0 = source[0];
  const TVec3 a1 = SubVec(target[2], t0), a2 = SubVec(target[1], t0);
  const TVec3 na = NormaliseVec(CrossVec(a1, a2));
  const TVec3 b1 = SubVec(source[2], s0), b2 = SubVec(source[1], s0);
  const TVec3 nb = NormaliseVec(CrossVec(b1, b2));

  TMat4 inverse;
  double determinant = 0;
  bool singular = true;
  InvertMatrixLU(MatrixFromBasis(b1, b2, nb), inverse, determinant, singular);
  if (singular) return false;

  TMat4 r;
  SetIdentity(r);
  const TVec4 cx = MulMatrixColumn(inverse, {a1.x, a2.x, na.x, 0});
  const TVec4 cy = MulMatrixColumn(inverse, {a1.y, a2.y, na.y, 0});
  const float columnX[4] = {cx.x, cx.y, cx.z, cx.w}, columnY[4] = {cy.x, cy.y, cy.z, cy.w};
  for (int row = 0; row < 4; ++row) {
    r.m[4 * row] = columnX[row];
    r.m[4 * row + 1] = columnY[row];
    r.m[4 * row + 2] = 0;
  }
  // With w = 0 after R, the translation by t0 that follows has no effect.
  if (textureFlags & kTextureNoTargetMove) r.m[15] = 0;

  matrix = placement;
  TranslateMatrix(matrix, -s0.x, -s0.y, -s0.z);
  PostMulMatrix(matrix, r);
  TranslateMatrix(matrix, t0.x, t0.y, t0.z);
  return true;
}

}  // namespace kv
