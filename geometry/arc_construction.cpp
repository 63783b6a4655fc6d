/*
 * Builds an arc from two end points and a point between them by finding their circle and comparing
 * directions from its centre. Collinear points are refused before the circle is sought, and the
 * third point then decides which way round the arc runs.
 */
#include "geometry/arc_construction.h"

#include <cmath>

#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/single.h"

namespace kv {
namespace {

constexpr double kArcAngleTolerance = 1e-6;

float ArcDirection(const TVec3& centre, const TVec3& p) {
  return Single(ArcTan2(double(p.y) - centre.y, double(p.x) - centre.x));
}

// Two directions of -pi..pi are one when they differ by nearly nothing or by nearly a full turn.
bool SameDirection(float a, float b) {
  const double d = std::fabs(double(a) - b);
  return d < kArcAngleTolerance || std::fabs(d - TwoPi) < kArcAngleTolerance;
}

}  // namespace

bool PointsCollinear(const TVec3& p, const TVec3& q, const TVec3& r) {
  const TVec3 n = TriangleNormal(p, q, r);
  return std::fabs(n.x) < 1e-6f && std::fabs(n.y) < 1e-6f && std::fabs(n.z) < 1e-6f;
}

bool ArcThroughThreePoints(const TVec3& a, const TVec3& b, const TVec3& p, TVec3& centre, float& radius,
                           float& start, float& end) {
  if (PointsCollinear(a, b, p)) return false;
  TVec3 c{};
  float r = 0;
  if (!CircleThrough3Points(a, b, p, c, r)) return false;
  centre = c;
  const float aA = ArcDirection(c, a), aB = ArcDirection(c, b), aP = ArcDirection(c, p);
  if (SameDirection(aP, aA) || SameDirection(aP, aB)) return false;
  radius = r;
  // With a at 0, b at pi and p at -pi/2, p is outside the sweep from a to b, so the ends are
  // swapped and the arc runs from pi to 0.
  if (AngleInSweep(aP, aA, aB)) {
    start = aA;
    end = aB;
  } else {
    start = aB;
    end = aA;
  }
  return true;
}

}  // namespace kv
