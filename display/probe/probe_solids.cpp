// The probe generators of the round entities.
#include <algorithm>
#include <cmath>

#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "display/probe/probe_arcs.h"
#include "display/probe/probe_generators.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr std::int16_t kProbeEllipseSegments = 32;
constexpr double kProbeRingSlack = 1e-6;  // a ring this near the end of the range is the end's own
constexpr double kProbePoleSlack = 1e-6;

// Circles, arcs and ellipses: swept upwards when their heights differ.
void ProbeRound(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& matrix, const TLocalArc& arc) {
  const TProbeArcParts parts{.curve = ctx.drawContents != 0, .centre = ctx.markPoints != 0,
                             .ends = ctx.markCentres != 0};
  if (std::fabs(arc.height) > kVanishing) {
    ProbeExtrudedArc(ctx, out, matrix, arc, parts);
  } else {
    ProbeFlatArc(ctx, out, matrix, arc, parts);
  }
}

// The solids take the view's fixed count when it asks for one, else their own.
std::int16_t SolidProbeSegments(const TDisplayContext& ctx, std::int16_t own) {
  return ctx.fixedSegments ? ctx.curveSegs : own;
}

bool SolidCurvesProbed(const TDisplayContext& ctx) { return ctx.drawContents && ctx.curveBodies; }

TProbeArcParts SolidArcParts(const TDisplayContext& ctx) {
  return TProbeArcParts{.curve = SolidCurvesProbed(ctx), .centre = ctx.markPoints != 0, .ends = ctx.markCentres != 0};
}

TLocalArc SolidProbeArc(const TDisplayContext& ctx, const TEntityRecord& entity, float height) {
  return TLocalArc{.local = entity.modmat,
                   .radius = entity.rad,
                   .start = entity.bang,
                   .end = entity.eang,
                   .height = height,
                   .segmentsPerTurn = SolidProbeSegments(ctx, entity.division)};
}

// Polar(r, a) at height z, moved by the offset; nothing for an angle that is not a number.
void ReportProbePolar(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& frame, double r, double a,
                      const TVec3& offset) {
  if (!std::isfinite(a)) return;
  ReportProbePoint(ctx, out,
                   TVec3{Single(offset.x + r * std::cos(a)), Single(offset.y + r * std::sin(a)), offset.z}, frame);
}

TVec3 ProbeMidpoint(const TVec3& a, const TVec3& b) {
  return TVec3{Single((double{a.x} + b.x) / 2), Single((double{a.y} + b.y) / 2), Single((double{a.z} + b.z) / 2)};
}

// The frame of a solid: its modmat times the walk matrix.
TMat4 SolidProbeFrame(const TEntityRecord& entity, const TMat4& matrix) {
  TMat4 walk;
  MulMatrix(entity.modmat, matrix, walk);
  return walk;
}

// The axis of a cone or truncated cone: the base centre, the middle and the top.
void ReportProbeAxis(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& frame, const TVec3& top) {
  const TVec3 origin{0, 0, 0};
  ReportProbePoint(ctx, out, origin, frame);
  ReportProbePoint(ctx, out, ProbeMidpoint(origin, top), frame);
  ReportProbePoint(ctx, out, top, frame);
}

// Calls ring(t) for the leading stations of a range of tube or elevation angles: from start by the
// step while t stays below end - step (with a millionth of slack). The caller closes the range at
// the sweep's end. One turn at most; nothing, and a sweep not drawn, for an angle that is not a
// number.
template <class Ring>
TArcSweep ForEachLeadingRing(double start, double end, std::int16_t segments, Ring&& ring) {
  const TArcSweep sweep = DrawnArcSweep(start, end);
  if (!sweep.drawn) return sweep;
  const std::int16_t n = SegmentsPerTurn(segments);
  const double step = double{TwoPi} / n;
  for (int k = 0; k <= n; ++k) {
    const double t = sweep.start + k * step;
    if (!(t < sweep.end - step + kProbeRingSlack)) break;
    ring(t);
  }
  return sweep;
}

}  // namespace

void ProbeCircleArc(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                    const TMat4& matrix) {
  // The frame stands at the base height: the centre's own z is not the circle's.
  ProbeRound(ctx, TProbeOutput{probe, mode}, matrix,
             TLocalArc{.local = MakeTranslation(entity.Center.x, entity.Center.y, entity.base),
                       .radius = entity.Radius,
                       .start = entity.Startang,
                       .end = entity.Endang,
                       .height = Single(double{entity.hite} - entity.base),
                       .segmentsPerTurn = ctx.curveSegs});
}

void ProbeEllipse(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix) {
  const TVec3& radii = entity.rads;
  if (!(std::fabs(radii.x) > kVanishing)) return;
  TMat4 local = MakeScale(1, Single(double{radii.y} / radii.x), 1);
  RotateMatrix(local, 2, entity.ang3);
  TranslateMatrix(local, entity.cent.x, entity.cent.y, entity.base);
  ProbeRound(ctx, TProbeOutput{probe, mode}, matrix,
             TLocalArc{.local = local,
                       .radius = radii.x,
                       .start = entity.ang1,
                       .end = entity.ang2,
                       .height = Single(double{entity.hite} - entity.base),
                       .segmentsPerTurn = kProbeEllipseSegments});
}

void ProbeArc3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                const TMat4& matrix) {
  ProbeFlatArc(ctx, TProbeOutput{probe, mode}, matrix, SolidProbeArc(ctx, entity, 0), SolidArcParts(ctx));
}

void ProbeCylinder(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                   const TMat4& matrix) {
  ProbeExtrudedArc(ctx, TProbeOutput{probe, mode}, matrix, SolidProbeArc(ctx, entity, entity.cylLen),
                   SolidArcParts(ctx));
}

void ProbeCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  TRaisedDepth frame(ctx.xformDepth);
  const TMat4 walk = SolidProbeFrame(entity, matrix);
  const TVec3 origin{0, 0, 0};
  const TVec3& apex = entity.cent;
  const double r = entity.rad;
  if (ctx.markPoints) ReportProbeAxis(ctx, out, walk, apex);
  if (ctx.markCentres) {
    ReportProbePolar(ctx, out, walk, r, entity.bang, origin);
    ReportProbePolar(ctx, out, walk, r, entity.eang, origin);
  }
  if (!SolidCurvesProbed(ctx)) return;
  bool first = true;
  ForEachProbeStation(entity.bang, entity.eang, SolidProbeSegments(ctx, entity.division), [&](double c, double s) {
    ReportProbePoint(ctx, out, TVec3{Single(r * c), Single(r * s), 0}, walk);
    if (first) ReportProbePoint(ctx, out, apex, walk);
    first = false;
  });
}

void ProbeTruncatedCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  TRaisedDepth frame(ctx.xformDepth);
  const TMat4 walk = SolidProbeFrame(entity, matrix);
  const TVec3 origin{0, 0, 0};
  const TVec3& top = entity.cent;  // a free point: the solid may lean
  const double bottomRadius = entity.rad1, topRadius = entity.rad2;
  if (ctx.markPoints) ReportProbeAxis(ctx, out, walk, top);
  if (ctx.markCentres) {
    ReportProbePolar(ctx, out, walk, bottomRadius, entity.bang, origin);
    ReportProbePolar(ctx, out, walk, bottomRadius, entity.eang, origin);
    ReportProbePolar(ctx, out, walk, topRadius, entity.bang, top);
    ReportProbePolar(ctx, out, walk, topRadius, entity.eang, top);
  }
  if (!SolidCurvesProbed(ctx)) return;
  ForEachProbeStation(entity.bang, entity.eang, SolidProbeSegments(ctx, entity.division), [&](double c, double s) {
    ReportProbePoint(ctx, out, TVec3{Single(bottomRadius * c), Single(bottomRadius * s), 0}, walk);
    ReportProbePoint(ctx, out,
                     TVec3{Single(top.x + topRadius * c), Single(top.y + topRadius * s), top.z}, walk);
  });
}

void ProbeTorus(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  TRaisedDepth frame(ctx.xformDepth);
  const TMat4 walk = SolidProbeFrame(entity, matrix);
  std::int16_t sweepCount = entity.division1, tubeCount = entity.division2;
  if (ctx.fixedSegments) {
    sweepCount = ctx.curveSegs;
    tubeCount = std::max<std::int16_t>(static_cast<std::int16_t>(ctx.curveSegs / 2), ctx.minSegs);
  }
  const TVec3 origin{0, 0, 0};
  if (ctx.markPoints || ctx.markCentres) {
    ReportProbePoint(ctx, out, origin, walk);
    ReportProbePolar(ctx, out, walk, entity.rad1, entity.bang1, origin);
    ReportProbePolar(ctx, out, walk, entity.rad1, entity.eang1, origin);
  }
  if (!SolidCurvesProbed(ctx)) return;
  // Tube angle 0 is the top of the tube.
  const auto ring = [&](double t) {
    ProbeRing(ctx, out, walk, double{entity.rad1} + double{entity.rad2} * std::sin(t),
              double{entity.rad2} * std::cos(t), entity.bang1, entity.eang1, sweepCount);
  };
  const TArcSweep tube = ForEachLeadingRing(entity.bang2, entity.eang2, tubeCount, ring);
  if (tube.drawn) ring(tube.end);
}

void ProbeDome(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  TRaisedDepth frame(ctx.xformDepth);
  const TMat4 walk = SolidProbeFrame(entity, matrix);
  const std::int16_t azimuthCount = SolidProbeSegments(ctx, entity.division1);
  const std::int16_t elevationCount = SolidProbeSegments(ctx, entity.division2);
  const double r = entity.rad;
  if (ctx.markPoints) {
    ReportProbePoint(ctx, out, TVec3{0, 0, 0}, walk);
    ReportProbePoint(ctx, out, TVec3{0, 0, Single(r * std::sin(double{entity.bang2}))}, walk);
    ReportProbePoint(ctx, out, TVec3{0, 0, Single(r * std::sin(double{entity.eang2}))}, walk);
  }
  if (ctx.markCentres) {
    for (const float azimuth : {entity.bang1, entity.eang1}) {
      for (const float elevation : {entity.bang2, entity.eang2}) {
        TVec3 p{};
        SphericalToXYZ(entity.rad, azimuth, elevation, p.x, p.y, p.z);
        ReportProbePoint(ctx, out, p, walk);
      }
    }
  }
  if (!SolidCurvesProbed(ctx)) return;
  const auto ring = [&](double e) {
    ProbeRing(ctx, out, walk, r * std::cos(e), r * std::sin(e), entity.bang1, entity.eang1, azimuthCount);
  };
  double first = entity.bang2;
  // A dome from the south pole starts with the pole itself and its first ring one step above it.
  if (std::fabs(double{entity.bang2} + double{HalfPi} - double{TwoPi}) < kProbePoleSlack) {
    ReportProbePoint(ctx, out, TVec3{0, 0, Single(-r)}, walk);
    first += double{TwoPi} / SegmentsPerTurn(azimuthCount);
  }
  const bool northPole = std::fabs(double{entity.eang2} - double{HalfPi}) < kProbePoleSlack;
  const TArcSweep elevations = ForEachLeadingRing(first, entity.eang2, elevationCount, ring);
  if (!elevations.drawn) return;
  if (northPole) {
    ReportProbePoint(ctx, out, TVec3{0, 0, Single(r)}, walk);
  } else {
    ring(elevations.end);
  }
}

void ProbeRevolution(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                     const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  TRaisedDepth frame(ctx.xformDepth);
  const TMat4 walk = SolidProbeFrame(entity, matrix);
  // A profile vertex (x, y) stands for the ring of radius x at height y.
  WalkPath(RecordStoreOf(entity), entity.firstVertex, [&](const TPathCursor& vertex) {
    if (ctx.breakState != kBreakNone) return false;
    if (ctx.markPoints || ctx.markCentres) ReportProbePoint(ctx, out, TVec3{0, 0, vertex.pnt.y}, walk);
    if (SolidCurvesProbed(ctx)) {
      ProbeRing(ctx, out, walk, vertex.pnt.x, vertex.pnt.y, entity.bang, entity.eang, entity.division1);
    }
    PollGeneratorBreak(ctx);
    return true;
  });
}

}  // namespace kv
