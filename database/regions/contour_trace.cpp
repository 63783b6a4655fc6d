/*
 * Traces the closed outline round a point through drawing entities. Entities are first flattened
 * into line and arc elements. Short rays from the point find the nearest element; the walk then
 * follows it to the nearest junction ahead, takes the sharpest right turn there, and repeats until
 * it is back at its first junction. The steps share one trace state: each leaves the junction,
 * next element and approach point that its successor reads. Vertices go into a path chain as the
 * walk proceeds; a closed result passes to the caller, while a chain from a failed walk is freed.
 */
#include "database/regions/contour_trace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/walls.h"
#include "database/access/entity_access.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/regions/region_entities.h"
#include "database/records/entity_record.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/segment_chains.h"
#include "database/store/record_store.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Below this in magnitude, two turn angles of a line step are one turn.
constexpr float kTraceLineTie = 0.0001f;
// The same when the turns are measured at a junction on an arc.
constexpr float kTraceArcTie = 0.001f;
// A turn angle no candidate reaches: the running minimum starts here.
constexpr float kTraceNoTurn = 100.0f;
// Where the start search begins to scale its shift with the coordinates.
constexpr double kTraceLargeCoordinate = 1e6;
// The walk gives up a result after this many steps.
constexpr int kTraceMaxResultSteps = 5000;

// The setting is stored squared, while the walk compares plain distances and coordinate
// differences, hence the root.
float TraceTolerance() { return static_cast<float>(std::sqrt(double{PointToleranceSq()})); }

// Positive when v lies counter-clockwise of u: (1,0) with (0,1) gives 1. The walk's left and right
// decisions on lines rest on this sign, so swapping the arguments turns them round.
double TraceCross2D(const TVec3& u, const TVec3& v) { return double{u.x} * v.y - double{u.y} * v.x; }
double TraceDot2D(const TVec3& u, const TVec3& v) { return double{u.x} * v.x + double{u.y} * v.y; }
TVec3 TraceSub(const TVec3& p, const TVec3& q) { return {p.x - q.x, p.y - q.y, 0}; }
double TraceDistance(const TVec3& p, const TVec3& q) {
  return std::hypot(double{p.x} - q.x, double{p.y} - q.y);
}
// p + f (q - p).
TVec3 TraceLerp(const TVec3& p, const TVec3& q, double f) {
  return {static_cast<float>(p.x + f * (double{q.x} - p.x)), static_cast<float>(p.y + f * (double{q.y} - p.y)), 0};
}

// Compares per axis, so the tolerance is a square and not a circle: points 0.9 t apart in both x
// and y count as the same though they are about 1.27 t apart.
bool SameWithinTol(const TVec3& p, const TVec3& q, float t) {
  return std::fabs(double{p.x} - q.x) < t && std::fabs(double{p.y} - q.y) < t;
}

// A point exactly on the circle counts as inside.
bool InsideCircle(const TVec3& p, const TTraceElement& arc) {
  const double dx = double{p.x} - arc.centre.x, dy = double{p.y} - arc.centre.y;
  return double{arc.radius} * arc.radius >= dx * dx + dy * dy;
}

bool OnCircle(const TVec3& p, const TTraceElement& arc, float t) {
  return std::fabs(TraceDistance(p, arc.centre) - arc.radius) < t;
}

double Angle0To2Pi(double dx, double dy) {
  double a = std::atan2(dy, dx);
  if (a < 0) a += 2 * std::numbers::pi;
  // A tiny negative angle such as -1e-17 rounds to a full turn when 2 pi is added; this brings it
  // back to 0 so that the range stays half open.
  if (a >= 2 * std::numbers::pi) a -= 2 * std::numbers::pi;
  return a;
}

// Both angles brought into [0, 2pi]; equal when they differ by less than 0.0001, or by a full turn
// within it.
bool AnglesEqual(double a, double b) {
  const double turn = 2 * std::numbers::pi;
  for (double* x : {&a, &b}) {
    while (*x < 0) *x += turn;
    while (*x > turn) *x -= turn;
  }
  const double d = std::fabs(a - b);
  // The second test joins the two sides of the zero direction: 0.00002 and 6.28317 differ by
  // 6.28315, which is within 0.0001 of a full turn.
  return d < 0.0001 || std::fabs(d - turn) < 0.0001;
}

// Recognises a duplicate drawn on top of an element, lines also when drawn the other way round.
// The steps skip such copies, which would otherwise offer junctions leading back over the same
// piece.
bool SameElement(const TTraceElement& a, const TTraceElement& b, float t) {
  if (a.kind != b.kind) return false;
  if (a.kind == TTraceKind::line) {
    return (SameWithinTol(a.start, b.start, t) && SameWithinTol(a.end, b.end, t)) ||
           (SameWithinTol(a.start, b.end, t) && SameWithinTol(a.end, b.start, t));
  }
  return SameWithinTol(a.centre, b.centre, t) && std::fabs(double{a.radius} - b.radius) < t &&
         AnglesEqual(a.startAngle, b.startAngle) && AnglesEqual(a.endAngle, b.endAngle);
}

// The direction of p from the centre in [0, 2pi), a full turn higher when it lies below the
// reference by more than 0.001: angles on an arc then grow from its start angle on.
double AngleFromCentre(const TVec3& p, const TVec3& centre, double reference) {
  double a = Angle0To2Pi(double{p.x} - centre.x, double{p.y} - centre.y);
  // On an arc starting at pi, a point in direction 0 becomes 2 pi and so lies after the start. The
  // slack keeps a point that rounding puts 0.0005 before a start angle of 1 at 0.9995, rather than
  // lifting it to about 7.28, past the whole arc.
  if (a < reference - 0.001) a += 2 * std::numbers::pi;
  return a;
}

// v scaled to length t; zero for a zero v.
TVec3 ScaleToTolerance(const TVec3& v, float t) {
  const double length = std::hypot(double{v.x}, double{v.y});
  if (length == 0) return {0, 0, 0};
  return {static_cast<float>(v.x * t / length), static_cast<float>(v.y * t / length), 0};
}

TVec3 ArcPointAt(const TTraceElement& arc, double angle) {
  return {static_cast<float>(arc.centre.x + double{arc.radius} * std::cos(angle)),
          static_cast<float>(arc.centre.y + double{arc.radius} * std::sin(angle)), 0};
}

// The angular tolerance on an arc of radius r.
double ArcAngleTolerance(float r, float t) { return r <= 0 ? 0.0 : std::max(double{t} / r, 0.0001); }

// ---- Elements ----

class TTraceCollector {
 public:
  // The tolerance is the length below which lines are dropped; arcs are tested for a positive
  // radius alone.
  explicit TTraceCollector(float t) : t_(t) {}

  void Line(const TVec3& a, const TVec3& b) {
    // A line shorter than the tolerance has no direction to walk.
    if (TraceDistance(a, b) < t_) return;
    TTraceElement e;
    e.kind = TTraceKind::line;
    e.start = {a.x, a.y, 0};
    e.end = {b.x, b.y, 0};
    elements.push_back(e);
  }
  void Arc(const TVec3& centre, float radius, float start, float end) {
    // Written as a negation so that a radius that is not a number is refused along with zero and
    // negative ones.
    if (!(radius > 0)) return;
    NormaliseArcAngles(start, end);
    // An arc sweeping a full turn has its two ends in one place, where the walk could not tell
    // start from end; it is split like a circle.
    if (std::fabs((double{end} - start) - 2 * std::numbers::pi) < 1e-5) {
      Circle(centre, radius);
      return;
    }
    AddArc(centre, radius, start, end);
  }
  // Two half arcs give a circle distinct end points, at (r,0) and (-r,0) from the centre. The
  // halves are joined again during the walk by the end-to-end test in StepAlongArc.
  void Circle(const TVec3& centre, float radius) {
    if (!(radius > 0)) return;
    AddArc(centre, radius, 0, Pi);
    AddArc(centre, radius, Pi, TwoPi);
  }

  std::vector<TTraceElement> elements;

 private:
  void AddArc(const TVec3& centre, float radius, float start, float end) {
    TTraceElement e;
    e.kind = TTraceKind::arc;
    e.centre = {centre.x, centre.y, 0};
    e.radius = radius;
    e.startAngle = start;
    e.endAngle = end;
    // The end points are derived from the angles, so the two agree to rounding; the junction tests
    // use the points and the sweep tests the angles.
    e.start = ArcPointAt(e, start);
    e.end = ArcPointAt(e, end);
    elements.push_back(e);
  }

  float t_;
};

void CollectPolygonEdges(TTraceCollector& out, const TEntityRecord& r) {
  // The count is held to the size of the vertex array. The modulo supplies the closing edge: with
  // 4 vertices, edge 3 runs from vertex 3 to vertex 0. With a count of 0 the loop body, and so the
  // modulo, is not reached.
  const int n = std::min<int>(r.npnts, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) out.Line(r.poly[i], r.poly[(i + 1) % n]);
}

// Feeds the polyline's own path first and then its sub-contours, one path per round of the loop.
void CollectPolylineSegments(TTraceCollector& out, const TEntityRecord& r, TRecordStore& store) {
  TEntityAddress address = r.addr, pathHead, pathTail;
  bool own = true;
  while (NextContourPath(r, address, pathHead, pathTail)) {
    // Sub-contours are closed outlines whatever the owner's flag says.
    const bool closed = own ? r.pclos : true;
    own = false;
    WalkPath(store, pathHead, [&](const TPathCursor& c) {
      // The last vertex carries the segment back to the first, which an open path does not have.
      // Returning true keeps the path walk going.
      if (c.last && !closed) return true;
      TArcOfBulge arc;
      if (IsArcSegment(c) && ArcFromBulge(c.pnt, c.nextPnt, c.bulge, arc)) {
        // A clockwise segment is the counter-clockwise arc from its end to its start.
        if (arc.ccw) {
          out.Arc(arc.centre, arc.radius, arc.startAngle, arc.endAngle);
        } else {
          // The collector takes arcs as counter-clockwise sweeps, so the sense of the segment is
          // lost here; the walk finds its own direction on each arc.
          out.Arc(arc.centre, arc.radius, arc.endAngle, arc.startAngle);
        }
      } else {
        out.Line(c.pnt, c.nextPnt);
      }
      return true;
    });
    if (IsNilAddress(address)) break;
  }
}

void CollectWallOutline(TTraceCollector& out, const TEntityRecord& wall) {
  TWallOutlineIterator iterator;
  WallServicesPort().BeginWallOutline(wall, iterator);
  TEntityRecord piece;
  // The walls promise an end; the bound only keeps a faulty outline from holding the trace.
  for (int i = 0; i < 10000 && WallServicesPort().NextWallBoxSegment(wall, iterator, piece); ++i) {
    switch (piece.type) {
      case TEntityType::line: out.Line(piece.pt1, piece.pt2); break;
      case TEntityType::arc: out.Arc(piece.Center, piece.Radius, piece.Startang, piece.Endang); break;
      case TEntityType::circle: out.Circle(piece.Center, piece.Radius); break;
      default: break;
    }
  }
}

// Entity types without a case here add no elements, so the trace passes through them as if they
// were absent. Holes of polygons and slabs count as boundaries just like outer edges.
void CollectEntity(TTraceCollector& out, const TEntityRecord& r, TRecordStore& store) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3: out.Line(r.pt1, r.pt2); break;
    case TEntityType::arc: out.Arc(r.Center, r.Radius, r.Startang, r.Endang); break;
    case TEntityType::circle: out.Circle(r.Center, r.Radius); break;
    case TEntityType::polygon:
    case TEntityType::slab3d:
      CollectPolygonEdges(out, r);
      ForEachHole(store, r.firstHole, [&](const TEntityRecord& hole) {
        CollectPolygonEdges(out, hole);
        return true;
      });
      break;
    case TEntityType::polyline: CollectPolylineSegments(out, r, store); break;
    case TEntityType::wall: CollectWallOutline(out, r); break;
    default: break;
  }
}

// ---- The walk ----

class TTraceWalk {
 public:
  // Keeps references to the trace and the elements, so both must outlive the walk, and the element
  // vector must not change meanwhile because elements are addressed by index.
  TTraceWalk(TContourTrace& trace, const std::vector<TTraceElement>& elements)
      : s_(trace), e_(elements), t_(TraceTolerance()), base_(DrawingSettings().DefaultBase()) {}

  std::int16_t Run(const TVec3& point);

 private:
  bool FindStartElement(const TVec3& point, TVec3& startPoint);
  void ConsiderRayHit(int index, const TVec3& hit, bool line, float rank, TVec3& best, int& bestIndex,
                      float& bestRank) const;
  int LineHits(const TVec3& p, const TVec3& q, const TTraceElement& c, TVec3& hit) const;
  bool StepAlongLine(bool first);
  void EvaluateLineCandidate(int index, const TVec3& hit);
  bool StepAlongArc(bool first);
  void EvaluateArcCandidate(int index, const TVec3& hit, double hitAngle);
  void TurnAngle(const TTraceElement& c, const TVec3& hit, double g, double offset, float margin);
  bool Choose(int index, float tie);
  void SetEndJunction();
  bool ClosingTest();
  bool AppendFirstVertex(const TVec3& point);
  bool AppendLineVertex(const TVec3& point);
  bool AppendArcVertex(const TVec3& point, double fromAngle, double toAngle);
  bool CompleteTail(const TEntityRecord* arc);
  bool RemoveFirstVertex();
  bool RemoveLastVertex();
  bool RemoveSpikes();
  void ShowProgress() const;

  TContourTrace& s_;
  const std::vector<TTraceElement>& e_;
  const float t_;
  const float base_;
  bool storeFailed_ = false;
};

// Where the segment p-q meets the candidate line: their crossing, else a collinear touch at one of
// p and q (the candidate going on beyond it). 1 with the hit, or 0.
int TTraceWalk::LineHits(const TVec3& p, const TVec3& q, const TTraceElement& c, TVec3& hit) const {
  if (IntersectSegments(p, q, c.start, c.end, hit)) {
    hit.z = 0;
    return 1;
  }
  // Tells a continuation from an overlap. For a segment from (0,0) to (10,0), a candidate from
  // (10,0) to (15,0) points the same way and touches at the end; one from (10,0) to (5,0) runs
  // back over the segment and is no junction.
  const double along = TraceDot2D(TraceSub(c.end, c.start), TraceSub(q, p));
  if ((SameWithinTol(c.start, p, t_) && along < 0) || (SameWithinTol(c.start, q, t_) && along > 0)) {
    hit = c.start;
    return 1;
  }
  if ((SameWithinTol(c.end, p, t_) && along > 0) || (SameWithinTol(c.end, q, t_) && along < 0)) {
    hit = c.end;
    return 1;
  }
  return 0;
}

// Keeps the hit nearest to the ray origin. Lines hit within the tolerance of the best distance so
// far are decided by rank instead, so of several lines meeting at a corner the one with more
// length to walk is taken.
void TTraceWalk::ConsiderRayHit(int index, const TVec3& hit, bool line, float rank, TVec3& best, int& bestIndex,
                                float& bestRank) const {
  const double e = TraceDistance(hit, s_.rayOrigin), f = TraceDistance(best, s_.rayOrigin);
  bool replace;
  if (!line || std::fabs(e - f) >= t_) {
    replace = e < f;
  } else {
    replace = rank > bestRank;
  }
  if (!replace) return;
  best = hit;
  bestIndex = index;
  bestRank = rank;
}

// Sends rays right, left, up and down and keeps the nearest hit. Returns false when nothing lies
// within reach, and otherwise leaves the index in firstElement and a start point just short of the
// element.
bool TTraceWalk::FindStartElement(const TVec3& point, TVec3& startPoint) {
  double shift = t_;
  if (std::fabs(point.x) > kTraceLargeCoordinate || std::fabs(point.y) > kTraceLargeCoordinate) {
    // The tolerance would vanish in the coordinates' rounding; never below it all the same.
    shift = std::max(shift, std::fabs(double{point.x} + point.y) / kTraceLargeCoordinate);
  }
  // The rays start a little off the given point, so a point placed exactly on an element does not
  // begin on it. At (3e6, 1e6) the shift is 4 if the tolerance is smaller, and the origin moves by
  // 8 in x and in y.
  const TVec3 origin{static_cast<float>(point.x + 2 * shift), static_cast<float>(point.y + 2 * shift), 0};
  s_.rayOrigin = origin;
  const float reach = 2000 * GeometryState().WorldPixelSize;
  const TVec3 rayEnds[4] = {{origin.x + reach, origin.y, 0},
                            {origin.x - reach, origin.y, 0},
                            {origin.x, origin.y + reach, 0},
                            {origin.x, origin.y - reach, 0}};
  // A ray end serves as the initial best, so a hit has to beat the full reach before it counts.
  TVec3 best = rayEnds[0];
  int bestIndex = -1;
  float bestRank = 0;
  for (int i = 0; i < static_cast<int>(e_.size()); ++i) {
    const TTraceElement& c = e_[i];
    for (const TVec3& rayEnd : rayEnds) {
      TVec3 hits[2];
      if (c.kind == TTraceKind::line) {
        if (LineHits(origin, rayEnd, c, hits[0]) == 0) continue;
        const TVec3& hit = hits[0];
        // The rank is the length of line to the right of the ray, the way the walk will set off.
        // With the origin at (0,0), a hit at (1,0) and the line's end at (1,-3), the cross product
        // is 3 and the rank is the distance to the end, 3.
        const float rank = static_cast<float>(TraceCross2D(TraceSub(origin, hit), TraceSub(c.end, hit)) >= 0
                                                  ? TraceDistance(c.end, hit)
                                                  : TraceDistance(c.start, hit));
        // The ray meets the very end of the line and nothing of it lies on the right, so there is
        // no piece to walk.
        if (rank == 0) continue;
        ConsiderRayHit(i, hit, true, rank, best, bestIndex, bestRank);
      } else {
        const int n = IntersectLineArc(c.centre, c.radius, c.startAngle, c.endAngle, origin, rayEnd, true, hits[0],
                                       hits[1]);
        for (int k = 0; k < n; ++k) {
          hits[k].z = 0;
          ConsiderRayHit(i, hits[k], false, 0, best, bestIndex, bestRank);
        }
      }
    }
  }
  if (bestIndex < 0) return false;
  // Stepping back by the tolerance keeps the start point on the origin's side of the element. The
  // first step reads its direction from that side: the approach to a line, or inside or outside
  // for an arc.
  const TVec3 back = ScaleToTolerance(TraceSub(best, origin), t_);
  startPoint = {best.x - back.x, best.y - back.y, 0};
  s_.firstElement = bestIndex;
  return true;
}

// The turn onto the candidate at the hit, g being the direction back along the way the walk came:
// a running minimum over the candidates of one junction (near ties go to the later direction). The
// smallest is the sharpest right turn.
void TTraceWalk::TurnAngle(const TTraceElement& c, const TVec3& hit, double g, double offset, float margin) {
  // Angles count counter-clockwise from g. Walking east, g is pi: a branch to the south at 3 pi /
  // 2 scores pi / 2, straight on scores pi, and a branch to the north, lifted by a full turn,
  // scores 3 pi / 2. The southern one wins.
  const double turn = 2 * std::numbers::pi;
  double h = kTraceNoTurn, l = kTraceNoTurn;
  float rankH = 0, rankL = 0;
  if (c.kind == TTraceKind::line) {
    // A line has up to two ways out of the hit. One whose end lies at the hit has no length that
    // way, so it keeps the unreachable value.
    if (!SameWithinTol(c.start, hit, t_)) h = Angle0To2Pi(double{c.start.x} - hit.x, double{c.start.y} - hit.y);
    if (!SameWithinTol(c.end, hit, t_)) l = Angle0To2Pi(double{c.end.x} - hit.x, double{c.end.y} - hit.y);
    rankH = static_cast<float>(TraceDistance(c.start, hit));
    rankL = static_cast<float>(TraceDistance(c.end, hit));
  } else {
    const double v = AngleFromCentre(hit, c.centre, c.startAngle);
    // Directions along an arc are measured to points slightly ahead and behind, each used when it
    // still lies within the sweep. At an end of the arc one of them therefore drops out.
    if (AngleInSweep(static_cast<float>(v + offset), c.startAngle, c.endAngle)) {
      const TVec3 q = ArcPointAt(c, v + offset);
      h = Angle0To2Pi(double{q.x} - hit.x, double{q.y} - hit.y);
    }
    if (AngleInSweep(static_cast<float>(v - offset), c.startAngle, c.endAngle)) {
      const TVec3 q = ArcPointAt(c, v - offset);
      l = Angle0To2Pi(double{q.x} - hit.x, double{q.y} - hit.y);
    }
  }
  if (h < g) h += turn;
  if (l < g) l += turn;
  // A candidate that misses the running minimum leaves the turn unchanged and the rank at 0.
  // Choose then sees a tie but refuses it, since the best rank is not below 0.
  s_.rank = 0;
  if (h - g < s_.turn + margin) {
    s_.turn = static_cast<float>(h - g);
    s_.rank = rankH;
  }
  if (l - g < s_.turn + margin) {
    s_.turn = static_cast<float>(l - g);
    s_.rank = rankL;
  }
}

// A candidate that turns more sharply than the best so far wins; between lines turning alike the
// one reaching further from the junction does.
bool TTraceWalk::Choose(int index, float tie) {
  const TTraceElement& c = e_[index];
  // An arc has to turn more sharply by more than the tie; length does not help it, as its rank is
  // 0. A line that ties with a chosen arc can still replace it by having a positive rank.
  if (std::fabs(double{s_.turn} - s_.bestTurn) >= tie || c.kind == TTraceKind::arc) {
    if (!(s_.turn < s_.bestTurn - tie)) return false;
    s_.bestRank = s_.rank;
    s_.bestTurn = s_.turn;
  } else {
    if (!(s_.rank > s_.bestRank)) return false;
    s_.bestRank = s_.rank;
  }
  s_.nextElement = index;
  s_.noneFound = false;
  return true;
}

// Walks the current line from the current point to the nearest accepted junction, or to the line's
// end when there is none. Expects current, previous and the junction flags from the step before;
// the first step sets its own from the start point.
bool TTraceWalk::StepAlongLine(bool first) {
  ++s_.steps;
  s_.turn = s_.bestTurn = kTraceNoTurn;
  s_.bestRank = 0;
  const TTraceElement& line = e_[s_.currentElement];
  bool forward;
  if (first) {
    const double ux = double{line.end.x} - line.start.x, uy = double{line.end.y} - line.start.y;
    // The parameter of the perpendicular foot along the line. Dividing by the squared length is
    // sound because the collector drops lines shorter than the tolerance.
    const double u = (ux * (double{s_.current.x} - line.start.x) + uy * (double{s_.current.y} - line.start.y)) /
                     (ux * ux + uy * uy);
    const TVec3 foot{static_cast<float>(line.start.x + u * ux), static_cast<float>(line.start.y + u * uy), 0};
    TVec3 v = TraceSub(foot, s_.current);
    if (std::fabs(v.x) + std::fabs(v.y) == 0) v = {1, 1, 0};
    // Sets off to the right as seen from the start point: approaching east towards a line whose
    // end lies south gives a positive cross product, so the walk runs to that end. This puts the
    // point on the walker's right.
    forward = !(TraceCross2D(TraceSub(line.end, foot), v) < 0);
    // The foot is stored on the line itself and kept apart as startFoot, because ClosingTest later
    // asks whether the walk has passed over it again.
    s_.previous = s_.current;
    s_.current = foot;
    s_.startFoot = foot;
  } else if ((s_.noneFound || s_.endJunction) && SameWithinTol(s_.current, line.start, t_)) {
    forward = true;
  } else if ((s_.noneFound || s_.endJunction) && SameWithinTol(s_.current, line.end, t_)) {
    forward = false;
  } else {
    // The right-hand branch from the way the walk came in.
    forward = TraceCross2D(TraceSub(line.end, s_.current), TraceSub(s_.current, s_.previous)) > 0;
  }
  s_.travelStart = forward ? line.start : line.end;
  // travelEnd moves closer as junctions are accepted, while farEnd stays at the end of the line so
  // that branches from its middle can still be recognised.
  s_.travelEnd = s_.farEnd = forward ? line.end : line.start;
  s_.noneFound = true;
  s_.nextElement = -1;
  for (int i = 0; i < static_cast<int>(e_.size()); ++i) {
    const TTraceElement& c = e_[i];
    if (i == s_.currentElement || SameElement(c, line, t_)) continue;
    TVec3 hits[2];
    int n;
    if (c.kind == TTraceKind::line) {
      n = LineHits(line.start, line.end, c, hits[0]);
    } else {
      n = IntersectLineArc(c.centre, c.radius, c.startAngle, c.endAngle, line.start, line.end, true, hits[0],
                           hits[1]);
    }
    for (int k = 0; k < n; ++k) {
      hits[k].z = 0;
      EvaluateLineCandidate(i, hits[k]);
    }
  }
  // With no candidate chosen this is still the end of the line and noneFound stays set. Run then
  // keeps the same element and the next step walks back; RemoveSpikes takes out the double piece
  // afterwards.
  s_.junction = s_.travelEnd;
  SetEndJunction();
  // The first step stores nothing, because the chain has no vertex yet; Run appends the start and
  // the junction.
  if (first) return true;
  if (!AppendLineVertex(s_.junction)) return false;
  // A point close before the junction stands for the way the walk came in. The next step reads the
  // side of a line or the inside of a circle from it, which the junction itself could not show.
  s_.previous = TraceLerp(s_.previous, s_.junction, 0.99);
  return true;
}

// Tests one meeting point on the current line and makes it the junction if it lies ahead, is no
// further than the best so far, and offers the better turn.
void TTraceWalk::EvaluateLineCandidate(int index, const TVec3& hit) {
  const TTraceElement& c = e_[index];
  const double a = TraceDistance(s_.current, s_.travelStart), b = TraceDistance(hit, s_.travelStart),
               cLength = TraceDistance(s_.travelEnd, s_.travelStart);
  const bool startsHere = SameWithinTol(c.start, hit, t_), endsHere = SameWithinTol(c.end, hit, t_);
  if ((startsHere || endsHere) && !SameWithinTol(hit, s_.farEnd, t_)) {
    // A branch from the middle of the line: taken only towards the right.
    TVec3 onward;
    if (c.kind == TTraceKind::arc) {
      const double w = double{t_} / c.radius;
      onward = startsHere ? ArcPointAt(c, c.startAngle + w) : ArcPointAt(c, c.endAngle - w);
    } else {
      onward = startsHere ? c.end : c.start;
    }
    // A branch that starts on the left, or goes straight on, lies on the far side of the walked
    // line from the point and does not bound its area. Elements that cross the line have no end at
    // the hit and are not affected.
    if (TraceCross2D(TraceSub(hit, s_.current), TraceSub(onward, hit)) >= 0) return;
  }
  // Distances run from the end being left. Going from 0 to 10 with a junction at 6 already chosen,
  // a hit at 8 is refused, one at 4 replaces it, and one within the tolerance of 6 competes by its
  // turn.
  if (!(a + t_ < b && b <= cLength + t_)) return;
  if (!SameWithinTol(hit, s_.travelEnd, t_)) {
    // Nearer than every junction so far: the turns met there no longer count.
    s_.turn = s_.bestTurn = kTraceNoTurn;
    s_.bestRank = 0;
  }
  const double g = Angle0To2Pi(double{s_.current.x} - hit.x, double{s_.current.y} - hit.y);
  TurnAngle(c, hit, g, c.kind == TTraceKind::arc ? double{t_} / c.radius : 0.0, kTraceLineTie);
  if (Choose(index, kTraceLineTie)) s_.travelEnd = hit;
}

// The counterpart of StepAlongLine for an arc: it picks the sense of travel, finds the nearest
// junction that way and appends the piece. It also records the sense in lastClockwise, needed for
// turning back and for closing.
bool TTraceWalk::StepAlongArc(bool first) {
  ++s_.steps;
  s_.turn = s_.bestTurn = kTraceNoTurn;
  s_.bestRank = 0;
  const TTraceElement& arc = e_[s_.currentElement];
  if (first) {
    // From inside the circle a right turn onto it runs clockwise, from outside counter-clockwise.
    // The same rule serves later steps, with the approach point in place of the start point.
    s_.clockwise = InsideCircle(s_.current, arc);
  } else if (s_.noneFound) {
    s_.clockwise = !s_.lastClockwise;  // the end of the arc led nowhere: walk back
  } else {
    s_.clockwise = InsideCircle(s_.previous, arc);
  }
  // Entered at an end, the arc leaves no choice: from its start angle the walk goes
  // counter-clockwise, from its end angle clockwise. After a dead end endJunction is false, so the
  // reversal above stands.
  if (!first && s_.endJunction) s_.clockwise = !s_.endAtStart;
  // The tolerance as an angle, with a floor: 0.01 on a radius of 10 gives 0.001, on a radius of
  // 1000 it is raised to 0.0001.
  const double w = ArcAngleTolerance(arc.radius, t_);
  s_.arcStart = arc.startAngle;
  s_.arcEnd = arc.endAngle;
  // Both ends of the arc serve as the initial junctions, so a walk that meets nothing stops at the
  // end it is heading for.
  s_.bestCwAngle = arc.startAngle;
  s_.bestCcwAngle = arc.endAngle;
  s_.bestCw = arc.start;
  s_.bestCcw = arc.end;
  s_.currentAngle = static_cast<float>(AngleFromCentre(s_.current, arc.centre, arc.startAngle));
  s_.noneFound = true;
  s_.nextElement = -1;
  for (int i = 0; i < static_cast<int>(e_.size()); ++i) {
    const TTraceElement& c = e_[i];
    if (i == s_.currentElement || SameElement(c, arc, t_)) continue;
    TVec3 hits[2];
    int n;
    if (c.kind == TTraceKind::line) {
      n = IntersectLineArc(arc.centre, arc.radius, arc.startAngle, arc.endAngle, c.start, c.end, true, hits[0],
                           hits[1]);
    } else {
      n = IntersectArcs(arc.centre, arc.radius, arc.startAngle, arc.endAngle, c.centre, c.radius, c.startAngle,
                        c.endAngle, hits[0], hits[1]);
      if (n == 0) {
        // Arcs of one circle meet only end to end.
        if (SameWithinTol(arc.start, c.end, t_)) hits[n++] = arc.start;
        if (SameWithinTol(arc.end, c.start, t_)) hits[n++] = arc.end;
      }
    }
    for (int k = 0; k < n; ++k) {
      hits[k].z = 0;
      EvaluateArcCandidate(i, hits[k], AngleFromCentre(hits[k], arc.centre, arc.startAngle));
    }
  }
  const double junctionAngle = s_.clockwise ? s_.bestCwAngle : s_.bestCcwAngle;
  s_.junction = s_.clockwise ? s_.bestCw : s_.bestCcw;
  double before;
  if (s_.noneFound) {
    before = s_.clockwise ? arc.startAngle + 0.0001 : arc.endAngle - 0.0001;
  } else {
    // A clockwise walk arrives from larger angles, so the approach point lies at a slightly larger
    // angle than the junction; counter-clockwise it lies at a smaller one.
    before = s_.clockwise ? junctionAngle + w : junctionAngle - w;
  }
  s_.previous = ArcPointAt(arc, before);
  SetEndJunction();
  s_.lastClockwise = s_.clockwise;
  if (first) return true;
  return AppendArcVertex(s_.junction, s_.currentAngle, junctionAngle);
}

// Does for an arc what EvaluateLineCandidate does for a line, comparing angles from the arc's
// start angle instead of distances.
void TTraceWalk::EvaluateArcCandidate(int index, const TVec3& hit, double hitAngle) {
  const TTraceElement& arc = e_[s_.currentElement];
  const TTraceElement& c = e_[index];
  const double w = ArcAngleTolerance(arc.radius, t_);
  const double a0 = arc.startAngle;
  const double d0 = std::fabs(s_.currentAngle - a0), d = std::fabs(hitAngle - a0);
  const bool startsHere = SameWithinTol(c.start, hit, t_), endsHere = SameWithinTol(c.end, hit, t_);
  if ((startsHere || endsHere) && !SameWithinTol(hit, arc.start, t_) && !SameWithinTol(hit, arc.end, t_)) {
    // A branch from the middle of the arc: taken only on the side the point lies on.
    TVec3 firstBit;
    if (c.kind == TTraceKind::arc) {
      firstBit = startsHere ? ArcPointAt(c, c.startAngle + w) : ArcPointAt(c, c.endAngle - w);
    } else {
      firstBit = startsHere ? PointTowards(c.start, c.end, t_) : PointTowards(c.end, c.start, t_);
    }
    // Clockwise the traced area lies inside the circle, counter-clockwise outside, so the first
    // bit of the branch must lie on that same side.
    if (InsideCircle(firstBit, arc) != s_.clockwise) return;
  }
  const double offset = c.kind == TTraceKind::arc ? ArcAngleTolerance(c.radius, t_) : 0.0;
  // Clockwise the junctions lie towards the start angle, counter-clockwise towards the end angle;
  // the nearest one ahead of the current point so far is kept for each.
  float& bestAngle = s_.clockwise ? s_.bestCwAngle : s_.bestCcwAngle;
  TVec3& best = s_.clockwise ? s_.bestCw : s_.bestCcw;
  const double dBest = std::fabs(bestAngle - a0);
  const bool atBest = SameWithinTol(hit, best, t_);
  // On an arc from 0 to pi walked counter-clockwise from 1.5, a hit at 1.2 is behind. With a
  // junction at 2.0 kept, a hit at 2.5 is too far and one at 1.8 takes its place.
  const bool ahead = s_.clockwise ? d < d0 - w && (d > dBest - w || atBest) : d > d0 + w && (d < dBest + w || atBest);
  if (!ahead) return;
  if (!atBest) {
    // A nearer junction starts afresh; a sharp turn found further on must not keep its candidates
    // out.
    s_.turn = s_.bestTurn = kTraceNoTurn;
    s_.bestRank = 0;
  }
  // The tangent pointing back along the walk: clockwise travel leaves larger angles behind, so it
  // is a quarter turn ahead of the radius. Passing it through cosine and sine brings it into the
  // range that TurnAngle expects.
  const double back = hitAngle + (s_.clockwise ? std::numbers::pi / 2 : -std::numbers::pi / 2);
  TurnAngle(c, hit, Angle0To2Pi(std::cos(back), std::sin(back)), offset, kTraceArcTie);
  if (Choose(index, static_cast<float>(w))) {
    bestAngle = static_cast<float>(hitAngle);
    best = hit;
  }
}

// Whether the next element was met at one of its end points, and at which.
void TTraceWalk::SetEndJunction() {
  // Must run after the junction and next element are settled. The following step uses the flags to
  // pick its direction at an end, where the side test would be unreliable.
  s_.endJunction = false;
  if (s_.noneFound || s_.nextElement < 0) return;
  const TTraceElement& next = e_[s_.nextElement];
  if (SameWithinTol(s_.junction, next.end, t_)) {
    s_.endJunction = true;
    s_.endAtStart = false;
  } else if (SameWithinTol(s_.junction, next.start, t_)) {
    s_.endJunction = true;
    s_.endAtStart = true;
  }
}

// Back at the first junction, having passed the start again in the sense the walk began. Then the
// area is taken and the start vertex, which lies inside the outline's first piece, goes.
bool TTraceWalk::ClosingTest() {
  // Reaching the first junction is not enough, since the walk may pass it by another branch or on
  // the way back from a dead end. The last piece must also run over the starting place in the
  // right sense.
  const TTraceElement& first = e_[s_.firstElement];
  const TTraceElement& walked = e_[s_.currentElement];
  if (!SameWithinTol(s_.firstJunction, s_.junction, t_) || walked.kind != first.kind) return false;
  if (walked.kind == TTraceKind::line) {
    if (LocateOnSegment(s_.current, s_.junction, s_.startFoot) < 0) return false;
    if (!(DistSqPointLine(s_.current, s_.junction, s_.startFoot) < t_ * t_)) return false;
  } else {
    if (s_.lastClockwise != s_.startInside || !OnCircle(s_.current, first, t_)) return false;
  }
  return true;
}

// Appends a plain vertex at the drawing's default base height and serves for later vertices too.
// The piece leading out of it is not known yet and is filled in by CompleteTail.
bool TTraceWalk::AppendFirstVertex(const TVec3& point) {
  TPathCursor cursor;
  InitPathCursor(cursor);
  cursor.pnt = {point.x, point.y, base_};
  if (AppendPathVertex(cursor, s_.head, s_.tail)) return true;
  storeFailed_ = true;
  return false;
}

// Makes the tail the piece just walked: a line, or the arc given.
bool TTraceWalk::CompleteTail(const TEntityRecord* arc) {
  TPathCursor cursor;
  // A vertex describes the piece from itself to the next one, so the tail has to be completed
  // before the new vertex is appended; afterwards it would no longer be the tail.
  if (!ReadPathVertex(cursor, s_.tail, s_.head)) return false;
  if (arc == nullptr) {
    cursor.kind = kSegmentStraight;
    cursor.bulge = 0;
  } else {
    EntityToPathSegment(*arc, cursor, arc->Endang > arc->Startang);
  }
  return WritePathVertex(cursor);
}

bool TTraceWalk::AppendLineVertex(const TVec3& point) {
  if (!CompleteTail(nullptr)) {
    storeFailed_ = true;
    return false;
  }
  return AppendFirstVertex(point);
}

bool TTraceWalk::AppendArcVertex(const TVec3& point, double fromAngle, double toAngle) {
  const TTraceElement& c = e_[s_.currentElement];
  TEntityRecord arc;
  arc.type = TEntityType::arc;
  arc.Center = {c.centre.x, c.centre.y, base_};
  arc.Radius = c.radius;
  // The angles stay in walking order and are not normalised: a clockwise piece from 2.0 to 1.2 has
  // its end below its start, and CompleteTail reads the sense from that.
  arc.Startang = static_cast<float>(fromAngle);
  arc.Endang = static_cast<float>(toAngle);
  arc.base = base_;
  if (!CompleteTail(&arc)) {
    storeFailed_ = true;
    return false;
  }
  return AppendFirstVertex(point);
}

bool TTraceWalk::RemoveFirstVertex() {
  TPathCursor cursor;
  return ReadPathVertex(cursor, s_.head, s_.head) && UnlinkPathVertex(cursor, s_.head, s_.tail);
}

bool TTraceWalk::RemoveLastVertex() {
  TPathCursor cursor;
  return ReadPathVertex(cursor, s_.tail, s_.head) && UnlinkPathVertex(cursor, s_.head, s_.tail);
}

// Takes out every piece walked out and back: a vertex whose piece returns to where its
// predecessor's began goes with that predecessor, pass after pass until none is left.
bool TTraceWalk::RemoveSpikes() {
  struct TVertex {
    TPathCursor cursor;
    bool marked = false;
  };
  std::vector<TVertex> vertices;
  if (!WalkPath(DrawingStore(), s_.head, [&](const TPathCursor& c) {
        vertices.push_back({c, false});
        return true;
      })) {
    return false;
  }
  const int n = static_cast<int>(vertices.size());
  if (n < 3) return true;
  // Finds the nearest vertex not yet marked, going round the closed chain, and returns i itself
  // when there is none. The double modulo handles steps below 0: from 0 back by one of 4 gives -1,
  // then 3.
  auto unmarkedFrom = [&](int i, int step) {
    for (int k = 1; k < n; ++k) {
      const int j = ((i + step * k) % n + n) % n;
      if (!vertices[j].marked) return j;
    }
    return i;
  };
  for (bool marked = true; marked;) {
    marked = false;
    for (int i = 0; i < n; ++i) {
      if (vertices[i].marked) continue;
      const int before = unmarkedFrom(i, -1), after = unmarkedFrom(i, 1);
      if (before == i) break;
      const double b1 = vertices[before].cursor.bulge, b2 = vertices[i].cursor.bulge;
      const double sum = std::fabs(b1 + b2), size = std::fabs(b1) + std::fabs(b2);
      // Two straight pieces sum to 0 and pass the first test, which also keeps the division from
      // running with a size of 0. An arc with bulge 0.5 walked back has -0.5.
      const bool opposite = sum < 1e-5 || sum / size < 1e-5;
      if (opposite && SameWithinTol(vertices[before].cursor.pnt, vertices[after].cursor.pnt, t_)) {
        // For A to B to A again and on to C, the first A and B go, and the second A stays to carry
        // the piece to C. Marking can bring an outer pair together, hence the repeated passes.
        vertices[before].marked = vertices[i].marked = true;
        marked = true;
      }
    }
  }
  for (const TVertex& v : vertices) {
    if (!v.marked) continue;
    // Its neighbours' links changed with every vertex unlinked before it.
    TPathCursor cursor;
    if (!ReadPathVertex(cursor, v.cursor.addr, s_.head) || !UnlinkPathVertex(cursor, s_.head, s_.tail)) return false;
  }
  return true;
}

void TTraceWalk::ShowProgress() const {
  TShortString text;
  AssignMessageText(text, 255, kTraceProgressMessage);
  AppendChar(text, 255, ' ');
  AppendSmallInt(text, 255, s_.steps);
  AppendChar(text, 255, ' ');
  AppendMessageText(text, 255, kTraceProgressEndMessage);
  ShowInfoText(text.View());
}

// Returns kTraceClosed with the finished chain in the trace state. Other results may leave a
// partial chain there, which the caller has to free.
std::int16_t TTraceWalk::Run(const TVec3& point) {
  if (e_.empty()) return kTraceNothing;
  TVec3 startPoint;
  if (!FindStartElement(point, startPoint)) return kTraceNothing;
  const TTraceElement& first = e_[s_.firstElement];
  if (first.kind == TTraceKind::line) {
    if (LocateOnSegment(first.start, first.end, startPoint) < 0) return kTraceOffStart;
  } else if (first.kind == TTraceKind::arc) {
    const double a = AngleFromCentre(startPoint, first.centre, first.startAngle);
    if (!AngleInSweep(static_cast<float>(a), first.startAngle, first.endAngle)) return kTraceOffStart;
  } else {
    return kTraceNothing;
  }
  s_.currentElement = s_.firstElement;
  s_.current = startPoint;

  if (first.kind == TTraceKind::line) {
    StepAlongLine(true);
    if (!AppendFirstVertex(s_.current) || !AppendLineVertex(s_.junction)) return kTraceEmpty;
    s_.previous = TraceLerp(s_.current, s_.junction, 0.99);
  } else {
    StepAlongArc(true);
    // The sense of the first step is kept for ClosingTest, which accepts the return only when the
    // starting arc is walked the same way again.
    s_.startInside = InsideCircle(startPoint, first);
    const double junctionAngle = s_.clockwise ? s_.bestCwAngle : s_.bestCcwAngle;
    if (!AppendFirstVertex(s_.current) || !AppendArcVertex(s_.junction, s_.currentAngle, junctionAngle)) {
      return kTraceEmpty;
    }
  }
  s_.firstJunction = s_.junction;

  bool closed = false;
  do {
    // After a dead end the element stays the same, and the step turns round on it.
    if (!s_.noneFound) s_.currentElement = s_.nextElement;
    s_.current = s_.junction;
    const TTraceKind kind = e_[s_.currentElement].kind;
    bool stepped;
    if (kind == TTraceKind::line) {
      stepped = StepAlongLine(false);
    } else if (kind == TTraceKind::arc) {
      stepped = StepAlongArc(false);
    } else {
      return kTraceNothing;
    }
    if (!stepped) return kTraceEmpty;
    // The step count includes the first step, so closing is not considered before the third.
    closed = SameWithinTol(s_.junction, s_.firstJunction, t_) && s_.steps > 2 && ClosingTest();
    if (closed) {
      PathArea(s_.head, s_.area);
      if (!RemoveFirstVertex()) return kTraceEmpty;
      PathArea(s_.head, s_.area);
    }
    if (BreakPort().CheckBreak() != kBreakNone) {
      s_.broken = true;
      return kTraceBroken;
    }
    if (s_.steps > 9 && s_.steps % 10 == 0) ShowProgress();
  } while (!closed && s_.steps <= kTraceMaxSteps);

  // The point lies inside only when the outline runs clockwise round it: walked the other way, the
  // outline is a figure the point lies outside of.
  const float p = GeometryState().WorldPixelSize;
  // Areas are signed, clockwise ones negative. With a pixel size of 0.5 the limit is 2.5: an inner
  // outline must lie below -2.5 and an outer one above 2.5, so slivers are refused too.
  const bool around = s_.outer ? s_.area > 10 * p * p : s_.area < -10 * p * p;
  if (!closed || !around || s_.steps >= kTraceMaxResultSteps) return kTraceOpen;
  // The closing step appended the first junction a second time, so the last vertex repeats the
  // first. It has to go before the spikes are searched, because that search treats the chain as a
  // ring.
  if (!RemoveLastVertex() || !RemoveSpikes()) return kTraceEmpty;
  // A walk that was nothing but pieces out and back can lose its whole chain to RemoveSpikes.
  if (IsNilAddress(s_.head)) return kTraceEmpty;
  // An inner outline was walked clockwise and is turned round; an outer one has a positive area
  // already, so both leave with the same sense.
  if (!s_.outer && !ReversePathChain(s_.head, s_.tail)) return kTraceEmpty;
  return kTraceClosed;
}

}  // namespace

std::vector<TTraceElement> CollectTraceElements(const TEntityFilter& filter) {
  // Stepping works on a copy, so the caller's filter is left alone. Without a store of its own the
  // filter reads from the drawing, and the loop ends at the first entity that cannot be read.
  TEntityFilter walk = filter;
  TRecordStore& store = walk.store != nullptr ? *walk.store : DrawingStore();
  TTraceCollector out(TraceTolerance());
  TEntityRecord record;
  for (TEntityAddress a = FirstFilteredEntity(walk); !IsNilAddress(a) && ReadEntityFrom(record, a, store);
       a = NextFilteredEntity(record, walk)) {
    CollectEntity(out, record, store);
  }
  return std::move(out.elements);
}

namespace {

// Shared body of the two entry points. The outputs are nil unless the trace closes; then the chain
// passes to the caller, who must attach it to an entity or free it.
std::int16_t TraceWith(const TVec3& point, TEntityAddress& head, TEntityAddress& tail, const TEntityFilter& filter,
                       bool outer) {
  SetNilAddress(head);
  SetNilAddress(tail);
  ShowPromptMessage(kTraceStartMessage);
  SetGaugeHighlight(true);
  TContourTrace trace;
  SetNilAddress(trace.head);
  SetNilAddress(trace.tail);
  trace.filter = filter;
  trace.outer = outer;
  // The elements are gathered once, before the walk, which then works on this list and does not
  // read the entities again.
  const std::vector<TTraceElement> elements = CollectTraceElements(trace.filter);
  TTraceWalk walk(trace, elements);
  const std::int16_t result = walk.Run(TVec3{point.x, point.y, 0});
  if (result == kTraceClosed) {
    head = trace.head;
    tail = trace.tail;
  } else {
    FreePathChain(DrawingStore(), trace.head, trace.tail);
  }
  SetGaugeHighlight(false);
  return result;
}

}  // namespace

// Finds the outline that encloses the point, the point lying inside it.
std::int16_t TraceBoundary(const TVec3& point, TEntityAddress& head, TEntityAddress& tail,
                           const TEntityFilter& filter) {
  return TraceWith(point, head, tail, filter, false);
}

// Runs the same walk but accepts the opposite sense: the outline of a figure seen from a point
// outside it.
std::int16_t TraceOuterBoundary(const TVec3& point, TEntityAddress& head, TEntityAddress& tail,
                                const TEntityFilter& filter) {
  return TraceWith(point, head, tail, filter, true);
}

// Stores the traced outline as a new closed polyline on the given layer. On success entity, area
// and length are set. When the trace or the update fails, the polyline is deleted and entity is
// nil; when adding it fails, the outputs are left untouched.
bool TraceContourStore(const TVec3& point, const TEntityFilter& filter, TEntityAddress& entity, TEntityAddress layer,
                       float& area, float& length) {
  TEntityRecord polyline;
  InitEntityRecord(polyline, TEntityType::polyline);
  polyline.pclos = true;
  SetNilAddress(polyline.firstVertex);
  SetNilAddress(polyline.lastVertex);
  SetNilAddress(polyline.firstVoid);
  SetNilAddress(polyline.lastVoid);
  // The polyline is added before the trace, still without vertices, so each later failure has to
  // take it out again.
  if (!AddEntity(polyline, CurrentEntityStyle(), layer)) return false;
  entity = polyline.addr;
  TEntityAddress head, tail;
  if (TraceBoundary(point, head, tail, filter) == kTraceClosed) {
    polyline.firstVertex = head;
    polyline.lastVertex = tail;
    if (UpdateEntityInPlace(polyline)) {
      PathArea(head, area);
      PathLength(head, length);
      return true;
    }
    // The entity could not take its outline: the chain would belong to nobody.
    FreePathChain(DrawingStore(), head, tail);
  }
  TEntityRecord stored;
  // The record is read anew because the one in memory may still refer to the chain just freed, and
  // deletion must not work from those links.
  if (ReadEntity(stored, entity)) DeleteEntity(stored);
  SetNilAddress(entity);
  return false;
}

}  // namespace kv
