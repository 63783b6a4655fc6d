#include "geometry/chord_mirror.h"

#include <cmath>

#include "geometry/single.h"

namespace kv {

TMat4 MakeChordMirror(const TVec3& p0, const TVec3& p1) {
  // In double, so that the two ends land on each other to the last bit a Single can tell.
  const double angle = std::atan2(double{p1.y} - p0.y, double{p1.x} - p0.x);
  const double ux = std::cos(angle), uy = std::sin(angle);
  const double along = (double{p0.x} + p1.x) / 2 * ux + (double{p0.y} + p1.y) / 2 * uy;
  TMat4 m{};
  m.m[0] = Single(1 - 2 * ux * ux);
  m.m[1] = Single(-2 * ux * uy);
  m.m[4] = m.m[1];
  m.m[5] = Single(1 - 2 * uy * uy);
  m.m[10] = 1;
  m.m[12] = Single(2 * along * ux);
  m.m[13] = Single(2 * along * uy);
  m.m[15] = 1;
  return m;
}

}  // namespace kv
