/*
 * Carries wall axes between world and axis coordinates, intersects and compares them, and derives
 * end boxes and moved copies. Most functions branch on curved, because vecx, vecy and dis describe
 * a normal and an offset on a line but a centre and a signed radius on an arc. Points go through
 * AxisWorldToLocal and AxisLocalToWorld, and the crossing of two arcs is reduced to the crossing
 * of an arc and a line through RadicalAxis. A function that meets bad geometry still returns a
 * value and records a code in one shared error word, so callers clear it before a sequence and
 * take it afterwards.
 */
#include "geometry/wall_axis.h"

#include <cmath>
#include <initializer_list>

#include "foundation/core/context.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/rounding.h"
#include "geometry/single.h"

namespace kv {
namespace {

// Reached through AxisError alone, so setting, clearing and taking the code act on the same word.
struct TAxisState {
  std::uint16_t error = kAxisOk;
};

// A value that divided by a vanishing radius (only a damaged record has one) is 0, never an
// infinity or NaN handed on into stored geometry.
float Finite0(double v) { return FitsSingle(v) ? Single(v) : 0.0f; }

bool Curved(const TWallAxis& a) { return a.curved != 0; }

// Cross product of the normals of two straight axes.
double NormalCross(const TWallAxis& a, const TWallAxis& b) {
  // Widening one factor of each product makes the multiplication double, where the product of two
  // floats is exact. For unit normals the result is the sine of the turn from a to b: (1, 0) and
  // (0, 1) give 1.
  return double{a.vecx} * b.vecy - double{a.vecy} * b.vecx;
}

double CentreDistance(const TWallAxis& a, const TWallAxis& b) {
  return std::hypot(double{a.vecx} - b.vecx, double{a.vecy} - b.vecy);
}

// The signed distance of an arc's centre from a straight axis' line, as seen from the line.
double CentreOffset(const TWallAxis& arc, const TWallAxis& line) {
  // Positive when the line lies ahead of the centre in the direction of its normal, so centre +
  // offset * n is the foot. A line x = 5 with normal (1, 0) and a centre at (2, 0) give 3.
  return double{line.dis} - (double{line.vecx} * arc.vecx + double{line.vecy} * arc.vecy);
}

// The crossings of an arc a and a straight b lie at the foot of the centre on the line, plus or
// minus the half chord along the line; side picks one, relative to a's turning sense.
TVec3 IntersectArcLine(const TWallAxis& a, const TWallAxis& b, float side) {
  const double l = CentreOffset(a, b);
  // The half chord squared: radius 5 and offset 3 give 16, so g becomes 4.
  const double h = double{a.dis} * a.dis - l * l;
  double g = 0.0;
  // Within the tolerance the line counts as a tangent and the foot is returned without an error.
  // Further below 0 the line misses the circle; the foot is still returned, but with the error
  // set.
  if (h < AxisTolerance) {
    if (h <= -double{AxisTolerance}) SetAxisError(kAxisNoIntersection);
  } else {
    g = std::sqrt(h);
  }
  // Reversing both side and the arc's sense picks the same crossing. For a counter-clockwise
  // circle of radius 5 about the origin and the line x = 3 with normal (1, 0), side 1 makes g -4
  // and gives (3, -4).
  if ((side >= 0) == (a.dis > 0)) g = -g;
  // tb = (-nb.y, nb.x)
  return {Single(a.vecx + l * b.vecx - g * b.vecy), Single(a.vecy + l * b.vecy + g * b.vecx), 0.0f};
}

// The power of the point (x, y) with respect to the circle of axis a.
double Power(const TWallAxis& a, double x, double y) {
  // Negative inside the circle, 0 on it and positive outside. RadicalAxis compares two such values
  // to orient its normal.
  const double dx = x - a.vecx, dy = y - a.vecy;
  return dx * dx + dy * dy - double{a.dis} * a.dis;
}

// Lets TransformAxis test a group of results before storing any of them, so that a failure can
// hand back the whole original axis.
bool AllFit(std::initializer_list<double> values) {
  for (double v : values)
    if (!FitsSingle(v)) return false;
  return true;
}

}  // namespace

std::uint16_t& AxisError() { return Ctx().State<TAxisState>().error; }

void ClearAxisError() { AxisError() = kAxisOk; }

// A later failure overwrites an earlier one, and a successful operation does not reset the word.
void SetAxisError(std::uint16_t code) { AxisError() = code; }

std::uint16_t TakeAxisError() {
  const std::uint16_t code = AxisError();
  AxisError() = kAxisOk;
  return code;
}

float SignLike(float v, float s) {
  if (s > 0) return v;
  if (s < 0) return -v;
  return 0.0f;
}

// --- Construction and fields ---

TWallAxis InitAxis() {
  TWallAxis axis{};
  axis.curved = 0;
  axis.vecx = 1.0f;
  axis.vecy = 0.0f;
  axis.dis = 1.0f;
  axis.width = 0.0f;
  axis.back = 0.0f;
  axis.front = 1.0f;
  axis.base = 0.0f;
  axis.hite = 1.0f;
  axis.hinge = 0;
  return axis;
}

void SetAxisDirection(TWallAxis& axis, const TVec3& d) {
  axis.curved = 0;
  const double length = std::hypot(double{d.x}, double{d.y});
  if (length > Epsilon) {
    // With d = (0, 2) the normal is (1, 0), and its +90 degree turn (0, 1) runs along d again.
    axis.vecx = Single(d.y / length);
    axis.vecy = Single(-d.x / length);
  } else {
    axis.vecx = 1.0f;
    axis.vecy = 0.0f;
  }
}

void MakeLineAxis(TWallAxis& axis, const TVec3& p, const TVec3& q) {
  // The direction must be set first, since AxisWorldToLocal reads curved and the normal. From (2,
  // 1) to (2, 5) the normal is (1, 0), and the local points (2, 1) and (2, 5) give dis 2, back 1
  // and front 5.
  SetAxisDirection(axis, {Single(double{q.x} - p.x), Single(double{q.y} - p.y), 0.0f});
  const TVec3 lp = AxisWorldToLocal(axis, p), lq = AxisWorldToLocal(axis, q);
  axis.dis = lp.x;
  axis.back = lp.y;
  axis.front = lq.y;
  axis.base = p.z;
  axis.hite = q.z;
}

void MakeArcAxis(TWallAxis& axis, const TVec3& centre, float radius, float a, float b) {
  axis.curved = 1;
  axis.vecx = centre.x;
  axis.vecy = centre.y;
  axis.base = centre.z;
  axis.hite = centre.z;
  // Expects a positive radius; the sense comes from the order of the angles. Radius 3 from angle 2
  // to 1 gives dis -3, back -6 and front -3: the range still increases, and dividing by dis
  // returns 2 and 1.
  if (b >= a) {
    axis.dis = radius;
    axis.back = Single(double{a} * radius);
    axis.front = Single(double{b} * radius);
  } else {
    axis.dis = -radius;
    axis.back = Single(-double{a} * radius);
    axis.front = Single(-double{b} * radius);
  }
}

void GetArcAxisParams(const TWallAxis& axis, TVec3& centre, float& radius, float& startAngle,
                      float& endAngle, bool& counterClockwise) {
  const float r = axis.dis;
  // A NaN radius fails both comparisons and so takes the error branch, which still fills all the
  // outputs.
  if (r > Epsilon || r < -Epsilon) {
    centre = {axis.vecx, axis.vecy, axis.base};
    radius = std::fabs(r);
    startAngle = Single(double{axis.back} / r);
    endAngle = Single(double{axis.front} / r);
    counterClockwise = r > 0;
  } else {
    SetAxisError(kAxisZeroRadius);
    centre = ZeroVec;
    radius = startAngle = endAngle = 0.0f;
    counterClockwise = false;
  }
}

void GetAxisEndPoints(const TWallAxis& axis, TVec3& start, TVec3& end) {
  // An across equal to dis lies on the carrier itself, also on a clockwise arc, where both are
  // negative.
  start = AxisLocalToWorld(axis, {axis.dis, axis.back, axis.base});
  end = AxisLocalToWorld(axis, {axis.dis, axis.front, axis.hite});
}

void SetAxisBottom(TWallAxis& axis, float value) { axis.base = value; }
void SetAxisTop(TWallAxis& axis, float value) { axis.hite = value; }
void SetAxisStart(TWallAxis& axis, float value) { axis.back = value; }
void SetAxisEnd(TWallAxis& axis, float value) { axis.front = value; }
void SetAxisWidth(TWallAxis& axis, float value) { axis.width = value; }

void SetAxisLength(TWallAxis& axis, float length) {
  // The absolute value keeps front from falling below back, whatever the sign of length.
  axis.front = Single(axis.back + std::fabs(double{length}));
}

float GetAxisLength(const TWallAxis& axis) { return Single(double{axis.front} - axis.back); }

// --- Coordinates ---

TVec3 AxisWorldToLocal(const TWallAxis& axis, const TVec3& world) {
  if (!Curved(axis)) {
    return {Single(double{axis.vecx} * world.x + double{axis.vecy} * world.y),
            Single(-double{axis.vecy} * world.x + double{axis.vecx} * world.y), world.z};
  }
  const double r = axis.dis;
  const double dx = double{world.x} - axis.vecx, dy = double{world.y} - axis.vecy;
  const double theta = ArcTan2(dy, dx);
  const float across = SignLike(Single(std::hypot(dx, dy)), axis.dis);
  // Whole turns between the point's angle and the middle of the range, halves to even. Kept in
  // double: a radius of 0 makes it infinite or NaN, which no integer holds.
  const double middle = (double{axis.back} + axis.front) / 2.0 / r;
  // With radius 1 and range 3 .. 4, a point at angle -3 has middle 3.5 and delta -6.5, which
  // rounds to -1 turn. Adding that turn back gives an along of about 3.283, inside the range.
  const double delta = theta - middle;
  const double turns = std::nearbyint(delta / TwoPi);
  return {across, Finite0((middle + delta - double{TwoPi} * turns) * r), world.z};
}

TVec3 AxisLocalToWorld(const TWallAxis& axis, const TVec3& local) {
  if (!Curved(axis)) {
    const double across = local.x, along = local.y;
    return {Single(across * axis.vecx - along * axis.vecy), Single(across * axis.vecy + along * axis.vecx),
            local.z};
  }
  // Undoes the sign that AxisWorldToLocal puts on across: on an arc with dis -5, an across of -5
  // is a distance of 5. Dividing along by the same signed radius likewise returns the true angle.
  const double rho = SignLike(local.x, axis.dis);
  const double angle = double{local.y} / axis.dis;
  // Without this test a radius of 0 would send an infinite or NaN angle into cos and sin and yield
  // a NaN point.
  if (!std::isfinite(angle)) return {axis.vecx, axis.vecy, local.z};
  return {Single(axis.vecx + rho * std::cos(angle)), Single(axis.vecy + rho * std::sin(angle)), local.z};
}

TVec3 AxisNormalisedToLocal(const TWallAxis& axis, float u, float v, float w) {
  return {Single(axis.dis + double{u} * axis.width / 2.0),
          Single(axis.back + (double{v} + 1.0) / 2.0 * (double{axis.front} - axis.back)),
          Single(axis.base + double{w} * (double{axis.hite} - axis.base))};
}

TVec3 AxisFlaggedToLocal(const TWallAxis& axis, float u, float v, float w) {
  const double half = double{axis.width} / 2.0;
  // With dis 10, width 2 and u = 0.5, across is 9.5 from the minimum face and 10.5 from the
  // maximum face. The literals 1 and 2 are kHingeAcross and kHingeAlong.
  return {Single((axis.hinge & 1) ? axis.dis + half - u : axis.dis - half + u),
          Single((axis.hinge & 2) ? double{axis.front} - v : double{axis.back} + v),
          Single(axis.base + double{w} * (double{axis.hite} - axis.base))};
}

float AxisAlongToNormalised(const TWallAxis& axis, const TVec3& local) {
  const double range = double{axis.front} - axis.back;
  // Written as a negated comparison so that a NaN range also gives 0. Otherwise this inverts the v
  // of AxisNormalisedToLocal: range 2 .. 6 and along 5 give 0.5.
  if (!(std::fabs(range) > Epsilon)) return 0.0f;
  return Single((local.y - double{axis.back}) / range * 2.0 - 1.0);
}

void SetAxisFlagsFromPoint(TWallAxis& axis, const TVec3& local) {
  // Clears the whole word, not just the two bits. The tests below are strict, so a point exactly
  // on the axis or at the middle leaves its bit clear.
  axis.hinge = 0;
  if (local.x > axis.dis) axis.hinge |= 1;
  if (local.y > (double{axis.back} + axis.front) / 2.0) axis.hinge |= 2;
}

bool AxisOffsetExceeds(const TWallAxis& axis, const TVec3& local, float d) {
  return double{axis.dis} - d > local.x;
}

// --- Lengths on arcs ---

float ArcLengthToChord(const TWallAxis& axis, float s) {
  if (!Curved(axis)) return s;
  const double r = axis.dis;
  // s / r is the angle spanned, and the chord is twice the radius times the sine of half of it.
  // The absolute value drops the sign of s.
  return Finite0(std::fabs(2.0 * r * std::sin(s / r / 2.0)));
}

float ChordToArcLength(const TWallAxis& axis, float chord) {
  if (!Curved(axis)) return chord;
  const double r = axis.dis;
  // k is the sine of half the angle and carries the sign of r, which the multiplication by r below
  // cancels. The result is at most a half circle, so it inverts ArcLengthToChord only up to that
  // length.
  double k = chord / 2.0 / r;
  // On a radius of 0 a non-zero chord makes k infinite, so it reports error 2 before the result
  // becomes 0.
  if (std::fabs(k) > 1.0) {
    SetAxisError(kAxisChordTooLong);
    k = k > 0 ? 1.0 : -1.0;
  }
  return Finite0(double{ArcSin(k)} * r * 2.0);
}

// --- Relations between two axes ---

bool AxesDoNotCross(const TWallAxis& a, const TWallAxis& b) {
  const double tol = AxisTolerance;
  if (Curved(a) && Curved(b)) {
    const double ra = std::fabs(a.dis), rb = std::fabs(b.dis), m = CentreDistance(a, b);
    // Two circles cross when the radii and the centre distance form a proper triangle: 3, 4 and 5
    // do, 1, 1 and 3 do not. The tolerance makes touching circles count as not crossing.
    return !(ra + rb > m + tol && rb + m > ra + tol && ra + m > rb + tol);
  }
  if (Curved(a) || Curved(b)) {
    const TWallAxis& arc = Curved(a) ? a : b;
    const TWallAxis& line = Curved(a) ? b : a;
    return std::fabs(CentreOffset(arc, line)) + tol >= std::fabs(arc.dis);
  }
  return std::fabs(NormalCross(a, b)) <= tol;
}

bool AxesConcentricOrParallel(const TWallAxis& a, const TWallAxis& b) {
  if (Curved(a) && Curved(b)) {
    const double dx = double{a.vecx} - b.vecx, dy = double{a.vecy} - b.vecy;
    // The tolerance applies to the squared distance, so centres up to about 3.2e-4 apart count as
    // the same.
    return dx * dx + dy * dy <= AxisTolerance;
  }
  if (Curved(a) || Curved(b)) return false;
  // Four times wider than the test in AxesDoNotCross: lines whose normals have a cross product of
  // 2e-7 are parallel here, yet there they count as crossing.
  return std::fabs(NormalCross(a, b)) <= 4.0 * AxisTolerance;
}

bool AxesSameSense(const TWallAxis& a, const TWallAxis& b) {
  if (Curved(a) && Curved(b)) return double{a.dis} * b.dis > 0;
  if (Curved(a) || Curved(b)) return false;
  return double{a.vecx} * b.vecx + double{a.vecy} * b.vecy > 0;
}

bool AxesCoincide(const TWallAxis& a, const TWallAxis& b, float tol) {
  if (!AxesConcentricOrParallel(a, b)) return false;
  // Mixed pairs were rejected above, so a curved a means b is curved too. Radii are compared
  // without sign because the turning sense does not change the circle.
  if (Curved(a)) return std::fabs(std::fabs(double{a.dis}) - std::fabs(double{b.dis})) <= tol;
  if (AxesSameSense(a, b)) return std::fabs(double{a.dis} - b.dis) <= tol;
  // The line x = 5 is normal (1, 0) with dis 5 or normal (-1, 0) with dis -5, so for opposite
  // senses the sum must vanish.
  return std::fabs(double{a.dis} + b.dis) <= tol;
}

bool SameAxis(const TWallAxis& a, const TWallAxis& b) {
  if (!AxesCoincide(a, b, AxisTolerance)) return false;
  const double tol = AxisTolerance;
  if (AxesSameSense(a, b))
    return std::fabs(double{b.back} - a.back) <= tol && std::fabs(double{b.front} - a.front) <= tol;
  // Reversal mirrors the range: 2 .. 6 on a matches -6 .. -2 on b. Ranges are compared as plain
  // numbers, so arcs whose ranges differ by a full turn are not the same axis. Width, heights and
  // hinge are not compared.
  return std::fabs(double{b.back} + a.front) <= tol && std::fabs(double{b.front} + a.back) <= tol;
}

TVec3 IntersectAxes(const TWallAxis& a, const TWallAxis& b, float side) {
  if (side == 0) SetAxisError(kAxisSideAmbiguous);
  if (!Curved(a) && !Curved(b)) {
    const double m = NormalCross(a, b);
    if ((m > 0 && side < 0) || (m < 0 && side > 0)) SetAxisError(kAxisSideAmbiguous);
    double lambda = 0.0;
    if (std::fabs(m) > AxisTolerance) {
      const double dot = double{a.vecx} * b.vecx + double{a.vecy} * b.vecy;
      // Walks from the foot of the origin on a along its tangent until b's line equation holds.
      // Lines x = 2 and y = 3, with normals (1, 0) and (0, 1), give m = 1, lambda = 3 and the
      // point (2, 3).
      lambda = (b.dis - dot * a.dis) / m;
    } else {
      // Replaces a side error set above. Lambda stays 0, so the point returned is the foot of the
      // origin on a.
      SetAxisError(kAxisNoIntersection);
    }
    // ta = (-na.y, na.x)
    return {Single(double{a.dis} * a.vecx - lambda * a.vecy),
            Single(double{a.dis} * a.vecy + lambda * a.vecx), 0.0f};
  }
  // Negating side means that swapping the arguments and the sign of side together gives the same
  // crossing, matching two lines, where the swap changes the sign of m.
  if (!Curved(a)) return IntersectArcLine(b, a, -side);
  if (!Curved(b)) return IntersectArcLine(a, b, side);
  // The points common to both circles lie on their radical line. For concentric arcs RadicalAxis
  // sets error 4, and the point then comes from its substitute line.
  return IntersectArcLine(a, RadicalAxis(a, b), side);
}

TWallAxis RadicalAxis(const TWallAxis& a, const TWallAxis& b) {
  TWallAxis line{};
  line.curved = 0;
  const double dx = double{a.vecx} - b.vecx, dy = double{a.vecy} - b.vecy;
  const double m = std::hypot(dx, dy);
  // The negated comparison also catches a NaN distance, before anything is divided by m.
  if (!(m > Epsilon)) {
    SetAxisError(kAxisNoIntersection);
    line.vecx = 1.0f;
    return line;
  }
  double nx = dx / m, ny = dy / m;
  const double pa = double{a.vecx} * a.vecx + double{a.vecy} * a.vecy;
  const double pb = double{b.vecx} * b.vecx + double{b.vecy} * b.vecy;
  // Subtracting the two circle equations leaves a line equation, scaled here to a unit normal.
  // Radius 5 about (6, 0) and about (0, 0) give (36 - 25 - 0 + 25) / 12 = 3, the line x = 3.
  double offset = (pa - double{a.dis} * a.dis - pb + double{b.dis} * b.dis) / 2.0 / m;
  const double rb = b.dis;
  // The two powers differ by -4 * rb * m, so the normal flips when rb is negative. Negating normal
  // and offset together keeps the line but reverses its direction, which makes side in
  // IntersectAxes depend on b's turning sense.
  if (Power(a, b.vecx + rb * nx, b.vecy + rb * ny) > Power(a, b.vecx - rb * nx, b.vecy - rb * ny)) {
    nx = -nx;
    ny = -ny;
    offset = -offset;
  }
  line.vecx = Single(nx);
  line.vecy = Single(ny);
  line.dis = Single(offset);
  return line;
}

float AxisCrossingSine(const TWallAxis& a, const TWallAxis& b, const TVec3& p) {
  const double zero = 1e-6;
  if (!Curved(a) && !Curved(b)) {
    const double value = NormalCross(a, b);
    if (std::fabs(value) <= Epsilon) SetAxisError(kAxisParallel);
    return Single(value);
  }
  // The radius vector is not divided by the radius, so the value is a length. For radius 5 about
  // the origin, a line with normal (1, 0) and p = (3, -4), it is 4, where the sine would be 0.8.
  if (Curved(a) && !Curved(b)) {
    // -(p - ca) . tb with tb = (-nb.y, nb.x)
    double value = -((double{p.x} - a.vecx) * -double{b.vecy} + (double{p.y} - a.vecy) * b.vecx);
    // The normal of a clockwise arc points to its centre, which reverses the sign of the crossing.
    // With a radius near 0 the value is returned uncorrected along with the error.
    if (a.dis <= -zero) {
      value = -value;
    } else if (a.dis <= zero) {
      SetAxisError(kAxisNoTurningSense);
    }
    return Single(value);
  }
  // The opposite sign to the arc and line case, so swapping a and b negates the result just as it
  // does for two lines.
  if (!Curved(a)) {
    // (p - cb) . ta with ta = (-na.y, na.x)
    double value = (double{p.x} - b.vecx) * -double{a.vecy} + (double{p.y} - b.vecy) * a.vecx;
    if (b.dis <= -zero) {
      value = -value;
    } else if (b.dis <= zero) {
      SetAxisError(kAxisNoTurningSense);
    }
    return Single(value);
  }
  // The line between the centres, turned by +90 degrees. The result is the signed distance of p
  // from that line: centres (0, 0) and (6, 0), both counter-clockwise, with p = (3, 4) give 4.
  double ex = -(double{b.vecy} - a.vecy), ey = double{b.vecx} - a.vecx;
  const double length = std::hypot(ex, ey);
  double divisor = length;
  const double product = double{a.dis} * b.dis;
  if (product <= -zero) {
    divisor = -divisor;
  } else if (product <= zero) {
    SetAxisError(kAxisNoTurningSense);
  }
  // For concentric arcs the vector stays undivided, which avoids a division by almost 0, and error
  // 6 replaces a turning sense error set just above.
  if (length <= zero) {
    SetAxisError(kAxisParallel);
  } else {
    ex /= divisor;
    ey /= divisor;
  }
  return Single((double{p.x} - a.vecx) * ex + (double{p.y} - a.vecy) * ey);
}

TVec3 GetAxisNormal(const TWallAxis& axis, const TVec3& p) {
  if (!Curved(axis)) return {axis.vecx, axis.vecy, 0.0f};
  const double zero = 1e-6;
  double dx = double{p.x} - axis.vecx, dy = double{p.y} - axis.vecy;
  // The error does not stop the computation: a point away from the centre still gets a unit
  // normal, pointing outwards unless dis is exactly -1e-6.
  if (axis.dis > -zero && axis.dis <= zero) SetAxisError(kAxisNoTurningSense);
  const double length = std::hypot(dx, dy);
  if (length <= zero) {
    SetAxisError(kAxisPointAtCentre);
    return {Single(dx), Single(dy), 0.0f};
  }
  if (axis.dis <= -zero) {
    dx = -dx;
    dy = -dy;
  }
  return {Single(dx / length), Single(dy / length), 0.0f};
}

TVec3 GetAxisTangent(const TWallAxis& axis, const TVec3& p) {
  const TVec3 n = GetAxisNormal(axis, p);
  // On a clockwise arc the normal points inwards, so this turn follows the arc's own direction: at
  // (1, 0) about the origin the normal is (-1, 0) and the tangent (0, -1).
  return {-n.y, n.x, n.z};
}

// --- The box of a wall segment ---

TAxisBox GetAxisBox(const TWallAxis& axis) {
  const double half = double{axis.width} / 2.0;
  TAxisBox box{};
  box.acrossMin = Single(axis.dis - half);
  box.acrossMax = Single(axis.dis + half);
  box.bottom = axis.base;
  box.top = axis.hite;
  // Square ends: both faces start and stop at the same along. GetMitredAxisBox overwrites these
  // four values.
  box.startMin = box.startMax = axis.back;
  box.endMin = box.endMax = axis.front;
  for (std::uint8_t& face : box.faces) face = 1;
  return box;
}

float MitreShift(const TWallAxis& axis, float u, float m) {
  // g is the squared cosine of the mitre angle. Raising it to Epsilon when it is not positive
  // keeps the division by k finite. On a straight axis the shift is u times the tangent: m = 0.6
  // and u = 1 give 0.75.
  double g = 1.0 - double{m} * m;
  if (g <= 0) {
    SetAxisError(kAxisNegativeRoot);
    g = Epsilon;
  }
  const double k = std::sqrt(g);
  if (!Curved(axis)) return Single(u * double{m} / k);
  const double r = axis.dis;
  const double t = std::fabs(u + r), v = std::fabs(r);
  // The mitre line passes the centre at distance v * |m|, and q is the squared half chord it cuts
  // from the face's circle of radius t. A negative q means it never reaches that circle. With v =
  // t = 10 and m = 0.6, q is 64 and b is 8 - 8 = 0, so the axis itself is not shifted.
  double q = t * t - v * v * m * m;
  if (q < 0) {
    SetAxisError(kAxisNegativeRoot);
    q = 0;
  }
  const double b = std::sqrt(q) - k * v;
  // A face through the centre (t = 0) has no along direction: a square cut gives 0 / 0.
  const double sine = -double{m} * b / t;
  if (std::isnan(sine)) return 0.0f;
  return Finite0(double{ArcSin(sine)} * r);
}

TAxisBox GetMitredAxisBox(const TWallAxis& axis, float ms, float me) {
  TAxisBox box = GetAxisBox(axis);
  const float half = Single(double{axis.width} / 2.0);
  // The minimum face lies half the width below the axis and the maximum face half above, so each
  // end gets two shifts. A sine of 0 shifts neither, leaving the square box.
  box.startMin = Single(double{axis.back} + MitreShift(axis, -half, ms));
  box.startMax = Single(double{axis.back} + MitreShift(axis, half, ms));
  box.endMin = Single(double{axis.front} + MitreShift(axis, -half, me));
  box.endMax = Single(double{axis.front} + MitreShift(axis, half, me));
  return box;
}

// --- Derived axes ---

TWallAxis OffsetAxis(const TWallAxis& axis, float d) {
  TWallAxis out = axis;
  if (!Curved(axis)) {
    out.dis = Single(double{axis.dis} + d);
    return out;
  }
  const double r = axis.dis;
  if (std::fabs(r) <= Epsilon) return out;
  // d is added to the signed radius, so a positive d widens a counter-clockwise arc and tightens a
  // clockwise one.
  const double rd = r + d;
  if (std::fabs(rd) <= Epsilon || (rd > 0) != (r > 0)) {
    SetAxisError(kAxisOffsetFlipsArc);
    return out;
  }
  // Scaling the range with the radius keeps the angles: radius 10 with range 5 .. 15 and d = 2
  // becomes radius 12 with range 6 .. 18, still 0.5 to 1.5 radians.
  const double f = rd / r;
  out.dis = Single(r * f);
  out.back = Single(axis.back * f);
  out.front = Single(axis.front * f);
  return out;
}

TWallAxis ShiftAxisRange(const TWallAxis& axis, float d) {
  TWallAxis out = axis;
  out.back = Single(double{axis.back} + d);
  out.front = Single(double{axis.front} + d);
  return out;
}

TWallAxis TranslateAxis(const TWallAxis& axis, const TVec3& d) {
  TWallAxis out = axis;
  if (Curved(axis)) {
    out.vecx = Single(double{axis.vecx} + d.x);
    out.vecy = Single(double{axis.vecy} + d.y);
  } else {
    // A translation keeps the normal, so the move splits into a change of offset and a shift of
    // the range. An arc measures along from its centre, so there only the centre moves.
    const double across = double{axis.vecx} * d.x + double{axis.vecy} * d.y;
    const double along = -double{axis.vecy} * d.x + double{axis.vecx} * d.y;
    out.dis = Single(axis.dis + across);
    out.back = Single(axis.back + along);
    out.front = Single(axis.front + along);
  }
  out.base = Single(double{axis.base} + d.z);
  out.hite = Single(double{axis.hite} + d.z);
  return out;
}

TWallAxis TransformAxis(const TWallAxis& axis, const TMat4& m) {
  // The axis' frame: its rows are the images of across, along and height, and of the world point
  // of (dis, back, base) (straight) or the centre (arc). Carried by M, the new axis is read off.
  TMat4 f = IdentityMatrix;
  if (Curved(axis)) {
    f.m[12] = axis.vecx;
    f.m[13] = axis.vecy;
  } else {
    f.m[0] = axis.vecx;
    f.m[1] = axis.vecy;
    f.m[4] = -axis.vecy;
    f.m[5] = axis.vecx;
    f.m[12] = Single(double{axis.dis} * axis.vecx - double{axis.back} * axis.vecy);
    f.m[13] = Single(double{axis.dis} * axis.vecy + double{axis.back} * axis.vecx);
  }
  // The third row holds the height as a vector, so after the product element 10 is the new height
  // and element 14 the new base.
  f.m[10] = Single(double{axis.hite} - axis.base);
  f.m[14] = axis.base;
  MulMatrix(f, m, f);
  const float* c = f.m;
  // A negative determinant of the carried x-y rows means the transform swaps left and right.
  const bool mirrors = double{c[0]} * c[5] - double{c[1]} * c[4] < 0;

  TWallAxis out = axis;
  // On a machine that would trap a Single overflow the transform would be abandoned; here a
  // result out of range leaves the axis as it was.
  const double base = c[14], hite = double{c[14]} + c[10];
  if (Curved(axis)) {
    // The root mean square length of the two carried rows: a uniform scale of 2 gives sqrt((4 + 4)
    // / 2 + (4 + 4) / 2) / sqrt(2) = 2.
    const double s = std::sqrt(
        (double{c[0]} * c[0] + double{c[1]} * c[1] + double{c[4]} * c[4] + double{c[5]} * c[5]) /
        2.0);
    const double r = axis.dis * s, width = axis.width * s;
    const double phi = ArcTan2(c[1], c[0]);
    const double range = s * (double{axis.front} - axis.back);
    double back, front;
    // A rotation by phi adds phi * dis to along. A mirror sends angle t to phi - t, so the old
    // back becomes the new front: dis 1, range 1 .. 2 and phi 0 give -2 .. -1.
    if (!mirrors) {
      back = s * (axis.back + phi * axis.dis);
      front = double{Single(back)} + range;
    } else {
      front = s * (phi * axis.dis - axis.back);
      back = double{Single(front)} - range;
    }
    if (!AllFit({c[12], c[13], base, hite, r, width, back, front})) return axis;
    out.vecx = c[12];
    out.vecy = c[13];
    out.dis = Single(r);
    out.width = Single(width);
    out.back = Single(back);
    out.front = Single(front);
    if (mirrors) out.hinge = static_cast<std::uint16_t>(out.hinge ^ 2);
  } else {
    const double length = std::hypot(double{c[4]}, double{c[5]});
    const double width = axis.width * std::hypot(double{c[0]}, double{c[1]});
    if (!AllFit({base, hite, width, length})) return axis;
    // When the direction collapses to length 0 there is nothing to normalise, so normal, offset
    // and range are kept while width and heights still change.
    if (length > 0) {
      // The normal is rebuilt from the carried tangent, not from the carried normal, so it stays
      // perpendicular to the direction at unit length.
      const float nx = Single(c[5] / length), ny = Single(-c[4] / length);
      const double back = -double{c[12]} * ny + double{c[13]} * nx;
      const double front = double{Single(back)} + (double{axis.front} - axis.back) * length;
      const double offset = double{c[12]} * nx + double{c[13]} * ny;
      if (!AllFit({back, front, offset})) return axis;
      out.vecx = nx;
      out.vecy = ny;
      out.back = Single(back);
      out.front = Single(front);
      out.dis = Single(offset);
    }
    out.width = Single(width);
  }
  out.base = Single(base);
  out.hite = Single(hite);
  if (mirrors && !Curved(axis)) {
    // The rebuilt normal is opposite to the mirrored one, hence the across flip. ReverseAxis then
    // turns the normal round and toggles both bits, so a hinge of 0 goes to 1 and ends at 2.
    out.hinge = static_cast<std::uint16_t>(out.hinge ^ 1);
    out = ReverseAxis(out);
  }
  return out;
}

TWallAxis ReverseAxis(const TWallAxis& axis) {
  TWallAxis out = axis;
  if (Curved(axis)) {
    out.dis = -axis.dis;
  } else {
    out.vecx = -axis.vecx;
    out.vecy = -axis.vecy;
    out.dis = -axis.dis;
  }
  // Negating and swapping keeps the range increasing: 2 .. 6 becomes -6 .. -2. Reversing twice
  // restores the axis.
  out.back = -axis.front;
  out.front = -axis.back;
  out.hinge = static_cast<std::uint16_t>(axis.hinge ^ 3);
  return out;
}

void RepairAxisSingles(TWallAxis& axis) {
  // Lists the float fields by hand, so a float added to TWallAxis must be added here to be
  // repaired.
  for (float* f : {&axis.vecx, &axis.vecy, &axis.dis, &axis.width, &axis.back, &axis.front, &axis.base, &axis.hite}) {
    RepairSingle(*f);
  }
}

}  // namespace kv
