#include "geometry/wall_frame.h"

#include <algorithm>
#include <cmath>

#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr float kVerticalPlane = 1e-6f;
constexpr float kShortestEdge = 1e-6f;
// A station this close to A (in steps) counts as passed, one this close to B as B itself: the
// along values of boxes are Singles, their multiples of the step are not exact.
constexpr double kStationSlack = 1e-5;

bool SteppedArc(const TWallFrame& frame) {
  return frame.curved != 0 && frame.alongStep > 0 && frame.axisDistance != 0;
}

TVec3 MakeVecD(double x, double y, double z) { return TVec3{Single(x), Single(y), Single(z)}; }

}  // namespace

void InitWallAxis(TWallFrame& frame, const TWallAxis& axis, std::int16_t segmentsPerTurn) {
  const int segments = std::max<int>(1, segmentsPerTurn);
  frame.curved = axis.curved;
  frame.axisDistance = axis.dis;
  frame.roofCutCount = 0;
  frame.alongStep = 1;
  frame.stepCos = 1;
  frame.stepSin = 0;
  SetIdentity(frame.axis);
  if (axis.curved == 0) {
    float* m = frame.axis.m;
    m[0] = axis.vecx, m[1] = axis.vecy;
    m[4] = -axis.vecy, m[5] = axis.vecx;
  } else {
    const double turn = 2 * std::acos(-1.0) / segments;
    const bool clockwise = axis.dis < 0;
    frame.alongStep = Single(std::fabs(double{axis.dis}) * turn);
    frame.stepCos = Single(std::cos(turn));
    frame.stepSin = Single(clockwise ? -std::sin(turn) : std::sin(turn));
    // On a clockwise arc across is the negative distance from the centre: the polar point of
    // MapPointToWallAxis lies opposite the world point.
    if (clockwise) frame.axis = MakeScale(-1, -1, 1);
    TranslateMatrix(frame.axis, axis.vecx, axis.vecy, 0);
  }
  frame.local = frame.axis;
}

TVec3 MapPointToWallAxis(const TWallFrame& frame, const TVec3& local) {
  if (frame.curved == 0) return local;
  if (!SteppedArc(frame)) return TVec3{0, 0, local.z};  // a radius of 0: every point is the centre
  const double step = frame.alongStep, radius = frame.axisDistance;
  const double e = local.y / step;
  const double g = std::round(e);
  const double other = e < g ? g - 1 : g + 1;
  const double share = std::fabs(e - g);
  const double a1 = g * step / radius, a2 = other * step / radius;
  const double across = local.x;
  const double x = (1 - share) * across * std::cos(a1) + share * across * std::cos(a2);
  const double y = (1 - share) * across * std::sin(a1) + share * across * std::sin(a2);
  return MakeVecD(x, y, local.z);
}

void AddRoofCutPlane(TWallFrame& frame, const TWallAxis& cutAxis, const TPlane& plane) {
  int kept = 0;
  for (int i = 0; i < frame.roofCutCount && i < kWallFrameRoofCuts; ++i) {
    if (frame.roofCuts[i].alongEnd <= cutAxis.back) continue;
    frame.roofCuts[kept++] = frame.roofCuts[i];
  }
  frame.roofCutCount = static_cast<std::int16_t>(kept);
  if (kept >= kWallFrameRoofCuts || !(std::fabs(plane.c) > kVerticalPlane)) return;
  // A world point is p . axis, so the plane's normal in frame coordinates is axis times n and the
  // axis' translation moves into d.
  const float* m = frame.axis.m;
  const double n[3] = {plane.a, plane.b, plane.c};
  double r[4];
  for (int row = 0; row < 4; ++row) {
    r[row] = n[0] * m[4 * row] + n[1] * m[4 * row + 1] + n[2] * m[4 * row + 2];
  }
  r[3] += plane.d;
  const double sign = r[2] < 0 ? -1 : 1;
  TWallFrameRoofCut& cut = frame.roofCuts[kept];
  cut.a = Single(sign * r[0]);
  cut.b = Single(sign * r[1]);
  cut.c = Single(sign * r[2]);
  cut.d = Single(sign * r[3]);
  cut.alongStart = cutAxis.back;
  cut.alongEnd = cutAxis.front;
  frame.roofCutCount = static_cast<std::int16_t>(kept + 1);
}

void ClampToRoofCuts(const TWallFrame& frame, TVec3& point) {
  for (int i = 0; i < frame.roofCutCount && i < kWallFrameRoofCuts; ++i) {
    const TWallFrameRoofCut& cut = frame.roofCuts[i];
    if (!(std::fabs(cut.c) > kVerticalPlane)) continue;
    const double z = -(double{cut.a} * point.x + double{cut.b} * point.y + cut.d) / cut.c;
    if (z < point.z) point.z = Single(z);
  }
}

TVec3 AlongStepperPointAt(const TAlongStepper& stepper, double along) {
  const double t = std::fabs(along - stepper.from.y) / stepper.length;
  const TVec3& a = stepper.from;
  const TVec3& b = stepper.to;
  return MakeVecD(a.x + (double{b.x} - a.x) * t, along, a.z + (double{b.z} - a.z) * t);
}

void BeginAlongStepper(const TWallFrame& frame, const TVec3& from, const TVec3& to, TAlongStepper& stepper) {
  stepper.from = from;
  stepper.to = to;
  stepper.direction = from.y > to.y ? -1 : 1;
  stepper.length = std::max(kShortestEdge, std::fabs(to.y - from.y));
  stepper.finished = 0;
  stepper.station = MapPointToWallAxis(frame, from);
  stepper.end = MapPointToWallAxis(frame, to);
  if (!SteppedArc(frame)) {
    stepper.nextAlong = to.y;
    return;
  }
  const double step = frame.alongStep;
  const double k = double{from.y} / step;
  stepper.nextAlong =
      (stepper.direction > 0 ? std::floor(k + kStationSlack) + 1 : std::ceil(k - kStationSlack) - 1) * step;
}

bool NextAlongStation(const TWallFrame& frame, TAlongStepper& stepper, TVec3& pieceStart, TVec3& pieceEnd) {
  if (stepper.finished) return false;
  pieceStart = stepper.station;
  const double walked = std::fabs(stepper.nextAlong - stepper.from.y);
  // A NaN along fails the test and ends the edge at once.
  if (SteppedArc(frame) && walked < stepper.length - kStationSlack * frame.alongStep) {
    stepper.station = MapPointToWallAxis(frame, AlongStepperPointAt(stepper, stepper.nextAlong));
    stepper.nextAlong += stepper.direction * double{frame.alongStep};
  } else {
    stepper.station = stepper.end;
    stepper.finished = 1;
  }
  pieceEnd = stepper.station;
  return true;
}

}  // namespace kv
