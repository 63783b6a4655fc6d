/*
 * Moves a picked point onto a geometric feature of a nearby entity. Entities within the aperture
 * go into a temporary selection set and are read back as candidates, with polylines and walls
 * split into simple pieces. Routines for the requested snap kinds then compute possible points and
 * hand them to one shared search state, which keeps the point closest to the cursor in two
 * dimensions. The search has a plan branch with exact geometry and a view branch that works on
 * drawn edges. Each improvement also replaces a marker kept in the context's state, which outlives
 * the search and is drawn separately.
 */
#include "engine/feedback/object_snap.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/entity_io.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/feedback/hit_tests.h"
#include "engine/ports/display.h"
#include "engine/ports/shell.h"
#include "foundation/core/bit_sets.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/rounding.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Kept in the context's state, so the marker survives between the snap that sets it and the later
// call that draws it. An empty optional means there is no marker.
struct TSnapMarkerHolder {
  std::optional<TSnapPoint> marker;
};
TSnapMarkerHolder& SnapMarkerHolder() { return Ctx().State<TSnapMarkerHolder>(); }

constexpr std::int16_t kNoKind = -1;
constexpr float kArcAngleTolerance = 0.0001f;
// An absolute distance from the circle in drawing units, not a fraction of the radius.
constexpr double kOnCircleTolerance = 0.01;
constexpr std::int16_t kNoSnapKindMessage = Msg(1221);
constexpr std::int16_t kNothingFoundMessage = Msg(1057);
constexpr std::int16_t kNoSnapPointMessage = Msg(1220);
constexpr std::int16_t kSnapSuffixMessage = Msg(6167);
constexpr std::int16_t kPartnerMessage = Msg(6168);
constexpr std::int16_t kDivisionPartsMessage = Msg(6169);
// The info-line name of each kind code.
std::int16_t SnapKindMessage(std::int16_t kind) {
  switch (kind) {
    case kSnapNearest: return Msg(6155);
    case kSnapEndPoint: return Msg(6156);
    case kSnapMidPoint: return Msg(6157);
    case kSnapCentre: return Msg(6158);
    case kSnapQuadrant: return Msg(6159);
    case kSnapIntersection: return Msg(6160);
    case kSnapPerpendicular: return Msg(6161);
    case kSnapTangent: return Msg(6162);
    case kSnapDivision: return Msg(6163);
    case kSnapPlaneHeight: return Msg(6164);
    case kSnapVertex: return Msg(6165);
    // The insertion kind has no case above, so it takes this text, as does an unknown code.
    default: return Msg(6166);
  }
}

// Auxiliary lines count as lines here, but the segment tests further down exempt them, so they
// behave as unbounded.
bool IsSnapLine(TEntityType t) {
  return t == TEntityType::line || t == TEntityType::line3 || t == TEntityType::auxline;
}
bool IsSnapCircle(TEntityType t) { return t == TEntityType::circle || t == TEntityType::arc; }

// Types with analytic points in the plan.
bool HasAnalyticPoints(TEntityType type) {
  // These are the numeric values of TEntityType, so renumbering that enum changes which entities
  // take the analytic branch of SnapOneCandidate.
  const int t = static_cast<int>(type);
  return (t >= 1 && t <= 5) || (t >= 7 && t <= 10) || t == 15 || t == 6 || t == 31;
}

// Elements 12 to 14 hold the translation of the symbol's placement matrix, which is where its own
// origin lands in the drawing.
TVec3 InsertionPoint(const TEntityRecord& record) {
  return {record.modmat.m[12], record.modmat.m[13], record.modmat.m[14]};
}

// The parameter is not clamped: 0 gives a, 1 gives b, and 2 gives the point one full length beyond
// b. Callers rely on this for auxiliary lines and extended edges. The sums run in double and are
// narrowed at the end.
TVec3 Lerp(const TVec3& a, const TVec3& b, double t) {
  return {static_cast<float>(a.x + t * (double{b.x} - a.x)), static_cast<float>(a.y + t * (double{b.y} - a.y)),
          static_cast<float>(a.z + t * (double{b.z} - a.z))};
}

// The foot of p on the infinite line a-b with its parameter from a (0 when a and b coincide).
TVec3 FootOnLine(const TVec3& a, const TVec3& b, const TVec3& p, double& t) {
  // The parameter comes from x and y alone, and z simply follows it. With a = (0,0,0), b =
  // (10,0,5) and p = (4,3,0), t is 40 / 100 = 0.4 and the foot is (4,0,2).
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  const double lengthSq = dx * dx + dy * dy;
  t = lengthSq > 0 ? ((double{p.x} - a.x) * dx + (double{p.y} - a.y) * dy) / lengthSq : 0;
  return Lerp(a, b, t);
}

TVec3 OnCircle(const TEntityRecord& c, double angle) {
  return {static_cast<float>(c.Center.x + c.Radius * std::cos(angle)),
          static_cast<float>(c.Center.y + c.Radius * std::sin(angle)), c.Center.z};
}

// A full circle accepts every angle; an arc accepts those within its sweep, with a small tolerance
// so that its exact ends still pass.
bool OnSweep(const TEntityRecord& c, float angle) {
  return c.type != TEntityType::arc || AngleInRange(angle, c.Startang, c.Endang, kArcAngleTolerance);
}

// One snap's state: the settings it runs with, the best point so far and the entity at hand.
struct TSnapSearch {
  // Not owned. It points to a local context in FindPointOfKinds, so the search must not outlive
  // that call.
  const TDisplayContext* context = nullptr;
  TVec3 cursor{};
  float aperture = 0;
  // A bit mask in which bit n switches kind n on.
  std::uint16_t kinds = 0;
  std::int16_t divisions = 0;
  // When set, points on the extension of a segment or outside an arc's sweep are accepted too.
  bool virtualIntersections = false;
  bool referenceValid = false;
  TVec3 reference{};
  bool workingPlane = false;
  bool projected = false;
  bool insertionPoints = false;
  bool attributeSwitch = false;
  float planeBase = 0;
  TMat4 view{};
  // The identity when the view matrix cannot be inverted.
  TMat4 viewInverse{};
  // The best point.
  bool found = false;
  // Squared distance in x and y; meaningful once `found` is set.
  float bestDistanceSq = 0;
  std::int16_t bestKind = kNoKind;
  TEntityType bestType = TEntityType::none;
  TEntityType bestPartner = TEntityType::none;
  TVec3 best{};
  TVec3 bestWorld{};
  // The entity at hand.
  TEntityType type = TEntityType::none;
  TEntityType partner = TEntityType::none;
  // The kind recorded with the next accepted point. It must be set before Offer is called, since
  // Offer copies it into both the result and the marker.
  std::int16_t kind = kNoKind;

  bool On(int bit) const { return (kinds >> bit) & 1; }

  // The point compared with the cursor (in the view's plane in the working-plane and projected
  // branches) and, where the caller has it, its place in the drawing.
  void Offer(const TVec3& compared, const TVec3* world = nullptr) {
    // A point with unusable coordinates is dropped before it can become the best, where it would
    // spoil later comparisons. The aperture is not tested here: it chose the entities, so the far
    // end of a long line near the cursor can still win.
    if (!IsSaneVec(compared) || (world && !IsSaneVec(*world))) return;
    const float d = DistSq2D(compared, cursor);
    // On a tie the earlier point stays, so the order of kinds and candidates decides between
    // coinciding points. A midpoint offered at the same spot as an earlier end point does not
    // replace it.
    if (found && !(bestDistanceSq > d)) return;
    found = true;
    bestDistanceSq = d;
    bestKind = kind;
    bestType = type;
    bestPartner = partner;
    best = compared;
    if (world) {
      bestWorld = *world;
    } else if (workingPlane) {
      // Without a drawing position from the caller, the compared point is taken to lie on the
      // working plane at planeBase and is carried back through the inverse view.
      bestWorld = TransformPoint(TVec3{compared.x, compared.y, planeBase}, viewInverse);
    } else {
      bestWorld = compared;
    }
    // The marker follows each improvement, so after the last candidate it shows the winning point.
    // It stores the compared point, not the drawing position.
    SetSnapMarker(compared, kind);
  }

  // The working-plane and projected branches compare in the view's plane; the plan as it is.
  bool InView() const { return workingPlane || projected; }
  // Cursor distances are comparable only after this conversion, because the cursor is given in the
  // view's plane in those branches.
  TVec3 ToView(const TVec3& p) const { return InView() ? TransformPoint(p, view) : p; }
};

// ---- Plan: the analytic kinds -------------------------------------------------------------------

void NearestStoredVertex(TSnapSearch& s, const TEntityRecord& e) {
  // The stored count is limited to the size of the control array, so a bad count cannot read past
  // it. A count of zero leaves bestIndex at -1 and offers nothing.
  const int n = std::clamp<int>(e.num, 0, kMaxControlPoints);
  int bestIndex = -1;
  float best = 0;
  for (int i = 0; i < n; ++i) {
    const float d = DistSq2D(e.control[i], s.cursor);
    if (bestIndex < 0 || d < best) {
      bestIndex = i;
      best = d;
    }
  }
  if (bestIndex >= 0) s.Offer(e.control[bestIndex]);
}

void NearestDrawnVertex(TSnapSearch& s, const TEntityRecord& e) {
  TNearestVertex vertex;
  // The limit is passed squared because the search compares squared distances.
  NearestEntityVertex(*s.context, e, s.cursor, s.aperture * s.aperture, vertex);
  if (!vertex.found) return;
  if (s.InView()) {
    s.Offer(vertex.view, &vertex.world);
  } else {
    s.Offer(vertex.view);
  }
}

// Kinds 0 and 8: the foot of the perpendicular from `from`, or the point of a circle towards it.
void PerpendicularFrom(TSnapSearch& s, const TEntityRecord& e, const TVec3& from) {
  if (IsSnapLine(e.type)) {
    double t = 0;
    const TVec3 foot = FootOnLine(e.pt1, e.pt2, from, t);
    // A negative result means the foot lies off the segment. Auxiliary lines skip the test because
    // they have no ends, and virtual intersections waive it.
    if (e.type != TEntityType::auxline && !s.virtualIntersections && LocateOnSegment(e.pt1, e.pt2, foot) < 0) return;
    s.Offer(foot);
  } else if (IsSnapCircle(e.type)) {
    // The circle's point in the direction of `from`. With centre (0,0), radius 5 and `from` at
    // (6,8), it is (3,4). The far side of the circle is not offered.
    const float angle = DirectionAngle(e.Center, from);
    if (!s.virtualIntersections && !OnSweep(e, angle)) return;
    s.Offer(OnCircle(e, angle));
  }
}

void KindNearest(TSnapSearch& s, const TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::bezier:
    case TEntityType::bSpline: NearestStoredVertex(s, e); break;
    case TEntityType::pt: s.Offer(e.mrkpnt); break;
    case TEntityType::ellipse: NearestDrawnVertex(s, e); break;
    // Lines, circles and arcs use the perpendicular construction with the cursor as its origin;
    // other types reaching this case offer nothing.
    default: PerpendicularFrom(s, e, s.cursor); break;
  }
}

// An auxiliary line has no ends, so whole multiples of the distance from pt1 to pt2 stand in for
// them. Coinciding points give no spacing and are skipped.
void AuxiliaryLineEnds(TSnapSearch& s, const TEntityRecord& e) {
  const double ab = std::sqrt(double{DistSq2D(e.pt1, e.pt2)});
  if (!(ab > Epsilon)) return;
  double t = 0;
  const TVec3 foot = FootOnLine(e.pt1, e.pt2, s.cursor, t);
  const double af = std::sqrt(double{DistSq2D(e.pt1, foot)});
  // The distance has no sign, so both k and -k are offered and the nearer one wins. With pt1 at x
  // = 0, pt2 at x = 10 and the cursor at x = -27, 27 / 10 rounds to 3 and the offers are 30 and
  // -30; -30 is kept.
  const double k = std::clamp(std::nearbyint(af / ab), -32767.0, 32767.0);
  s.Offer(Lerp(e.pt1, e.pt2, k));
  s.Offer(Lerp(e.pt1, e.pt2, -k));
}

void KindEndPoints(TSnapSearch& s, TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3:
      s.Offer(e.pt1);
      s.Offer(e.pt2);
      break;
    case TEntityType::arc:
      s.Offer(OnCircle(e, e.Startang));
      s.Offer(OnCircle(e, e.Endang));
      break;
    case TEntityType::ellipse: {
      TVec3 a, b;
      // An ellipse for which no arc ends are reported offers nothing here.
      if (EllipseArcEnds(e, a, b)) {
        s.Offer(a);
        s.Offer(b);
      }
      break;
    }
    case TEntityType::bezier:
    case TEntityType::bSpline: NearestStoredVertex(s, e); break;
    case TEntityType::pt: s.Offer(e.mrkpnt); break;
    case TEntityType::chars: {
      TVec3 c[4];
      TextFrame(e, c[0], c[1], c[2], c[3]);
      for (const TVec3& p : c) s.Offer(p);
      break;
    }
    case TEntityType::disTxt: {
      TCornerList frame;
      DimensionFrame(e, frame, false, false);
      // The first four entries of the frame are used for end points; KindMidPoints asks for a
      // fuller frame and reads entries 4 and 5.
      for (int i = 0; i < 4; ++i) s.Offer(frame[i]);
      break;
    }
    case TEntityType::auxline: AuxiliaryLineEnds(s, e); break;
    default: break;
  }
}

void KindMidPoints(TSnapSearch& s, TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: s.Offer(MidPoint(e.pt1, e.pt2)); break;
    case TEntityType::arc: {
      double end = e.Endang;
      // An arc may run through angle zero. From 5.5 to 0.5 the end becomes about 6.78 and the
      // middle about 6.14; without the added turn the middle would be 3.0, on the opposite side of
      // the circle.
      if (end < e.Startang) end += TwoPi;
      s.Offer(OnCircle(e, (e.Startang + end) / 2));
      break;
    }
    case TEntityType::chars: {
      TVec3 c[4];
      TextFrame(e, c[0], c[1], c[2], c[3]);
      s.Offer(MidPoint(c[0], c[1]));
      s.Offer(MidPoint(c[2], c[3]));
      break;
    }
    case TEntityType::disTxt: {
      TCornerList frame;
      DimensionFrame(e, frame, true, false);
      s.Offer(frame[4]);
      s.Offer(frame[5]);
      break;
    }
    default: break;
  }
}

void KindCentre(TSnapSearch& s, const TEntityRecord& e) {
  if (IsSnapCircle(e.type)) s.Offer(e.Center);
  if (e.type == TEntityType::ellipse) s.Offer(e.cent);
}

void KindQuadrants(TSnapSearch& s, const TEntityRecord& e) {
  static constexpr float kQuarters[4] = {0, HalfPi, Pi, ThreeHalfPi};
  if (IsSnapCircle(e.type)) {
    for (float a : kQuarters)
      if (OnSweep(e, a)) s.Offer(OnCircle(e, a));
  } else if (e.type == TEntityType::ellipse) {
    // The quadrant points are laid out on the ellipse's own axes and then turned by ang3. With
    // radii 4 and 2 and a quarter turn, the first point moves from (4,0) to (0,4) relative to the
    // centre.
    const double c = std::cos(double{e.ang3}), sn = std::sin(double{e.ang3});
    const double radii[4][2] = {{e.rads.x, 0}, {0, e.rads.y}, {-e.rads.x, 0}, {0, -e.rads.y}};
    for (int i = 0; i < 4; ++i) {
      // The sweep is tested with the angle before the turn by ang3, so the two must not be mixed.
      if (!AngleInRange(kQuarters[i], e.ang1, e.ang2, kArcAngleTolerance)) continue;
      const double x = radii[i][0], y = radii[i][1];
      s.Offer(TVec3{static_cast<float>(e.cent.x + x * c - y * sn), static_cast<float>(e.cent.y + x * sn + y * c),
                    e.cent.z});
    }
  }
}

void KindTangents(TSnapSearch& s, const TEntityRecord& e) {
  if (!IsSnapCircle(e.type)) return;
  const TVec3& r = s.reference;
  const double d = std::sqrt(double{DistSq2D(r, e.Center)});
  // From inside the circle there is no tangent, and the arcsine below would leave its range. A
  // reference exactly on the circle is refused as well.
  if (!(d > e.Radius)) return;
  const double alpha = std::asin(e.Radius / d);
  const double t = std::sqrt(d * d - double{e.Radius} * e.Radius);
  const double theta = std::atan2(double{e.Center.y} - r.y, double{e.Center.x} - r.x);
  // The tangent points lie at distance t from the reference, to either side of the direction to
  // the centre. With the reference at (0,0), the centre at (5,0) and radius 3, t is 4 and the
  // points are (3.2, 2.4) and (3.2, -2.4).
  for (double a : {theta + alpha, theta - alpha}) {
    const TVec3 p{static_cast<float>(r.x + t * std::cos(a)), static_cast<float>(r.y + t * std::sin(a)), e.Center.z};
    if (OnSweep(e, DirectionAngle(e.Center, p))) s.Offer(p);
  }
}

void KindDivisions2D(TSnapSearch& s, const TEntityRecord& e) {
  const int n = s.divisions;
  // Fewer than one part has no division points (and would divide by zero).
  if (n < 1) return;
  if (e.type == TEntityType::line || e.type == TEntityType::line3) {
    // Only the interior points are offered, n - 1 of them; the ends belong to the end point kind.
    // Four parts give the points at one, two and three quarters, and one part gives none.
    for (int i = 1; i < n; ++i) s.Offer(Lerp(e.pt2, e.pt1, double(i) / n));
  } else if (e.type == TEntityType::arc) {
    double end = e.Endang;
    // As in KindMidPoints, an arc through angle zero needs a positive sweep before it is divided.
    if (end < e.Startang) end += TwoPi;
    for (int i = 1; i < n; ++i) s.Offer(OnCircle(e, e.Startang + i * (end - e.Startang) / n));
  }
}

// ---- Intersections ------------------------------------------------------------------------------

void OfferLineLine(TSnapSearch& s, const TEntityRecord& a, const TEntityRecord& b) {
  TVec3 x;
  if (!IntersectLines(a.pt1, a.pt2, b.pt1, b.pt2, x)) return;
  if (!s.virtualIntersections) {
    // The crossing must lie on both segments unless virtual intersections are on; an auxiliary
    // line is exempt on its own side only.
    if (a.type != TEntityType::auxline && LocateOnSegment(a.pt1, a.pt2, x) < 0) return;
    if (b.type != TEntityType::auxline && LocateOnSegment(b.pt1, b.pt2, x) < 0) return;
  }
  double t = 0;
  // The crossing is found in plan, where the lines may have different heights. Its z is read from
  // line a: if a rises from 0 to 10 and is crossed halfway, z is 5, whatever the height of b.
  FootOnLine(a.pt1, a.pt2, x, t);
  x.z = Lerp(a.pt1, a.pt2, t).z;
  s.Offer(x);
}

// Both conditions matter for an arc: the distance test accepts the whole circle, and the sweep
// test then removes the part that is not drawn.
bool OnCircleOf(const TEntityRecord& c, const TVec3& p) {
  const double d = std::sqrt(double{DistSq2D(c.Center, p)});
  return std::fabs(d - c.Radius) <= kOnCircleTolerance && OnSweep(c, DirectionAngle(c.Center, p));
}

void OfferLineCircle(TSnapSearch& s, const TEntityRecord& line, const TEntityRecord& circle) {
  TVec3 p[2];
  const int n = IntersectLineCircle(circle.Center, circle.Radius, line.pt1, line.pt2, false, p[0], p[1]);
  for (int i = 0; i < n; ++i) {
    // The height comes from the circle, even when the line runs at another level.
    p[i].z = circle.Center.z;
    if (!s.virtualIntersections) {
      if (line.type != TEntityType::auxline && LocateOnSegment(line.pt1, line.pt2, p[i]) < 0) continue;
      if (!OnCircleOf(circle, p[i])) continue;
    }
    s.Offer(p[i]);
  }
}

void OfferCircleCircle(TSnapSearch& s, const TEntityRecord& a, const TEntityRecord& b) {
  TVec3 p[2];
  const int n = IntersectCircles(a.Center, a.Radius, b.Center, b.Radius, p[0], p[1]);
  for (int i = 0; i < n; ++i) {
    p[i].z = a.Center.z;
    // The points already lie on both full circles, so only the sweeps remain to be checked.
    if (!s.virtualIntersections && !(OnSweep(a, DirectionAngle(a.Center, p[i])) &&
                                     OnSweep(b, DirectionAngle(b.Center, p[i])))) {
      continue;
    }
    s.Offer(p[i]);
  }
}

void OfferIntersections(TSnapSearch& s, const TEntityRecord& a, const TEntityRecord& b) {
  // Set for the duration of the pair so that Offer records it with the point, and cleared
  // afterwards so that later kinds do not name a partner.
  s.partner = b.type;
  if (IsSnapLine(a.type) && IsSnapLine(b.type)) {
    OfferLineLine(s, a, b);
  } else if (IsSnapLine(a.type) && IsSnapCircle(b.type)) {
    // OfferLineCircle expects the line first, so the mixed cases swap their arguments as needed.
    // Pairs of other types offer nothing.
    OfferLineCircle(s, a, b);
  } else if (IsSnapCircle(a.type) && IsSnapLine(b.type)) {
    OfferLineCircle(s, b, a);
  } else if (IsSnapCircle(a.type) && IsSnapCircle(b.type)) {
    OfferCircleCircle(s, a, b);
  }
  s.partner = TEntityType::none;
}

// The candidates of one snap in set order, each with the pieces it snaps as (a polyline's path
// segments as lines and arcs, anything else itself).
struct TSnapCandidate {
  // The record keeps the entity's own type for choosing the branch, while the pieces serve the
  // intersections and the splitting of polylines and walls.
  TEntityRecord record;
  std::vector<TEntityRecord> pieces;
};

void AddPathPieces(TRecordStore& store, TEntityAddress head, bool closed, std::vector<TEntityRecord>& pieces) {
  WalkPath(store, head, [&](const TPathCursor& cursor) {
    // The last vertex stands for the segment back to the first one, which exists only on a closed
    // path. Four vertices give four pieces when closed and three when open.
    if (cursor.last && !closed) return false;
    TEntityRecord piece;
    PathSegmentToEntity(cursor, piece);
    pieces.push_back(piece);
    return true;
  });
}

void SplitPolyline(const TEntityRecord& polyline, std::vector<TEntityRecord>& pieces) {
  // A record may name the store its chains live in; its addresses must be followed there and not
  // in the drawing's store.
  TRecordStore& store = polyline.store ? *polyline.store : DrawingStore();
  AddPathPieces(store, polyline.firstVertex, polyline.pclos, pieces);
  // Bounds the walk, so a damaged chain of voids that loops back on itself still ends.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord sub;
    if (!ReadSubContour(sub, at, store)) break;
    // Voids are treated as closed regardless of the outer path's setting.
    AddPathPieces(store, sub.firstVertex, true, pieces);
    at = sub.next;
  }
}

// A wall snaps as the lines and arcs of its plan outline, its sides kept open where another wall
// meets them so that the corners there are found.
void SplitWall(const TEntityRecord& wall, std::vector<TEntityRecord>& pieces) {
  WallServicesPort().ForEachWallOutlineSegment(wall, 1, [&](const TEntityRecord& record) {
    // Outline records of other types are left out because the piece routines have no points for
    // them here.
    if (IsSnapLine(record.type) || IsSnapCircle(record.type)) pieces.push_back(record);
    return true;
  });
}

// ---- Working plane and projected views: the drawn edge nearest to the cursor ---------------------

bool NearestDrawnEdge(TSnapSearch& s, const TEntityRecord& e, TVec3& p, TVec3& q) {
  // The endpoints are returned in drawing coordinates, and callers convert them with ToView. An
  // auxiliary line gives its two defining points, since it is treated as unbounded.
  if (e.type == TEntityType::auxline) {
    p = e.pt1;
    q = e.pt2;
    return true;
  }
  float best = 0;
  bool first = true;
  NearestEntitySegment(*s.context, e, s.cursor, best, p, q, first);
  // `first` is still true when the walk met no drawn segment, in which case p and q hold nothing
  // usable.
  return !first;
}

// n equal parts of the nearest drawn edge (2 the middle, 1 the ends), offered as `kind`.
void EdgeDivisions(TSnapSearch& s, const TEntityRecord& e, int n, std::int16_t kind) {
  TVec3 pw, qw;
  if (n < 1 || !NearestDrawnEdge(s, e, pw, qw)) return;
  const TVec3 p = s.ToView(pw), q = s.ToView(qw);
  const double length = std::sqrt(double{DistSq2D(p, q)});
  const double pixel = s.context->pixelSize;
  // When parts would be smaller than a pixel, only the ends are considered. With a length of 30, a
  // pixel of 1 and 50 parts, n becomes 1. Edges shorter than a pixel, or with no length, are
  // dropped, which also protects the division below.
  if (n * pixel > length) {
    if (!(length >= pixel) || !(length > 0)) return;
    n = 1;
  }
  double u = 0;
  const TVec3 foot = FootOnLine(p, q, s.cursor, u);
  const double pf = std::sqrt(double{DistSq2D(p, foot)});
  // Rounds to the nearest division mark. On an edge of length 100 with 4 parts and the foot 60
  // from p, 2.4 rounds to 2 and t is 0.5.
  const double t = std::nearbyint(n * pf / length) / n;
  const std::int16_t saved = s.kind;
  s.kind = kind;
  if (e.type == TEntityType::auxline) {
    // pf has no sign, so the marks on both sides of p are offered, as in AuxiliaryLineEnds. The
    // same parameter is applied to the view and the drawing endpoints to keep the two positions
    // paired.
    const TVec3 w1 = Lerp(pw, qw, t), w2 = Lerp(pw, qw, -t);
    s.Offer(Lerp(p, q, t), &w1);
    s.Offer(Lerp(p, q, -t), &w2);
  } else if (t <= 1) {
    const TVec3 w = Lerp(pw, qw, t);
    s.Offer(Lerp(p, q, t), &w);
  }
  // Restores the caller's kind, because this helper is called with different kinds in a row.
  s.kind = saved;
}

void EdgeAtPlaneHeight(TSnapSearch& s, const TEntityRecord& e) {
  TVec3 pw, qw;
  if (!NearestDrawnEdge(s, e, pw, qw)) return;
  const TVec3 p = s.ToView(pw), q = s.ToView(qw);
  const double dz = double{q.z} - p.z;
  // An edge of nearly constant height in the view has no single crossing with the plane and would
  // divide by almost zero.
  if (!(std::fabs(dz) > Epsilon)) return;
  // With p at height 0, q at 10 and the plane at 4, t is 0.4. The value is not clamped, so an edge
  // that stops short of the plane is extended to it.
  const double t = (s.planeBase - p.z) / dz;
  const TVec3 w = Lerp(pw, qw, t);
  s.kind = kSnapPlaneHeight;
  s.Offer(Lerp(p, q, t), &w);
}

// Kind 100, then the divisions, middles or auxiliary-line ends of the nearest drawn edge.
void VertexAndEdgeKinds(TSnapSearch& s, const TEntityRecord& e) {
  // Drawn vertices are offered whatever the mask says; the kind bits control the edge points that
  // follow.
  s.kind = kSnapVertex;
  NearestDrawnVertex(s, e);
  if (s.On(kSnapDivision)) {
    EdgeDivisions(s, e, s.divisions, kSnapDivision);
    // With an even number of parts the middle is already a division point. An odd number misses
    // it, so it is offered separately.
    if (s.On(kSnapMidPoint) && s.divisions % 2 == 1) EdgeDivisions(s, e, 2, kSnapMidPoint);
  } else if (s.On(kSnapMidPoint)) {
    EdgeDivisions(s, e, 2, kSnapMidPoint);
  } else if (s.On(kSnapEndPoint) && e.type == TEntityType::auxline) {
    EdgeDivisions(s, e, 1, kSnapEndPoint);
  }
}

void ProjectedIntersections(TSnapSearch& s, const TEntityRecord& e, std::span<const TSnapCandidate> later) {
  if (!IsSnapLine(e.type)) return;
  const TVec3 a1 = s.ToView(e.pt1), a2 = s.ToView(e.pt2);
  s.kind = kSnapIntersection;
  // The partners start after e, so a pair of candidates is met once. No segment test follows, so
  // lines are intersected beyond their ends as well.
  for (const TSnapCandidate& c : later) {
    const TEntityRecord& b = c.record;
    // Only the partners are restricted to 3D and auxiliary lines; the walk goes on over every type.
    if (b.type != TEntityType::line3 && b.type != TEntityType::auxline) continue;
    TVec3 x;
    if (!IntersectLines(a1, a2, s.ToView(b.pt1), s.ToView(b.pt2), x)) continue;
    double t = 0;
    FootOnLine(a1, a2, x, t);
    // Two lines may cross in the view without meeting in space. The drawing position is therefore
    // taken on e, at the crossing's parameter.
    const TVec3 world = Lerp(e.pt1, e.pt2, t);
    s.partner = b.type;
    s.Offer(x, &world);
    s.partner = TEntityType::none;
  }
}

// ---- The walk over the candidates ----------------------------------------------------------------

void SnapKindPoints2D(TSnapSearch& s, TEntityRecord& e, std::span<const TSnapCandidate> later) {
  // Sets the kind before the points are generated, because the generators call Offer without
  // naming one. The order of the runs decides ties.
  const auto run = [&](std::int16_t kind, auto&& points) {
    if (!s.On(kind)) return;
    s.kind = kind;
    points();
  };
  run(kSnapNearest, [&] { KindNearest(s, e); });
  run(kSnapEndPoint, [&] { KindEndPoints(s, e); });
  run(kSnapMidPoint, [&] { KindMidPoints(s, e); });
  run(kSnapCentre, [&] { KindCentre(s, e); });
  run(kSnapQuadrant, [&] { KindQuadrants(s, e); });
  run(kSnapIntersection, [&] {
    for (const TSnapCandidate& c : later) {
      // A partner marked with attr 1 is skipped unless the attribute switch is on, matching the
      // test SnapOneCandidate applies to the entity itself.
      if (c.record.attr == 1 && !s.attributeSwitch) continue;
      for (const TEntityRecord& piece : c.pieces) OfferIntersections(s, e, piece);
    }
  });
  // Without a running reference point these two kinds have no origin to work from; virtual
  // intersections let them use the stored base point anyway.
  const bool fromReference = s.referenceValid || s.virtualIntersections;
  if (fromReference) {
    run(kSnapPerpendicular, [&] { PerpendicularFrom(s, e, s.reference); });
    run(kSnapTangent, [&] { KindTangents(s, e); });
  }
  run(kSnapDivision, [&] { KindDivisions2D(s, e); });
}

void SnapOneCandidate(TSnapSearch& s, TSnapCandidate& c, std::span<const TSnapCandidate> later) {
  TEntityRecord& e = c.record;
  s.type = e.type;
  s.partner = TEntityType::none;
  s.kind = kNoKind;
  const bool insertion = e.type == TEntityType::symbol && s.insertionPoints;
  if (s.workingPlane || s.projected) {
    if (s.workingPlane && insertion) {
      s.kind = kSnapInsertion;
      const TVec3 world = InsertionPoint(e);
      s.Offer(s.ToView(world), &world);
    } else {
      VertexAndEdgeKinds(s, e);
      // Applies to projected views without a working plane; when both are active the working plane
      // takes precedence and no intersections are sought.
      if (s.projected && !s.workingPlane && s.On(kSnapIntersection)) ProjectedIntersections(s, e, later);
    }
    // Runs after either case above, so a symbol snapped by its insertion point can also offer a
    // point at the plane's height.
    if (s.On(kSnapPlaneHeight)) EdgeAtPlaneHeight(s, e);
    return;
  }
  // An entity with attr 1 and the switch off does not take this branch, but it is not ignored: it
  // goes on to the tests below.
  if (HasAnalyticPoints(e.type) && !(e.attr == 1 && !s.attributeSwitch)) {
    SnapKindPoints2D(s, e, later);
  } else if (e.type == TEntityType::polyline || e.type == TEntityType::wall) {
    for (TEntityRecord& piece : c.pieces) {
      // The piece's type is recorded, so the info line names the line or arc that was hit and not
      // the polyline or wall it belongs to.
      s.type = piece.type;
      SnapKindPoints2D(s, piece, later);
    }
  } else if (insertion) {
    s.kind = kSnapInsertion;
    s.Offer(InsertionPoint(e));
  } else {
    VertexAndEdgeKinds(s, e);
  }
}

void ShowSnapResult(const TSnapSearch& s) {
  TShortString text;
  const int max = kShortStringMax;
  if (s.bestKind == kSnapDivision) {
    AssignMessageText(text, max, SnapKindMessage(kSnapDivision));
    // The division kind is the only one whose text carries a number, the count of parts in use.
    AppendSmallInt(text, max, s.divisions);
    AppendMessageText(text, max, kDivisionPartsMessage);
  } else {
    AssignMessageText(text, max, SnapKindMessage(s.bestKind));
  }
  AppendEntityTypeName(text, max, static_cast<int>(s.bestType), 0);
  if (s.bestKind == kSnapIntersection && s.bestPartner != TEntityType::none) {
    AppendMessageText(text, max, kPartnerMessage);
    AppendEntityTypeName(text, max, static_cast<int>(s.bestPartner), 0);
  }
  AppendMessageText(text, max, kSnapSuffixMessage);
  ShowInfoText(text.View());
}

// The reference point of kinds 8 and 9 is valid while a plain rubber line or an echo other than
// the plain cross-hair codes runs from it.
bool ReferencePointValid() {
  const TSystemVariables& sys = Sys();
  return sys.lineFromBase != 0 || (sys.echoKind != 0 && sys.echoKind != 2 && sys.echoKind != -2);
}

int CollectCandidates(TEntityFilter& filter, const TDisplayContext& context, const TVec3& cursor, float aperture,
                      std::uint16_t kinds) {
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t options = settings.Word(snap_at::kOptions);
  // The top option bit is cleared and group closing suppressed for the length of the walk. Both
  // are put back before returning, so an early return added between here and the restoring lines
  // would leave them changed.
  settings.SetWord(snap_at::kOptions, options & 0x7fff);
  const bool groupsSuppressed = IsGroupClosingSuppressed();
  SetGroupClosingSuppressed(true);
  // Stopping at the first hit is not allowed when intersections are wanted, since those need a
  // second entity.
  const bool firstOnly = ((kinds >> kSnapFirstOnlyBit) & 1) && !((kinds >> kSnapIntersection) & 1);
  const bool insertionPoints = ViewState().Byte(snap_at::kInsertionPoint) != 0;
  const bool plan = context.projKind == kProjectionPlan;
  const double apertureSq = double{aperture} * aperture;
  int added = 0;
  ForEachPickCandidate(filter, cursor, aperture, [&](const TEntityRecord& candidate) {
    float d = 0;
    // In plan without a section box a line can be measured directly from its two points; other
    // cases go through the general distance routine.
    if ((candidate.type == TEntityType::line || candidate.type == TEntityType::line3) && plan && !context.sectionBox) {
      d = DistSqPointSegment(candidate.pt1, candidate.pt2, cursor);
    } else if (candidate.type == TEntityType::symbol && insertionPoints && plan) {
      // With insertion points on, a symbol is measured from that point alone, so a cursor over its
      // drawn body but far from the point does not select it.
      d = DistSq2D(InsertionPoint(candidate), cursor);
    } else {
      d = EntityDistanceSq(context, candidate, cursor);
    }
    if (!(d < apertureSq)) return true;
    TEntityRecord member = candidate;
    // A refused insertion ends the walk; the members added so far remain in the set and are
    // counted.
    if (!AddToSelectionSet(kSnapCandidateSet, member)) return false;
    ++added;
    return !firstOnly;
  });
  SetGroupClosingSuppressed(groupsSuppressed);
  settings.SetWord(snap_at::kOptions, options);
  return added;
}

// A miss is told on the info line unless `quietMiss`: a click that only may snap, and else gives
// the point as it is, has nothing to report when nothing lies near.
bool FindPointOfKinds(TEntityFilter& filter, const TDisplayContext& context, TVec3& point, float aperture,
                      std::uint16_t kinds, bool quietMiss) {
  SetGaugeHighlight(true);
  ClearSelectionSet(kSnapCandidateSet);
  const TDrawingSettings& settings = DrawingSettings();
  TSnapSearch s;
  // In the working-plane and projected branches every point goes through the view's matrix.
  TDisplayContext walkContext = context;
  // The cursor's height is dropped because distances are taken in x and y.
  s.cursor = {point.x, point.y, 0};
  s.aperture = aperture;
  s.kinds = kinds;
  s.divisions = settings.Short(snap_at::kDivisions);
  s.virtualIntersections = SnapOptionsPort().VirtualIntersections();
  s.referenceValid = ReferencePointValid();
  s.reference = {Sys().basePoint[0], Sys().basePoint[1], Sys().basePoint[2]};
  s.workingPlane = ViewState().Short(snap_at::kWorkingPlane) != 0;
  s.projected = ViewState().Short(snap_at::kViewKind) != 0;
  s.insertionPoints = ViewState().Byte(snap_at::kInsertionPoint) != 0;
  s.attributeSwitch = settings.Byte(snap_at::kAttributeSwitch) != 0;
  s.planeBase = settings.Real(snap_at::kPlaneBase);
  s.view = context.viewMatrix;
  if (!InvertMatrix(s.view, s.viewInverse)) SetIdentity(s.viewInverse);
  // The depth is changed on a copy. Candidate collection below still receives the caller's
  // context, while the vertex and edge searches use the copy through s.context.
  walkContext.xformDepth = s.InView() ? 1 : 0;
  s.context = &walkContext;

  // Each return below goes through here, so the temporary set is emptied and the highlight
  // switched off on success and on failure.
  const auto finish = [&](bool result) {
    ClearSelectionSet(kSnapCandidateSet);
    SetGaugeHighlight(false);
    return result;
  };
  const int added = CollectCandidates(filter, context, s.cursor, aperture, kinds);
  // Tested after collecting but before the empty result, so having no kind switched on is reported
  // in preference to finding nothing.
  if (s.kinds == 0) {
    if (!quietMiss) ShowInfoMessage(kNoSnapKindMessage);
    return finish(false);
  }
  if (added == 0) {
    if (!quietMiss) ShowInfoMessage(kNothingFoundMessage);
    return finish(false);
  }
  // The candidates are read once; each one's partners for the intersections are those after it.
  std::vector<TSnapCandidate> candidates;
  ForEachSelectionMember(kSnapCandidateSet, [&](TEntityRecord& record) {
    TSnapCandidate c;
    // Records are copied out of the set, which lets the walk below modify them and compare any
    // candidate with the later ones without reading the set again.
    c.record = record;
    if (record.type == TEntityType::polyline) {
      SplitPolyline(record, c.pieces);
    } else if (record.type == TEntityType::wall) {
      SplitWall(record, c.pieces);
    } else {
      c.pieces.push_back(record);
    }
    candidates.push_back(std::move(c));
    return true;
  });
  // The span refers to the vector's storage, so no candidate may be added from here on.
  const std::span<const TSnapCandidate> all(candidates);
  // With three candidates the first is paired with the second and third, the second with the
  // third, and the last with none. Intersections between pieces of the same polyline are therefore
  // not sought.
  for (std::size_t i = 0; i < candidates.size(); ++i) SnapOneCandidate(s, candidates[i], all.subspan(i + 1));
  if (!s.found) {
    if (!quietMiss) ShowInfoMessage(kNoSnapPointMessage);
    return finish(false);
  }
  ShowSnapResult(s);
  // With a working plane the caller gets the drawing position. In a merely projected view it gets
  // the point in the view's plane, the same one the marker shows.
  point = s.workingPlane ? s.bestWorld : s.best;
  return finish(true);
}

bool SnapOfKinds(TVec3& point, std::uint16_t kinds, bool quietMiss) {
  // Cleared first, because a miss accepts no point and would otherwise leave the marker of an
  // earlier snap in place.
  FreeSnapMarker();
  const TDrawingSettings& settings = DrawingSettings();
  const TViewState& view = ViewState();
  const bool attributeSwitch = settings.Byte(snap_at::kAttributeSwitch) != 0;
  const bool curveSwitch = view.Byte(snap_at::kCurveSwitch) != 0;
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::plain);
  context.screenTarget = 1;
  context.markPoints = view.Byte(snap_at::kInsertionPoint) ? 0 : 1;
  context.symbolContents = 1;
  context.symbolInsertMark = 1;
  context.markFlagA = context.markFlagB = context.attributeTexts = 0;
  context.widthCopies = context.overshoot = context.lineTypes = 0;
  context.snapFlag = (kinds >> kSnapMidPoint) & 1;
  context.textBoxes = 1;
  context.viewFlagC = 0;
  context.fixedSegments = view.Byte(snap_at::kFixedSegments);
  context.curveFlag = 0;
  // The curve switch exchanges curve bodies for centre marks, so exactly one of the two flags is
  // set.
  context.curveBodies = curveSwitch ? 0 : 1;
  context.markCentres = curveSwitch ? 1 : 0;
  context.hatching = settings.Byte(snap_at::kHatching) && attributeSwitch ? 1 : 0;
  context.directText = 0;
  context.planShortcuts = 1;
  context.curveDensity = 1.0f;
  context.drawingFlagG = 0;

  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, settings.Byte(snap_at::kAllLayers) ? kFilterScopeAllLayers : kFilterScopeLayer);
  const std::uint16_t options = settings.Word(snap_at::kOptions);
  // The low byte has one bit for each of eight selection sets: 0x04 stands for set 2. The filter
  // is narrowed only if the one-set bit is on in `kinds` and the index is usable; otherwise the
  // whole filter scope is searched.
  const int set = SingleBitIndex16(options & 0xff);
  if (((kinds >> kSnapOneSetBit) & 1) && (options & 0xff) != 0 && set >= 0 && set <= 7) {
    SetFilterSelectionSet(filter, static_cast<std::int16_t>(set));
  }
  // The setting is in pixels and is converted to drawing units: 10 pixels of 0.5 units give an
  // aperture of 5, so the reach on screen stays the same at different zooms.
  const float aperture = static_cast<float>(double(settings.Short(snap_at::kAperture)) * context.pixelSize);
  if (!FindPointOfKinds(filter, context, point, aperture, kinds, quietMiss)) return false;
  // Without a working plane the result is placed at the base height, overriding the z computed
  // from the entity. FindSnapPoint does not do this. On failure the caller's point is left
  // unchanged.
  if (ViewState().Short(snap_at::kWorkingPlane) == 0) point.z = settings.Real(snap_at::kPlaneBase);
  return true;
}

}  // namespace

// Adds to the candidate set without clearing it first and leaves the members there, so the caller
// decides when it is emptied.
int CollectSnapCandidates(TEntityFilter& filter, const TDisplayContext& context, const TVec3& cursor,
                          float aperture) {
  return CollectCandidates(filter, context, cursor, aperture, DrawingSettings().Word(snap_at::kKinds));
}

bool FindSnapPoint(TEntityFilter& filter, const TDisplayContext& context, TVec3& point, float aperture) {
  return FindPointOfKinds(filter, context, point, aperture, DrawingSettings().Word(snap_at::kKinds), false);
}

bool ObjectSnap(TVec3& point) { return SnapOfKinds(point, DrawingSettings().Word(snap_at::kKinds), false); }

bool SnapClickedPoint(TVec3& point, std::uint16_t kinds) { return SnapOfKinds(point, kinds, true); }

// ---- The marker ---------------------------------------------------------------------------------

void SetSnapMarker(const TVec3& point, std::int16_t kind) {
  FreeSnapMarker();
  // The old marker is already gone here, so a point with unusable coordinates results in no
  // marker.
  if (!IsSaneSingle(point.x) || !IsSaneSingle(point.y) || !IsSaneSingle(point.z)) return;
  TSnapPoint marker;
  marker.point = point;
  marker.kind = kind;
  SnapMarkerHolder().marker = marker;
}

void FreeSnapMarker() { SnapMarkerHolder().marker.reset(); }

// The pointer refers to the held marker and stays valid until the next SetSnapMarker or
// FreeSnapMarker; it is null when there is none.
const TSnapPoint* GetSnapMarker() {
  const auto& marker = SnapMarkerHolder().marker;
  return marker ? &*marker : nullptr;
}

void DrawSnapMarker(const TSnapPoint& marker) {
  auto& held = SnapMarkerHolder().marker;
  // Compared by address: the colour is noted only when the held marker itself is drawn, not when
  // the caller passes a copy.
  if (held && &*held == &marker) held->colour = Dev().hiliteColor;
  const auto colour = static_cast<std::int16_t>(Dev().hiliteColor);
  const int size = SnapOptionsPort().SnapMarkerSize();
  // Drawing units per pixel of the cursor's view, which keeps the symbol's size on screen
  // independent of the zoom.
  const double p = CursorViewPort().CursorView().pixelSize;
  const double x = marker.point.x, y = marker.point.y;
  TEchoDrawPort& port = EchoDrawPort();
  constexpr std::int16_t kXor = -1;
  const auto line = [&](double x1, double y1, double x2, double y2) {
    port.DrawWorldLine(colour, kXor, x + x1, y + y1, x + x2, y + y2);
  };
  const auto dot = [&](double dx, double dy) {
    // Three strokes two pixels long, one pixel apart, form a small filled block around the given
    // offset.
    for (int i = 0; i < 3; ++i) line(dx - p, dy - p + i * p, dx + p, dy - p + i * p);
  };
  // Without a usable size, each kind is shown as a plain dot.
  if (size <= 0) {
    dot(0, 0);
    return;
  }
  // The base length of the shapes below. A size of 9 with a pixel of 0.5 gives s = 5 and h = 2.
  const double s = std::fabs((size + 1) * p);
  const double h = 0.4 * s;
  const bool rings = size >= marker.minRingSize && p >= 0.1;
  const int ringCount = rings ? std::max(0, marker.rings) : 0;
  // A straight stroke with its rings: parallel copies one device pixel further out each.
  const auto stroke = [&](double x1, double y1, double x2, double y2, double nx, double ny) {
    line(x1, y1, x2, y2);
    // (nx, ny) is the side on which the copies are placed, so it must point away from the shape
    // for the rings to grow outwards.
    for (int r = 1; r <= ringCount; ++r) line(x1 + r * p * nx, y1 + r * p * ny, x2 + r * p * nx, y2 + r * p * ny);
  };
  const auto square = [&](double cx, double cy, double half, bool withRings) {
    const double g = withRings ? 1 : 0;
    stroke(cx - half, cy - half, cx + half, cy - half, 0, -g);
    stroke(cx + half, cy - half, cx + half, cy + half, g, 0);
    stroke(cx + half, cy + half, cx - half, cy + half, 0, g);
    stroke(cx - half, cy + half, cx - half, cy - half, -g, 0);
  };
  const auto arc = [&](double cx, double cy, double radius, double from, double to, int chords) {
    for (int i = 0; i < chords; ++i) {
      const double a = from + (to - from) * i / chords, b = from + (to - from) * (i + 1) / chords;
      line(cx + radius * std::cos(a), cy + radius * std::sin(a), cx + radius * std::cos(b), cy + radius * std::sin(b));
    }
  };
  switch (marker.kind) {
    case kSnapNearest:
      // The second pass lies one pixel further out and makes the diamond two lines thick.
      for (int i = 0; i < 2; ++i) {
        const double r = s + i * p;
        line(r, 0, 0, r);
        line(0, r, -r, 0);
        line(-r, 0, 0, -r);
        line(0, -r, r, 0);
      }
      break;
    case kSnapEndPoint:
      square(0, 0, h, true);
      // The stem starts at the edge of the square and, since h is 0.4 s, ends 2 s below the point.
      stroke(0, -h, 0, -h - 1.6 * s, 1, 0);
      break;
    case kSnapMidPoint:
      square(0, 0, h, true);
      stroke(0, -h, 0, -h - 1.6 * s, 1, 0);
      stroke(0, h, 0, h + 1.6 * s, 1, 0);
      break;
    case kSnapCentre:
      dot(0, 0);
      arc(0, 0, s + p, 0, TwoPi, 12);
      break;
    case kSnapQuadrant:
      arc(0, 0, 2 * s, 0, HalfPi, 12);
      square(2 * s, 0, 0.2 * s, false);
      square(0, 2 * s, 0.2 * s, false);
      break;
    case kSnapIntersection:
      // Since the size is positive here, s is zero only when the pixel size is; the cross would
      // then have no extent.
      if (s == 0) {
        dot(0, 0);
        break;
      }
      for (int i = 0; i < 2; ++i) {
        line(-s, -s + i * p, s, s + i * p);
        line(s, -s + i * p, -s, s + i * p);
      }
      break;
    case kSnapPerpendicular:
      // The start is advanced by p / s, which at radius 2 s is two pixels along the arc. The
      // horizontal stroke below begins two pixels out for the same clearance. p / s relies on the
      // pixel size not being zero.
      arc(0, 0, 2 * s, ThreeHalfPi + p / s, TwoPi, 12);
      stroke(2 * p, 0, 2.6 * s, 0, 0, 1);
      stroke(0, 0.4 * s, 0, -2.6 * s, 1, 0);
      if (ringCount > 0) dot(0.6 * s, -0.6 * s);
      break;
    case kSnapTangent:
      // The arc's centre lies 2 s below the point, so its top touches the point exactly where the
      // horizontal stroke starts.
      arc(0, -2 * s, 2 * s, 0, HalfPi, 12);
      stroke(0, 0, 2.6 * s, 0, 0, 1);
      square(0, 0, 0.2 * s, false);
      break;
    case kSnapDivision:
      stroke(-0.5 * p, -1.2 * s, -0.5 * p, 1.2 * s, 1, 0);
      // Three crossbars over the upright, at its middle and 0.72 s to either side, suggest the
      // division marks.
      for (double dy : {-0.72 * s, 0.0, 0.72 * s}) stroke(-0.72 * s - p, dy, 0.72 * s - p, dy, 0, 1);
      break;
    // Vertex, insertion and plane height markers have no shape of their own and draw nothing at a
    // positive size.
    default:
      break;
  }
}

}  // namespace kv
