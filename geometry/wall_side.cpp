/*
 * Places points, directions and lengths on a line parallel to a wall's axis, half the wall width
 * to one side. WallSideAcross picks that side from the hinge bit, and the point and length
 * functions build on it, leaving the step from wall to world coordinates to AxisLocalToWorld.
 * Curved walls work through angles about the centre (vecx, vecy), straight ones through the unit
 * normal held in the same two fields. Sums run in double and are narrowed by Single.
 */
#include "geometry/wall_side.h"

#include <cmath>

#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/lines.h"
#include "geometry/single.h"

namespace kv {
namespace {

bool IsCurved(const TWallAxis& wall) { return wall.curved != 0; }

// Beyond some hundred turns an angle is first reduced with fmod, and a non-finite one counts as 0,
// so that the wrapping loops always end.
double TameAngle(double a) {
  if (!std::isfinite(a)) return 0;
  // At 1e30 a float no longer changes when 2pi is subtracted, so the loop would spin forever. The
  // remainder keeps its sign, and the caller's first loop lifts a negative one.
  if (std::fabs(a) > 1000.0) return std::fmod(a, double{TwoPi});
  return a;
}

}  // namespace

void PolarOffsetPoint(const TVec3& p, TVec3& q, float r, float a) {
  // q may be p itself: all three values are computed before the assignment.
  q = {Single(p.x + double{r} * std::cos(double{a})), Single(p.y + double{r} * std::sin(double{a})), p.z};
}

void AddRotatedOffset(TVec3& p, const TVec3& offset, float a) {
  const double c = std::cos(double{a}), s = std::sin(double{a});
  p.x = Single(p.x + (offset.x * c - offset.y * s));
  p.y = Single(p.y + (offset.x * s + offset.y * c));
}

float NormaliseReadingAngle(float a) {
  float r = Single(TameAngle(a));
  while (r < 0) r += TwoPi;
  while (r >= TwoPi) r -= TwoPi;
  // The degree of slack keeps a vertical text at 90 from flipping through rounding, while 270
  // becomes 450, so both vertical directions read alike.
  const float upright = Single(double{HalfPi} + double{Pi} / 180.0);
  const float overturned = Single(double{ThreeHalfPi} + double{Pi} / 180.0);
  if (r <= upright || r > overturned) return r;
  return r + Pi;
}

float WallSideAcross(const TWallAxis& wall) {
  const double half = double{wall.width} / 2.0;
  // With the bit clear and width 2, dis 10 gives 11, the outer side, but a clockwise arc's dis -10
  // gives -9, the inner one.
  return Single((wall.hinge & 1) ? wall.dis - half : wall.dis + half);
}

void GetWallSidePoint(const TWallAxis& wall, TVec3& p, float along) {
  p = AxisLocalToWorld(wall, {WallSideAcross(wall), along, wall.base});
}

void GetWallSidePointAcross(const TWallAxis& wall, TVec3& p, float across, float along) {
  if (IsCurved(wall)) {
    p = AxisLocalToWorld(wall, {Single(double{WallSideAcross(wall)} + across), along, wall.base});
    return;
  }
  TVec3 p0;
  GetWallSidePoint(wall, p0, wall.back);
  p0.x = Single(p0.x + double{across} * wall.vecx);
  p0.y = Single(p0.y + double{across} * wall.vecy);
  const TVec3 p1{Single(p0.x - 100.0 * wall.vecy), Single(p0.y + 100.0 * wall.vecx), p0.z};
  GetWallSidePoint(wall, p, along);
  ProjectPointOnSegment(p0, p1, p);
}

void GetWallSidePointShifted(const TWallAxis& wall, TVec3& p, float across, float along) {
  if (IsCurved(wall)) {
    GetWallSidePointAcross(wall, p, across, along);
    return;
  }
  GetWallSidePoint(wall, p, along);
  p.x = Single(p.x + double{across} * wall.vecx);
  p.y = Single(p.y + double{across} * wall.vecy);
}

float GetWallSideAngle(const TWallAxis& wall, float across, float along) {
  if (IsCurved(wall)) {
    const TVec3 p = AxisLocalToWorld(wall, {across, along, wall.base});
    // Here across is the full signed radius, not a distance from the side line as in the point
    // functions.
    return Single(ArcTan2(double{p.y} - wall.vecy, double{p.x} - wall.vecx) + HalfPi);
  }
  const TVec3 back = AxisLocalToWorld(wall, {wall.dis, wall.back, wall.base});
  const TVec3 front = AxisLocalToWorld(wall, {wall.dis, wall.front, wall.base});
  const TVec3 second{Single(back.x - 100.0 * wall.vecy), Single(back.y + 100.0 * wall.vecx), back.z};
  const TVec3 foot = ProjectPointOnSegmentCopy(back, second, front);
  return Single(ArcTan2(double{foot.y} - back.y, double{foot.x} - back.x));
}

float GetWallSideLength(const TWallAxis& wall, float a, float b) {
  if (IsCurved(wall)) {
    if (!(std::fabs(wall.dis) > Epsilon)) return 0.0f;
    // The along difference over the axis radius is the angle swept: 10 along at dis 10 is 1
    // radian, so 11 on a side of radius 11.
    return Single(std::fabs((double{a} - b) / wall.dis * WallSideAcross(wall)));
  }
  TVec3 pa, pb;
  GetWallSidePoint(wall, pb, b);
  GetWallSidePoint(wall, pa, a);
  return VecLength(SubVec(pa, pb));
}

}  // namespace kv
