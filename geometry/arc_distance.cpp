/*
 * Measures how far a point lies from an arc, squared and in x and y only, by first asking
 * AngleInSweep whether the arc or one of its ends is nearest.
 */
#include "geometry/arc_distance.h"

#include <algorithm>
#include <cmath>

#include "geometry/angles.h"

namespace kv {

float ArcDistanceSq(const TVec3& centre, const TVec3& point, float endAngle, float startAngle, float radius) {
  const double dx = double{point.x} - centre.x, dy = double{point.y} - centre.y;
  const float direction = static_cast<float>(ArcTan2(dy, dx));
  if (AngleInSweep(direction, startAngle, endAngle)) {
    const double off = std::sqrt(dx * dx + dy * dy) - radius;
    return static_cast<float>(off * off);
  }
  double best = 0;
  bool first = true;
  for (const float angle : {startAngle, endAngle}) {
    const double ex = centre.x + double{radius} * std::cos(double{angle});
    const double ey = centre.y + double{radius} * std::sin(double{angle});
    // For the upper unit half circle about (10, 0), the point (12, -1) gives 2 to (11, 0) and 10
    // to (9, 0), so 2 wins.
    const double d = (point.x - ex) * (point.x - ex) + (point.y - ey) * (point.y - ey);
    best = first ? d : std::min(best, d);
    first = false;
  }
  return static_cast<float>(best);
}

}  // namespace kv
