/*
 * Judges single entities against a box, a polygon, a circle or a cursor, and walks the entities
 * that a pick or a selection set offers for such tests. The vectoriser port hands out an entity's
 * points or segments, each with a matrix; a callback applies the matrix, brings the result into
 * the view and compares it there. The window and polygon tests look at points first and turn to
 * edges only where points cannot settle the answer. Results gather in locals or in the caller's
 * best so far, which lets a search run over many entities. A display context must be initialised
 * before it is handed to a walk.
 */
#include "engine/feedback/hit_tests.h"

#include <array>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/picking.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "engine/ports/display.h"
#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

// Goes by the numeric values of the enumeration, so 6 and 11 to 14 fall out; renumbering
// TEntityType would change which entities the box test judges by their extents.
bool IsHitTestPlanarType(TEntityType type) {
  const int t = static_cast<int>(type);
  return (t >= 1 && t <= 5) || (t >= 7 && t <= 10) || t == 15;
}

// For these types the polygon test takes pt1 and pt2 straight from the record instead of
// vectorising the entity.
bool IsStraightLine(TEntityType type) { return type == TEntityType::line || type == TEntityType::line3; }

// The callbacks get points in the frame of the symbol inserts they lie in; the walk's context
// then holds no further transform of its own.
TDisplayContext ViewWalkContext(const TDisplayContext& context) {
  TDisplayContext walk = context;
  // Cleared on a copy, because the nearest segment and vertex searches still read the caller's
  // depth to choose between the view matrix and the echo port.
  walk.xformDepth = 0;
  return walk;
}

// The window and polygon probe: in all-inside mode points are looked at while the answer is still
// yes, otherwise while it is still no, so the first decisive point ends the work.
template <class Inside>
bool ProbeInView(const TDisplayContext& context, const TEntityRecord& record, bool allInside, Inside&& inside) {
  const TDisplayContext walk = ViewWalkContext(context);
  bool result = allInside;
  bool seen = false;
  VectoriserPort().ProbeEntity(context, record, [&](const TVec3& p, const TMat4& m) {
    // The answer has left its starting value and is final. For a line from (2, 2) to (15, 2) and a
    // box 0 to 10, the all-inside mode turns to no at the second point, while the other mode turns
    // to yes at the first and skips the second.
    if (result != allInside) return;
    TVec3 v = TransformPoint(p, m);
    // A rejected point fails the all-inside mode at once; in the other mode the answer is still no
    // here, so the point is merely passed over.
    if (!EchoDrawPort().TransformPointForView(walk, v, false)) {
      result = false;
      return;
    }
    seen = true;
    result = inside(v);
  });
  // An entity that gives no visible point would otherwise keep the starting yes of the all-inside
  // mode.
  return result && seen;
}

// Edges is anything that answers edges(i) with the two ends for i from 0 to n - 1: the box passes
// a lambda, the polygon a TPolygonEdges. The crossing point itself is dropped.
template <class Edges>
bool SegmentCrossesEdges(const TVec3& a, const TVec3& b, const Edges& edges, int n) {
  for (int i = 0; i < n; ++i) {
    TVec3 x;
    if (IntersectSegments(a, b, edges(i).first, edges(i).second, x)) return true;
  }
  return false;
}

// Whether a segment the entity is drawn with crosses one of n edges, in the view; the walk does
// nothing after the first hit.
template <class Edges>
bool DrawnSegmentsCross(const TDisplayContext& context, const TEntityRecord& record, const Edges& edges, int n) {
  const TDisplayContext walk = ViewWalkContext(context);
  bool hit = false;
  VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    if (hit) return;
    TVec3 a = TransformPoint(from, m), b = TransformPoint(to, m);
    // A segment the view rejects is skipped, and the later ones may still hit.
    if (!EchoDrawPort().TransformSegmentForView(walk, a, b, false)) return;
    hit = SegmentCrossesEdges(a, b, edges, n);
  });
  return hit;
}

// Edge i of a polygon runs from vertex i - 1 to vertex i, the first from the last vertex.
struct TPolygonEdges {
  // Borrowed from the caller, so the vertices must outlive this object.
  const TVec3* vertices;
  int n;
  // Adding n before the remainder keeps the index from going negative: with six vertices, edge 0
  // starts at (0 + 6 - 1) % 6 = 5. n must not be 0.
  std::pair<TVec3, TVec3> operator()(int i) const { return {vertices[(i + n - 1) % n], vertices[i]}; }
};

// A line's own segment in the view against the polygon's edges.
bool LineCrossesPolygon(const TDisplayContext& context, const TEntityRecord& line, const TPolygonEdges& edges) {
  TVec3 a = line.pt1, b = line.pt2;
  if (!EchoDrawPort().TransformSegmentForView(ViewWalkContext(context), a, b, false)) return false;
  return SegmentCrossesEdges(a, b, edges, edges.n);
}

// While the context transforms every point (the snap's working plane and projected views) the
// view is the context's own matrix; otherwise the display's projection and clip of the view.
bool PointToView(const TDisplayContext& context, TVec3& p) {
  if (context.xformDepth != 0) {
    p = TransformPoint(p, context.viewMatrix);
    // No clip is applied on this path, so IsSaneVec alone can reject the point.
    return IsSaneVec(p);
  }
  return EchoDrawPort().TransformPointForView(context, p, false);
}

class TViewEntityWindow final : public TEntityWindowPort {
 public:
  bool IsEntityInsideBox(const TEntityRecord& record, const TVec3& a, const TVec3& b, bool crossing,
                         bool ordered) override {
    // The qualification is needed: the bare name would find this method and call it again without
    // end.
    return kv::IsEntityInsideBox(record, a, b, crossing, ordered);
  }
  bool IsEntityInWindow(const TEntityRecord& record, const TVec3* points, std::int16_t count, bool crossing,
                        const TVec3& reference, const TVec3& bound) override {
    // The port passes crossing before the two box corners, the polygon test takes it last;
    // reference serves as the box's minimum and bound as its maximum.
    return IsEntityInPolygon(record, points, count, reference, bound, crossing);
  }
};

}  // namespace

bool IsEntityInsideBox(const TEntityRecord& record, const TVec3& corner1, const TVec3& corner2, bool crossing,
                       bool ordered) {
  TVec3 lo = corner1, hi = corner2;
  if (!ordered) {
    // Only x and y are sorted: (10, 10) and (0, 0) give lo (0, 0) and hi (10, 10). A caller that
    // says ordered with swapped corners gets an empty box, as no x is both above 10 and below 0.
    lo = {std::fmin(corner1.x, corner2.x), std::fmin(corner1.y, corner2.y), corner1.z};
    hi = {std::fmax(corner1.x, corner2.x), std::fmax(corner1.y, corner2.y), corner2.z};
  }
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::selectTest);
  // The extents are taken from the record alone, without the context, so they can stand for the
  // view only in the plan and without a section box. Other cases go through the probe.
  if (!crossing && IsHitTestPlanarType(record.type) && context.projKind == kProjectionPlan && !context.sectionBox) {
    TVec3 min, max;
    EntityExtents(record, min, max);
    // Strict on all four sides: a line from (2, 0) to (8, 0) touches the border of a box 0 to 10
    // and is not inside.
    return min.x > lo.x && max.x < hi.x && min.y > lo.y && max.y < hi.y;
  }
  const auto inside = [&](const TVec3& p) { return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y; };
  if (ProbeInView(context, record, !crossing, inside)) return true;
  // Without crossing the probe's no is final; edges matter only to a crossing window.
  if (!crossing) return false;
  const TVec3 lowRight{hi.x, lo.y, 0}, highLeft{lo.x, hi.y, 0};
  const std::array<std::pair<TVec3, TVec3>, 4> edges{{{lo, lowRight}, {hi, lowRight}, {lo, highLeft}, {hi, highLeft}}};
  // Finds entities that pass through with no point inside, such as a line from (-5, 5) to (15, 5)
  // over a box 0 to 10.
  return DrawnSegmentsCross(context, record, [&](int i) { return edges[static_cast<std::size_t>(i)]; }, 4);
}

bool IsEntityInPolygon(const TEntityRecord& record, const TVec3* vertices, std::int16_t count, const TVec3& boxMin,
                       const TVec3& boxMax, bool crossing) {
  // Also keeps TPolygonEdges from taking a remainder by zero.
  if (!vertices || count < 1) return false;
  const TPolygonEdges edges{vertices, count};
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::selectTest);
  const auto inside = [&](const TVec3& p) {
    // A point on an edge does not count as inside.
    return PointInPolygon(p, vertices, count, boxMin, boxMax) == kPointInside;
  };
  const bool found = ProbeInView(context, record, !crossing, inside);
  // In a polygon with a notch both ends can be inside while the line leaves it. In the square 0 to
  // 10 without its upper right quarter, the line from (4, 9) to (9, 4) crosses the edge x = 5 at y
  // = 8 and is refused.
  if (!crossing) return found && !(IsStraightLine(record.type) && LineCrossesPolygon(context, record, edges));
  if (found) return true;
  if (IsStraightLine(record.type)) return LineCrossesPolygon(context, record, edges);
  return DrawnSegmentsCross(context, record, edges, count);
}

bool IsEntityNearPoint(const TEntityRecord& record, const TVec3& point, float radius) {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::selectTest);
  const TDisplayContext walk = ViewWalkContext(context);
  // Squared in double, so the square of a large radius does not overflow a float.
  const double radiusSq = double{radius} * radius;
  bool result = true;
  bool seen = false;
  VectoriserPort().ProbeEntity(context, record, [&](const TVec3& p, const TMat4& m) {
    if (!result) return;
    TVec3 v = TransformPoint(p, m);
    // Unlike in ProbeInView's all-inside mode, a rejected point does not spoil the answer; the
    // visible points decide.
    if (!EchoDrawPort().TransformPointForView(walk, v, false)) return;
    seen = true;
    result = DistSq2D(v, point) <= radiusSq;
  });
  return result && seen;
}

void NearestEntitySegment(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point,
                          float& bestDistanceSq, TVec3& segStart, TVec3& segEnd, bool& first) {
  // With a pixel size of 1, segments whose squared length is 9 or less are dropped.
  const double minLength = 3.0 * context.pixelSize;
  const bool viewMatrix = context.xformDepth != 0;
  const TDisplayContext walk = ViewWalkContext(context);
  bool have = false;
  float best = 0;
  TVec3 bestA{}, bestB{};
  VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    TVec3 a = TransformPoint(from, m), b = TransformPoint(to, m);
    if (viewMatrix) {
      a = TransformPoint(a, context.viewMatrix);
      b = TransformPoint(b, context.viewMatrix);
      if (!IsSaneVec(a) || !IsSaneVec(b)) return;
    } else if (!EchoDrawPort().TransformSegmentForView(walk, a, b, false)) {
      return;
    }
    if (DistSq2D(a, b) <= minLength * minLength) return;
    const float d = DistSqPointSegment(a, b, point);
    // Strictly nearer, so the first of equally near segments stays.
    if (!have || d < best) {
      have = true;
      best = d;
      bestA = a;
      bestB = b;
    }
  });
  // While first is set, bestDistanceSq is not looked at, so its starting value does not matter.
  // Later entities must be strictly nearer.
  if (!have || !(first || best < bestDistanceSq)) return;
  if (viewMatrix) {
    TMat4 inverse;
    // Nothing of the caller's has been written yet, so a matrix without an inverse leaves the
    // earlier best whole.
    if (!InvertMatrix(context.viewMatrix, inverse)) return;
    bestA = TransformPoint(bestA, inverse);
    bestB = TransformPoint(bestB, inverse);
  }
  // The distance stays as measured in the view, even when the ends have been taken back to the
  // drawing.
  bestDistanceSq = best;
  segStart = bestA;
  segEnd = bestB;
  first = false;
}

void ForEachPickCandidate(const TEntityFilter& filter, const TVec3& point, float halfSize,
                          const std::function<bool(const TEntityRecord&)>& visit) {
  TEntityFilter walk = filter;
  // One record serves both walks and is overwritten at each step, so visit must copy what it wants
  // to keep.
  TEntityRecord record;
  const auto walkDrawing = [&] {
    TRecordStore& store = walk.store ? *walk.store : DrawingStore();
    for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntityFrom(record, a, store);
         a = NextFilteredEntity(record, walk)) {
      if (!visit(record)) return;
    }
  };
  if (!CanPickThroughDisplayList(walk)) return walkDrawing();
  TDisplayListPort& list = DisplayListPort();
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  list.WorldToDevice(point.x - halfSize, point.y - halfSize, x1, y1);
  list.WorldToDevice(point.x + halfSize, point.y + halfSize, x2, y2);
  list.DisplayListStop();
  list.DisplayListSelectWindow(RoundToInt16(x1), RoundToInt16(y1), RoundToInt16(x2), RoundToInt16(y2));
  // A sound list names each recorded entity a few times at most; the bound keeps a damaged one
  // from holding the pick for ever.
  const std::int32_t limit = 4 * StoreWalkLimit(DrawingStore());
  bool named = false;
  for (std::int32_t i = 0; i < limit; ++i) {
    TEntityAddress a;
    // Gives the address a defined value before the pick is asked to fill it.
    SetNilAddress(a);
    list.DisplayListPick(a);
    if (a.block < 0) break;
    // Set before the address and the filter are checked: a list that names only unsuitable
    // entities still counts as an answer, and the drawing is not walked.
    named = true;
    if (!IsValidAddress(a) || !ReadEntity(record, a)) continue;
    // Leaves the loop rather than the function, so that the view window is still updated below
    // when visit has had enough.
    if (EntityPassesFilter(record, walk) && !visit(record)) break;
  }
  DrawingWindowPort().UpdateViewWindow();
  // Nothing named: the list may not hold the point's surroundings; the drawing is asked.
  if (!named) walkDrawing();
}

void ForEachSelectionMember(int set, const std::function<bool(TEntityRecord&)>& visit) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, static_cast<std::int16_t>(set));
  TRecordStore& store = filter.store ? *filter.store : DrawingStore();
  TEntityRecord record;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntityFrom(record, a, store);
       a = NextFilteredEntity(record, filter)) {
    // The next step starts from record as visit leaves it, so a visitor that overwrites it changes
    // the walk.
    if (!visit(record)) return;
  }
}

bool FindNearestSegment(const TEntityFilter& filter, const TVec3& point, TVec3& segStart, TVec3& segEnd) {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::pick);
  // The aperture in pixels becomes a length: 10 pixels of size 0.5 give 5. It sizes the pick
  // window only; the distance found is not held against it.
  const float halfSize = static_cast<float>(double(PickAperture()) * context.pixelSize);
  // Doubles as the sign that nothing has been found; both ends are meaningful only once it is
  // cleared.
  bool first = true;
  float best = 0;
  ForEachPickCandidate(filter, point, halfSize, [&](const TEntityRecord& record) {
    NearestEntitySegment(context, record, point, best, segStart, segEnd, first);
    return true;
  });
  return !first;
}

void NearestEntityVertex(const TDisplayContext& context, const TEntityRecord& record, const TVec3& cursor,
                         float apertureSq, TNearestVertex& best) {
  const TDisplayContext walk = ViewWalkContext(context);
  VectoriserPort().ProbeEntity(context, record, [&](const TVec3& p, const TMat4& m) {
    const TVec3 world = TransformPoint(p, m);
    TVec3 view = world;
    // PointToView branches on the depth, which walk has lost, so the original context must be
    // passed when the depth is not zero.
    if (!PointToView(context.xformDepth != 0 ? context : walk, view)) return;
    const float d = DistSq2D(view, cursor);
    if (d > apertureSq) return;
    // best carries over from one entity to the next, and on a tie the earlier vertex stays.
    if (best.found && !(d < best.distanceSq)) return;
    best.found = true;
    best.view = view;
    best.world = world;
    best.distanceSq = d;
  });
}

bool EllipseArcEnds(const TEntityRecord& record, TVec3& start, TVec3& end) {
  const double a = record.rads.x, b = record.rads.y;
  // Written as a negated comparison so that a radius that is not a number is refused too.
  if (!(std::fabs(a) > Epsilon) || !(std::fabs(b) > Epsilon)) return false;
  // Only the range from 0 to a full turn counts as a whole ellipse; a full turn that starts
  // elsewhere yields two ends.
  if (std::fabs(record.ang1) <= Epsilon && std::fabs(record.ang2 - TwoPi) <= Epsilon) return false;
  const double c = std::cos(double{record.ang3}), s = std::sin(double{record.ang3});
  const auto at = [&](double t) {
    // t is the ellipse's parameter, not the direction from the centre: with radii 4 and 2, an
    // eighth of a turn gives about (2.83, 1.41), which lies at 26.6 degrees. The turn by ang3
    // follows.
    const double x = a * std::cos(t), y = b * std::sin(t);
    return TVec3{static_cast<float>(record.cent.x + x * c - y * s), static_cast<float>(record.cent.y + x * s + y * c),
                 record.cent.z};
  };
  start = at(record.ang1);
  end = at(record.ang2);
  return true;
}

TEntityWindowPort& ViewEntityWindow() {
  // Built at the first call and kept until the program ends, so the reference may stay installed
  // as a port. It holds no data.
  static TViewEntityWindow window;
  return window;
}

}  // namespace kv
