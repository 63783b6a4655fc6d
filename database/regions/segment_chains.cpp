/*
 * Intersects closed outlines stored as vertex chains and answers questions of containment about
 * them. IntersectChains splits both chains where they cross and puts the same number as a tag on
 * the two vertices of a crossing; SignChainTags then gives the pair opposite signs by the
 * direction of the crossing. WalkIntersectionLoop follows one chain until a negative tag, changes
 * to the other there, and uses up the tags as it goes. These steps must run in this order and they
 * alter the stored chains. Points are classified by a border test followed by the sum of subtended
 * angles, and polygons supply plan outlines and height planes for the same work.
 */
#include "database/regions/segment_chains.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/region_entities.h"
#include "database/store/record_store.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

constexpr double kChainTwoPi = 6.283185307179586;

// Set back to 0 at the start of IntersectChains and filled at its end, so it describes the latest
// run alone.
std::int32_t g_chainLastCrossings = 0;

// The drawing keeps the point tolerance squared; the distance comparisons here need its root.
float ChainTolerance() { return static_cast<float>(std::sqrt(double{PointToleranceSq()})); }

bool ChainSamePoint(const TVec3& p, const TVec3& q) { return SamePoint2D(p, q, ChainTolerance()); }

// Positive when w lies counter-clockwise from u, 0 when they are parallel.
double ChainCross(double ux, double uy, double wx, double wy) { return ux * wy - uy * wx; }

// A box in x and y that surely holds the segment: an arc of at most a half turn keeps within its
// sagitta of the chord's box, a longer one within its circle's diameter of its start.
struct TChainBox {
  double minX, minY, maxX, maxY;
};

TChainBox ChainSegmentBox(const TPathCursor& cursor, double margin) {
  const TVec3& p = cursor.pnt;
  const TVec3& q = cursor.nextPnt;
  TChainBox box{std::min<double>(p.x, q.x), std::min<double>(p.y, q.y), std::max<double>(p.x, q.x),
                std::max<double>(p.y, q.y)};
  if (IsArcSegment(cursor)) {
    const double bulge = std::fabs(double{cursor.bulge});
    const double chord = std::hypot(double{q.x} - p.x, double{q.y} - p.y);
    // The bulge is the tangent of a quarter of the sweep, so 1 is a half turn. A chord of 10 with
    // bulge 0.5 rises 2.5 above the chord; with bulge 2 the circle's diameter is 10 x 5 / 4 =
    // 12.5.
    if (bulge <= 1) {
      margin += bulge * chord / 2;
    } else {
      const double diameter = chord * (1 + bulge * bulge) / (2 * bulge);
      box = {p.x - diameter, p.y - diameter, p.x + diameter, p.y + diameter};
    }
  }
  return {box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin};
}

// Two long outlines meet in few of their pairs of segments: the boxes tell the others apart
// before any arc is built.
bool ChainBoxesMeet(const TPathCursor& a, const TPathCursor& b) {
  // Both boxes grow by this margin, so segments that merely touch within the tolerance still get
  // to the exact test.
  const double margin = 2.0 * ChainTolerance() + 1e-6;
  const TChainBox p = ChainSegmentBox(a, margin), q = ChainSegmentBox(b, margin);
  return p.minX <= q.maxX && q.minX <= p.maxX && p.minY <= q.maxY && q.minY <= p.maxY;
}

// The angle brought into [0, 2pi).
double ChainWrap(double angle) {
  // fmod keeps the sign of the angle: -1 stays -1 and becomes about 5.283 by the added turn.
  angle = std::fmod(angle, kChainTwoPi);
  if (angle < 0) angle += kChainTwoPi;
  return angle;
}

// Bounds the loops that follow links by hand, so that a chain whose links form a ring cannot hold
// them for ever.
std::int32_t ChainWalkLimit() { return PathWalkLimit(DrawingStore()); }

// The arc of an arc segment with its start angle and signed sweep (positive counter-clockwise).
struct TChainArc {
  TVec3 centre{};
  double radius = 0;
  double start = 0;
  double sweep = 0;
};

// False for a straight segment and also for an arc that cannot be built from its bulge; the
// callers then go on with the chord.
bool ChainArcOf(const TPathCursor& cursor, TChainArc& arc) {
  if (!IsArcSegment(cursor)) return false;
  TArcOfBulge a;
  if (!ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, a)) return false;
  arc.centre = a.centre;
  arc.radius = a.radius;
  arc.start = ArcTan2(double{cursor.pnt.y} - a.centre.y, double{cursor.pnt.x} - a.centre.x);
  // The sign of the bulge gives the direction: bulge 1 is a sweep of pi, bulge -1 one of -pi.
  arc.sweep = 4.0 * std::atan(double{cursor.bulge});
  return true;
}

bool ChainReadHead(TPathCursor& cursor, TEntityAddress head) {
  return !IsNilAddress(head) && ReadPathVertex(cursor, head, head);
}

// The angle range test of the border: any two of the three angles within 1e-5 count as inside.
bool ChainAngleInRange(double angle, double start, double end) {
  auto into = [](double a) {
    while (a < 0) a += kChainTwoPi;
    while (a > kChainTwoPi) a -= kChainTwoPi;
    return a;
  };
  // The start plus the sweep can lie outside one turn, so all three angles are brought to a common
  // range before they are compared.
  angle = into(angle);
  start = into(start);
  end = into(end);
  if (std::fabs(angle - start) < 1e-5 || std::fabs(angle - end) < 1e-5 || std::fabs(start - end) < 1e-5)
    return true;
  while (end < start) end += kChainTwoPi;
  while (angle < start) angle += kChainTwoPi;
  // The end and the angle were raised by whole turns until they passed the start. A range from 5.5
  // to 0.5 thus becomes 5.5 to 6.783, and the angle 0.2 becomes 6.483, which is inside.
  return start <= angle && angle <= end;
}

bool ChainSegmentOnBorder(const TPathCursor& cursor, const TVec3& point, float t) {
  TChainArc arc;
  if (ChainArcOf(cursor, arc)) {
    const double dist = std::hypot(double{point.x} - arc.centre.x, double{point.y} - arc.centre.y);
    if (std::fabs(dist - arc.radius) >= t) return false;
    const double angle = ArcTan2(double{point.y} - arc.centre.y, double{point.x} - arc.centre.x);
    double from = arc.start, to = arc.start + arc.sweep;
    // The range test runs counter-clockwise, so a clockwise arc is given from its end to its
    // start.
    if (arc.sweep < 0) std::swap(from, to);
    return ChainAngleInRange(angle, from, to);
  }
  if (LocateOnSegment(cursor.pnt, cursor.nextPnt, point) < 0) return false;
  const double a = double{cursor.nextPnt.y} - cursor.pnt.y;
  const double b = -(double{cursor.nextPnt.x} - cursor.pnt.x);
  const double c = -(a * cursor.pnt.x + b * cursor.pnt.y);
  // Compares distance times length with tolerance times length, which saves a division. For the
  // segment (0, 0) to (10, 0) and the point (4, 0.001) it compares 0.01 with 10t. A segment of no
  // length never counts as border, because 0 < 0 is false.
  return std::fabs(a * point.x + b * point.y + c) < std::hypot(a, b) * t;
}

bool ChainOnBorder(TEntityAddress head, const TVec3& point) {
  const float t = ChainTolerance();
  bool on = false;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& cursor) {
    on = ChainSegmentOnBorder(cursor, point, t);
    // The walk ends at the first segment that holds the point.
    return !on;
  });
  return on;
}

// The signed angle the segment subtends at the point.
double ChainSubtended(const TPathCursor& cursor, const TVec3& point, float t) {
  const double ux = double{cursor.pnt.x} - point.x, uy = double{cursor.pnt.y} - point.y;
  const double wx = double{cursor.nextPnt.x} - point.x, wy = double{cursor.nextPnt.y} - point.y;
  const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
  // At an end of the segment, or for a segment of no length, there is no angle to measure; it
  // counts as 0, which also avoids dividing by zero.
  const bool degenerate = ChainSamePoint(cursor.pnt, point) || ChainSamePoint(cursor.nextPnt, point) ||
                          ChainSamePoint(cursor.pnt, cursor.nextPnt) || lu == 0 || lw == 0;
  // Rounding can push the quotient slightly past 1, where acos would give NaN and spoil the whole
  // sum.
  const double g = degenerate ? 0.0 : std::acos(std::clamp((ux * wx + uy * wy) / (lu * lw), -1.0, 1.0));
  const bool positive = ChainCross(ux, uy, wx, wy) >= 0;
  TChainArc arc;
  if (ChainArcOf(cursor, arc) &&
      arc.radius >= std::hypot(double{point.x} - arc.centre.x, double{point.y} - arc.centre.y)) {
    // The point lies inside the arc's circle: the arc turns round it by more than the chord does.
    (void)t;
    // A counter-clockwise arc bulges to the right of its chord. A point left of the chord sees
    // both under the same angle g; a point between chord and arc sees the chord turn by -g but the
    // arc by 2pi - g, so g = 2 gives about 4.283. The clockwise case mirrors this.
    if (arc.sweep > 0) return positive ? g : kChainTwoPi - std::fabs(g);
    return positive ? std::fabs(g) - kChainTwoPi : -g;
  }
  return positive ? g : -g;
}

bool ChainWindingInside(TEntityAddress head, const TVec3& point) {
  const float t = ChainTolerance();
  double sum = 0;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& cursor) {
    sum += ChainSubtended(cursor, point, t);
    return true;
  });
  // The sum is near 2pi in size for a point enclosed once, whichever way the outline runs, and
  // near 0 outside. The wide limit of 1 absorbs the rounding of many segments. An outline that
  // goes round the point twice gives 4pi and does not count as inside.
  return std::fabs(std::fabs(sum) - kChainTwoPi) < 1;
}

// Copies the segment of the cursor as a new vertex at the tail of the chain.
bool ChainAppendCopy(const TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail) {
  // Takes over the kind, the point and the bulge. The tag and the links of the source stay behind,
  // so the copy belongs to its new chain alone.
  TPathCursor copy;
  InitPathCursor(copy);
  copy.kind = cursor.kind;
  copy.pnt = cursor.pnt;
  copy.bulge = cursor.bulge;
  return AppendPathVertex(copy, head, tail);
}

bool ChainWriteTag(TPathCursor& cursor, std::int16_t tag) {
  // The cursor and the stored vertex change together, so that a later write through the same
  // cursor does not bring the old tag back.
  cursor.tag = tag;
  return WritePathVertex(cursor);
}

}  // namespace

// ---- Walking chains ----

std::int32_t ClearChainTags(TEntityAddress head) {
  // The count covers all vertices, tagged or not; IntersectChains derives its limit from it.
  // Vertices whose tag is already 0 are not written again.
  std::int32_t count = 0;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& cursor) {
    TPathCursor copy = cursor;
    if (copy.tag != 0) ChainWriteTag(copy, 0);
    ++count;
    return true;
  });
  return count;
}

bool FindTaggedVertex(TPathCursor& cursor, std::int16_t tag, TEntityAddress head) {
  // Tag 0 means no crossing and would match any ordinary vertex.
  if (tag == 0) return false;
  // Signs are ignored, because after SignChainTags the two vertices of a crossing carry opposite
  // ones. The cursor stays untouched when nothing is found.
  const int wanted = std::abs(int{tag});
  bool found = false;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    if (std::abs(int{c.tag}) != wanted) return true;
    cursor = c;
    found = true;
    return false;
  });
  return found;
}

bool ReadPreviousVertex(TPathCursor& previous, const TPathCursor& cursor, TEntityAddress head, TEntityAddress tail) {
  // The head has no predecessor link; in a closed outline the vertex before it is the tail.
  const TEntityAddress at = IsNilAddress(cursor.prev) ? tail : cursor.prev;
  return !IsNilAddress(at) && ReadPathVertex(previous, at, head);
}

bool ReadNextVertexCyclic(TPathCursor& next, const TPathCursor& cursor, TEntityAddress head) {
  // The counterpart of ReadPreviousVertex: after the last vertex the walk goes on at the head.
  const TEntityAddress at = cursor.last || IsNilAddress(cursor.next) ? head : cursor.next;
  return !IsNilAddress(at) && ReadPathVertex(next, at, head);
}

// A vertex carries the segment that starts at it, so turning the links alone would give the bulges
// to the wrong segments. Each record therefore takes its segment's end as its point, with the
// bulge negated. Records with the points A, B, C become B, C, A and, read backwards, give A, C, B.
// The records keep their addresses; head and tail change places.
bool ReversePathChain(TEntityAddress& head, TEntityAddress& tail) {
  if (IsNilAddress(head)) return true;
  // The closing segment ends at the head's point, which the head's own rewrite replaces first.
  TPathCursor first;
  if (!ReadPathVertex(first, head, head)) return false;
  const TVec3 headPoint = first.pnt;
  TEntityAddress at = head;
  for (std::int32_t i = 0, limit = ChainWalkLimit(); i < limit && !IsNilAddress(at); ++i) {
    TPathCursor cursor;
    if (!ReadPathVertex(cursor, at, head)) return false;
    // Kept before the links are swapped, since cursor.next points backwards afterwards.
    const TEntityAddress following = cursor.next;
    const TVec3 end = cursor.last ? headPoint : cursor.nextPnt;
    std::swap(cursor.next, cursor.prev);
    cursor.pnt = end;
    cursor.bulge = -cursor.bulge;
    if (!WritePathVertex(cursor)) return false;
    at = following;
  }
  std::swap(head, tail);
  return true;
}

bool MakePolylineCounterClockwise(TEntityRecord& polyline) {
  float area = 0;
  // A polyline whose area cannot be computed is left as it is and reported as success, like one
  // that already runs counter-clockwise.
  if (!PolylineArea(polyline, area, false) || !(area < 0)) return true;
  if (!ReversePathChain(polyline.firstVertex, polyline.lastVertex)) return false;
  // Without an address there is no stored record to update. Otherwise the swapped head and tail
  // must be written, or the stored record would enter the chain at the wrong end.
  if (IsNilAddress(polyline.addr)) return true;
  return UpdateEntityInPlace(polyline);
}

// ---- Intersecting chains ----

int SegmentHits(const TPathCursor& a, const TPathCursor& b, TVec3& hit1, TVec3& hit2) {
  hit1 = ZeroVec;
  hit2 = ZeroVec;
  if (ChainSamePoint(a.pnt, a.nextPnt) || ChainSamePoint(b.pnt, b.nextPnt)) return 0;
  // Both segments start at the same recorded crossing, which would be found a second time.
  if (a.tag != 0 && a.tag == b.tag) return 0;
  if (!ChainBoxesMeet(a, b)) return 0;
  TEntityRecord ea, eb;
  PathSegmentToEntity(a, ea);
  PathSegmentToEntity(b, eb);
  const bool arcA = ea.type == TEntityType::arc, arcB = eb.type == TEntityType::arc;
  int count = 0;
  if (!arcA && !arcB) {
    count = IntersectSegments(ea.pt1, ea.pt2, eb.pt1, eb.pt2, hit1) ? 1 : 0;
  } else if (!arcA) {
    count = IntersectLineArc(eb.Center, eb.Radius, eb.Startang, eb.Endang, ea.pt1, ea.pt2, true, hit1, hit2);
  } else if (!arcB) {
    count = IntersectLineArc(ea.Center, ea.Radius, ea.Startang, ea.Endang, eb.pt1, eb.pt2, true, hit1, hit2);
  } else {
    count = IntersectArcs(ea.Center, ea.Radius, ea.Startang, ea.Endang, eb.Center, eb.Radius, eb.Startang,
                          eb.Endang, hit1, hit2);
  }
  count = std::clamp(count, 0, 2);
  auto atEnd = [&](const TVec3& p) { return ChainSamePoint(p, a.nextPnt) || ChainSamePoint(p, b.nextPnt); };
  // The second hit is judged first, so that it can move up into hit1 when the first one is
  // dropped.
  if (count == 2 && atEnd(hit2)) count = 1;
  if (count >= 1 && atEnd(hit1)) {
    if (count == 2) hit1 = hit2;
    --count;
  }
  return count;
}

void OrderHitsOnSegment(const TVec3& start, TVec3& hit1, TVec3& hit2, const TVec3& end, std::int16_t& tag1,
                        std::int16_t& tag2) {
  const float a = DistSq2D(start, hit1), b = DistSq2D(hit1, end);
  const float c = DistSq2D(start, hit2), d = DistSq2D(hit2, end);
  // When hit1 lies nearer the end, the distances to the end usually decide, otherwise those to the
  // start. On a segment from 0 to 10 with hits at 8 and 6, the squares to the end are 4 and 16, so
  // they are exchanged. The tags move with their points.
  const bool exchange = a > b ? !(c >= d && b >= d) : a > c;
  if (!exchange) return;
  std::swap(hit1, hit2);
  std::swap(tag1, tag2);
}

// Splits the cursor's segment at the point and leaves the cursor on the first part. The new vertex
// takes the tag, the rest of the segment and the height of the segment's start.
bool InsertHitVertex(const TVec3& point, std::int16_t tag, TPathCursor& cursor, TEntityAddress& head,
                     TEntityAddress& tail) {
  // A hit on an untagged start needs no new vertex, as that would add a segment of no length. A
  // start that already has a tag keeps it, and the hit gets a vertex of its own.
  if (ChainSamePoint(point, cursor.pnt) && cursor.tag == 0) return ChainWriteTag(cursor, tag);
  TPathCursor second;
  InitPathCursor(second);
  second.pnt = {point.x, point.y, cursor.pnt.z};
  second.tag = tag;
  TChainArc arc;
  if (ChainArcOf(cursor, arc)) {
    const double angle = ArcTan2(double{point.y} - arc.centre.y, double{point.x} - arc.centre.x);
    double first = 0;
    if (!ChainSamePoint(point, cursor.pnt))
      first = arc.sweep > 0 ? ChainWrap(angle - arc.start) : -ChainWrap(arc.start - angle);
    // The two parts share the sweep, and each gets the bulge of its own share. A half turn split
    // in its middle gives pi/2 twice, so the bulge 1 becomes tan(pi/8), about 0.414, on both
    // parts.
    const double rest = arc.sweep - first;
    cursor.bulge = static_cast<float>(std::tan(first / 4));
    cursor.kind = kSegmentArc;
    // A part without length or with a negligible bulge is stored as straight, since no arc could
    // be built from it.
    if (ChainSamePoint(cursor.pnt, point) || !IsArcBulge(cursor.bulge)) {
      cursor.kind = kSegmentStraight;
      cursor.bulge = 0;
    }
    second.bulge = static_cast<float>(std::tan(rest / 4));
    second.kind = kSegmentArc;
    if (ChainSamePoint(point, cursor.nextPnt) || !IsArcBulge(second.bulge)) {
      second.kind = kSegmentStraight;
      second.bulge = 0;
    }
    // The shortened first arc has to be stored before the vertex is read again below, or the
    // cursor would come back with the old bulge.
    if (!WritePathVertex(cursor)) return false;
  }
  if (!InsertPathVertex(second, cursor.addr, head, tail)) return false;
  // The insertion changed the links and the end point, and a second hit on the same segment needs
  // the new ones.
  return ReadPathVertex(cursor, cursor.addr, head);
}

bool IntersectSegmentPair(TPathCursor& a, TEntityAddress& headA, TEntityAddress& tailA, std::int32_t& counter,
                          TEntityAddress& headB, TEntityAddress& tailB, TPathCursor& b) {
  TVec3 hit1, hit2;
  const int hits = SegmentHits(a, b, hit1, hit2);
  if (hits == 0) return true;
  // A number past the 16-bit tags would wrap onto another crossing's.
  if (counter > kChainMaxCrossings - hits) return false;
  if (hits == 1) {
    ++counter;
    // Both chains get the same number, and that is how the crossing is later found from one chain
    // in the other.
    const auto tag = static_cast<std::int16_t>(counter);
    return InsertHitVertex(hit1, tag, a, headA, tailA) && InsertHitVertex(hit1, tag, b, headB, tailB);
  }
  const auto n1 = static_cast<std::int16_t>(counter + 1), n2 = static_cast<std::int16_t>(counter + 2);
  counter += 2;
  // The two chains may pass the hits in opposite order, so each orders its own copies of the
  // points and tags.
  auto split = [&](TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail) {
    TVec3 p1 = hit1, p2 = hit2;
    std::int16_t t1 = n1, t2 = n2;
    OrderHitsOnSegment(cursor.pnt, p1, p2, cursor.nextPnt, t1, t2);
    // The farther hit first: the nearer one then falls inside the shortened first part.
    return InsertHitVertex(p2, t2, cursor, head, tail) && InsertHitVertex(p1, t1, cursor, head, tail);
  };
  return split(a, headA, tailA) && split(b, headB, tailB);
}

bool IntersectChains(TEntityRecord& a, TEntityRecord& b) {
  g_chainLastCrossings = 0;
  const std::int64_t countA = ClearChainTags(a.firstVertex), countB = ClearChainTags(b.firstVertex);
  // The product is formed in 64 bits and capped to fit the counter. Two outlines of 4 vertices
  // give 17; reaching the limit ends the walks and makes the result false.
  const std::int64_t limit = std::min<std::int64_t>(countA * countB + 1, INT32_MAX);
  std::int32_t counter = 0;
  bool ok = true;
  // Vertices inserted by splitting lie ahead of the cursors and are met as well; the walks are
  // still bounded by the store.
  const std::int32_t walkLimit = ChainWalkLimit();
  TPathCursor ca;
  bool haveA = ChainReadHead(ca, a.firstVertex);
  for (std::int32_t i = 0; haveA && ok && counter < limit && i < walkLimit; ++i) {
    TPathCursor cb;
    bool haveB = ChainReadHead(cb, b.firstVertex);
    for (std::int32_t j = 0; haveB && ok && counter < limit && j < walkLimit; ++j) {
      // A split leaves ca on the shortened first part, which is compared with the remaining
      // segments of B. The part split off follows in the chain and gets its own pass over B.
      ok = IntersectSegmentPair(ca, a.firstVertex, a.lastVertex, counter, b.firstVertex, b.lastVertex, cb);
      if (!ok) break;
      haveB = !IsNilAddress(cb.next) && ReadPathVertex(cb, cb.next, b.firstVertex);
    }
    if (!ok) break;
    haveA = !IsNilAddress(ca.next) && ReadPathVertex(ca, ca.next, a.firstVertex);
  }
  g_chainLastCrossings = counter;
  // The records are written even after a failure, because vertices inserted up to then may already
  // have changed the ends of the chains.
  const bool writtenA = IsNilAddress(a.addr) || UpdateEntityInPlace(a);
  const bool writtenB = IsNilAddress(b.addr) || UpdateEntityInPlace(b);
  return ok && writtenA && writtenB && counter < limit && counter <= kChainMaxCrossings;
}

std::int32_t LastChainCrossingCount() { return g_chainLastCrossings; }

// ---- Signing crossings ----

TVec3 SegmentTangentAt(const TVec3& point, const TPathCursor& cursor) {
  TChainArc arc;
  if (!ChainArcOf(cursor, arc)) return SubVec(cursor.nextPnt, cursor.pnt);
  const float rx = point.x - arc.centre.x, ry = point.y - arc.centre.y;
  // The radius turned by a right angle in the direction of travel: at (r, 0) from the centre a
  // counter-clockwise arc heads for (0, r), a clockwise one for (0, -r). The length is not brought
  // to 1, as the crossing test uses just the sign of the product.
  return arc.sweep > 0 ? TVec3{-ry, rx, 0} : TVec3{ry, -rx, 0};
}

float TangentCross(const TVec3& point, const TPathCursor& cursor1, const TPathCursor& cursor2) {
  const TVec3 t1 = SegmentTangentAt(point, cursor1), t2 = SegmentTangentAt(point, cursor2);
  return static_cast<float>(ChainCross(t1.x, t1.y, t2.x, t2.y));
}

// Gives 1 when A passes to the left of B, -1 when it passes to the right, 0 when it only touches.
// The left is the inside of a counter-clockwise B. With B running south and A running east, d is
// -1 and the result 1: A enters.
int ClassifyCrossing(const TPathCursor& aBefore, const TPathCursor& aAfter, const TPathCursor& bBefore,
                     const TPathCursor& bAfter) {
  const TVec3 p = aAfter.pnt;
  const float a = TangentCross(p, aBefore, bBefore), b = TangentCross(p, aBefore, bAfter);
  const float c = TangentCross(p, aAfter, bBefore), d = TangentCross(p, aAfter, bAfter);
  const float e = TangentCross(p, bBefore, bAfter);
  if (e == 0) return d < 0 ? 1 : d > 0 ? -1 : 0;
  // Where B turns left, its inside is a corner below a half turn, so A must leave to the left of
  // both segments of B to be inside. Where B turns right, the left of one of them is enough.
  if (e > 0) {
    if (c < 0 && d < 0 && (a <= 0 || b <= 0)) return 1;
    if ((c > 0 || d > 0) && a >= 0 && b >= 0) return -1;
    return 0;
  }
  if ((c < 0 || d < 0) && a <= 0 && b <= 0) return 1;
  if (c > 0 && d > 0 && (a >= 0 || b >= 0)) return -1;
  return 0;
}

bool SignChainTags(const TEntityRecord& a, const TEntityRecord& b) {
  TPathCursor previous;
  // The walk starts with the tail as the previous vertex, so that a crossing at the head also has
  // its incoming segment. An empty chain has nothing to sign.
  if (IsNilAddress(a.lastVertex) || !ReadPathVertex(previous, a.lastVertex, a.firstVertex)) return true;
  bool ok = true;
  WalkPath(DrawingStore(), a.firstVertex, [&](const TPathCursor& vertex) {
    TPathCursor current = vertex;
    if (current.tag != 0) {
      const auto n = static_cast<std::int16_t>(std::abs(int{current.tag}));
      TPathCursor onB, beforeB;
      if (FindTaggedVertex(onB, n, b.firstVertex) &&
          ReadPreviousVertex(beforeB, onB, b.firstVertex, b.lastVertex)) {
        const int sense = ClassifyCrossing(previous, current, beforeB, onB);
        // A mere touch has sense 0 and clears the tag on both chains, so no walk starts or changes
        // over there. For a true crossing, a positive tag on A means that A enters B, and B's
        // vertex gets the negative one.
        const auto tagA = static_cast<std::int16_t>(sense * n);
        ok = ChainWriteTag(current, tagA) && ok;
        ok = ChainWriteTag(onB, static_cast<std::int16_t>(-tagA)) && ok;
      }
    }
    previous = current;
    return true;
  });
  return ok;
}

// Traces one common region, starting on A at a positive tag. With 1 and -2 on A, and -1 and 2 on
// B, it follows A from 1 to -2, changes to B at 2, follows B to -1 and closes there. The loop is a
// new chain with the heights of A; it is freed if the walk fails.
bool WalkIntersectionLoop(const TEntityRecord& a, const TEntityRecord& b, const TPathCursor& start,
                          TEntityRecord& loop) {
  InitEntityRecord(loop, TEntityType::polyline);
  loop.pclos = true;
  loop.base = a.base;
  loop.hite = a.hite;
  SetNilAddress(loop.firstVertex);
  SetNilAddress(loop.lastVertex);
  SetNilAddress(loop.firstVoid);
  SetNilAddress(loop.lastVoid);
  // A failed walk still takes its start's tag, so that callers starting a walk at every positive
  // tag come to an end.
  auto fail = [&] {
    FreePathChain(DrawingStore(), loop.firstVertex, loop.lastVertex);
    TPathCursor first;
    if (ReadPathVertex(first, start.addr, a.firstVertex) && first.tag > 0) ChainWriteTag(first, 0);
    return false;
  };
  // Every segment of the loop is a segment of A or of B: a walk longer than both has lost its way.
  const std::int32_t bound = CountPathVertices(a.firstVertex) + CountPathVertices(b.firstVertex);
  const TEntityRecord* chains[2] = {&a, &b};
  const int startTag = std::abs(int{start.tag});
  // Index of the chain being followed: 0 for A, 1 for B.
  int on = 0;
  TPathCursor current = start, next;
  if (!ReadNextVertexCyclic(next, current, a.firstVertex)) return fail();
  for (std::int32_t steps = 0;; ++steps) {
    if (steps >= bound) return fail();
    if (!ChainAppendCopy(current, loop.firstVertex, loop.lastVertex)) return fail();
    // Read before the tag is cleared, since it decides where the walk goes next.
    const std::int16_t s = next.tag;
    if (!ChainWriteTag(next, 0)) return fail();
    // In a chain of one vertex next and current are the same record, which has just been cleared.
    if (!SameAddress(next.addr, current.addr) && !ChainWriteTag(current, 0)) return fail();
    // A negative tag is where this chain leaves the other outline, so the border of the common
    // region goes on along the other one from the same crossing.
    if (s < 0) {
      on = 1 - on;
      // The start's own tag went with the first step: coming back onto A at its crossing closes
      // the loop.
      if (on == 0 && std::abs(int{s}) == startTag) return true;
      const TEntityRecord& other = *chains[on];
      if (!FindTaggedVertex(current, s, other.firstVertex)) return fail();
      if (!ReadNextVertexCyclic(next, current, other.firstVertex)) return fail();
    } else {
      current = next;
      if (!ReadNextVertexCyclic(next, current, chains[on]->firstVertex)) return fail();
    }
    // Closes a loop that comes round to its starting vertex without a change of chain there.
    if (SameAddress(current.addr, start.addr)) return true;
  }
}

// ---- Containment and points ----

void SegmentMidPoint(const TPathCursor& cursor, TVec3& point) {
  TChainArc arc;
  if (!ChainArcOf(cursor, arc)) {
    point = {(cursor.pnt.x + cursor.nextPnt.x) / 2, (cursor.pnt.y + cursor.nextPnt.y) / 2, 0};
    return;
  }
  // Half the signed sweep from the start stays on the arc in either direction, whereas the middle
  // of the chord would lie off it.
  const double angle = arc.start + arc.sweep / 2;
  point = {static_cast<float>(arc.centre.x + arc.radius * std::cos(angle)),
           static_cast<float>(arc.centre.y + arc.radius * std::sin(angle)), 0};
}

// Relation 1 means that a lies in b, 2 that b lies in a; false leaves it at 0. Segment midpoints
// are tested, and one speaks for its whole segment provided the outlines do not cross within it.
// Equal outlines give 1, because border points count as inside and a is tried first.
bool ClosedPolylineRelation(const TEntityRecord& a, const TEntityRecord& b, int& relation) {
  relation = 0;
  auto closed = [](const TEntityRecord& r) { return r.type == TEntityType::polyline && r.pclos; };
  if (!closed(a) || !closed(b)) return false;
  bool aInside = true;
  WalkPath(DrawingStore(), a.firstVertex, [&](const TPathCursor& cursor) {
    TVec3 mid;
    SegmentMidPoint(cursor, mid);
    const int where = ClassifyPointInPolyline(b, mid, false);
    aInside = where == 0 || where == 1;
    return aInside;
  });
  if (aInside) {
    relation = 1;
    return true;
  }
  bool bOutside = false;
  WalkPath(DrawingStore(), b.firstVertex, [&](const TPathCursor& cursor) {
    TVec3 mid;
    SegmentMidPoint(cursor, mid);
    bOutside = ClassifyPointInPolyline(a, mid, false) == -1;
    return !bOutside;
  });
  if (bOutside) return false;
  relation = 2;
  return true;
}

// Returns -2 for anything but a closed polyline, -1 outside, 0 on the border and 1 inside. The
// border comes first, because on it the angle sum is not near 0 or 2pi. With sub-contours checked,
// a point inside an opening is outside and one on its edge is on the border.
int ClassifyPointInPolyline(const TEntityRecord& polyline, const TVec3& point, bool checkSubContours) {
  if (polyline.type != TEntityType::polyline || !polyline.pclos) return -2;
  if (PointOnChainBorder(polyline, point)) return 0;
  if (!WindingInside(polyline, point)) return -1;
  if (!checkSubContours) return 1;
  const int inVoid = ClassifyPointInSubContours(polyline, point);
  return inVoid == 1 ? -1 : inVoid == 0 ? 0 : 1;
}

bool PointOnChainBorder(const TEntityRecord& polyline, const TVec3& point) {
  return ChainOnBorder(polyline.firstVertex, point);
}

bool WindingInside(const TEntityRecord& polyline, const TVec3& point) {
  return ChainWindingInside(polyline.firstVertex, point);
}

// Gives 1 inside an opening, 0 on the edge of one and -1 in none. The first opening that holds the
// point decides.
int ClassifyPointInSubContours(const TEntityRecord& polyline, const TVec3& point) {
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t i = 0, limit = ChainWalkLimit(); i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, DrawingStore())) break;
    if (ChainOnBorder(contour.firstVertex, point)) return 0;
    if (ChainWindingInside(contour.firstVertex, point)) return 1;
    at = contour.next;
  }
  return -1;
}

// ---- Polygons and slabs ----

bool PolylineFromPolygon(const TEntityRecord& source, TEntityRecord& polyline) {
  if (source.type != TEntityType::polygon && source.type != TEntityType::slab3d) return false;
  if (!AddClosedPolyline(polyline)) return false;
  const int n = std::clamp<int>(source.npnts, 0, kMaxPolygonVertices);
  const float t = ChainTolerance();
  int appended = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& v = source.poly[i];
    // Skips a corner that coincides with its successor, the last being compared with the first.
    // Four corners with the last repeating the first give a triangle.
    if (SamePoint3D(v, source.poly[(i + 1) % n], t)) continue;
    TPathCursor cursor;
    InitPathCursor(cursor);
    // The height is dropped: the polyline is the plan outline, and heights come from
    // PolygonHeightPlane.
    cursor.pnt = {v.x, v.y, 0};
    // The record is written after every vertex, so the stored polyline always knows its chain and
    // deleting it frees all the vertices.
    if (!AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex) || !UpdateEntityInPlace(polyline)) {
      appended = 0;
      break;
    }
    ++appended;
  }
  // Fewer than three corners enclose nothing. A failed step sets the count to 0 and so takes the
  // same way out, where the polyline is deleted and its address cleared.
  if (appended >= 3) return true;
  // DeleteEntity frees the path with the record.
  DeleteEntity(polyline);
  SetNilAddress(polyline.addr);
  return false;
}

// Fits z = a x + b y + c to the corners. Corners (0,0,0), (10,0,5), (10,10,5), (0,10,0) give the
// normal (-100, 0, 200) and so a = 0.5, b = 0, c = 0.
bool PolygonHeightPlane(const TEntityRecord& source, TPlane& plane) {
  plane = TPlane{0, 0, 0, 0};
  const int n = std::min<int>(source.npnts, kMaxPolygonVertices);
  if (n <= 2) return false;
  double nx = 0, ny = 0, nz = 0;
  const TVec3& v1 = source.poly[0];
  // Sums the normals of a fan of triangles from the first corner, so that a few corners in line do
  // no harm as long as others span an area.
  for (int k = 1; k + 1 < n; ++k) {
    const TVec3& p = source.poly[k];
    const TVec3& q = source.poly[k + 1];
    const double ux = double{p.x} - v1.x, uy = double{p.y} - v1.y, uz = double{p.z} - v1.z;
    const double wx = double{q.x} - p.x, wy = double{q.y} - p.y, wz = double{q.z} - p.z;
    nx += uy * wz - uz * wy;
    ny += uz * wx - ux * wz;
    nz += ux * wy - uy * wx;
  }
  double d = 0;
  // Averaged over the corners, so that slightly uneven ones share the error instead of the first
  // corner fixing the height.
  for (int k = 0; k < n; ++k) d -= nx * source.poly[k].x + ny * source.poly[k].y + nz * source.poly[k].z;
  d /= n;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Refuses a plane that is vertical or nearly so, where dividing by nz would give huge slopes.
  // Corners without any area have length 0 and are refused as well, since 0 >= 0 holds.
  if (0.0001 * length >= std::fabs(nz)) return false;
  plane = TPlane{static_cast<float>(-nx / nz), static_cast<float>(-ny / nz), static_cast<float>(-d / nz), 0};
  return true;
}

int ClassifyPointInPolygonPlane(const TEntityRecord& source, const TVec3& point, TVec3& out) {
  out = point;
  if (source.type != TEntityType::polygon && source.type != TEntityType::slab3d) return -2;
  TPlane plane;
  if (!PolygonHeightPlane(source, plane)) return -2;
  // The height is set before the position is judged, so the caller gets the plane's height for a
  // point outside the polygon too.
  out.z = plane.a * point.x + plane.b * point.y + plane.c;
  const int n = std::min<int>(source.npnts, kMaxPolygonVertices);
  const float t = ChainTolerance();
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& v = source.poly[i];
    const TVec3& w = source.poly[(i + 1) % n];
    if (ChainSamePoint(v, point) || ChainSamePoint(w, point)) return 0;
    const double ux = double{v.x} - point.x, uy = double{v.y} - point.y;
    const double wx = double{w.x} - point.x, wy = double{w.y} - point.y;
    const double cross = ChainCross(ux, uy, wx, wy);
    // The cross product divided by the edge's length is the point's distance from the edge;
    // multiplying the tolerance by the length avoids that division.
    if (std::fabs(cross) <= t * std::hypot(double{v.x} - w.x, double{v.y} - w.y) &&
        LocateOnSegment(v, w, point) >= 0)
      return 0;
    const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
    const double g = std::acos(std::clamp((ux * wx + uy * wy) / (lu * lw), -1.0, 1.0));
    sum += cross >= 0 ? g : -g;
  }
  // The same angle sum as for chains, without arcs, since polygon edges are taken as straight
  // here.
  return std::fabs(std::fabs(sum) - kChainTwoPi) >= 1 ? -1 : 1;
}

}  // namespace kv
