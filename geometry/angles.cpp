/*
 * Converts points between polar, spherical, cylindrical and Cartesian form and brings angles into
 * range for arc tests. Functions that wrap in steps first pass their angles through Tame, which
 * bounds the number of steps. The two arc tests wrap their own copies, raise the end to at least
 * the start, then the angle likewise, and compare. Nothing is kept between calls.
 */
#include "geometry/angles.h"

#include <cmath>
#include <initializer_list>

#include "geometry/constants.h"
#include "geometry/single.h"

namespace kv {
namespace {

// Beyond this many radians (some 160 turns) an angle is reduced with fmod before the wrapping
// loops run: stepping by 2pi would take ever longer, and for ever once a step no longer changes
// a Single. Below it the loops give exactly the results that stored drawings were made with.
constexpr double kLoopLimit = 1000.0;

// fmod keeps the sign, so a huge negative angle comes back between -2pi and 0, and the loops need
// at most one added turn.
template <class T>
T Tame(T a) {
  if (!std::isfinite(a)) return 0;
  if (std::fabs(a) > kLoopLimit) return static_cast<T>(std::fmod(double{a}, double{TwoPi}));
  return a;
}

// The start is settled first because the last loop raises the end relative to it: -pi/2 and pi/2
// become 3pi/2 and 5pi/2.
template <class T>
void NormaliseArc(T& start, T& end) {
  const T turn = TwoPi;
  start = Tame(start);
  end = Tame(end);
  while (start < 0) start += turn;
  while (end < 0) end += turn;
  while (start >= turn) start -= turn;
  while (end > turn) end -= turn;
  while (end <= start) end += turn;
}

}  // namespace

float RadToDeg(float a) { return Single(double{a} * 180.0 / double{Pi}); }

float DegToRad(float a) { return Single(double{a} * double{Pi} / 180.0); }

double ArcTan2(double y, double x) { return std::atan2(y, x); }

float ArcSin(double x) {
  // Clamping here keeps the square root's argument below from going negative.
  if (x >= 1.0) return HalfPi;
  if (x <= -1.0) return -HalfPi;
  return Single(ArcTan2(x, std::sqrt(1.0 - x * x)));
}

float ArcCos(double x) { return Single(double{HalfPi} - ArcSin(x)); }

float Tangent(float a) { return Single(std::tan(double{a})); }

void PolarToXY(float r, float a, float& x, float& y) {
  x = Single(r * std::cos(double{a}));
  y = Single(r * std::sin(double{a}));
}

void AddPolar(const TVec3& p, float r, float a, float& x, float& y) {
  const float px = p.x, py = p.y;  // x or y may be p's own
  x = Single(px + r * std::cos(double{a}));
  y = Single(py + r * std::sin(double{a}));
}

float DirectionAngle(const TVec3& p, const TVec3& q) {
  return Single(ArcTan2(double{q.y} - p.y, double{q.x} - p.x));
}

void SphericalToXYZ(float r, float azimuth, float elevation, float& x, float& y, float& z) {
  const double ce = std::cos(double{elevation});
  x = Single(r * ce * std::cos(double{azimuth}));
  y = Single(r * ce * std::sin(double{azimuth}));
  z = Single(r * std::sin(double{elevation}));
}

void XYZToSpherical(float x, float y, float z, float& r, float& azimuth, float& elevation) {
  const double h = std::sqrt(double{x} * x + double{y} * y);
  const double length = std::sqrt(h * h + double{z} * z);
  if (h > 0 && std::fabs(length) > Epsilon) {
    r = Single(length);
    azimuth = Single(ArcTan2(y, x));
    elevation = ArcCos(h / length);
  } else {
    // Keeping the sign of z lets SphericalToXYZ restore a point on the axis: z = -7 gives r = -7,
    // and -7 * sin(pi/2) = -7.
    r = z;
    azimuth = 0.0f;
    elevation = HalfPi;
  }
}

void CylindricalToXYZ(float r, float a, float z, float& x, float& y, float& zOut) {
  PolarToXY(r, a, x, y);
  zOut = z;
}

void XYZToCylindrical(float x, float y, float z, float& r, float& a, float& zOut) {
  r = Single(std::sqrt(double{x} * x + double{y} * y));
  a = Single(ArcTan2(y, x));
  zOut = z;
}

void NormaliseArcAngles(float& start, float& end) { NormaliseArc(start, end); }

void NormaliseArcAnglesD(double& start, double& end) { NormaliseArc(start, end); }

// Has to run before NormaliseArcAngles, which would keep an end a hair above the start as a sliver
// of an arc.
void FixFullCircle(float& start, float& end) {
  if (std::fabs(double{start} - end) < Epsilon) {
    start = 0.0f;
    end = TwoPi;
  }
}

void WrapAngle(float& a) {
  a = Tame(a);
  while (a < 0) a += TwoPi;
  while (a > TwoPi) a -= TwoPi;
}

bool AngleInRange(float angle, float start, float end, float tol) {
  WrapAngle(angle);
  WrapAngle(start);
  WrapAngle(end);
  // Tested before the end is raised, since equal ends would otherwise leave an arc only about 2 *
  // tol wide.
  if (std::fabs(double{start} - end) < tol) return true;
  while (end < start) end += TwoPi;
  while (angle < double{start} - tol) angle += TwoPi;
  // For 0.1 in 6.0 to 0.5 the end is now 6.783 and the angle 6.383, so an arc through 0 needs no
  // case of its own.
  return angle < double{end} + tol;
}

bool AngleInSweep(float angle, float start, float end) {
  for (float* a : {&angle, &start, &end}) {
    *a = Tame(*a);
    while (*a > TwoPi) *a -= TwoPi;
    while (*a < 0) *a += TwoPi;
  }
  if (std::fabs(double{start} - end) < 2e-6) return true;
  while (end < start) end += TwoPi;
  while (angle < start) angle += TwoPi;
  return angle <= end;
}

TVec3 RotateTowards2D(const TVec3& v, const TVec3& b, float a) {
  // The sign of the cross product tells b's side: v = (1, 0) and b = (1, -1) give -1, so the turn
  // is clockwise.
  const double turn = double{v.x} * b.y - double{v.y} * b.x >= 0 ? a : -double{a};
  const double c = std::cos(turn), s = std::sin(turn);
  return {Single(v.x * c - v.y * s), Single(v.x * s + v.y * c), v.z};
}

bool NormaliseAngleFrom(float& angle, float end, float start) {
  // The negated comparison also refuses a NaN bound.
  if (!(start < end)) return false;
  const double turn = 2 * 3.14159265358979323846;
  double a = angle;
  if (!std::isfinite(a)) return false;
  a = start + std::fmod(a - start, turn);
  // The remainder is less than a turn in size, so one addition is enough: 0.5 from start 1 leaves
  // -0.5, and ends at 0.5 + 2pi.
  if (a < start) a += turn;
  // Rounding to a Single may put the angle a hair on the wrong side of either bound.
  float out = static_cast<float>(a);
  if (out >= static_cast<float>(start + turn)) out = static_cast<float>(out - turn);
  if (out < start) out = start;
  angle = out;
  return true;
}

}  // namespace kv
