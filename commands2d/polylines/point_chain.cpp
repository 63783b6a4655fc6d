/*
 * Builds and shortens chains of path vertices in the drawing store, draws them as a temporary
 * polyline and tests whether the newest segment meets the path. A vertex holds the shape of the
 * segment that leaves it, so adding or removing a vertex also means putting its predecessor's
 * shape right. The caller owns the chain through its head and tail addresses, which the changing
 * functions update in place. The crossing test judges a segment already in the chain: append
 * first, then ask SegmentsIntersectPath, and take a refused segment back with RemoveChainTail.
 */
#include "commands2d/polylines/point_chain.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace point_chain {

// Answers false for an empty chain without touching the store, which spares the callers a check of
// their own.
bool ReadTail(TEntityAddress head, TEntityAddress tail, TPathCursor& cursor) {
  return !IsNilAddress(tail) && ReadPathVertex(cursor, tail, head);
}

// One segment of the chain in the form the crossing tests take: a straight piece, or an arc
// about its centre counter-clockwise from start to end.
struct TChainSegment {
  TVec3 a{}, b{};
  bool arc = false;
  TVec3 centre{};
  float radius = 0, start = 0, end = 0;
  // The plan box, widened by the tolerance.
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// a and b stay in path order even for an arc, because the crossing test relies on b being the
// newest end. An arc vertex whose bulge yields no arc is treated as a straight piece.
TChainSegment SegmentOf(const TPathCursor& cursor, float tol) {
  TChainSegment s;
  s.a = cursor.pnt;
  s.b = cursor.nextPnt;
  TArcOfBulge arc;
  if (cursor.kind == kSegmentArc && ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, arc)) {
    s.arc = true;
    s.centre = arc.centre;
    s.radius = arc.radius;
    s.start = arc.startAngle;
    s.end = arc.endAngle;
    // A clockwise arc from 90 to 0 degrees covers the same points as a counter-clockwise one from
    // 0 to 90, and the latter is the form the tests take.
    if (!arc.ccw) std::swap(s.start, s.end);
    NormaliseArcAngles(s.start, s.end);
    // The whole circle's box: an arc lies within it, which is all the quick test needs.
    s.minX = arc.centre.x - arc.radius;
    s.maxX = arc.centre.x + arc.radius;
    s.minY = arc.centre.y - arc.radius;
    s.maxY = arc.centre.y + arc.radius;
  } else {
    s.minX = std::min(s.a.x, s.b.x);
    s.maxX = std::max(s.a.x, s.b.x);
    s.minY = std::min(s.a.y, s.b.y);
    s.maxY = std::max(s.a.y, s.b.y);
  }
  // A horizontal or vertical piece has a box without height or width; the margin keeps contacts
  // within the tolerance from being thrown out by the quick test.
  s.minX -= tol;
  s.minY -= tol;
  s.maxX += tol;
  s.maxY += tol;
  return s;
}

bool BoxesMeet(const TChainSegment& p, const TChainSegment& q) {
  return p.minX <= q.maxX && q.minX <= p.maxX && p.minY <= q.maxY && q.minY <= p.maxY;
}

bool Near(const TVec3& p, const TVec3& q, float tol) { return DistSq2D(p, q) <= tol * tol; }

// Two straight pieces on one line that share more than a point.
bool RunAlong(const TChainSegment& p, const TChainSegment& q, float tol) {
  const double dx = double{p.b.x} - p.a.x, dy = double{p.b.y} - p.a.y;
  const double length = std::hypot(dx, dy);
  // Too short to have a direction, and dividing by its length would be meaningless.
  if (length <= tol) return false;
  const auto offLine = [&](const TVec3& v) {
    // The cross product divided by the length is the distance from the line through p. With both
    // ends of q within the tolerance, all of q is.
    return std::fabs(dx * (double{v.y} - p.a.y) - dy * (double{v.x} - p.a.x)) / length;
  };
  if (offLine(q.a) > tol || offLine(q.b) > tol) return false;
  const auto along = [&](const TVec3& v) { return (dx * (double{v.x} - p.a.x) + dy * (double{v.y} - p.a.y)) / length; };
  const double q0 = along(q.a), q1 = along(q.b);
  // For p from 0 to 100 and q from 150 back to 60, this is 100 - 60 = 40, an overlap. For q from
  // 100 to 200 it is 100 - 100 = 0: a straight continuation shares just the joint and passes.
  const double overlap = std::min(length, std::max(q0, q1)) - std::max(0.0, std::min(q0, q1));
  return overlap > tol;
}

// Whether the newest segment meets the older one anywhere but at the allowed point.
bool SegmentsMeet(const TChainSegment& newest, const TChainSegment& older, float tol, const TVec3* allowed) {
  if (!BoxesMeet(newest, older)) return false;
  TVec3 first{}, second{};
  int count = 0;
  if (!newest.arc && !older.arc) {
    // Has to come before the intersection, which yields a single point. A segment that doubles
    // back over its predecessor also contains the allowed joint, and that point alone could hide
    // the overlap.
    if (RunAlong(newest, older, tol)) return true;
    count = IntersectSegmentsTol(newest.a, newest.b, older.a, older.b, tol, first) ? 1 : 0;
  } else if (!newest.arc) {
    count = IntersectLineArc(older.centre, older.radius, older.start, older.end, newest.a, newest.b, true, first,
                             second);
  } else if (!older.arc) {
    count = IntersectLineArc(newest.centre, newest.radius, newest.start, newest.end, older.a, older.b, true, first,
                             second);
  } else {
    count = IntersectArcs(newest.centre, newest.radius, newest.start, newest.end, older.centre, older.radius,
                          older.start, older.end, first, second);
  }
  // Both points count: a line may touch an arc at the allowed joint and still cut it a second time
  // further on.
  for (int i = 0; i < count && i < 2; ++i) {
    const TVec3& at = i == 0 ? first : second;
    if (allowed == nullptr || !Near(at, *allowed, tol)) return true;
  }
  return false;
}

}  // namespace point_chain
}  // namespace

// Wraps the chain in a polyline record that is drawn but not stored, so the vertices stay the
// caller's. Mode 0 erases and any other value draws. To erase, call it while the chain is still as
// it was drawn.
void DrawChain(int mode, TEntityAddress head, TEntityAddress tail, bool closed, bool enable) {
  if (!enable || IsNilAddress(head)) return;
  TEntityRecord record;
  InitEntityRecord(record, TEntityType::polyline);
  ApplyEntityStyle(CurrentEntityStyle(), record);
  record.firstVertex = head;
  record.lastVertex = tail;
  record.pclos = closed;
  record.base = DrawingSettings().DefaultBase();
  record.hite = DrawingSettings().DefaultHeight();
  VectoriserPort().DrawEntityUntransformed(record, mode == 0 ? kDrawErase : kDrawDraw);
}

// On false the point keeps its former value.
bool ChainLastPoint(TEntityAddress head, TEntityAddress tail, TVec3& point) {
  TPathCursor cursor;
  if (!point_chain::ReadTail(head, tail, cursor)) return false;
  point = cursor.pnt;
  return true;
}

bool ChainFirstPoint(TEntityAddress head, TVec3& point) {
  TPathCursor cursor;
  if (IsNilAddress(head) || !ReadPathVertex(cursor, head, head)) return false;
  point = cursor.pnt;
  return true;
}

bool AppendChainPoint(TEntityAddress& head, TEntityAddress& tail, const TVec3& point, const TChainEcho& echo) {
  if (!IsNilAddress(tail)) {
    TPathCursor last;
    if (!ReadPathVertex(last, tail, head)) return false;
    // The old tail's segment now leads to the new point, so any shape left in it must go before
    // the vertex is added; a leftover bulge would bend the new straight piece.
    last.kind = kSegmentStraight;
    last.bulge = 0;
    if (!WritePathVertex(last)) return false;
  }
  TPathCursor vertex;
  InitPathCursor(vertex);
  vertex.pnt = point;
  if (!AppendPathVertex(vertex, head, tail)) return false;
  DrawChain(kDrawDraw, head, tail, false, echo.show);
  return true;
}

// Only the direction of q from the centre counts, since the radius comes from the chain's end:
// from (200, 100) about (250, 100) with q at (400, 100), the arc ends at (300, 100). The point r
// matters only when the direction is to be found from a third point. An empty chain has no start
// for an arc and gives false.
bool AppendChainArc(TEntityAddress& head, TEntityAddress& tail, const TVec3& centre, const TVec3& q, const TVec3& r,
                    int direction, const TChainEcho& echo) {
  TPathCursor last;
  if (!point_chain::ReadTail(head, tail, last)) return false;
  const TVec3 from = last.pnt;
  const float tol = std::sqrt(PointToleranceSq());
  TEntityRecord arc;
  InitEntityRecord(arc, TEntityType::arc);
  arc.Center = centre;
  arc.Radius = static_cast<float>(std::sqrt(double{DistSq2D(from, centre)}));
  // Written as a negated comparison so that a radius that is not a number is refused too.
  if (!(arc.Radius > tol) || !std::isfinite(arc.Radius)) return false;
  arc.Startang = DirectionAngle(centre, from);
  arc.Endang = DirectionAngle(centre, q);
  NormaliseArcAngles(arc.Startang, arc.Endang);
  arc.base = DrawingSettings().DefaultBase();
  arc.hite = DrawingSettings().DefaultHeight();
  bool ccw = direction == kChainArcCounterclockwise;
  // With r to the left of the line from the start to q, the arc through it runs clockwise: from
  // (200, 100) to (300, 100) by way of (250, 150) it passes over the top. Three points in line
  // fall to counter-clockwise.
  if (direction == kChainArcByThirdPoint) ccw = !(Orientation2D(from, q, r) > 0);
  TPathCursor segment = last;
  EntityToPathSegment(arc, segment, ccw);
  // An arc ending where it began has no length; a full turn cannot be told from it by its bulge.
  if (point_chain::Near(segment.nextPnt, from, tol) || !IsArcBulge(segment.bulge)) return false;
  const TVec3 end = segment.nextPnt;
  last.kind = kSegmentArc;
  last.bulge = segment.bulge;
  TPathCursor vertex;
  InitPathCursor(vertex);
  vertex.pnt = end;
  // The predecessor is still unchanged here, so a vertex refused by the store leaves the path's
  // shape as it was.
  if (!AppendPathVertex(vertex, head, tail)) return false;
  // The vertex is in: its predecessor's segment is the arc now, not the closing line.
  TPathCursor written;
  // Read afresh because the copy in last dates from before the append and does not know the new
  // vertex as its successor.
  if (ReadPathVertex(written, last.addr, head)) {
    written.kind = last.kind;
    written.bulge = last.bulge;
    WritePathVertex(written);
  }
  DrawChain(kDrawDraw, head, tail, false, echo.show);
  return true;
}

bool RemoveChainTail(TEntityAddress& head, TEntityAddress& tail, const TChainEcho& echo) {
  TPathCursor last;
  if (!point_chain::ReadTail(head, tail, last)) return false;
  // Erased first, while the chain still has the vertex that is about to go.
  DrawChain(kDrawErase, head, tail, false, echo.show);
  UnlinkPathVertex(last, head, tail);
  // The new last vertex still carries the segment to the vertex taken off: an arc there would
  // bend the closing segment of a closed chain.
  TPathCursor now;
  if (point_chain::ReadTail(head, tail, now) && now.kind != kSegmentStraight) {
    now.kind = kSegmentStraight;
    now.bulge = 0;
    WritePathVertex(now);
  }
  DrawChain(kDrawDraw, head, tail, false, echo.show);
  return true;
}

// Frees the vertices whoever started the chain, so ownership has to be settled before the call.
// The nil addresses make later calls see an empty chain instead of freed vertices.
void ClearChain(TEntityAddress& head, TEntityAddress& tail) {
  FreePathChain(DrawingStore(), head, tail);
  head = NilAddress();
  tail = NilAddress();
}

// Needs two vertices, as the direction comes from the last segment. At the end of an arc it is the
// radius direction turned a quarter circle: counter-clockwise about (200, 150) to (250, 150), the
// radius points to 0 degrees and the path heads to 90.
bool ChainEndDirection(TEntityAddress head, TEntityAddress tail, float& angle) {
  TPathCursor last, before;
  if (!point_chain::ReadTail(head, tail, last) || IsNilAddress(last.prev) ||
      !ReadPathVertex(before, last.prev, head)) {
    return false;
  }
  TArcOfBulge arc;
  if (before.kind == kSegmentArc && ArcFromBulge(before.pnt, before.nextPnt, before.bulge, arc)) {
    angle = DirectionAngle(arc.centre, last.pnt) + (arc.ccw ? HalfPi : -HalfPi);
  } else {
    angle = DirectionAngle(before.pnt, last.pnt);
  }
  WrapAngle(angle);
  return true;
}

bool TangentArcFrom(const TVec3& start, float direction, const TVec3& end, TEntityRecord& arc, bool& ccw) {
  if (start.x == end.x && start.y == end.y) return false;
  const TVec3 middle = MakeVec(static_cast<float>((double{start.x} + end.x) / 2),
                               static_cast<float>((double{start.y} + end.y) / 2), 0);
  TVec3 centre{};
  // The centre lies on the normal to the direction at the start and on the perpendicular bisector
  // of the chord. Starting at (200, 100) along x towards (250, 150), these are x = 200 and the
  // line through (225, 125) at 135 degrees, which meet at (200, 150). An end straight ahead makes
  // them parallel, with no centre to find.
  if (!IntersectRays(start, direction + HalfPi, middle, DirectionAngle(start, end) + HalfPi, centre)) return false;
  InitEntityRecord(arc, TEntityType::arc);
  arc.Center = centre;
  arc.Radius = static_cast<float>(std::sqrt(double{DistSq2D(centre, start)}));
  if (!(arc.Radius > 0) || !std::isfinite(arc.Radius)) return false;
  // The angles follow the path from start to end and are not swapped for a clockwise arc; ccw has
  // to be read along with them.
  arc.Startang = DirectionAngle(centre, start);
  arc.Endang = DirectionAngle(centre, end);
  float turn = DirectionAngle(start, end) - direction;
  WrapAngle(turn);
  // An end to the left of the direction gives a turn below half a circle, such as 45 degrees, and
  // so counter-clockwise; one to the right wraps to, say, 315 and gives clockwise.
  ccw = !(turn > Pi);
  return true;
}

// Message 0 shows the caller's own prompt unchanged. Otherwise the count chooses between the
// wording for the first point and that for the next ones, and the message follows after a space.
void ShowSequencePrompt(const TShortString& callerPrompt, std::int32_t count, std::int16_t message) {
  if (message == 0) {
    ShowInputLine(callerPrompt.View());
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, count > 0 ? kSequenceNextPrompt : kSequenceFirstPrompt);
  AppendText(text, kShortStringMax, " ");
  AppendMessageText(text, kShortStringMax, message);
  ShowInputLine(text.View());
}

bool SegmentsIntersectPath(TEntityAddress head, TEntityAddress tail) {
  using namespace point_chain;
  TPathCursor last, before;
  if (!ReadTail(head, tail, last) || IsNilAddress(last.prev) || !ReadPathVertex(before, last.prev, head)) {
    return false;
  }
  const float tol = std::sqrt(PointToleranceSq());
  // The newest segment's shape is in the vertex before the tail. With fewer than two vertices
  // there is no segment, and the function has already answered false.
  const TChainSegment newest = SegmentOf(before, tol);
  TVec3 first{};
  const bool closesAtHead = ChainFirstPoint(head, first) && Near(newest.b, first, tol);
  bool crossing = false;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& cursor) {
    if (SameAddress(cursor.addr, before.addr)) return false;  // the newest one: nothing older follows
    const TVec3* allowed = nullptr;
    // Neighbouring segments share their joint, and a path that returns to its head touches the
    // first segment there; neither contact is a crossing. For (0, 0), (100, 0), (100, 100) and
    // back to (0, 0), the second segment may be met at (100, 100) and the first at (0, 0).
    // Elsewhere any contact counts.
    if (SameAddress(cursor.next, before.addr)) {
      allowed = &before.pnt;
    } else if (closesAtHead && SameAddress(cursor.addr, head)) {
      allowed = &first;
    }
    crossing = SegmentsMeet(newest, SegmentOf(cursor, tol), tol, allowed);
    // The first crossing settles the answer, so the walk stops there.
    return !crossing;
  });
  return crossing;
}

}  // namespace kv
