// The polyline codes of the rubber band: path segments of a polyline being edited, drawn with
// their shared point, a moved segment or a moved vertex following the cursor, and the values
// (length, area) of what is shown.
#include <cmath>
#include <numbers>

#include "database/access/measure.h"
#include "database/records/entity_record.h"
#include "database/records/path_segments.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band_figures.h"
#include "foundation/core/system_variables.h"
#include "geometry/construction.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// The segments a figure shows, for their values.
struct TPathEchoShown {
  // Each drawing starts a fresh pair of sums, and DrawPathEchoSegment adds every segment it draws.
  double length = 0;
  // Summed with its sign, so parts of opposite sign offset each other: 5 and -2 make 3.
  // FinishPathEcho takes the absolute value only of the total.
  double area = 0;
};

// Draws and measures in one step, so the values belong to exactly the segments on the screen. It
// measures even when the display is off.
void DrawPathEchoSegment(const TEchoRecord& r, const TPathCursor& segment, TPathEchoShown& shown) {
  if (IsArcSegment(segment)) {
    TEntityRecord arc;
    PathSegmentToEntity(segment, arc);
    DrawEchoEntity(r.context, arc, CurrentStyleColour());
  } else {
    DrawXorLine(segment.pnt, segment.nextPnt);
  }
  float length = 0, area = 0;
  PathSegmentLength(segment, length);
  PathSegmentArea(segment, area);
  shown.length += length;
  shown.area += area;
}

// Kind and bulge are kept. A bulge fixes the arc's angle, not its radius, so an arc given a new
// end keeps its angle and grows with its chord: a half circle over a chord of 4 has radius 2, over
// 6 radius 3.
TPathCursor PathEchoFromTo(const TPathCursor& segment, const TVec3& from, const TVec3& to) {
  TPathCursor part = segment;
  part.pnt = from;
  part.nextPnt = to;
  return part;
}

// Kind and bulge are cleared together, so that an arc taken as its chord keeps nothing of the arc.
TPathCursor PathEchoStraight(const TPathCursor& segment, const TVec3& from, const TVec3& to) {
  TPathCursor part = PathEchoFromTo(segment, from, to);
  part.kind = kSegmentStraight;
  part.bulge = 0;
  return part;
}

void FinishPathEcho(const TEchoRecord& r, const TPathEchoShown& shown) {
  if (r.displayMode > 0) ShowEchoValues(r, shown.length, std::fabs(shown.area));
}

// Plan length against the tolerance, both squared; a length equal to the tolerance passes. The
// negated comparison also counts coordinates that are not numbers as too short.
bool PathEchoTooShort(const TPathCursor& segment) {
  const double dx = double(segment.nextPnt.x) - segment.pnt.x, dy = double(segment.nextPnt.y) - segment.pnt.y;
  return !(dx * dx + dy * dy >= PointToleranceSq());
}

// The cut of the line through a segment's two points (an arc's chord) with the line through p
// along d.
bool PathEchoCut(const TPathCursor& segment, const TVec3& p, const TVec3& d, TVec3& cut) {
  // The line is given by p and p + d, so d needs no unit length but must not be zero. The setters
  // refuse short segments for that reason.
  return IntersectLineLine(segment.pnt, segment.nextPnt, p, AddVec(p, d), cut);
}

TVec3 PathEchoDirection(const TPathCursor& segment) { return SubVec(segment.nextPnt, segment.pnt); }

// With both flags paths[0] ends at the cursor and paths[1] starts there. With one flag alone
// paths[0] is used either way, and the flag decides which end follows the cursor: the start for
// firstSegment, the end for secondSegment. With neither no segment is drawn.
void DrawVertexSegments(const TEchoRecord& r, const TVec3& k) {
  TPathEchoShown shown;
  const bool first = r.firstSegment != 0, second = r.secondSegment != 0;
  if (first && second) {
    DrawPathEchoSegment(r, PathEchoFromTo(r.paths[0], r.paths[0].pnt, k), shown);
    DrawPathEchoSegment(r, PathEchoFromTo(r.paths[1], k, r.paths[1].nextPnt), shown);
  } else if (first) {
    DrawPathEchoSegment(r, PathEchoFromTo(r.paths[0], k, r.paths[0].nextPnt), shown);
  } else if (second) {
    DrawPathEchoSegment(r, PathEchoFromTo(r.paths[0], r.paths[0].pnt, k), shown);
  }
  FinishPathEcho(r, shown);
}

// A neighbour is cut short at the cut; an arc neighbour stays the arc it is.
TPathCursor PathEchoNeighbour(const TPathCursor& segment, const TVec3& from, const TVec3& to) {
  return IsArcSegment(segment) ? segment : PathEchoFromTo(segment, from, to);
}

// The line through the cursor parallel to the moved segment is cut with the lines of both
// neighbours, and the cuts become the new corners. For (0,0)-(0,4)-(6,4)-(6,0) with the middle
// segment moved and the cursor at (3,5), they are (0,5) and (6,5), and the length shown before the
// offset is 5 + 6 + 5 = 16.
void DrawSegmentMove(const TEchoRecord& r, const TVec3& k) {
  const TPathCursor& previous = r.paths[0];
  const TPathCursor& moved = r.paths[1];
  const TPathCursor& next = r.paths[2];
  const TVec3 d = PathEchoDirection(moved);
  TVec3 cutBefore{}, cutAfter{};
  // Both cuts are found before the first stroke, so a failed one leaves no half-drawn figure.
  if (!PathEchoCut(previous, k, d, cutBefore) || !PathEchoCut(next, k, d, cutAfter)) return;
  TPathEchoShown shown;
  DrawPathEchoSegment(r, PathEchoNeighbour(previous, previous.pnt, cutBefore), shown);
  DrawPathEchoSegment(r, PathEchoStraight(moved, cutBefore, cutAfter), shown);
  DrawPathEchoSegment(r, PathEchoNeighbour(next, cutAfter, next.nextPnt), shown);
  FinishPathEcho(r, shown);
}

// Each segment at the vertex keeps its direction and passes through the cursor, its far end
// sliding along the outer neighbour's line. For (0,0)-(0,4)-(4,4)-(4,0)-(8,0) with the vertex
// (4,4) moved to (5,6), the cuts are (0,6) and (5,0).
void DrawVertexMove(const TEchoRecord& r, const TVec3& k) {
  const TPathCursor& outerBefore = r.paths[0];
  const TPathCursor& before = r.paths[1];
  const TPathCursor& after = r.paths[2];
  const TPathCursor& outerAfter = r.paths[3];
  TVec3 cutBefore{}, cutAfter{};
  if (!PathEchoCut(outerBefore, k, PathEchoDirection(before), cutBefore) ||
      !PathEchoCut(outerAfter, k, PathEchoDirection(after), cutAfter)) {
    return;
  }
  TPathEchoShown shown;
  DrawPathEchoSegment(r, PathEchoNeighbour(outerBefore, outerBefore.pnt, cutBefore), shown);
  DrawPathEchoSegment(r, PathEchoStraight(before, cutBefore, k), shown);
  DrawPathEchoSegment(r, PathEchoStraight(after, k, cutAfter), shown);
  DrawPathEchoSegment(r, PathEchoNeighbour(outerAfter, cutAfter, outerAfter.nextPnt), shown);
  FinishPathEcho(r, shown);
}

// One part of a split arc: the tangent of a quarter of its angle with the segment's sign; a part
// of (nearly) no angle, or one whose quarter angle has no tangent, is straight.
TPathCursor PathEchoArcPart(const TPathCursor& segment, const TVec3& from, const TVec3& to, double angle) {
  TPathCursor part = PathEchoFromTo(segment, from, to);
  const double quarter = angle / 4;
  if (std::fabs(angle) <= 1e-6 || std::cos(quarter) == 0) return PathEchoStraight(segment, from, to);
  // The angle comes in as a magnitude, so the way round is taken from the original bulge. A part
  // of 90 degrees gets tan(22.5 degrees), about 0.414.
  part.bulge = static_cast<float>(std::copysign(std::fabs(std::tan(quarter)), segment.bulge));
  return part;
}

// The segment becomes two parts meeting at the cursor. An arc's angle is shared between them by
// the cursor's direction from the centre. Its distance plays no part in the shares, though both
// parts still run to the cursor itself.
void DrawVertexSplit(const TEchoRecord& r, const TVec3& k) {
  const TPathCursor& segment = r.paths[0];
  TPathEchoShown shown;
  TArcOfBulge arc;
  // A straight segment, or one whose arc cannot be worked out, is split into two straight parts.
  if (!IsArcSegment(segment) || !ArcFromBulge(segment.pnt, segment.nextPnt, segment.bulge, arc)) {
    DrawPathEchoSegment(r, PathEchoStraight(segment, segment.pnt, k), shown);
    DrawPathEchoSegment(r, PathEchoStraight(segment, k, segment.nextPnt), shown);
    FinishPathEcho(r, shown);
    return;
  }
  const double twoPi = 2 * std::numbers::pi;
  // The inverse of the bulge formula: a bulge of 1 gives 4 times 45 degrees, a half turn.
  const double sweep = 4 * std::atan(std::fabs(double(segment.bulge)));
  const auto angleOf = [&](const TVec3& p) { return std::atan2(double(p.y) - arc.centre.y, double(p.x) - arc.centre.x); };
  // The first part's angle from the segment's start the segment's way round, at most its sweep.
  double first = segment.bulge > 0 ? angleOf(k) - angleOf(segment.pnt) : angleOf(segment.pnt) - angleOf(k);
  first = std::fmod(first, twoPi);
  if (first < 0) first += twoPi;
  // A cursor past the arc's end gives the first part the whole sweep. With a sweep of 90 degrees
  // and the cursor at 200, first is 90 and the second part, left with 0, is drawn straight.
  first = std::min(first, sweep);
  DrawPathEchoSegment(r, PathEchoArcPart(segment, segment.pnt, k, first), shown);
  DrawPathEchoSegment(r, PathEchoArcPart(segment, k, segment.nextPnt, sweep - first), shown);
  FinishPathEcho(r, shown);
}

// Shared start of the four setters; each then fills the paths its own code reads.
TEchoRecord& StartPathEcho(const TEchoValues& values) {
  TEchoRecord& r = StartEchoRecord();
  r.displayMode = values.displayMode;
  r.lengthOffset = values.lengthOffset;
  r.areaOffset = values.areaOffset;
  r.areaSwitch = values.area ? 1 : 0;
  return r;
}

}  // namespace

void DrawEchoPathFigure(int code, TEchoRecord& r, const TVec3& k) {
  switch (code) {
    case kEchoVertexSegments: DrawVertexSegments(r, k); break;
    case kEchoSegmentMove: DrawSegmentMove(r, k); break;
    case kEchoVertexMove: DrawVertexMove(r, k); break;
    case kEchoVertexSplit: DrawVertexSplit(r, k); break;
    default: break;
  }
}

void SetEchoVertexSegments(const TPathCursor& firstPath, const TPathCursor& secondPath, bool firstSegment,
                           bool secondSegment, const TEchoValues& values) {
  TEchoRecord& r = StartPathEcho(values);
  r.paths[0] = firstPath;
  r.paths[1] = secondPath;
  r.firstSegment = firstSegment ? 1 : 0;
  r.secondSegment = secondSegment ? 1 : 0;
  // The code is set last, once the record holds everything the drawing reads.
  SetEchoMode(kEchoVertexSegments, false);
}

void SetEchoSegmentMove(const TPathCursor& previous, const TPathCursor& moved, const TPathCursor& next,
                        const TEchoValues& values) {
  // Tested before StartPathEcho, so a refusal changes only the echo word and leaves the record as
  // it was.
  if (PathEchoTooShort(previous) || PathEchoTooShort(moved) || PathEchoTooShort(next)) {
    Sys().echoKind = kEchoFailed;
    return;
  }
  TEchoRecord& r = StartPathEcho(values);
  r.paths[0] = previous;
  r.paths[1] = moved;
  r.paths[2] = next;
  SetEchoMode(kEchoSegmentMove, false);
}

void SetEchoVertexMove(const TPathCursor& outerBefore, const TPathCursor& before, const TPathCursor& after,
                       const TPathCursor& outerAfter, const TEchoValues& values) {
  // The inner two give the directions and the outer two the lines to be cut, so all four need a
  // usable length.
  if (PathEchoTooShort(outerBefore) || PathEchoTooShort(before) || PathEchoTooShort(after) ||
      PathEchoTooShort(outerAfter)) {
    Sys().echoKind = kEchoFailed;
    return;
  }
  TEchoRecord& r = StartPathEcho(values);
  r.paths[0] = outerBefore;
  r.paths[1] = before;
  r.paths[2] = after;
  r.paths[3] = outerAfter;
  SetEchoMode(kEchoVertexMove, false);
}

// No length test here: a split uses neither a cut nor a segment's direction.
void SetEchoVertexSplit(const TPathCursor& segment, const TEchoValues& values) {
  TEchoRecord& r = StartPathEcho(values);
  r.paths[0] = segment;
  SetEchoMode(kEchoVertexSplit, false);
}

}  // namespace kv
