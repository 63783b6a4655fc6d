/*
 * Intersects the carrier of a new line with the candidate group lines and keeps two winners from
 * one pass. Each candidate goes through cheap record and extents checks first, then
 * CarrierCrossing, then a test that the crossing lies on the candidate's own segment. The distance
 * to the new line's far end ranks the survivors, and no state outlives a call.
 */
#include "database/access/double_line_crossing.h"

#include <algorithm>
#include <cmath>

#include "geometry/lines.h"

namespace kv {

bool CarrierCrossing(const TVec3& p1, const TVec3& p2, const TVec3& q1, const TVec3& q2, TVec3& crossing) {
  const double ux = double(p2.x) - p1.x, uy = double(p2.y) - p1.y;
  const double vx = double(q2.x) - q1.x, vy = double(q2.y) - q1.y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu <= 0 || lv <= 0) return false;
  // The cross product of the unit directions is the sine of their angle, so this test does not
  // depend on how long the lines are.
  if (std::fabs((ux / lu) * (vy / lv) - (uy / lu) * (vx / lv)) < kCarrierParallelSine) return false;
  // a x + b y = c for each carrier.
  const double a1 = uy, b1 = -ux, c1 = a1 * p1.x + b1 * p1.y;
  const double a2 = vy, b2 = -vx, c2 = a2 * q1.x + b2 * q1.y;
  // Equals ux * vy - uy * vx, that is both lengths times the sine; two lines of length 0.0005 at
  // right angles give 2.5e-7 and are refused below.
  const double det = a1 * b2 - a2 * b1;
  if (std::fabs(det) < kCarrierDeterminant) return false;
  crossing = {static_cast<float>((c1 * b2 - c2 * b1) / det), static_cast<float>((a1 * c2 - a2 * c1) / det), 0};
  return true;
}

namespace {

bool ExtentsMeetSquare(const TEntityRecord& line, const TVec3& centre, float halfSide) {
  const float minX = std::min(line.pt1.x, line.pt2.x), maxX = std::max(line.pt1.x, line.pt2.x);
  const float minY = std::min(line.pt1.y, line.pt2.y), maxY = std::max(line.pt1.y, line.pt2.y);
  return maxX >= centre.x - halfSide && minX <= centre.x + halfSide && maxY >= centre.y - halfSide &&
         minY <= centre.y + halfSide;
}

double PlanDistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

TDoubleLineCrossing FindDoubleLineCrossing(std::span<const TEntityRecord> candidates, const TVec3& end,
                                           const TVec3& other, float halfSide) {
  TDoubleLineCrossing found;
  double best = 0, bestInside = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const TEntityRecord& line = candidates[i];
    if (line.type != TEntityType::line || line.user0 != 100) continue;
    if (!ExtentsMeetSquare(line, end, halfSide)) continue;
    TVec3 x;
    if (!CarrierCrossing(other, end, line.pt1, line.pt2, x)) continue;
    if (LocateOnSegment(line.pt1, line.pt2, x) < 0) continue;
    const double d = PlanDistanceSq(x, other);
    // The strict comparison keeps the earlier candidate when two crossings are equally far.
    if (!found.Found() || d < best) {
      found.nearest = static_cast<int>(i);
      found.nearestPoint = x;
      best = d;
    }
    const bool inSquare = std::fabs(double(x.x) - end.x) <= halfSide && std::fabs(double(x.y) - end.y) <= halfSide;
    if (inSquare && (!found.InSquare() || d < bestInside)) {
      found.inside = static_cast<int>(i);
      found.insidePoint = x;
      bestInside = d;
    }
  }
  return found;
}

}  // namespace kv
