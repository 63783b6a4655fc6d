#pragma once
// The drawing frame of one wall piece: points in the axis' own coordinates (across, along, up) are
// mapped to the plan, curved walls stepped into chords at fixed along stations that every wall,
// opening and junction of the same radius shares, and heights lowered to the roof cuts registered
// along the walk. Pure: no store, no context.
#include <cstdint>

#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

inline constexpr int kWallFrameRoofCuts = 10;

// One roof-cut plane in axis coordinates with the along range of the cut that set it.
struct TWallFrameRoofCut {
  float a = 0, b = 0, c = 0, d = 0;
  float alongStart = 0, alongEnd = 0;
};

struct TWallFrame {
  // The matrix the segment callback gets: the axis' own placement (`axis`) times the walk matrix.
  TMat4 local{};
  // Straight axis: rows (vecx, vecy, 0), (-vecy, vecx, 0), (0, 0, 1); arc axis: the point about
  // the origin (a clockwise arc turned half a turn, as its across is negative) moved to the centre.
  // Kept apart from `local` because roof-cut planes are given in the axis' world, not the walk's.
  TMat4 axis{};
  std::uint8_t curved = 0;
  float axisDistance = 0;  // dis: the offset, or the signed radius
  float alongStep = 1;     // arc: |radius| x 2pi / segments, the arc length between two stations
  float stepCos = 1, stepSin = 0;  // the turn of one station (negative for a clockwise arc)
  std::int16_t roofCutCount = 0;
  TWallFrameRoofCut roofCuts[kWallFrameRoofCuts]{};
};

// The frame of the axis at `segmentsPerTurn` chords a full turn (a count below 1 counts as 1); no
// roof cuts.
void InitWallAxis(TWallFrame& frame, const TWallAxis& axis, std::int16_t segmentsPerTurn);
// (across, along, height) to the point in the frame's plan coordinates (before `local`): straight
// axes keep x and y; on an arc a point between two stations lies on the chord between the
// stations' positions at its own radius.
TVec3 MapPointToWallAxis(const TWallFrame& frame, const TVec3& local);

// Registers the cut's plane (a, b, c, d in world coordinates) for the cut's along range: cuts that
// end at or before its start are dropped first; a vertical plane (|c| <= 1e-6) or an eleventh cut is
// ignored.
void AddRoofCutPlane(TWallFrame& frame, const TWallAxis& cutAxis, const TPlane& plane);
// Lowers the point's height (plan coordinates of the frame) to every registered plane below it.
void ClampToRoofCuts(const TWallFrame& frame, TVec3& point);

// The walk along one long edge of a box from A to B (both local), station by station. Stations
// are evaluated afresh from their along value rather than turned step by step, so a long edge
// does not drift off the chord points the other edges meet.
struct TAlongStepper {
  TVec3 from{}, to{};               // A and B, local
  TVec3 station{};                  // the current point, mapped to the plan
  TVec3 end{};                      // B mapped to the plan
  float length = 1e-6f;             // |B.along - A.along|, at least 1e-6
  double nextAlong = 0;             // the along value of the next station
  std::int8_t direction = 1;        // -1 when B lies before A
  std::uint8_t finished = 0;
};

// Starts the walk: the first station is the first multiple of the along step beyond A (a multiple
// exactly at A counts as passed). A straight axis gives the whole edge as one piece.
void BeginAlongStepper(const TWallFrame& frame, const TVec3& from, const TVec3& to, TAlongStepper& stepper);
// The piece from the current point to the next station: false when the edge was finished before.
bool NextAlongStation(const TWallFrame& frame, TAlongStepper& stepper, TVec3& pieceStart, TVec3& pieceEnd);
// The local point of the edge at an along value (across and height interpolated between A and B).
TVec3 AlongStepperPointAt(const TAlongStepper& stepper, double along);

}  // namespace kv
