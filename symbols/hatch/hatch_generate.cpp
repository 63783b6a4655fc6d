#include "symbols/hatch/hatch_generate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/junction_box.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/planes.h"
#include "geometry/tolerance.h"
#include "geometry/wall_axis.h"
#include "database/records/attributes.h"
#include "database/undo/entity_journal.h"
#include "database/records/entity_init.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {

namespace {

// More lines than this in one family, or more dash steps than this on one line, cannot be meant:
// the values come from a damaged record or pattern, and drawing them would never end.
constexpr double kMaxHatchLines = 1e5;
constexpr double kMaxDashStepsPerLine = 1e6;
// Lines times dash steps: what one family may cost at most (ten million dashes cannot be
// looked at or stored either).
constexpr double kMaxHatchSteps = 2e7;
constexpr double kNoSpacing = 1e-6;
constexpr double kMaxLineIndex = 1e15;

constexpr std::uint16_t kJunctionAtEnd = 2;  // hinge bit 1 of a junction's own axis

bool Finite(double v) { return std::isfinite(v); }
bool FiniteVec(const TVec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// The crossings of one hatch line are collected here; the buffer keeps its capacity from line to
// line and run to run, so a line with any number of crossings costs no allocation once warm.
std::vector<THatchCrossing>& CrossingBuffer() {
  static std::vector<THatchCrossing> buffer;
  return buffer;
}

// One hatch line: S and its direction u (unit), in double; a point's side is its signed distance
// from the line, positive to the right of the direction.
struct THatchLineGeometry {
  double sx = 0, sy = 0;
  double ux = 1, uy = 0;
  double tolerance = 0;  // the point tolerance
  TVec3 s{}, d{};        // S and S + D for the geometry helpers
  TVec3 corner{};        // C: crossings are ordered by their squared distance from it
  std::vector<THatchCrossing>* out = nullptr;

  double Distance(const TVec3& p) const { return uy * (double{p.x} - sx) - ux * (double{p.y} - sy); }
  int Side(const TVec3& p) const {
    const double v = Distance(p);
    if (!(std::fabs(v) >= tolerance)) return 0;
    return v > 0 ? 1 : -1;
  }
  void Add(double x, double y) const {
    if (!Finite(x) || !Finite(y)) return;
    const double dx = x - corner.x, dy = y - corner.y;
    out->push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(dx * dx + dy * dy)});
  }
  void Add(const TVec3& p) const { Add(p.x, p.y); }

  // The vertex rule: an end on the line counts only for the segment whose other end lies on the
  // positive side, so a vertex the line passes through is counted once and a touching vertex twice
  // or not at all.
  void Segment(const TVec3& p, const TVec3& q) const {
    const int sp = Side(p), sq = Side(q);
    if (!(sp * sq < 0 || sp + sq == 1)) return;
    // An end on the line (within the tolerance) is the crossing, taken onto the line: the lines'
    // intersection would run far off when the segment is nearly parallel to the hatch line.
    if (sp == 0 || sq == 0) {
      const TVec3& end = sp == 0 ? p : q;
      const double along = (double{end.x} - sx) * ux + (double{end.y} - sy) * uy;
      Add(sx + along * ux, sy + along * uy);
      return;
    }
    const double dp = Distance(p), dq = Distance(q);
    const double t = dp / (dp - dq);  // the ends lie on different sides: 0 < t < 1
    Add(p.x + t * (double{q.x} - p.x), p.y + t * (double{q.y} - p.y));
  }
  // A straight piece of a wall's body: only a crossing strictly inside it counts.
  void StrictSegment(const TVec3& p, const TVec3& q) const {
    const double dp = Distance(p), dq = Distance(q);
    if (dp == dq) return;
    const double t = dp / (dp - dq);
    if (!Finite(t)) return;
    const TVec3 at{static_cast<float>(p.x + t * (double{q.x} - p.x)), static_cast<float>(p.y + t * (double{q.y} - p.y)),
                   0};
    if (LocateOnSegment(p, q, at) == 0) Add(at);
  }
  void Circle(const TVec3& centre, float radius) const {
    TVec3 first{}, second{};
    const int n = IntersectLineCircle(centre, radius, s, d, false, first, second);
    if (n >= 1) Add(first);
    if (n >= 2) Add(second);
  }
  void Arc(const TVec3& centre, float radius, float start, float end) const {
    TVec3 first{}, second{};
    const int n = IntersectLineArc(centre, radius, start, end, s, d, false, first, second);
    if (n >= 1) Add(first);
    if (n >= 2) Add(second);
  }
};

// --- Boundary entities ---------------------------------------------------------------------

// A straight or arc piece of a closed or open outline (polygons with their holes, polylines with
// their sub-contours, text boxes), as read from the records once for all the lines of a family.
struct TOutlinePiece {
  TVec3 p{}, q{};
  float bulge = 0;  // an arc when IsArcBulge
};

int VertexCount(const TEntityRecord& record) { return std::clamp<int>(record.npnts, 0, kMaxPolygonVertices); }

void AddClosedOutline(std::vector<TOutlinePiece>& pieces, const TVec3* points, int count) {
  for (int i = 0; i < count; ++i) pieces.push_back({points[i], points[(i + 1) % count], 0});
}

void AddPolylineOutlines(std::vector<TOutlinePiece>& pieces, const TEntityRecord& entity) {
  TRecordStore& store = RecordStoreOf(entity);
  const auto path = [&](TEntityAddress head) {
    WalkPath(store, head, [&](const TPathCursor& cursor) {
      if (cursor.last && !entity.pclos) return true;
      pieces.push_back({cursor.pnt, cursor.nextPnt, IsArcSegment(cursor) ? cursor.bulge : 0.0f});
      return true;
    });
  };
  path(entity.firstVertex);
  // Then every sub-contour; a damaged chain of them ends at the store's bound.
  TEntityAddress address = entity.firstVoid, head, tail;
  const std::int32_t limit = PathWalkLimit(store);
  for (std::int32_t n = 0; n < limit && NextContourPath(entity, address, head, tail); ++n) path(head);
}

bool HasOutline(const TEntityRecord& entity) {
  switch (entity.type) {
    case TEntityType::chars:
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::polyline: return true;
    default: return false;
  }
}

void CollectOutline(const TEntityRecord& entity, std::vector<TOutlinePiece>& pieces) {
  pieces.clear();
  switch (entity.type) {
    case TEntityType::chars: {
      TEntityRecord text = entity;  // the frame looks up the font's number and stores it in the record
      TVec3 frame[4];
      TextFrame(text, frame[0], frame[1], frame[2], frame[3]);
      AddClosedOutline(pieces, frame, 4);
      break;
    }
    case TEntityType::polygon:
    case TEntityType::slab3d:
      AddClosedOutline(pieces, entity.poly, VertexCount(entity));
      ForEachHole(RecordStoreOf(entity), entity.firstHole, [&](const TEntityRecord& hole) {
        AddClosedOutline(pieces, hole.poly, VertexCount(hole));
        return true;
      });
      break;
    case TEntityType::polyline: AddPolylineOutlines(pieces, entity); break;
    default: break;
  }
}

// The arc end rule: an intersection at an end of the arc counts only when the point one radius
// along the tangent into the arc lies on the positive side, as the other end of a segment would.
void BulgeArcCrossings(const THatchLineGeometry& line, const TVec3& p0, const TVec3& p1, float bulge) {
  TArcOfBulge arc;
  if (!ArcFromBulge(p0, p1, bulge, arc)) {
    line.Segment(p0, p1);
    return;
  }
  const double c0 = ArcTan2(double{p0.y} - arc.centre.y, double{p0.x} - arc.centre.x);
  const double c1 = ArcTan2(double{p1.y} - arc.centre.y, double{p1.x} - arc.centre.x);
  float start = static_cast<float>(arc.ccw ? c0 : c1), end = static_cast<float>(arc.ccw ? c1 : c0);
  NormaliseArcAngles(start, end);
  TVec3 first{}, second{};
  const int n = IntersectLineArc(arc.centre, arc.radius, start, end, line.s, line.d, false, first, second);
  const float tolerance = static_cast<float>(line.tolerance);
  // The tangent into the arc: along the travel at its start, against it at its end.
  const double turn = arc.ccw ? 1 : -1;
  const auto tangentPoint = [&](const TVec3& at, double sense) {
    const double rx = double{at.x} - arc.centre.x, ry = double{at.y} - arc.centre.y;
    return TVec3{static_cast<float>(at.x - ry * turn * sense), static_cast<float>(at.y + rx * turn * sense), 0};
  };
  const auto accept = [&](const TVec3& p) {
    if (SamePoint2D(p, p0, tolerance)) return line.Side(tangentPoint(p0, 1)) > 0;
    if (SamePoint2D(p, p1, tolerance)) return line.Side(tangentPoint(p1, -1)) > 0;
    return true;
  };
  if (n >= 1 && accept(first)) line.Add(first);
  if (n >= 2 && accept(second)) line.Add(second);
}

void OutlineCrossings(const THatchLineGeometry& line, const std::vector<TOutlinePiece>& pieces) {
  for (const TOutlinePiece& piece : pieces) {
    if (IsArcBulge(piece.bulge)) {
      BulgeArcCrossings(line, piece.p, piece.q, piece.bulge);
    } else {
      line.Segment(piece.p, piece.q);
    }
  }
}

void EllipseCrossings(const THatchLineGeometry& line, const TEntityRecord& entity) {
  const float r1 = entity.rads.x;
  if (!(r1 > 1e-6f)) return;
  TMat4 frame = MakeScale(1, entity.rads.y / r1, 1);
  RotateMatrix(frame, 2, entity.ang3);
  TranslateMatrix(frame, entity.cent.x, entity.cent.y, 0);
  TMat4 inverse;
  if (!InvertMatrix(frame, inverse)) return;
  TVec3 first{}, second{};
  const int n = IntersectLineArc(ZeroVec, r1, entity.ang1, entity.ang2, TransformPoint(line.s, inverse),
                                 TransformPoint(line.d, inverse), false, first, second);
  if (n >= 1) line.Add(TransformPoint(first, frame));
  if (n >= 2) line.Add(TransformPoint(second, frame));
}

// The body of a wall: its two sides and the caps, cut open where openings are and trimmed where
// junctions are, in the wall axis' own coordinates (across, along).
class TWallBodyCrossings {
 public:
  TWallBodyCrossings(const THatchLineGeometry& line, const TWallAxis& axis) : line_(line), axis_(axis) {}

  void Run(const TEntityRecord& wall) {
    TAxisBox box = GetMitredAxisBox(axis_, 0, 0);
    bool startCap = true, endCap = true;
    std::int32_t items = 0;
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      ++items;
      if (item.type != TEntityType::walljunc) return true;
      TrimBoxByJunction(box, item.Kind, item.Bound);
      if (item.Kind == kTeeEnd || item.Kind == kThreeWallFirst || item.Kind == kThreeWallSecond) {
        const TAxisBox own = GetMitredAxisBox(item.Bound, 0, 0);
        TWallBodyCrossings(line_, item.Bound).Side(own.acrossMin, own.startMin, own.endMin);
        ((item.Bound.hinge & kJunctionAtEnd) ? endCap : startCap) = false;
      }
      return true;
    });
    TSide side1{box.acrossMin, box.startMin, box.endMin}, side2{box.acrossMax, box.startMax, box.endMax};
    if (startCap) Cap(side1.across, box.startMin, side2.across, box.startMax);
    if (endCap) Cap(side1.across, box.endMin, side2.across, box.endMax);
    if (items > 0) {
      ForEachWallItem(wall, [&](const TEntityRecord& item) {
        if (item.type == TEntityType::wallOpen) Opening(item, side1, side2);
        return true;
      });
    }
    Side(side1.across, side1.start, side1.end);
    Side(side2.across, side2.start, side2.end);
  }

 private:
  struct TSide {
    float across, start, end;
  };

  TVec3 World(float across, float along) const { return AxisLocalToWorld(axis_, {across, along, 0}); }

  void Cap(float across1, float along1, float across2, float along2) const {
    line_.StrictSegment(World(across1, along1), World(across2, along2));
  }

  void Side(float across, float start, float end) const {
    if (axis_.curved == 0) {
      line_.StrictSegment(World(across, start), World(across, end));
      return;
    }
    const TVec3 centre{axis_.vecx, axis_.vecy, 0};
    const float radius = std::fabs(across);
    if (!(std::fabs(axis_.dis) > 1e-6f)) return;
    const double sweep = (double{end} - start) / axis_.dis;
    if (std::fabs(sweep) >= TwoPi - 1e-6) {
      line_.Circle(centre, radius);
      return;
    }
    // A clockwise axis runs its arcs the other way round: the arc is taken from its end.
    const TVec3 a = World(across, start), b = World(across, end);
    const TVec3& from = axis_.dis < 0 ? b : a;
    const TVec3& to = axis_.dis < 0 ? a : b;
    float startAngle = static_cast<float>(ArcTan2(double{from.y} - centre.y, double{from.x} - centre.x));
    float endAngle = static_cast<float>(ArcTan2(double{to.y} - centre.y, double{to.x} - centre.x));
    NormaliseArcAngles(startAngle, endAngle);
    line_.Arc(centre, radius, startAngle, endAngle);
  }

  // A side runs up to `to` when that lies beyond its start, and starts there afterwards.
  void SideUpTo(TSide& side, float to) const {
    if (to > side.start) {
      Side(side.across, side.start, to);
      side.start = to;
    }
  }

  void Opening(const TEntityRecord& opening, TSide& side1, TSide& side2) const {
    if (opening.Kind < 1 || opening.Kind > 6) return;
    const float back = opening.Bound.back, front = opening.Bound.front;
    const bool recess = opening.Kind >= 4 && std::fabs(double{opening.Bound.width} - opening.Depth) > 1;
    if (!recess) {
      SideUpTo(side1, back);
      SideUpTo(side2, back);
      Cap(side1.across, back, side2.across, back);
      side1.start = side2.start = front;
      Cap(side1.across, front, side2.across, front);
      return;
    }
    // A recess in one face: that face steps in by the depth over the opening's range.
    TSide& side = (opening.Bound.hinge & 1) ? side2 : side1;
    const float inward = (&side == &side2) ? -opening.Depth : opening.Depth;
    const float face = side.across;
    SideUpTo(side, back);
    side.across = face + inward;
    Cap(face, back, side.across, back);
    SideUpTo(side, front);
    Cap(side.across, front, face, front);
    side.across = face;
  }

  const THatchLineGeometry& line_;
  TWallAxis axis_;
};

// The outlines of the boundary's own entity are read once a family; those of the filter's
// entities once a line, into a buffer that keeps its capacity.
struct TOutlineBuffers {
  std::vector<TOutlinePiece> own, scratch;
};
TOutlineBuffers& OutlineBuffers() {
  static TOutlineBuffers buffers;
  return buffers;
}

void EntityCrossings(const THatchLineGeometry& line, const TEntityRecord& entity, THatchState& state,
                     const std::vector<TOutlinePiece>* outline) {
  if (HasOutline(entity)) {
    if (outline == nullptr) {
      CollectOutline(entity, OutlineBuffers().scratch);
      outline = &OutlineBuffers().scratch;
    }
    OutlineCrossings(line, *outline);
    if ((entity.type == TEntityType::polygon || entity.type == TEntityType::slab3d) && state.style == 4 &&
        !state.plane3d && VertexCount(entity) >= 3) {
      state.plane = PolygonPlane(entity.poly, VertexCount(entity));
      state.plane3d = true;
    }
    return;
  }
  switch (entity.type) {
    case TEntityType::line:
    case TEntityType::line3: line.Segment(entity.pt1, entity.pt2); break;
    case TEntityType::circle: line.Circle(entity.Center, entity.Radius); break;
    case TEntityType::arc: line.Arc(entity.Center, entity.Radius, entity.Startang, entity.Endang); break;
    case TEntityType::ellipse: EllipseCrossings(line, entity); break;
    case TEntityType::wall: TWallBodyCrossings(line, entity.Bound).Run(entity); break;
    default: break;
  }
}

// An exploded hatch's dash: a line entity on the state's layer, journalled as created. A failed
// add stops the run; the first line of a pattern carries the header.
void CreateHatchLine(THatchState& state, TDisplayContext& ctx, const TVec3& start, const TVec3& end) {
  TEntityRecord record;
  InitEntityRecord(record, state.plane3d ? TEntityType::line3 : TEntityType::line);
  record.pt1 = start;
  record.pt2 = end;
  if (!AddEntity(record, state.attributes, state.layer)) {
    ctx.breakState = 1;
    return;
  }
  if (state.attachHeaderOnce) {
    TAttributeRecord header = state.headerAttribute;
    if (AddAttribute(header, record.attrHead, record.attrTail)) UpdateEntity(record);
    state.attachHeaderOnce = false;
  }
  JournalEntityCreated(record);
  if (state.draw) DrawEntity(record, 1, true);
}

// --- Spans and dashes ----------------------------------------------------------------------

// The family as the generator runs it: scaled, with the line frame's origin and direction.
struct TFamilyRun {
  double cosTheta = 1, sinTheta = 0;
  double p0x = 0, p0y = 0;  // the family's origin: its first line and its dash grid
  double stagger = 0, spacing = 0;
  double dashes[kHatchDashMax] = {};
  bool pen[kHatchDashMax] = {};
  int dashCount = 0;
  double patternLength = 0;
  double gridShift = 0;  // along the first line: A moved back onto the dash grid
};

class TSpanEmitter {
 public:
  TSpanEmitter(THatchState& state, TDisplayContext& ctx, std::int16_t drawMode, const TMat4& matrix,
               TSegmentCallback segment, const TFamilyRun& run)
      : state_(state), ctx_(ctx), drawMode_(drawMode), matrix_(matrix), segment_(segment), run_(run),
        tolerance_(std::sqrt(double{PointToleranceSq()})) {}

  // The line start S: dash phases along the line are measured from it.
  void SetLineStart(double sx, double sy) { sx_ = sx, sy_ = sy; }

  void Span(const THatchCrossing& from, const THatchCrossing& to) {
    const TVec3 p1{from.x, from.y, 0}, p2{to.x, to.y, 0};
    if (SamePoint2D(p1, p2, static_cast<float>(tolerance_))) return;
    if (run_.dashCount == 0) {
      Dash(p1, p2);
      return;
    }
    const double t1 = Along(p1), t2 = Along(p2);
    const double sense = t2 >= t1 ? 1 : -1;  // crossings come ordered along the direction
    const double length = std::fabs(t2 - t1);
    if (length / run_.patternLength * run_.dashCount > kMaxDashStepsPerLine) return;
    // Measured from P1 towards P2: q is where the current dash ends.
    double q = (std::nearbyint(t1 / run_.patternLength - 1) * run_.patternLength - t1) * sense;
    int i = -1;
    int guard = 2 * run_.dashCount + 1;  // from at most 1.5 patterns before P1 to P1
    while (q < -tolerance_ && guard-- > 0) {
      i = (i + 1) % run_.dashCount;
      q += run_.dashes[i];
    }
    if (i < 0 || q < -tolerance_) return;
    if (q > length + tolerance_) {
      if (run_.pen[i]) Dash(p1, p2);
      return;
    }
    if (run_.pen[i]) DashAlong(p1, p2, length, 0, q);
    const double steps = std::ceil(length / run_.patternLength + 1) * run_.dashCount;
    for (double n = 0; n < steps && ctx_.breakState == kBreakNone; ++n) {
      i = (i + 1) % run_.dashCount;
      const double t = q + run_.dashes[i];
      if (run_.pen[i]) DashAlong(p1, p2, length, q, t);
      if (t > length + tolerance_) return;
      q = t;
    }
  }

 private:
  double Along(const TVec3& p) const {
    return (double{p.x} - sx_) * run_.cosTheta + (double{p.y} - sy_) * run_.sinTheta;
  }
  // The piece of the span from distance a to b from P1, cut to the span; nothing when none is left.
  void DashAlong(const TVec3& p1, const TVec3& p2, double length, double a, double b) {
    a = std::max(a, 0.0);
    b = std::min(b, length);
    if (!(b > a)) return;
    Dash(a == 0 ? p1 : PointAt(p1, p2, a, length), b == length ? p2 : PointAt(p1, p2, b, length));
  }
  static TVec3 PointAt(const TVec3& p1, const TVec3& p2, double distance, double length) {
    const double f = length > 0 ? distance / length : 0;
    return {static_cast<float>(p1.x + f * (double{p2.x} - p1.x)), static_cast<float>(p1.y + f * (double{p2.y} - p1.y)),
            0};
  }

  void Dash(const TVec3& p, const TVec3& q) {
    if (ctx_.breakState != kBreakNone) return;
    // A dash that ends where it starts (a span that begins exactly at a dash's end) draws nothing.
    if (p.x == q.x && p.y == q.y) return;
    TVec3 start{p.x, p.y, state_.zStart}, end{q.x, q.y, state_.zEnd};
    if (state_.create) {
      CreateHatchLine(state_, ctx_, start, end);
    } else if (state_.draw && segment_ != nullptr) {
      start.z = end.z = state_.boxMin.z;
      bool placed = true;
      if (state_.plane3d) {
        const TVec3 up{0, 0, 1};
        placed = IntersectLinePlane(state_.plane, start, up) && IntersectLinePlane(state_.plane, end, up);
      }
      if (placed) segment_(ctx_, start, end, drawMode_, state_.attributes, matrix_);
    }
    PollUserBreak(ctx_);
  }

  THatchState& state_;
  TDisplayContext& ctx_;
  std::int16_t drawMode_;
  const TMat4& matrix_;
  TSegmentCallback segment_;
  const TFamilyRun& run_;
  double tolerance_;
  double sx_ = 0, sy_ = 0;
};

void PairCrossings(const std::vector<THatchCrossing>& crossings, std::int16_t style, TSpanEmitter& emitter,
                   const TDisplayContext& ctx) {
  const std::size_t n = crossings.size();
  switch (style) {
    case 2:
      if (n >= 4) {
        emitter.Span(crossings[0], crossings[1]);
        emitter.Span(crossings[n - 2], crossings[n - 1]);
      } else if (n >= 2) {
        emitter.Span(crossings[0], crossings[n - 1]);
      }
      break;
    case 3:
      if (n >= 2) emitter.Span(crossings[0], crossings[n - 1]);
      break;
    default:
      for (std::size_t i = 0; i + 1 < n && ctx.breakState == kBreakNone; i += 2) {
        emitter.Span(crossings[i], crossings[i + 1]);
      }
      break;
  }
}

// The box corners A (where line indices start), B (where they end) and C (the reference for the
// order of crossings) by the quadrant of theta.
void BoxCorners(double theta, const TVec3& lo, const TVec3& hi, TVec3& a, TVec3& b, TVec3& c) {
  if (theta < HalfPi) {
    a = {lo.x, hi.y, 0}, b = {hi.x, lo.y, 0}, c = {lo.x, lo.y, 0};
  } else if (theta < Pi) {
    a = {lo.x, lo.y, 0}, b = {hi.x, hi.y, 0}, c = {hi.x, lo.y, 0};
  } else if (theta < ThreeHalfPi) {
    a = {hi.x, lo.y, 0}, b = {lo.x, hi.y, 0}, c = {hi.x, hi.y, 0};
  } else {
    a = {hi.x, hi.y, 0}, b = {lo.x, lo.y, 0}, c = {lo.x, hi.y, 0};
  }
}

// The family scaled and placed; false when its values leave nothing sane to draw.
bool PrepareFamily(THatchState& state, TFamilyRun& run, double& theta) {
  const THatchLine& family = state.family.line;
  const double scale = state.headerScale;
  if (!Finite(scale) || !Finite(state.headerAngle) || !FiniteVec(state.headerOrigin) || !Finite(family.angle) ||
      !FiniteVec(family.origin) || !FiniteVec(family.offset) || !FiniteVec(state.boxMin) || !FiniteVec(state.boxMax)) {
    return false;
  }
  const double ox = double{family.origin.x} * scale, oy = double{family.origin.y} * scale;
  run.stagger = double{family.offset.x} * scale;
  run.spacing = double{family.offset.y} * scale;
  run.dashCount = (family.dashCount >= 0 && family.dashCount <= kHatchDashMax) ? family.dashCount : 0;
  run.patternLength = 0;
  for (int i = 0; i < run.dashCount; ++i) {
    run.dashes[i] = std::fabs(double{family.dashes[static_cast<std::size_t>(i)]}) * scale;
    run.pen[i] = family.pen[static_cast<std::size_t>(i)] != 0;
    run.patternLength += run.dashes[i];
  }
  if (!Finite(run.patternLength) || !Finite(run.spacing) || !Finite(run.stagger)) return false;
  if (!(std::fabs(run.spacing) >= kNoSpacing)) return false;
  // A dashed family whose dashes add up to nothing has no dash to take.
  if (run.dashCount > 0 && !(run.patternLength > kNoSpacing)) return false;
  state.patternLength = static_cast<float>(run.patternLength);
  for (int i = 0; i < kHatchDashMax; ++i) state.dashVectors[static_cast<std::size_t>(i)] = ZeroVec;

  const double ha = state.headerAngle;
  run.p0x = ox * std::cos(ha) - oy * std::sin(ha) + state.headerOrigin.x;
  run.p0y = ox * std::sin(ha) + oy * std::cos(ha) + state.headerOrigin.y;
  theta = std::fmod(ha + double{family.angle}, TwoPi);
  if (theta < 0) theta += TwoPi;
  if (!(theta < TwoPi)) theta = 0;
  run.cosTheta = std::cos(theta);
  run.sinTheta = std::sin(theta);
  for (int i = 0; i < run.dashCount; ++i) {
    state.dashVectors[static_cast<std::size_t>(i)] =
        TVec3{static_cast<float>(run.dashes[i] * run.cosTheta), static_cast<float>(run.dashes[i] * run.sinTheta), 0};
  }
  // The line frame about P0 (x along the lines), kept with the state for the callers.
  state.inverse = MakeRotation(2, static_cast<float>(theta));
  TranslateMatrix(state.inverse, static_cast<float>(run.p0x), static_cast<float>(run.p0y), 0);
  if (!InvertMatrix(state.inverse, state.forward)) SetIdentity(state.forward);
  return true;
}

}  // namespace

void GenerateHatchFamily(TEntityFilter& filter, THatchState& state, TDisplayContext& ctx, std::int16_t drawMode,
                         const TMat4& matrix, TSegmentCallback segment, TMarkerCallback /*marker*/) {
  TFamilyRun run;
  double theta = 0;
  if (!PrepareFamily(state, run, theta)) return;
  TVec3 a{}, b{}, c{};
  BoxCorners(theta, state.boxMin, state.boxMax, a, b, c);
  // Line indices: the corners' distances across the lines in spacings.
  const auto across = [&](const TVec3& p) {
    return (-(double{p.x} - run.p0x) * run.sinTheta + (double{p.y} - run.p0y) * run.cosTheta) / run.spacing;
  };
  const double fa = std::nearbyint(across(a)), fb = std::nearbyint(across(b));
  // An index beyond 2^53 has no neighbour one below it: the walk down the lines would never move.
  if (!Finite(fa) || !Finite(fb) || std::fabs(fa) > kMaxLineIndex || std::fabs(fb) > kMaxLineIndex ||
      fa - fb >= kMaxHatchLines)
    return;
  const double diagonal = std::hypot(double{state.boxMax.x} - state.boxMin.x, double{state.boxMax.y} - state.boxMin.y);
  const double stepsPerLine = run.dashCount > 0 ? diagonal / run.patternLength * run.dashCount : 1;
  if (!Finite(stepsPerLine) || (fa - fb + 1) * (stepsPerLine + 1) > kMaxHatchSteps) return;
  const double alongA = (double{a.x} - run.p0x) * run.cosTheta + (double{a.y} - run.p0y) * run.sinTheta;
  double startAlong = alongA;
  if (run.dashCount > 0) startAlong = std::nearbyint(alongA / run.patternLength - 1) * run.patternLength;
  if (!Finite(startAlong)) return;

  std::vector<THatchCrossing>& crossings = CrossingBuffer();
  THatchLineGeometry line;
  line.ux = run.cosTheta;
  line.uy = run.sinTheta;
  line.tolerance = std::sqrt(double{PointToleranceSq()});
  line.corner = c;
  line.out = &crossings;
  const double reach = 2000.0 * GeometryState().WorldPixelSize;
  TSpanEmitter emitter(state, ctx, drawMode, matrix, segment, run);
  const std::vector<TOutlinePiece>* ownOutline = nullptr;
  if (state.useEntity && HasOutline(state.entity)) {
    CollectOutline(state.entity, OutlineBuffers().own);
    ownOutline = &OutlineBuffers().own;
  }

  for (double k = fa; k >= fb && ctx.breakState == kBreakNone; --k) {
    // The line of index k starts k staggers along from the family's dash grid.
    const double x = startAlong + k * run.stagger, y = k * run.spacing;
    line.sx = run.p0x + x * run.cosTheta - y * run.sinTheta;
    line.sy = run.p0y + x * run.sinTheta + y * run.cosTheta;
    line.s = {static_cast<float>(line.sx), static_cast<float>(line.sy), 0};
    line.d = {static_cast<float>(line.sx + reach * run.cosTheta), static_cast<float>(line.sy + reach * run.sinTheta),
              0};
    crossings.clear();
    if (state.useEntity) {
      EntityCrossings(line, state.entity, state, ownOutline);
    } else {
      TEntityFilter walk = filter;
      TEntityRecord r;
      for (TEntityAddress at = FirstFilteredEntity(walk); ReadEntity(r, at); at = NextFilteredEntity(r, walk)) {
        EntityCrossings(line, r, state, nullptr);
        if (PollUserBreak(ctx)) break;
      }
    }
    if (state.useEntity) PollUserBreak(ctx);
    if (ctx.breakState != kBreakNone) break;
    std::sort(crossings.begin(), crossings.end(),
              [](const THatchCrossing& l, const THatchCrossing& r) { return l.distanceSq < r.distanceSq; });
    emitter.SetLineStart(line.sx, line.sy);
    PairCrossings(crossings, state.style, emitter, ctx);
  }
}

}  // namespace kv

// --- Entry points ------------------------------------------------------------------------------

namespace kv {

void HatchEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t drawMode, const TMat4& matrix,
                 TSegmentCallback segment, TMarkerCallback marker) {
  TAttributeRecord headerAttribute;
  if (!ReadHatchHeaderAttribute(entity, headerAttribute)) return;
  THatchHeader header;
  ReadHatchHeader(headerAttribute, header);
  // An entity's own hatch is always drawn with the even-odd rule, whatever style made it.
  THatchState state;
  state.style = 4;
  state.attachHeaderOnce = false;
  EntityExtents(entity, state.boxMin, state.boxMax);
  SetNilAddress(state.layer);
  GetDrawAttributes(ctx, entity, state.attributes);
  if (header.colour != 0) state.attributes.color = header.colour;
  state.headerOrigin = header.origin;
  state.headerAngle = header.angle;
  state.headerScale = header.scale;
  state.outline = header.outline != 0;
  state.zStart = state.boxMin.z;
  state.zEnd = state.boxMax.z;
  state.draw = true;
  state.useEntity = true;
  state.entity = entity;
  TEntityFilter none;
  InitEntityFilter(none);
  TRecordStore& store = RecordStoreOf(entity);
  // Each family lies further along the chain than the one before; a damaged chain that runs round
  // ends at the store's bound.
  const std::int32_t limit = PathWalkLimit(store);
  TAttributeRecord family;
  TEntityAddress at = NextAttribute(headerAttribute);
  for (std::int32_t n = 0; n < limit && !IsNilAddress(at) && FindHatchLineAttribute(store, at, family); ++n) {
    ReadHatchLine(family, state.family.line);
    GenerateHatchFamily(none, state, ctx, drawMode, matrix, segment, marker);
    if (ctx.breakState != kBreakNone) return;
    at = NextAttribute(family);
  }
}

void HatchWithPatternLine(const THatchRun& run) {
  if (run.family == nullptr || run.filter == nullptr || run.breakWord == nullptr) return;
  THatchFamily& family = *run.family;
  THatchState state;
  if (family.headerPending) {
    THatchHeader header;
    InitHatchHeader(header);
    SetHatchHeaderName(header, HatchPatternName());
    header.style = run.style;
    header.angle = run.angle;
    header.origin = run.origin;
    header.scale = run.scale;
    header.outline = run.outline ? 1 : 0;
    header.colour = run.colour;
    WriteHatchHeaderAttribute(state.headerAttribute, header, true);
  }
  state.draw = run.draw;
  state.boxMin = run.boxMin;
  state.boxMax = run.boxMax;
  state.layer = run.layer;
  state.style = run.style;
  state.attributes = run.attributes;
  state.headerOrigin = run.origin;
  state.headerAngle = run.angle;
  state.headerScale = run.scale;
  state.zStart = run.zStart;
  state.zEnd = run.zEnd;
  state.outline = run.outline;
  state.family = family;
  state.useEntity = false;
  if (run.style == 4) {
    state.create = false;
    state.attachHeaderOnce = false;
    AttachHatchToEntities(*run.filter, state, run.checkBreak, *run.breakWord);
  } else {
    TDisplayContext ctx;
    InitScreenDisplayContext(ctx);
    ctx.checkBreak = run.checkBreak ? 1 : 0;
    ctx.breakState = *run.breakWord;
    state.create = true;
    state.attachHeaderOnce = family.headerPending;
    TMat4 identity;
    SetIdentity(identity);
    GenerateHatchFamily(*run.filter, state, ctx, 1, identity, DrawStyledSegment, DrawViewMarker);
    *run.breakWord = ctx.breakState;
  }
  family.headerPending = false;
}

void AttachHatchToEntities(TEntityFilter& filter, THatchState& state, bool checkBreak, std::int16_t& breakWord) {
  TEntityFilter walk = filter;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(walk); breakWord == kBreakNone && ReadEntity(r, at);
       at = NextFilteredEntity(r, walk)) {
    if (!IsHatchableType(r)) continue;
    TEntityRecord entity = r;
    if (state.family.headerPending) {
      RemoveHatch(entity, false);
      if (!ReadEntity(entity, r.addr)) continue;
      // Without its outline the entity's boundary goes from the screen; its hatch comes back
      // when the caller draws it.
      if (!state.outline) DrawEntity(entity, 0, true);
      TAttributeRecord header = state.headerAttribute;
      if (!AddAttribute(header, entity.attrHead, entity.attrTail)) {
        breakWord = 1;
        return;
      }
      entity.hatched = true;
      UpdateEntity(entity);
    }
    TAttributeRecord line;
    WriteHatchLineAttribute(line, state.family.line, true);
    if (!AddAttribute(line, entity.attrHead, entity.attrTail)) {
      breakWord = 1;
      return;
    }
    UpdateEntity(entity);
    if (checkBreak && breakWord == kBreakNone) breakWord = static_cast<std::int16_t>(BreakPort().CheckBreak());
  }
}

}  // namespace kv
