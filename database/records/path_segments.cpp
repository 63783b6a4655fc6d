/*
 * Turns the segment that leaves a path vertex into geometry and back, and measures how far points
 * lie from it. ArcFromBulge and BulgeFromArc are the two directions of one conversion; the entity
 * conversions and the distance functions build on them and take a segment without a usable arc as
 * a straight line. The chain and polyline searches walk the stored vertices and measure segment by
 * segment. Distances are squared, and arc angles are normalised with the end above the start, so
 * the direction travels separately, as a flag or as the sign of the bulge.
 */
#include "database/records/path_segments.h"

#include <cmath>

#include "database/ports/seams.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/arc_distance.h"
#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/single.h"

namespace kv {
namespace {

// Into [0, 2pi).
float FullTurnAngle(double a) {
  float angle = Single(a);
  WrapAngle(angle);
  // Rounding to single can lift an angle just below the full turn onto it; this brings it back to
  // the bottom of the range.
  if (angle >= TwoPi) angle -= TwoPi;
  return angle;
}

}  // namespace

// An infinite bulge would pass the magnitude test alone. Keeping out zero also protects the
// division by 4b in ArcFromBulge.
bool IsArcBulge(float bulge) { return std::isfinite(bulge) && std::fabs(bulge) >= kMinArcBulge; }

bool IsArcSegment(const TPathCursor& cursor) { return cursor.kind == kSegmentArc && IsArcBulge(cursor.bulge); }

bool ArcFromBulge(const TVec3& p0, const TVec3& p1, float bulge, TArcOfBulge& arc) {
  const double dx = double{p1.x} - p0.x, dy = double{p1.y} - p0.y;
  if (!IsArcBulge(bulge)) {
    arc = TArcOfBulge();
    arc.centre = {Single(p0.x + dx / 2), Single(p0.y + dy / 2), p0.z};
    return false;
  }
  const double b = bulge;
  // The centre lies o chord lengths to the left of the chord's midpoint, o being half the
  // cotangent of half the sweep. From (1, 0) to (0, 1) with b = tan(pi / 8), about 0.4142, o is
  // 0.5, the centre (0, 0) and the radius 1. A half circle gives o = 0.
  const double o = (1 - b * b) / (4 * b);
  const double cx = p0.x + dx / 2 - dy * o, cy = p0.y + dy / 2 + dx * o;
  arc.radius = Single(std::sqrt(dx * dx + dy * dy) * std::sqrt(o * o + 0.25));
  arc.centre = {Single(cx), Single(cy), p0.z};
  arc.startAngle = Single(ArcTan2(double{p0.y} - cy, double{p0.x} - cx));
  arc.endAngle = Single(ArcTan2(double{p1.y} - cy, double{p1.x} - cx));
  arc.ccw = bulge > 0;
  // Start and end still belong to p0 and p1; for a clockwise arc the counter-clockwise stretch
  // between them is the part not run, and only ccw tells.
  NormaliseArcAngles(arc.startAngle, arc.endAngle);
  return true;
}

void BulgeFromArc(const TVec3& centre, bool ccw, float startAngle, float endAngle, float radius, TVec3& p0,
                  TVec3& p1, float& bulge) {
  NormaliseArcAngles(startAngle, endAngle);
  // Normalised, the sweep is above 0, so t is too; equal angles give a full turn and a t of some
  // 1e16, whose clockwise bulge is near zero: a segment without an arc.
  const double t = std::tan((double{endAngle} - startAngle) / 4);
  p0 = {Single(centre.x + double{radius} * std::cos(double{startAngle})),
        Single(centre.y + double{radius} * std::sin(double{startAngle})), centre.z};
  p1 = {Single(centre.x + double{radius} * std::cos(double{endAngle})),
        Single(centre.y + double{radius} * std::sin(double{endAngle})), centre.z};
  // Clockwise the sweep is the complement, and tan(pi / 2 - s / 4) is 1 / t: a quarter turn gives
  // 0.4142 one way and -2.4142 the other. At a full turn rounding can carry the angle past pi / 2,
  // where the tangent is negative; fabs keeps the sign tied to the direction.
  bulge = ccw ? Single(std::fabs(t)) : Single(-std::fabs(1 / t));
}

void PathSegmentToEntity(const TPathCursor& cursor, TEntityRecord& record) {
  TArcOfBulge arc;
  if (cursor.kind != kSegmentArc || !ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, arc)) {
    InitEntityRecord(record, TEntityType::line);
    record.pt1 = cursor.pnt;
    record.pt2 = cursor.nextPnt;
    return;
  }
  InitEntityRecord(record, TEntityType::arc);
  record.Center = {arc.centre.x, arc.centre.y, cursor.pnt.z};
  record.Radius = arc.radius;
  record.Startang = arc.startAngle;
  record.Endang = arc.endAngle;
  record.base = cursor.nextPnt.z;
  record.hite = cursor.nextPnt.z;
  // The record always runs counter-clockwise: a clockwise segment is the same arc the other way.
  if (!arc.ccw) SwapSingle(record.Startang, record.Endang);
  // After a swap the start can stand above the end: from (0, 0) to (2, 0) with bulge -1 the angles
  // are 2pi and pi here and become 0 and pi.
  NormaliseArcAngles(record.Startang, record.Endang);
}

void EntityToPathSegment(const TEntityRecord& record, TPathCursor& cursor, bool ccw) {
  switch (record.type) {
    case TEntityType::line:
    case TEntityType::line3:
      cursor.kind = kSegmentStraight;
      cursor.bulge = 0;
      cursor.pnt = record.pt1;
      cursor.nextPnt = record.pt2;
      break;
    case TEntityType::arc:
      cursor.kind = kSegmentArc;
      BulgeFromArc(record.Center, ccw, record.Startang, record.Endang, record.Radius, cursor.pnt, cursor.nextPnt,
                   cursor.bulge);
      // BulgeFromArc has just given both points the centre's z, so the base must be put in after
      // it.
      cursor.pnt.z = record.base;
      cursor.nextPnt.z = record.base;
      break;
    case TEntityType::pt:
      cursor.kind = kSegmentStraight;
      cursor.bulge = 0;
      cursor.pnt = record.mrkpnt;
      cursor.last = true;
      break;
    default: break;
  }
}

float PathSegmentDistance(const TPathCursor& cursor, const TVec3& point) {
  TArcOfBulge arc;
  if (cursor.kind != kSegmentArc || !ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, arc)) {
    return DistSqPointSegment(cursor.pnt, cursor.nextPnt, point);
  }
  if (!arc.ccw) SwapSingle(arc.startAngle, arc.endAngle);
  NormaliseArcAngles(arc.startAngle, arc.endAngle);
  return ArcDistanceSq(arc.centre, point, arc.endAngle, arc.startAngle, arc.radius);
}

float PathChainDistance(TRecordStore& store, TEntityAddress head, const TVec3& point, bool closed) {
  // Also the answer for an open chain of one vertex, whose only segment is the closing one.
  float best = 2147483648.0f;
  WalkPath(store, head, [&](const TPathCursor& cursor) {
    if (cursor.last && !closed) return false;
    const float d = PathSegmentDistance(cursor, point);
    if (d < best) best = d;
    return true;
  });
  return best;
}

bool NearestPolylineSegment(const TEntityRecord& record, const TVec3& point, TPathCursor& cursor,
                            std::int16_t& index, float& distance) {
  const TEntityRecord polyline = record;
  if (polyline.type != TEntityType::polyline) return false;
  SetGaugeHighlight(true);
  std::int16_t number = 0;
  bool found = false;
  WalkPath(RecordStoreOf(polyline), polyline.firstVertex, [&](const TPathCursor& segment) {
    ++number;
    if (segment.last && !polyline.pclos) return false;
    const float d = PathSegmentDistance(segment, point);
    // The first segment is taken without looking at the distance, which may hold anything on
    // entry; after that only a strictly smaller value wins, so the first of equals stays.
    if (!found || d < distance) {
      found = true;
      distance = d;
      index = number;
      cursor = segment;
    }
    return true;
  });
  SetGaugeHighlight(false);
  if (!found) {
    // Nothing was measured, as with an empty chain or a single open vertex: the cursor stays
    // untouched and the answer is still true.
    index = 0;
    distance = 2147483648.0f;
  }
  return true;
}

void ArcSegmentTowards(const TVec3& centre, const TVec3& side, const TVec3& start, TPathCursor& cursor,
                       float radius, const TVec3& end) {
  InitPathCursor(cursor);
  cursor.kind = kSegmentArc;
  cursor.pnt = start;
  cursor.nextPnt = end;
  const float from = FullTurnAngle(ArcTan2(double{start.y} - centre.y, double{start.x} - centre.x));
  const float to = FullTurnAngle(ArcTan2(double{end.y} - centre.y, double{end.x} - centre.x));
  // Seen from start to end, a side point on the left asks for the arc that bulges to the left.
  const bool clockwise = Orientation2D(start, end, side) > 0;
  TVec3 p0, p1;
  // Only the bulge is kept; p0 and p1 are recomputed from rounded angles and may differ slightly
  // from start and end.
  BulgeFromArc(centre, !clockwise, from, to, radius, p0, p1, cursor.bulge);
}

}  // namespace kv
