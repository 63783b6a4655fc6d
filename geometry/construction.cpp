/*
 * Intersects lines, circles, arcs and rays in the x-y plane and finds the circle through three
 * points, computing in double and narrowing the results to float. The arc variants solve for full
 * circles first, then hand count and points to FilterByArc, which drops those off the arc. An
 * output may be one of the input objects, so inputs still needed after the first write are copied
 * beforehand. The circle tolerances follow the current point tolerance, so the same figures can
 * give another count at another pixel size.
 */
#include "geometry/construction.h"

#include <algorithm>
#include <cmath>

#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/rounding.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

double PointTolerance() { return std::sqrt(double{PointToleranceSq()}); }

bool OnSegment(const TVec3& p, const TVec3& q, const TVec3& x) {
  return LocateOnSegment(p, q, x) >= 0;
}

// The ends have their own slack of 0.001, so a crossing that rounding puts just outside the sweep
// is kept.
bool OnArc(const TVec3& c, const TVec3& x, float start, float end) {
  const float angle = DirectionAngle(c, x);
  return AngleAtArcEnd(angle, start, end) || AngleInSweep(angle, start, end);
}

}  // namespace

int IntersectLineCircle(const TVec3& c, float r, const TVec3& p, const TVec3& q, bool segmentOnly,
                        TVec3& first, TVec3& second) {
  // Read everything before the outputs are written: an output may be an input.
  const TVec3 centre = c, a = p, b = q;
  first = second = ZeroVec;
  // The larger slack decides: r 5 alone gives 5e-6, so a point tolerance of 0.001 wins, while r
  // 1e6 gives 1.
  const double eps = std::max((std::fabs(double{r}) + 1e-6) / 1e6, PointTolerance());
  const double d = std::sqrt(std::fabs(double{DistSqPointLine(a, b, centre)}));
  if (r + eps < d || r < eps) return 0;
  if (DistSq2D(a, b) <= PointToleranceSq()) return 0;
  TVec3 foot = ProjectPointOnSegmentCopy(a, b, centre);
  foot.z = 0.0f;
  if (std::fabs(d - r) <= eps) {
    first = foot;
    if (!segmentOnly) return 1;
    return OnSegment(a, b, foot) ? 1 : 0;
  }
  // Here d is below r - eps, so the root is real. The foot halves the chord and h is half its
  // length: r 5 and d 3 give 4 to either side.
  const double h = std::sqrt(double{r} * r - d * d);
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double length = std::hypot(ux, uy);
  const double hx = h * ux / length, hy = h * uy / length;
  first = {Single(foot.x + hx), Single(foot.y + hy), 0.0f};
  second = {Single(foot.x - hx), Single(foot.y - hy), 0.0f};
  if (!segmentOnly) return 2;
  // count is 2 when second is on the segment. If first is on it too, both stay; if only second is,
  // it moves to first and 1 is returned; with neither the result is 0.
  const int count = OnSegment(a, b, second) ? 2 : 1;
  if (OnSegment(a, b, first)) return count;
  if (count == 2) first = second;
  return count - 1;
}

int IntersectLineArc(const TVec3& c, float r, float start, float end, const TVec3& p,
                     const TVec3& q, bool segmentOnly, TVec3& first, TVec3& second) {
  const TVec3 centre = c;
  int count = IntersectLineCircle(centre, r, p, q, segmentOnly, first, second);
  FilterByArc(centre, count, first, second, start, end);
  return count;
}

int IntersectCircles(const TVec3& c1, float r1, const TVec3& c2, float r2, TVec3& first,
                     TVec3& second) {
  const double x1 = c1.x, y1 = c1.y, x2 = c2.x, y2 = c2.y;
  first = second = ZeroVec;
  const double dx = x2 - x1, dy = y2 - y1;
  const double distance = std::hypot(dx, dy);
  const double eps = std::max((std::fabs(double{r1} + r2) + 1e-6) / 2e6, PointTolerance());
  const double difference = std::fabs(double{r1} - r2);
  // Turns away nearly shared centres, which would make the divisions below blow up, a circle
  // inside the other, circles apart, and radii below the tolerance.
  if (distance < eps || difference - eps > distance || distance > r1 + double{r2} + eps ||
      r1 < eps || r2 < eps)
    return 0;
  // l runs from c2 back towards c1, up to the chord through the crossings. Radii 5 and 5 with
  // centres 6 apart give l = 36 / 12 = 3 and h = 4.
  const double l = (double{r2} * r2 - double{r1} * r1 + distance * distance) / (2.0 * distance);
  const double mx = x2 - l * dx / distance, my = y2 - l * dy / distance;
  if (std::fabs(distance - r1 - r2) > eps && std::fabs(distance - difference) > eps) {
    const double h = std::sqrt(std::fabs(double{r2} * r2 - l * l));
    first = {Single(mx - h * dy / distance), Single(my + h * dx / distance), 0.0f};
    second = {Single(mx + h * dy / distance), Single(my - h * dx / distance), 0.0f};
    return 2;
  }
  // Touching: from outside, or from inside on the far side of the smaller circle.
  const double sign = distance > r1 + double{r2} - 2.0 * eps || r1 > r2 ? 1.0 : -1.0;
  // Radii 1 and 3 with centres 2 apart take the minus sign: the point lies 1 from c1, on the side
  // away from c2.
  first = {Single(x1 + sign * r1 * dx / distance), Single(y1 + sign * r1 * dy / distance), 0.0f};
  return 1;
}

int IntersectCircleArc(const TVec3& c1, float r1, const TVec3& c2, float r2, float start2,
                       float end2, TVec3& first, TVec3& second) {
  const TVec3 arcCentre = c2;
  int count = IntersectCircles(c1, r1, c2, r2, first, second);
  FilterByArc(arcCentre, count, first, second, start2, end2);
  return count;
}

int IntersectArcs(const TVec3& c1, float r1, float start1, float end1, const TVec3& c2, float r2,
                  float start2, float end2, TVec3& first, TVec3& second) {
  const TVec3 centre1 = c1, centre2 = c2;
  int count = IntersectCircles(c1, r1, c2, r2, first, second);
  FilterByArc(centre2, count, first, second, start2, end2);
  FilterByArc(centre1, count, first, second, start1, end1);
  return count;
}

void FilterByArc(const TVec3& c, int& count, TVec3& first, TVec3& second, float start, float end) {
  // second is tested before first: if first then fails, a count still at 2 shows that second
  // survived and can replace it.
  if (count == 2 && !OnArc(c, second, start, end)) count = 1;
  if (count >= 1) {
    if (OnArc(c, first, start, end)) return;
    if (count == 2) first = second;
    --count;
  }
}

bool AngleAtArcEnd(float angle, float start, float end) {
  WrapAngle(angle);
  WrapAngle(start);
  WrapAngle(end);
  return std::fabs(double{angle} - start) <= 0.001 || std::fabs(double{angle} - end) <= 0.001;
}

bool CircleThrough3Points(const TVec3& p1, const TVec3& p2, const TVec3& p3, TVec3& centre,
                          float& radius) {
  const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
  // Twice the signed area of the triangle.
  const double g = x1 * y2 + x2 * y3 + x3 * y1 - x2 * y1 - y2 * x3 - x1 * y3;
  if (!(std::fabs(g) >= 1e-5)) return false;
  const double h1 = x1 * x1 + y1 * y1, h2 = x2 * x2 + y2 * y2, h3 = x3 * x3 + y3 * y3;
  // a and b belong to the circle equation x^2 + y^2 + ax + by + c = 0, so the centre is (-a/2,
  // -b/2). The points (0, 0), (2, 0), (0, 2) give a = b = -2 and the centre (1, 1).
  const double a = ((y3 - y2) * h1 + (y1 - y3) * h2 + (y2 - y1) * h3) / g;
  const double b = (h1 * (x2 - x3) + h2 * (x3 - x1) + h3 * (x1 - x2)) / g;
  const double cx = -a / 2.0, cy = -b / 2.0;
  // Nearly collinear points put the centre far away; beyond the Single range it cannot be stored.
  if (!FitsSingle(cx) || !FitsSingle(cy)) return false;
  centre = {Single(cx), Single(cy), 0.0f};
  const double rho = std::fabs(
      (a * a + b * b) / 4.0 -
      (h1 * (y2 * x3 - x2 * y3) + h2 * (x1 * y3 - x3 * y1) + h3 * (x2 * y1 - x1 * y2)) / g);
  if (!(rho > EpsilonSq && rho < 1e16)) return false;
  radius = Single(std::sqrt(rho));
  return true;
}

bool IntersectRays(const TVec3& p1, float a1, const TVec3& p2, float a2, TVec3& point) {
  const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
  point = ZeroVec;
  const float cos1 = Single(std::cos(double{a1})), sin1 = Single(std::sin(double{a1}));
  const float cos2 = Single(std::cos(double{a2})), sin2 = Single(std::sin(double{a2}));
  // The sine of a2 - a1.
  const float s = Single(double{cos1} * sin2 - double{cos2} * sin1);
  if (!(std::fabs(s) >= 0.01f)) return false;
  // t is the signed distance from p1 along a1. Its sign is not tested, so a crossing behind a
  // starting point counts too.
  const double t = (sin2 * (x2 - x1) + cos2 * (y1 - y2)) / s;
  const double x = x1 + t * cos1, y = y1 + t * sin1;
  if (!FitsSingle(x) || !FitsSingle(y)) return false;
  point = {Single(x), Single(y), 0.0f};
  return true;
}

bool IntersectLineLine(const TVec3& p, const TVec3& q, const TVec3& r, const TVec3& s,
                       TVec3& point) {
  // The copies keep the four inputs intact while point is being written.
  const TVec3 a = p, b = q, c = r, d = s;
  return IntersectLines(a, b, c, d, point);
}

void GetPointToleranceSq(float& value) { value = PointToleranceSq(); }

void GetFixedTolerance(float& value) { value = SmallTolerance(); }

void ReduceAngle(float& angle) { WrapAngle(angle); }

}  // namespace kv
