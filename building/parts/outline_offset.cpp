/*
 * Moves closed outlines sideways by a distance, in two ways. For stored polylines, OffsetPolyline
 * reads the path into segments, ComputeOutlineOffset shifts them and takes the crossings of
 * neighbours as new vertices, and the result is stored as a new closed polyline. Arcs stay arcs
 * there unless the offset shrinks them away; the offset circle of the previous segment is carried
 * along so that an arc's bulge can be corrected once its far end is known. For plain point
 * outlines, arcs are first sampled into points and near points dropped, then OffsetPointPolygon
 * shifts the straight edges.
 */
#include "building/parts/outline_offset.h"

#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/lines.h"
#include "geometry/polygon_orientation.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
namespace outline_offset {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Two line directions whose cross product is below this are taken as parallel.
constexpr float kParallelCross = 0.0001f;
// Two outline points nearer than sqrt of this are one.
constexpr float kNearPointSq = 10;

// The drawing tolerance is kept squared; the root makes it comparable with plain lengths and
// radii.
float PointTolerance() { return std::sqrt(PointToleranceSq()); }

// The offset circle of the segment before the junction being worked on.
struct TOffsetCarry {
  std::int16_t kind = kOutlineLine;
  TVec3 start{}, end{}, centre{};
  // The size of the offset radius, not of the source arc's radius; 0 for a line.
  float radius = 0;
  float bulge = 0;
  float distance = 0;
  bool ccw = true;
};

// The arc's circle and the offset radius r - e, e being the distance for a counter-clockwise arc
// and its negative for a clockwise one (moving left goes towards the centre of a left turn).
bool OffsetCircle(const TOutlineSegment& s, float d, TArcOfBulge& arc, float& radius) {
  // With d = 1 a radius of 5 becomes 4 on a counter-clockwise arc and 6 on a clockwise one. The
  // result is negative when the arc is moved past its centre, which the caller has to test.
  if (!ArcFromBulge(s.start, s.end, s.bulge, arc)) return false;
  const float e = arc.ccw ? d : -d;
  radius = arc.radius - e;
  return true;
}

TVec3 UnitDirection(const TVec3& from, const TVec3& to) {
  const double dx = double{to.x} - from.x, dy = double{to.y} - from.y;
  const double length = std::hypot(dx, dy);
  // A segment without length gives the zero vector instead of a division by zero.
  if (length == 0) return TVec3{};
  return TVec3{static_cast<float>(dx / length), static_cast<float>(dy / length), 0};
}

double Distance2D(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// The line of the segment moved by d to its left.
void ShiftedLine(const TOutlineSegment& s, float d, TVec3& p, TVec3& q) {
  const TVec3 u = UnitDirection(s.start, s.end);
  // The left normal of the direction (ux, uy) is (-uy, ux). For a segment from (0,0) to (10,0) and
  // d = 2 it gives (0,2); a negative d moves to the right.
  const TVec3 n{-u.y * d, u.x * d, 0};
  p = TVec3{s.start.x + n.x, s.start.y + n.y, 0};
  q = TVec3{s.end.x + n.x, s.end.y + n.y, 0};
}

// Of the crossings, the one nearer to the junction; ties keep first or second as asked.
TVec3 Nearer(int found, const TVec3& first, const TVec3& second, const TVec3& junction, bool tieFirst) {
  // With a single crossing `second` is not looked at. Callers come here only when at least one was
  // found.
  if (found < 2) return first;
  const double a = Distance2D(first, junction), b = Distance2D(second, junction);
  if (a == b) return tieFirst ? first : second;
  return a < b ? first : second;
}

// The point where the ray from the centre through p meets the circle of the new radius.
int RadialPoint(const TVec3& centre, float radius, float newRadius, const TVec3& p, TVec3& point) {
  // The result is a count like that of the intersection functions, so the caller can treat the
  // point as a single crossing. Centre (0,0), radius 5, new radius 4 and p = (5,0) give (4,0).
  if (radius <= 0) return 0;
  const double f = double{newRadius} / radius;
  point = TVec3{static_cast<float>(centre.x + (double{p.x} - centre.x) * f),
                static_cast<float>(centre.y + (double{p.y} - centre.y) * f), 0};
  return 1;
}

float AngleAround(const TVec3& centre, const TVec3& p) {
  double a = std::atan2(double{p.y} - centre.y, double{p.x} - centre.x);
  // atan2 answers between -pi and pi; negative angles are lifted by a full turn, so a point
  // straight below the centre gets 3/2 pi rather than -1/2 pi.
  if (a < 0) a += kTwoPi;
  return static_cast<float>(a);
}

// The bulge of the vertex before the new one, now that both ends of the offset arc are known.
void CorrectArcBulge(const TOffsetCarry& carry, TOutlineSegment& before, const TOutlineSegment& made) {
  // The moved neighbours usually cut the offset circle at other angles than the source arc had, so
  // the sweep changes and the bulge with it. Only the bulge is wanted; p0 and p1 are dropped.
  TVec3 p0, p1;
  BulgeFromArc(carry.centre, carry.ccw, AngleAround(carry.centre, before.start), AngleAround(carry.centre, made.start),
               carry.radius, p0, p1, before.bulge);
}

void CarryArc(TOffsetCarry& carry, const TOutlineSegment& s, float d) {
  TArcOfBulge arc;
  float radius = 0;
  OffsetCircle(s, d, arc, radius);
  carry.kind = kOutlineArc;
  carry.start = s.start;
  carry.end = s.end;
  carry.centre = arc.centre;
  // A negative radius means the arc went past its centre; the circle to intersect still needs a
  // positive one.
  carry.radius = std::fabs(radius);
  carry.bulge = s.bulge;
  carry.ccw = arc.ccw;
}

void CarryLine(TOffsetCarry& carry, const TOutlineSegment& s) {
  carry.kind = kOutlineLine;
  carry.start = s.start;
  carry.end = s.end;
  carry.centre = TVec3{};
  carry.radius = 0;
  carry.bulge = 0;
  carry.ccw = true;
}

}  // namespace outline_offset
}  // namespace

bool ReadOutlineSegments(const TEntityRecord& polyline, TOutlineSegment* segments, int capacity, int& count) {
  using namespace outline_offset;
  count = 0;
  const float tol = PointTolerance();
  bool tooMany = false;
  WalkPath(RecordStoreOf(polyline), polyline.firstVertex, [&](const TPathCursor& c) {
    // Points closer than the tolerance in both x and y give no usable direction, so the segment is
    // skipped and the walk goes on.
    if (std::fabs(c.pnt.x - c.nextPnt.x) < tol && std::fabs(c.pnt.y - c.nextPnt.y) < tol) return true;
    if (count == capacity) {
      tooMany = true;
      return false;
    }
    TOutlineSegment& s = segments[count++];
    s.start = c.pnt;
    s.end = c.nextPnt;
    // An arc whose bulge is too flat for IsArcBulge is read as a line, so that later steps can
    // rely on a circle existing for each arc.
    const bool arc = c.kind == kSegmentArc && IsArcBulge(c.bulge);
    s.kind = arc ? kOutlineArc : kOutlineLine;
    s.bulge = arc ? c.bulge : 0;
    return true;
  });
  // An outline that overflows the array is refused as a whole rather than cut short. Fewer than
  // three usable segments are refused too, even if arcs among them enclose an area.
  return !tooMany && count >= 3;
}

// `seg` is changed on the way, as arcs may turn into lines. `out` needs room for n + 1 entries,
// one more than the vertices finally counted.
bool ComputeOutlineOffset(TOutlineSegment* seg, int n, float distance, TOutlineSegment* out, int& count) {
  using namespace outline_offset;
  count = 0;
  if (n < 3) return false;
  // The sign of the turn: moving every segment to its left by d is outward for a positive distance
  // on a clockwise path, so a counter-clockwise path takes the distance negated.
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& p = seg[i].start;
    const TVec3& q = seg[(i + 1) % n].start;
    // The sum is minus twice the signed area of the start points; arc bulges play no part. The
    // counter-clockwise unit square (0,0), (1,0), (1,1), (0,1) gives -2, so d becomes -distance
    // and its edges move right, which is outward.
    s += double{q.x} * p.y - double{p.x} * q.y;
  }
  const float d = s >= 0 ? distance : -distance;
  const float tol = PointTolerance();

  TOffsetCarry carry;
  carry.distance = d;
  if (seg[0].kind == kOutlineArc) {
    CarryArc(carry, seg[0], d);
  } else {
    CarryLine(carry, seg[0]);
  }
  for (int i = 0; i < n; ++i) {
    TArcOfBulge arc;
    float radius = 0;
    // An arc whose offset radius falls below the tolerance, or under zero, cannot survive. With r
    // = 3 and d = 5 on a counter-clockwise arc the radius is -2, and the chord is used as a line
    // from here on.
    if (seg[i].kind == kOutlineArc && (!OffsetCircle(seg[i], d, arc, radius) || radius < tol)) {
      seg[i].kind = kOutlineLine;
      seg[i].bulge = 0;
    }
  }

  int made = 0;
  // Round i makes the vertex between segment i and segment i + 1, so the output starts one segment
  // later than the input. The extra round i = n repeats the first junction.
  for (int i = 0; i <= n; ++i) {
    const TOutlineSegment& a = seg[i % n];
    const TOutlineSegment& b = seg[(i + 1) % n];
    const TVec3 junction = b.start;
    TOutlineSegment v;
    bool have = false;
    bool closesArc = false;
    TArcOfBulge bArc;
    float bRadius = 0;
    if (b.kind == kOutlineArc) {
      OffsetCircle(b, d, bArc, bRadius);
      bRadius = std::fabs(bRadius);
    }
    if (a.kind == kOutlineLine && b.kind == kOutlineLine) {
      const TVec3 u = UnitDirection(a.start, a.end);
      // This direction runs backwards along b, away from the usual sense, because the shift
      // formula below expects it so.
      const TVec3 w = UnitDirection(b.end, b.start);
      const float c = u.x * w.y - u.y * w.x;
      TVec3 shift;
      if (std::fabs(c) > kParallelCross) {
        // Example: a runs to (10,0) along x, b goes up from there, and d = -2. Then u = (1,0), w =
        // (0,-1), c = -1, the shift is (2,-2) and the corner lands on (12,-2).
        shift = TVec3{(u.x + w.x) * d / c, (u.y + w.y) * d / c, 0};
      } else {
        // On nearly parallel lines c is close to 0 and the division would throw the corner far
        // away, so the junction just moves square to a.
        shift = TVec3{-u.y * d, u.x * d, 0};
      }
      v.start = TVec3{junction.x + shift.x, junction.y + shift.y, 0};
      have = true;
    } else if (a.kind == kOutlineLine) {
      TVec3 p, q, first, second;
      ShiftedLine(a, d, p, q);
      const int found = IntersectLineCircle(bArc.centre, bRadius, p, q, false, first, second);
      if (found > 0) {
        v.start = Nearer(found, first, second, junction, false);
        v.kind = kOutlineArc;
        // The source bulge is only a placeholder; the next round corrects it when the arc's other
        // end is known.
        v.bulge = b.bulge;
        have = true;
      }
    } else if (b.kind == kOutlineLine) {
      TVec3 p, q, first, second;
      ShiftedLine(b, d, p, q);
      // The carry holds the offset circle of a here: it was set in the round before, or from
      // segment 0 at the start.
      const int found = IntersectLineCircle(carry.centre, carry.radius, p, q, false, first, second);
      if (found > 0) {
        v.start = Nearer(found, first, second, junction, false);
        have = true;
        closesArc = true;
      }
    } else {
      TVec3 first, second;
      int found = 0;
      if (Distance2D(carry.centre, bArc.centre) < tol && std::fabs(carry.radius - bRadius) < tol) {
        // Two arcs of one circle: their offset circles coincide and cross nowhere; the junction
        // moves along its radius.
        found = RadialPoint(bArc.centre, bArc.radius, bRadius, junction, first);
      } else {
        found = IntersectCircles(carry.centre, carry.radius, bArc.centre, bRadius, first, second);
      }
      if (found > 0) {
        // Two circles can cross twice; the crossing near the old junction is the corner, the other
        // belongs to a far part of the circles.
        v.start = Nearer(found, first, second, junction, true);
        v.kind = kOutlineArc;
        v.bulge = b.bulge;
        have = true;
        closesArc = true;
      }
    }
    if (have) {
      v.start.z = 0;
      out[made] = v;
      // In the first round no vertex stands before this one, so an arc in segment 0 is left for
      // the extra round to correct.
      if (closesArc && made >= 1) CorrectArcBulge(carry, out[made - 1], out[made]);
      ++made;
    }
    // The carry moves on only after the correction above, which still needs the circle of the arc
    // ending here. Between two lines nothing has to change, as the carry is read only when a is an
    // arc.
    if (b.kind == kOutlineArc) {
      CarryArc(carry, b, d);
    } else if (a.kind == kOutlineArc) {
      CarryLine(carry, b);
    }
  }
  // The last vertex repeats the first junction; it only served to close the arc before it.
  count = made - 1;
  // Ends can be filled in only now that all starts are fixed. With nothing made the count is below
  // 1 and the loop does not run, so there is no modulo by zero.
  for (int i = 0; i < count; ++i) out[i].end = out[(i + 1) % count].start;
  return count >= 3;
}

bool OffsetPolyline(const TEntityRecord& source, TEntityRecord& result, float distance) {
  using namespace outline_offset;
  // The one place beyond the maximum is needed in `made` for the repeated first junction. A failed
  // allocation gives null and ends in false instead of an exception.
  const std::unique_ptr<TOutlineSegment[]> work(new (std::nothrow) TOutlineSegment[kOffsetOutlineMaxSegments + 1]());
  const std::unique_ptr<TOutlineSegment[]> made(new (std::nothrow) TOutlineSegment[kOffsetOutlineMaxSegments + 1]());
  if (!work || !made) return false;
  // For a distance below the tolerance the source is copied with its children, so even outlines
  // the offset would refuse can pass here.
  if (std::fabs(distance) < PointTolerance()) return AddEntityWithChildren(source, result, true, true);
  int n = 0;
  if (!ReadOutlineSegments(source, work.get(), kOffsetOutlineMaxSegments, n)) return false;
  int count = 0;
  if (!ComputeOutlineOffset(work.get(), n, distance, made.get(), count)) return false;

  // The path is built first and handed to the record, so that a refused add leaves nothing behind.
  TEntityAddress head, tail;
  SetNilAddress(head);
  SetNilAddress(tail);
  for (int i = 0; i < count; ++i) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = TVec3{made[i].start.x, made[i].start.y, 0};
    c.kind = made[i].kind == kOutlineArc ? kSegmentArc : kSegmentStraight;
    c.bulge = made[i].bulge;
    if (!AppendPathVertex(c, head, tail)) {
      // No record owns the vertices yet, so those appended so far must be freed here.
      FreePathChain(DrawingStore(), head, tail);
      return false;
    }
  }
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  // The new polyline is marked closed whatever the source was, since the offset joins the last
  // segment to the first.
  r.pclos = true;
  r.base = source.base;
  r.hite = source.hite;
  r.firstVertex = head;
  r.lastVertex = tail;
  TEntityStyle style;
  SaveEntityStyle(style, source);
  // The style comes from the source, but the layer is the current one. Once the add succeeds the
  // chain belongs to the record and must no longer be freed.
  if (!AddEntity(r, style, DrawingSettings().CurrentLayer())) {
    FreePathChain(DrawingStore(), head, tail);
    return false;
  }
  return ReadEntity(result, r.addr);
}

// ---- Point outlines ------------------------------------------------------------------------------

void OffsetPointPolygon(const TVec3* points, int count, TVec3* out, float distance) {
  using namespace outline_offset;
  if (count <= 0) return;
  // Points beyond kPointOutlineMax are ignored, and `out` then gets only that many. The work is
  // done on a copy, so the input array is left alone.
  const int n = count > kPointOutlineMax ? kPointOutlineMax : count;
  TVec3 p[kPointOutlineMax];
  for (int i = 0; i < n; ++i) p[i] = points[i];
  TVec3 low, high;
  NormalisePolygon(p, n, low, high);
  auto unit = [](const TVec3& from, const TVec3& to) {
    TVec3 e{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::hypot(e.x, e.y);
    // Very short edges stay unscaled, which avoids dividing by nearly zero; their shift is then
    // almost nothing.
    if (length >= 1e-6f) e = TVec3{e.x / length, e.y / length, e.z / length};
    return e;
  };
  for (int i = 0; i < n; ++i) {
    const TVec3& before = p[(i + n - 1) % n];
    const TVec3& at = p[i];
    const TVec3& after = p[(i + 1) % n];
    const TVec3 e1 = unit(before, at), e2 = unit(at, after);
    const TVec3 o1{-e1.y * distance, e1.x * distance, 0};
    const TVec3 o2{-e2.y * distance, e2.x * distance, 0};
    // Subtracting the left normal moves the edge to its right, outward on a counter-clockwise
    // path. An edge from (0,0) to (10,0) with distance 1 goes to y = -1.
    const TVec3 a1{before.x - o1.x, before.y - o1.y, before.z}, b1{at.x - o1.x, at.y - o1.y, at.z};
    const TVec3 a2{at.x - o2.x, at.y - o2.y, at.z}, b2{after.x - o2.x, after.y - o2.y, after.z};
    // Parallel edges meet nowhere: the vertex moves square to them, as far as the edges do.
    if (!IntersectLines(a1, b1, a2, b2, out[i])) out[i] = a2;
  }
}

void RemoveNearOutlinePoints(TPointOutline& o) {
  using namespace outline_offset;
  auto near = [](const TVec3& a, const TVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < kNearPointSq;
  };
  int i = 1;
  while (i < o.count) {
    if (near(o.points[i], o.points[i - 1])) {
      // After a removal i stays put, so the next point is compared with the same kept one. For x =
      // 0, 2, 4 on a line, 2 goes (4 < 10) and 4 stays (16).
      for (int k = i; k + 1 < o.count; ++k) o.points[k] = o.points[k + 1];
      --o.count;
    } else {
      ++i;
    }
  }
  // The outline closes on itself, so its last point is also compared with the first.
  if (o.count > 1 && near(o.points[0], o.points[o.count - 1])) --o.count;
}

void OffsetSixPointOutline(const TVec3 (&p)[6], TPointOutline& out) {
  TPointOutline work;
  for (int i = 0; i < 6; ++i) work.points[i] = p[i];
  work.count = 6;
  // Near points go before the offset, because very short edges have unreliable directions and
  // would put crossings far off.
  RemoveNearOutlinePoints(work);
  out = TPointOutline{};
  out.count = work.count;
  OffsetPointPolygon(work.points, work.count, out.points, kPointOutlineMargin);
}

// Builds the ring as p0, arc a from start to end, the three q points, arc b from end to start, and
// the two r points: 1 + 15 + 3 + 15 + 2 = 36 points before near ones are dropped. The fixed points
// keep their own z; arc points take the default base.
void OffsetTwoArcOutline(const TVec3& p0, const TOutlineArc& a, const TVec3 (&q)[3], const TOutlineArc& b,
                         const TVec3 (&r)[2], TPointOutline& out) {
  TPointOutline work;
  const float z = DrawingSettings().DefaultBase();
  int n = 0;
  auto arcPoint = [&](const TOutlineArc& arc, double angle) {
    work.points[n++] = TVec3{static_cast<float>(arc.centre.x + arc.radius * std::cos(angle)),
                             static_cast<float>(arc.centre.y + arc.radius * std::sin(angle)), z};
  };
  work.points[n++] = p0;
  float as = a.startAngle, ae = a.endAngle;
  NormaliseArcAngles(as, ae);
  // Dividing by 16 and running k from 1 to 15 gives inner points only; neither end of the arc is
  // added here.
  for (int k = 1; k <= 15; ++k) arcPoint(a, as + k * (double{ae} - as) / 16);
  for (const TVec3& qk : q) work.points[n++] = qk;
  float bs = b.startAngle, be = b.endAngle;
  NormaliseArcAngles(bs, be);
  const double step = (double{bs} - be) / 16;
  // Starting at the end angle with a step of (bs - be) / 16 walks the arc backwards, which keeps
  // the ring running one way round.
  for (int k = 1; k <= 15; ++k) arcPoint(b, be + k * step);
  for (const TVec3& rk : r) work.points[n++] = rk;
  work.count = static_cast<std::int16_t>(n);
  RemoveNearOutlinePoints(work);
  // A chord between two samples lies inside the arc by radius * (1 - cos(step / 2)), so that much
  // is added to the margin. A quarter circle of radius 1000 has a step of about 0.098, which adds
  // about 1.2. The cosine makes the sign of the step irrelevant.
  const float distance = static_cast<float>((1 - std::fabs(std::cos(step / 2))) * b.radius) + kPointOutlineMargin;
  out = TPointOutline{};
  out.count = work.count;
  OffsetPointPolygon(work.points, work.count, out.points, distance);
}

}  // namespace kv
