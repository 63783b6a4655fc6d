/*
 * Turns circular arcs into single points and hands them to the probe callback. The flat and the
 * extruded arc first multiply the arc's own matrix by the walk matrix, raise the context's
 * xformDepth, and then report marks before curve stations, each point in arc coordinates with the
 * combined matrix. The ring takes a finished matrix and leaves the depth to its caller. Every
 * point passes through ReportProbePoint, so a null callback drops the points without stopping the
 * walk.
 */
#include "display/probe/probe_arcs.h"

#include "display/pipeline/vectorise.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {


// The products are formed in double and narrowed once, when the point is stored.
TVec3 ProbeStationPoint(double radius, double c, double s, double z) {
  return TVec3{Single(radius * c), Single(radius * s), Single(z)};
}

}  // namespace

void ReportProbePoint(TDisplayContext& ctx, const TProbeOutput& out, const TVec3& point, const TMat4& matrix) {
  if (out.probe) out.probe(ctx, point, matrix, out.mode);
}

void ProbeFlatArc(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& matrix, const TLocalArc& arc,
                  const TProbeArcParts& parts) {
  // The depth stays raised for the whole scope, and the early returns below lower it again too.
  TRaisedDepth frame(ctx.xformDepth);
  TMat4 walk;
  MulMatrix(arc.local, matrix, walk);
  if (parts.centre) ReportProbePoint(ctx, out, TVec3{0, 0, 0}, walk);
  const TArcSweep sweep = DrawnArcSweep(arc.start, arc.end);
  if (!sweep.drawn) return;
  const double r = arc.radius;
  if (parts.ends) {
    ReportProbePoint(ctx, out, ProbeStationPoint(r, std::cos(sweep.start), std::sin(sweep.start), 0), walk);
    ReportProbePoint(ctx, out, ProbeStationPoint(r, std::cos(sweep.end), std::sin(sweep.end), 0), walk);
  }
  if (!parts.curve) return;
  ForEachProbeStation(arc.start, arc.end, arc.segmentsPerTurn, [&](double c, double s) {
    ReportProbePoint(ctx, out, ProbeStationPoint(r, c, s, 0), walk);
  });
}

void ProbeExtrudedArc(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& matrix, const TLocalArc& arc,
                      const TProbeArcParts& parts) {
  TRaisedDepth frame(ctx.xformDepth);
  TMat4 walk;
  MulMatrix(arc.local, matrix, walk);
  const double h = arc.height;
  if (parts.centre) {
    ReportProbePoint(ctx, out, TVec3{0, 0, 0}, walk);
    ReportProbePoint(ctx, out, TVec3{0, 0, arc.height}, walk);
    // Middle of the axis: a height of 4 gives z = 2.
    ReportProbePoint(ctx, out, TVec3{0, 0, Single(0.5 * h)}, walk);
  }
  const TArcSweep sweep = DrawnArcSweep(arc.start, arc.end);
  if (!sweep.drawn) return;
  const double r = arc.radius;
  const auto both = [&](double c, double s) {
    ReportProbePoint(ctx, out, ProbeStationPoint(r, c, s, 0), walk);
    ReportProbePoint(ctx, out, ProbeStationPoint(r, c, s, h), walk);
  };
  if (parts.ends) {
    both(std::cos(sweep.start), std::sin(sweep.start));
    both(std::cos(sweep.end), std::sin(sweep.end));
  }
  if (parts.curve) ForEachProbeStation(arc.start, arc.end, arc.segmentsPerTurn, both);
}

void ProbeRing(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& frame, double radius, double z,
               double start, double end, std::int16_t segments) {
  // The station walk checks the angles alone, so a radius or height that is not finite has to be
  // stopped here.
  if (!std::isfinite(radius) || !std::isfinite(z)) return;
  ForEachProbeStation(start, end, segments, [&](double c, double s) {
    ReportProbePoint(ctx, out, ProbeStationPoint(radius, c, s, z), frame);
  });
}

}  // namespace kv
