/*
 * Folds a line's direction into a half turn, so both drawing orders agree.
 */
#include "geometry/line_direction.h"

#include <numbers>

#include "geometry/angles.h"

namespace kv {

double LineDirectionAngle(const TVec3& p1, const TVec3& p2) {
  constexpr double pi = std::numbers::pi;
  double a = ArcTan2(double(p1.y) - p2.y, double(p1.x) - p2.x);
  if (a > pi) a -= 2 * pi;
  if (a > pi / 2) a -= pi;
  // Takes -pi/2 to pi/2, giving vertical lines one answer.
  if (a <= -pi / 2) a += pi;
  return a;
}

}  // namespace kv
