#pragma once
// What the probe generators share: where their points go, and the arcs they report (flat, swept
// upwards, and the rings of the round solids).
//
// An arc reports its stations, not its chords: the start point, the points one step apart after
// it, and the end point. Stations are counted by index in double, so every loop ends whatever the
// record holds: a sweep of more than one turn reports one turn, a count below 1 takes the view's
// least count, and an arc with an angle that is not a number reports no station (its centre still
// answers).
#include <cmath>
#include <cstdint>

#include "database/access/display_context.h"
#include "display/generators/emitters.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/constants.h"
#include "geometry/vectors.h"

namespace kv {

// The probe callback of the walk and the mode handed on with every point.
struct TProbeOutput {
  TProbeCallback probe = nullptr;
  std::int16_t mode = 0;
};

void ReportProbePoint(TDisplayContext& ctx, const TProbeOutput& out, const TVec3& point, const TMat4& matrix);

// Calls visit(c, s) with the unit direction of every station of the arc from start to end, one
// step of 2 pi / segments apart, the first and the end station included; the directions between
// them turn by the step incrementally. False, nothing visited, for an angle that is not a number.
template <class Visit>
bool ForEachProbeStation(double start, double end, std::int16_t segments, Visit&& visit);

struct TProbeArcParts {
  bool curve = true;
  bool centre = false;
  bool ends = false;
};

// The arc of radius arc.radius about the z axis of its frame (arc.local x the walk matrix, with
// which every point is reported): the centre, the two ends, then the stations, at z = 0.
void ProbeFlatArc(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& matrix, const TLocalArc& arc,
                  const TProbeArcParts& parts);
// The same arc at z = 0 and at z = arc.height: the axis (bottom, top, middle), the ends bottom and
// top, then every station at the bottom and then at the top.
void ProbeExtrudedArc(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& matrix, const TLocalArc& arc,
                      const TProbeArcParts& parts);
// The stations of one ring of a round solid at height z, with the frame's matrix as given.
void ProbeRing(TDisplayContext& ctx, const TProbeOutput& out, const TMat4& frame, double radius, double z,
               double start, double end, std::int16_t segments);

template <class Visit>
bool ForEachProbeStation(double start, double end, std::int16_t segments, Visit&& visit) {
  const TArcSweep sweep = DrawnArcSweep(start, end);
  if (!sweep.drawn) return false;
  const double step = double{TwoPi} / SegmentsPerTurn(segments);
  const std::int64_t whole = WholeArcSteps(sweep.end - sweep.start, step);
  const double c = std::cos(step), s = std::sin(step);
  double x = std::cos(sweep.start), y = std::sin(sweep.start);
  visit(x, y);
  for (std::int64_t i = 0; i < whole; ++i) {
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    visit(x, y);
  }
  visit(std::cos(sweep.end), std::sin(sweep.end));
  return true;
}

}  // namespace kv
