#include "display/generators/curve_generators.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/curves.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace curve_generators {

constexpr std::int16_t kControlPointMark = 3;
// Points along the curve: enough to look round at any size, and a known cost for every curve.
constexpr int kBezierSteps = 20;
constexpr int kSplineSteps = 25;
constexpr double kTurn = 6.283185307179586;
constexpr double kHalfTurn = kTurn / 2;
constexpr double kQuarterTurn = kTurn / 4;
// A step finer than this costs more than any screen shows.
constexpr double kMaxStationsPerTurn = 10000;
constexpr double kRingSlack = 1e-6;  // a ring this near the end of its range is the end's own
constexpr double kPoleSlack = 1e-6;
constexpr double kPlanRangeTolerance = 0.001;  // the square root of a millionth
// The divisions of a Bezier surface are capped as a turn's stations are.
constexpr int kMaxSurfaceDivision = 10000;

TVec3 AtBase(const TVec3& p, float base) { return TVec3{p.x, p.y, base}; }

double StepOf(std::int16_t count) { return std::max(kTurn / SegmentsPerTurn(count), kTurn / kMaxStationsPerTurn); }

// The frame of a solid: its modmat times the walk matrix.
TMat4 SolidFrame(const TEntityRecord& entity, const TMat4& matrix) {
  TMat4 walk;
  MulMatrix(entity.modmat, matrix, walk);
  return walk;
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// The whole steps before the end of a ring's sweep. A stored full turn is a Single, a little more
// than 2 pi: at 40 or more stations it would lie more than a millionth of a step past the last
// whole one, so an end this fraction of a step past it is taken as on it.
constexpr double kRingEndSlack = 1e-5;
std::int64_t RingSteps(double sweep, double step) {
  if (!(sweep > step)) return 0;
  return std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(sweep / step - kRingEndSlack)) - 1, 0);
}

// The directions of a ring's stations about the axis: the start, one step apart while below the
// end less a step, and the end. Every ring of a surface shares them, so they are worked out once.
class TRingStations {
 public:
  TRingStations(double start, double end, std::int16_t count) {
    const TArcSweep sweep = DrawnArcSweep(start, end);
    if (!sweep.drawn) return;
    const double step = StepOf(count);
    const std::int64_t whole = RingSteps(sweep.end - sweep.start, step);
    cosines_.reserve(static_cast<std::size_t>(whole) + 2);
    sines_.reserve(static_cast<std::size_t>(whole) + 2);
    for (std::int64_t i = 0; i <= whole + 1; ++i) {
      const double a = i > whole ? sweep.end : sweep.start + static_cast<double>(i) * step;
      cosines_.push_back(std::cos(a));
      sines_.push_back(std::sin(a));
    }
  }
  bool Drawn() const { return !cosines_.empty(); }
  std::size_t Size() const { return cosines_.size(); }
  TVec3 Point(std::size_t i, double radius, double z) const {
    return TVec3{Single(radius * cosines_[i]), Single(radius * sines_[i]), Single(z)};
  }

 private:
  std::vector<double> cosines_, sines_;
};

// The rings of a surface, each joined by meridians to the one before it, whose points are kept.
class TRingFrame {
 public:
  TRingFrame(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& frame, const TRingStations& stations)
      : ctx_(ctx), out_(out), frame_(frame), stations_(stations) {}

  void Ring(double radius, double z, bool meridians) {
    if (!stations_.Drawn()) return;
    const bool joined = meridians && !stored_.empty();
    stored_.resize(stations_.Size());
    TVec3 previous{};
    for (std::size_t i = 0; i < stations_.Size(); ++i) {
      const TVec3 p = stations_.Point(i, radius, z);
      if (i > 0) OutputSegment(ctx_, out_, previous, p, frame_);
      if (joined) OutputSegment(ctx_, out_, p, stored_[i], frame_);
      stored_[i] = p;
      previous = p;
    }
  }

  // A pole stands in for the previous ring: the next ring's meridians all start from it.
  void PoleBefore(const TVec3& pole) {
    if (stations_.Drawn()) stored_.assign(stations_.Size(), pole);
  }

  void MeridiansTo(const TVec3& pole) {
    for (const TVec3& p : stored_) OutputSegment(ctx_, out_, pole, p, frame_);
  }

 private:
  TDisplayContext& ctx_;
  const TGeneratorOutput& out_;
  const TMat4& frame_;
  const TRingStations& stations_;
  std::vector<TVec3> stored_;
};

// Calls ring(a) for the leading angles of a tube or elevation range: from start by the step while
// below end - step (with a millionth of slack) and no break is pending, polling after each. The
// caller closes the range at the sweep's end. One turn at most; nothing for an angle that is not
// finite.
template <class Ring>
TArcSweep ForEachLeadingRing(TDisplayContext& ctx, double start, double end, double step, Ring&& ring) {
  const TArcSweep sweep = DrawnArcSweep(start, end);
  if (!sweep.drawn) return sweep;
  const std::int64_t limit = static_cast<std::int64_t>(kTurn / step) + 2;
  for (std::int64_t k = 0; k <= limit && ctx.breakState == kBreakNone; ++k) {
    const double a = sweep.start + static_cast<double>(k) * step;
    if (!(a < sweep.end - step + kRingSlack)) break;
    ring(a);
    PollGeneratorBreak(ctx);
  }
  return sweep;
}

bool PlanOfFlatFrame(const TDisplayContext& ctx, const TEntityRecord& entity) {
  return !MatrixLeavesPlane(entity.modmat) && ctx.projKind == kProjectionPlan && ctx.planShortcuts &&
         ctx.nestDepth == 0;
}

// A torus seen from straight above shows only the upper half of its tube.
void ReduceTubeForPlan(const TEntityRecord& entity, double& start, double& end) {
  NormaliseArcAnglesD(start, end);
  const double range = end - start;
  const auto near = [](double a, double b) { return std::fabs(a - b) <= kPlanRangeTolerance; };
  if (range >= 3 * kQuarterTurn) {
    start = 0;
    end = kHalfTurn;
  } else if (range >= kQuarterTurn - kPlanRangeTolerance) {
    if (near(entity.bang2, kQuarterTurn) || near(entity.eang2, 3 * kQuarterTurn)) {
      start = kQuarterTurn;
      end = kHalfTurn;
    } else if (near(entity.eang2, kQuarterTurn) || near(entity.bang2, 3 * kQuarterTurn)) {
      start = 0;
      end = kQuarterTurn;
    }
  }
}

void MarkPolar(TDisplayContext& ctx, const TGeneratorOutput& out, double r, double a, const TMat4& frame) {
  if (!std::isfinite(a)) return;
  OutputMarker(ctx, out, TVec3{Single(r * std::cos(a)), Single(r * std::sin(a)), 0}, kCharacteristicMark, frame);
}

// The points of an arc segment of a profile between its two end points, stepped by `step` from
// its start (x and y). False for a segment without an arc.
bool ProfileArcPoints(const TPathCursor& vertex, double step, std::vector<TVec3>& points) {
  TArcOfBulge arc;
  if (!IsArcSegment(vertex) || !ArcFromBulge(vertex.pnt, vertex.nextPnt, vertex.bulge, arc)) return false;
  // The sweep from the bulge itself: the Single angles would put a half circle a hair off.
  const double sweep = 4 * std::atan(std::fabs(double{vertex.bulge}));
  const std::int64_t whole = WholeArcSteps(sweep, step);
  const double signedStep = arc.ccw ? step : -step;
  points.clear();
  for (std::int64_t k = 1; k <= whole; ++k) {
    const double a = arc.startAngle + static_cast<double>(k) * signedStep;
    points.push_back(TVec3{Single(arc.centre.x + arc.radius * std::cos(a)),
                           Single(arc.centre.y + arc.radius * std::sin(a)), 0});
  }
  return true;
}

// The cubic Bezier basis.
constexpr double kBezierBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};

// M G M^T of one coordinate of the control net.
void BasisProduct(const TEntityRecord& entity, int axis, double (&c)[4][4]) {
  double g[4][4], mg[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const TVec3& p = entity.bez[i][j];
      g[i][j] = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += kBezierBasis[i][k] * g[k][j];
      mg[i][j] = sum;
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += mg[i][k] * kBezierBasis[j][k];
      c[i][j] = sum;
    }
  }
}

// The parameter of station k of a division: 0 alone for a division of 0.
double SurfaceParameter(int k, int division) { return division == 0 ? 0.0 : static_cast<double>(k) / division; }

}  // namespace curve_generators
}  // namespace

void VectoriseSplineCurve(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                          TSegmentCallback segment, const TMat4& matrix) {
  using namespace curve_generators;
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  // A count beyond the record's table comes from a damaged drawing: only what the table holds.
  const int count = std::clamp<int>(entity.num, 0, std::min<int>(kMaxControlPoints, kMaxCurveControlPoints));
  const float base = entity.base;
  if (ctx.markPoints) {
    for (int i = 0; i < count; ++i) OutputMarker(ctx, out, AtBase(entity.control[i], base), kControlPointMark, matrix);
  }
  if (!ctx.drawContents || count <= 1) return;
  if (count == 2) {
    OutputSegment(ctx, out, AtBase(entity.control[0], base), AtBase(entity.control[1], base), matrix);
    return;
  }
  // The same evaluation as the curve's faces, so that hidden lines and the plan meet exactly.
  TVec3 previous{};
  if (entity.type == TEntityType::bezier) {
    for (int i = 0; i <= kBezierSteps; ++i) {
      const TVec3 p = AtBase(BezierPoint(entity.control, count, static_cast<double>(i) / kBezierSteps), base);
      if (i > 0) OutputSegment(ctx, out, previous, p, matrix);
      previous = p;
    }
    return;
  }
  const int order = ClampCurveOrder(entity.ordr, count);
  const double range = count - order + 1;
  for (int i = 0; i < kSplineSteps; ++i) {
    const TVec3 p = AtBase(BSplinePoint(entity.control, count, order, i * range / kSplineSteps), base);
    if (i > 0) OutputSegment(ctx, out, previous, p, matrix);
    previous = p;
  }
  // The basis vanishes at the range's right end: the curve is closed off at the last control point.
  OutputSegment(ctx, out, previous, AtBase(entity.control[count - 1], base), matrix);
}

void VectoriseTorus(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                    TSegmentCallback segment, const TMat4& matrix) {
  using namespace curve_generators;
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  TRaisedDepth depth(ctx.xformDepth);
  const TMat4 frame = SolidFrame(entity, matrix);
  const double R = entity.rad1, r = entity.rad2;
  if (ctx.markPoints) OutputMarker(ctx, out, TVec3{0, 0, 0}, kCharacteristicMark, frame);
  if (ctx.markCentres || ctx.markPoints) {
    MarkPolar(ctx, out, R, entity.bang1, frame);
    MarkPolar(ctx, out, R, entity.eang1, frame);
  }
  if (!ctx.drawContents) return;
  double tubeStart = entity.bang2, tubeEnd = entity.eang2;
  if (!Finite(tubeStart, tubeEnd)) return;
  if (PlanOfFlatFrame(ctx, entity)) ReduceTubeForPlan(entity, tubeStart, tubeEnd);
  std::int16_t sweepCount = entity.division1, tubeCount = entity.division2;
  if (ctx.fixedSegments) {
    sweepCount = ctx.curveSegs;
    tubeCount = std::max<std::int16_t>(static_cast<std::int16_t>(ctx.curveSegs / 2), ctx.minSegs);
  }
  const TRingStations stations(entity.bang1, entity.eang1, sweepCount);
  if (!stations.Drawn()) return;
  TRingFrame rings(ctx, out, frame, stations);
  const auto ring = [&](double a) { rings.Ring(R + r * std::cos(a), r * std::sin(a), true); };
  const TArcSweep tube = ForEachLeadingRing(ctx, tubeStart, tubeEnd, StepOf(tubeCount), ring);
  if (tube.drawn) ring(tube.end);
}

void VectoriseDome(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix) {
  using namespace curve_generators;
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  TRaisedDepth depth(ctx.xformDepth);
  const TMat4 frame = SolidFrame(entity, matrix);
  const double r = entity.rad;
  double start = entity.bang2, end = entity.eang2;
  const bool finite = Finite(start, end);
  if (finite && PlanOfFlatFrame(ctx, entity)) {
    NormaliseArcAnglesD(start, end);
    const double range = end - start;
    if (std::fabs(range - kHalfTurn) <= kPlanRangeTolerance || std::fabs(range) <= kPlanRangeTolerance) {
      start = 0;
      end = kQuarterTurn;
    }
  }
  if (ctx.markPoints) {
    OutputMarker(ctx, out, TVec3{0, 0, 0}, kCharacteristicMark, frame);
    if (finite) {
      OutputMarker(ctx, out, TVec3{0, 0, Single(r * std::sin(start))}, kCharacteristicMark, frame);
      OutputMarker(ctx, out, TVec3{0, 0, Single(r * std::sin(end))}, kCharacteristicMark, frame);
    }
  }
  if (ctx.markCentres && finite) {
    for (const float azimuth : {entity.bang1, entity.eang1}) {
      for (const double elevation : {start, end}) {
        if (!std::isfinite(azimuth)) continue;
        TVec3 p{};
        SphericalToXYZ(entity.rad, azimuth, Single(elevation), p.x, p.y, p.z);
        OutputMarker(ctx, out, p, kCharacteristicMark, frame);
      }
    }
  }
  if (!ctx.drawContents || !finite) return;
  const std::int16_t azimuthCount = ctx.fixedSegments ? ctx.curveSegs : entity.division1;
  const std::int16_t elevationCount = ctx.fixedSegments ? ctx.solidSegs : entity.division2;
  const TRingStations stations(entity.bang1, entity.eang1, azimuthCount);
  if (!stations.Drawn()) return;
  TRingFrame rings(ctx, out, frame, stations);
  double first = start;
  // A dome from the south pole starts with meridians from the pole to its first ring, one step
  // above it.
  if (std::fabs(start + double{HalfPi} - double{TwoPi}) < kPoleSlack) {
    rings.PoleBefore(TVec3{0, 0, Single(-r)});
    first += StepOf(azimuthCount);
  }
  const bool northPole = std::fabs(end - double{HalfPi}) < kPoleSlack;
  const auto ring = [&](double e) { rings.Ring(r * std::cos(e), r * std::sin(e), true); };
  const TArcSweep elevations = ForEachLeadingRing(ctx, first, end, StepOf(elevationCount), ring);
  if (!elevations.drawn) return;
  if (northPole) {
    rings.MeridiansTo(TVec3{0, 0, Single(r)});
  } else {
    ring(elevations.end);
  }
}

void VectoriseBezierSurface(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  using namespace curve_generators;
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  if (ctx.markFlagB) {
    for (const auto& row : entity.bez) {
      for (const TVec3& p : row) OutputMarker(ctx, out, p, kCharacteristicMark, matrix);
    }
  }
  if (ctx.markFlagA) {
    for (int row = 0; row < 4; ++row) {
      for (int i = 1; i < 4; ++i) {
        OutputSegment(ctx, out, entity.bez[row][i - 1], entity.bez[row][i], matrix);
        OutputSegment(ctx, out, entity.bez[i - 1][row], entity.bez[i][row], matrix);
      }
    }
  }
  if (!ctx.drawContents || !ctx.curveFlag) return;
  const int sdiv = std::min<int>(entity.sdiv, kMaxSurfaceDivision);
  const int tdiv = std::min<int>(entity.tdiv, kMaxSurfaceDivision);
  if (sdiv < 0 || tdiv < 0) return;
  double c[3][4][4];
  for (int axis = 0; axis < 3; ++axis) BasisProduct(entity, axis, c[axis]);
  std::vector<TVec3> stored(static_cast<std::size_t>(tdiv) + 1);
  for (int j = 0; j <= sdiv; ++j) {
    const double s = SurfaceParameter(j, sdiv);
    const double S[4] = {s * s * s, s * s, s, 1};
    double row[3][4];
    for (int axis = 0; axis < 3; ++axis) {
      for (int b = 0; b < 4; ++b) {
        row[axis][b] = 0;
        for (int a = 0; a < 4; ++a) row[axis][b] += S[a] * c[axis][a][b];
      }
    }
    TVec3 previous{};
    for (int k = 0; k <= tdiv; ++k) {
      const double t = SurfaceParameter(k, tdiv);
      const double T[4] = {t * t * t, t * t, t, 1};
      double xyz[3];
      for (int axis = 0; axis < 3; ++axis) {
        xyz[axis] = row[axis][0] * T[0] + row[axis][1] * T[1] + row[axis][2] * T[2] + row[axis][3] * T[3];
      }
      const TVec3 p{Single(xyz[0]), Single(xyz[1]), Single(xyz[2])};
      if (k > 0) OutputSegment(ctx, out, previous, p, matrix);
      if (j > 0) OutputSegment(ctx, out, stored[k], p, matrix);
      stored[k] = p;
      previous = p;
    }
    if (PollGeneratorBreak(ctx)) return;
  }
}

void VectoriseRevolutionSurface(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                                TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  using namespace curve_generators;
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  TRaisedDepth depth(ctx.xformDepth);
  const TMat4 frame = SolidFrame(entity, matrix);
  const bool curves = ctx.drawContents && ctx.curveBodies;
  const TRingStations stations(entity.bang, entity.eang, curves ? entity.division1 : 1);
  TRingFrame rings(ctx, out, frame, stations);
  const double profileStep = StepOf(entity.division2);
  std::vector<TVec3> arc;
  bool first = true;
  WalkPath(RecordStoreOf(entity), entity.firstVertex, [&](const TPathCursor& vertex) {
    if (ctx.breakState != kBreakNone) return false;
    if (ctx.markPoints || ctx.markCentres) {
      OutputMarker(ctx, out, TVec3{0, 0, vertex.pnt.y}, kCharacteristicMark, frame);
    }
    if (curves) {
      if (first && !vertex.last) rings.Ring(vertex.pnt.x, vertex.pnt.y, false);
      if (!vertex.last || entity.typ == 1) {
        if (ProfileArcPoints(vertex, profileStep, arc)) {
          for (const TVec3& p : arc) rings.Ring(p.x, p.y, true);
        }
        rings.Ring(vertex.nextPnt.x, vertex.nextPnt.y, true);
      }
    }
    first = false;
    PollGeneratorBreak(ctx);
    return true;
  });
}

void RegisterCurveGenerators() {
  using namespace curve_generators;
  RegisterDrawGenerator(TEntityType::bezier, VectoriseSplineCurve);
  RegisterDrawGenerator(TEntityType::bSpline, VectoriseSplineCurve);
  RegisterDrawGenerator(TEntityType::torus3d, VectoriseTorus);
  RegisterDrawGenerator(TEntityType::dome3d, VectoriseDome);
  RegisterDrawGenerator(TEntityType::bezsurf, VectoriseBezierSurface);
  RegisterDrawGenerator(TEntityType::revsurf, VectoriseRevolutionSurface);
}

}  // namespace kv
