/*
 * Splits a closed polyline into simple pieces and, separately, joins two areas into one outline. A
 * contour, or each contour of an outline with voids by way of a scratch polyline, is split along
 * one reference point or, in automatic mode, tried along two principal directions, and the trial
 * with fewer pieces stays. A split sends cut lines from the outline's vertices, links cuts and
 * edges into a graph of nodes and traces faces from the outline edges. Pieces gather in one list
 * that is journalled at the end, after the losing trial has been taken out of it.
 */
#include "building/roofgeometry/partial_areas.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_copy.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/contour_trace.h"
#include "database/regions/region_entities.h"
#include "database/regions/segment_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

constexpr double kPartialPi = std::numbers::pi;
// In radians, about 0.011 degrees.
constexpr float kPartialAngleTol = 0.0002f;

// The stored tolerance is squared, while the point comparisons here take a length.
float PartialPointTol() { return std::sqrt(PointToleranceSq()); }

// The split works in plan; heights are dropped before points are compared or stored.
TVec3 Flat(const TVec3& p) { return {p.x, p.y, 0.0f}; }

// One entry of the vertex list: a point of the outline, or one a cut inserted (flag 1).
struct TPartialVertex {
  TVec3 p{};
  // Only vertices with flag 0 send out cuts.
  int flag = 0;
};

struct TPartialSegment {
  TVec3 a{}, b{};
};

// The source's values every piece takes over, and where the pieces of one call go.
struct TPartialTarget {
  TEntityAddress layer;
  TEntityStyle style;
  float base = 0;
  std::int16_t user1 = 0, user2 = 0, user3 = 0;
  int set = -1;  // the selection set the pieces are collected in, -1 none
  // Every piece written by the call, journalled as created when the call ends.
  std::vector<TEntityAddress>* written = nullptr;
  std::vector<TEntityAddress>* collected = nullptr;  // the pieces of the current trial split
};

// The entities a split stores for its own work; deleted whatever way the split ends.
class TPartialScratch {
 public:
  TPartialScratch() = default;
  TPartialScratch(const TPartialScratch&) = delete;
  TPartialScratch& operator=(const TPartialScratch&) = delete;
  ~TPartialScratch() {
    // Deletes the newest first, whichever return the split took.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) EraseAndDeleteEntity(*it, false);
  }
  // Callers must go on working with the returned copy, since that is the record the destructor
  // deletes with.
  TEntityRecord& Hold(const TEntityRecord& record) {
    records_.push_back(record);
    return records_.back();
  }

 private:
  std::deque<TEntityRecord> records_;  // held by reference: a deque keeps them in place
};

// Keeps the highlight on for the length of a scope, so that each early return of the split also
// switches it off. The end sets it to false and does not restore an earlier state, so scopes must
// not be nested.
class TGaugeHighlightScope {
 public:
  TGaugeHighlightScope() { SetGaugeHighlight(true); }
  ~TGaugeHighlightScope() { SetGaugeHighlight(false); }
  TGaugeHighlightScope(const TGaugeHighlightScope&) = delete;
  TGaugeHighlightScope& operator=(const TGaugeHighlightScope&) = delete;
};

std::vector<TPathCursor> ReadChain(TEntityAddress head) {
  std::vector<TPathCursor> vertices;
  // A sound chain cannot hold more vertices than the store has slots; the bound ends the walk on a
  // chain that runs back into itself. A vertex that cannot be read ends it too, with the vertices
  // so far as the result.
  const std::int64_t bound = TotalSlotCount();
  for (TEntityAddress at = head; !IsNilAddress(at) && static_cast<std::int64_t>(vertices.size()) < bound;) {
    TPathCursor cursor;
    if (!ReadPathVertex(cursor, at, head)) break;
    vertices.push_back(cursor);
    at = cursor.next;
  }
  return vertices;
}

bool AppendVertex(TEntityRecord& polyline, const TVec3& p, std::int16_t kind, float bulge) {
  TPathCursor cursor;
  InitPathCursor(cursor);
  cursor.pnt = p;
  cursor.kind = kind;
  cursor.bulge = bulge;
  return AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex);
}

// A new closed polyline on the current layer in the source's style, without vertices yet.
// The style is written with the piece's other values when it is finished.
bool NewPiece(const TPartialTarget& target, TEntityRecord& piece) {
  if (!AddClosedPolyline(piece)) return false;
  ApplyEntityStyle(target.style, piece);
  return true;
}

// Gives the piece its kind, the source's values and the target layer, and stores it.
bool FinishPiece(const TPartialTarget& target, TEntityRecord& piece, std::int16_t kind) {
  piece.pclos = true;
  piece.Cover = true;
  // A piece is flat: its height equals its base.
  piece.base = piece.hite = target.base;
  piece.user0 = kind;
  piece.user1 = target.user1;
  piece.user2 = target.user2;
  piece.user3 = target.user3;
  // A piece that cannot be placed is deleted here, so callers need no cleanup after a false from
  // this step.
  if (!PlaceOnLayer(piece, target.layer)) {
    EraseAndDeleteEntity(piece, false);
    return false;
  }
  // Entered only after the piece is placed, so that the list names no piece that failed.
  if (target.written) target.written->push_back(piece.addr);
  // Only the two trial splits of automatic mode set a selection set; its count later decides
  // between them.
  if (target.set >= 0) {
    AddToSelectionSet(target.set, piece);
    if (target.collected) target.collected->push_back(piece.addr);
  }
  return true;
}

// The arc segment of the cursor closed by its chord.
bool WriteCircularSegment(const TPartialTarget& target, const TPathCursor& arc) {
  TEntityRecord piece;
  if (!NewPiece(target, piece)) return false;
  // Two vertices close the shape: the arc from its start to its end, then the straight chord back.
  if (!AppendVertex(piece, arc.pnt, kSegmentArc, arc.bulge) ||
      !AppendVertex(piece, arc.nextPnt, kSegmentStraight, 0.0f)) {
    EraseAndDeleteEntity(piece, false);
    return false;
  }
  float area = 0;
  piece.pclos = true;
  PolylineArea(piece, area, false);
  // The path was made counterclockwise, so an arc bulging out of the outline gives a positive area
  // and one bulging into it a negative area; the sign of the kind keeps that apart. For a chord
  // from (0, 0) to (1, 0) with the interior above it, an arc through y below 0 runs
  // counterclockwise with its chord and counts as positive.
  return FinishPiece(target, piece, area > 0.0f ? kPartialSegment : static_cast<std::int16_t>(-kPartialSegment));
}

// The turn from P over Q to N: the smaller, the further left; straight on is pi.
double TurnAngle(const TVec3& p, const TVec3& q, const TVec3& n, float t) {
  // Measures counterclockwise from the way on to the way back, both seen from Q. Coming from the
  // west, a left turn north gives pi / 2, straight on pi and a right turn south 3 pi / 2.
  const double ux = double(p.x) - q.x, uy = double(p.y) - q.y;
  const double vx = double(n.x) - q.x, vy = double(n.y) - q.y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  // A direction shorter than the tolerance has no usable angle and counts as 0.
  if (lu <= t || lv <= t) return 0.0;
  const double s = vx * uy - vy * ux;
  const double dot = ux * vx + uy * vy;
  // The arc sine of the absolute value only gives 0 to pi / 2; the signs of the dot product and of
  // s then choose the quadrant.
  const double a = ArcSin(std::fabs(s) / (lu * lv));
  // A way that folds back over the one just come would measure almost 0 and win as the sharpest
  // left turn, so it is moved to the far end of the range.
  if (dot > 0 && std::fabs(a) < 0.0001) return 2 * kPartialPi;
  if (dot >= 0) return s > 0 ? a : 2 * kPartialPi - a;
  return s > 0 ? kPartialPi - a : kPartialPi + a;
}

bool OnSegmentBetween(const TVec3& a, const TVec3& b, const TVec3& p) {
  if (DistSqPointLine(a, b, p) > PointToleranceSq()) return false;
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  // The projection is left unscaled and compared with the squared length, which avoids a division.
  const double along = (double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy;
  return along >= 0 && along <= dx * dx + dy * dy;
}

// Removes points that lie straight between their neighbours, such as the end of a cut on a side.
// The kind of a face is judged by its vertex count, so a rectangle with such a fifth point would
// otherwise pass as a polygon. Three points are kept at the least.
void MergeCollinear(std::vector<TVec3>& face) {
  std::size_t i = 0;
  while (face.size() > 3 && i < face.size()) {
    const std::size_t n = face.size();
    if (OnSegmentBetween(face[(i + n - 1) % n], face[(i + 1) % n], face[i])) {
      face.erase(face.begin() + static_cast<std::ptrdiff_t>(i));
      // The point before has a new neighbour now and may have become removable, so the check steps
      // back to it.
      i = i > 0 ? i - 1 : 0;
    } else {
      ++i;
    }
  }
}

bool RightAngleAt(const std::vector<TVec3>& f, std::size_t i) {
  const std::size_t n = f.size();
  const TVec3& q = f[i];
  const double ux = double(f[(i + n - 1) % n].x) - q.x, uy = double(f[(i + n - 1) % n].y) - q.y;
  const double vx = double(f[(i + 1) % n].x) - q.x, vy = double(f[(i + 1) % n].y) - q.y;
  // Compares the cosine of the corner with 0.0001 without dividing, a deviation of about 0.006
  // degrees.
  return std::fabs(ux * vx + uy * vy) <= 0.0001 * std::hypot(ux, uy) * std::hypot(vx, vy);
}

std::int16_t FaceKind(const std::vector<TVec3>& face) {
  if (face.size() == 3) return kPartialTriangle;
  // Three right angles of a quadrilateral settle the fourth.
  if (face.size() == 4 && RightAngleAt(face, 1) && RightAngleAt(face, 2) && RightAngleAt(face, 3))
    return kPartialRectangle;
  return kPartialPolygon;
}

// A sum over the vertices does not depend on where the trace began, so one face reached from
// different outline edges gives the same print. The roots separate faces whose plain sums agree: x
// values 0 and 4 give 2, while 2 and 2 give about 2.83.
TVec3 Fingerprint(const std::vector<TVec3>& face) {
  double x = 0, y = 0;
  for (std::size_t i = 0; i < face.size() && i < static_cast<std::size_t>(kPartialMaxVertices); ++i) {
    x += SignedSqrt(face[i].x);
    y += SignedSqrt(face[i].y);
  }
  return {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

// The ends of the split's segments as nodes: points the same within t are one node, found through
// a grid of cells 2 t wide, so that a face walk looks only at the segments at its node.
struct TPartialNodes {
  // The lower bound keeps the cell width above zero for the divisions in Find.
  explicit TPartialNodes(float tolerance) : t(tolerance), cell(2.0 * std::max(tolerance, 1e-6f)) {}

  // Returns the node within t of the point, or makes a new one. A cell is at least 2 t wide, so a
  // match can be at most one cell away and nine cells suffice. With t 0.5 the cells are 1 wide: x
  // 3.2 falls in cell 3 and x 2.9 in cell 2, yet both become one node. A node keeps the position
  // of its first point.
  int Find(const TVec3& p) {
    const std::int64_t cx = static_cast<std::int64_t>(std::floor(p.x / cell));
    const std::int64_t cy = static_cast<std::int64_t>(std::floor(p.y / cell));
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = cells.find(Key(cx + dx, cy + dy));
        if (found == cells.end()) continue;
        for (const int id : found->second)
          if (SamePoint2D(points[static_cast<std::size_t>(id)], p, t)) return id;
      }
    const int id = static_cast<int>(points.size());
    points.push_back(Flat(p));
    // Grows together with the points, so that a node's number is valid in both lists.
    links.emplace_back();
    cells[Key(cx, cy)].push_back(id);
    return id;
  }

  // Packs the low 32 bits of both cell numbers. Far apart cells may share a key, which costs only
  // time, as Find compares the points themselves.
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }

  float t;
  double cell;
  std::vector<TVec3> points;
  std::vector<std::vector<int>> links;  // the nodes each node's segments lead to
  std::unordered_map<std::uint64_t, std::vector<int>> cells;
};

// The work of one split along a reference point.
class TContourSplit {
 public:
  TContourSplit(const TEntityRecord& source, const TPartialTarget& target) : source_(source), target_(target) {}

  // Cuts the contour parallel to the outline segment nearest to the reference and writes the
  // faces, then the arc segments. False means that the copies could not be made or that the
  // outline has too few or too many vertices; a single face that cannot be written does not change
  // the answer.
  bool Run(const TVec3& reference) {
    TGaugeHighlightScope gauge;
    TPartialScratch scratch;
    TEntityRecord made;
    if (!AddEntityWithChildren(source_, made, true, false)) return false;
    // Two copies are needed: this one keeps its arcs and supplies the path, the second has them
    // replaced by chords and serves the inside tests of the cuts.
    copy1_ = &scratch.Hold(made);
    float area = 0;
    PolylineArea(*copy1_, area, false);
    // The face walk follows outline edges with the interior on its left, and the arc pieces take
    // their sign from this direction too, so a clockwise copy is turned round before its path is
    // read.
    if (area < 0.0f && !MakePolylineCounterClockwise(*copy1_)) return false;
    if (!AddEntityWithChildren(source_, made, true, false)) return false;
    copy2_ = &scratch.Hold(made);
    if (!StraightenArcs(*copy2_)) return false;

    path_ = ReadChain(copy1_->firstVertex);
    TVec3 extMin, extMax;
    EntityExtents(source_, extMin, extMax);
    // Width plus height is no less than the diagonal, so a ray of this length gets across the
    // outline from any vertex. An outline of 20000 by 5000 gives 25000 against a diagonal of about
    // 20616.
    rayLength_ = std::max(10000.0f, (extMax.x - extMin.x) + (extMax.y - extMin.y));
    t_ = PartialPointTol();

    const TPathCursor* nearest = nullptr;
    float best = 0;
    for (const TPathCursor& c : path_) {
      // Segments without length give neither a vertex nor a direction; this also keeps the length
      // divided by below above zero.
      if (SamePoint2D(c.pnt, c.nextPnt, t_)) continue;
      vertices_.push_back({Flat(c.pnt), 0});
      const float d = PathSegmentDistance(c, reference);
      // Of equally near segments the first one wins.
      if (!nearest || d < best) nearest = &c, best = d;
    }
    const std::size_t n = vertices_.size();
    if (n <= 2) return SmallOutline();
    if (n > static_cast<std::size_t>(kPartialMaxVertices)) return false;

    // For an arc the direction is that of its chord.
    double dx = double(nearest->nextPnt.x) - nearest->pnt.x, dy = double(nearest->nextPnt.y) - nearest->pnt.y;
    const double len = std::hypot(dx, dy);
    dx /= len;
    dy /= len;
    Cut(dx, dy);
    // Cuts come first in the list and the outline edges follow. The edges are added only after
    // cutting, when the vertex list also holds the cut ends, so that an edge is divided wherever a
    // cut meets it.
    const std::size_t cuts = segments_.size();
    for (std::size_t i = 0; i < vertices_.size(); ++i)
      segments_.push_back({vertices_[i].p, vertices_[(i + 1) % vertices_.size()].p});
    if (segments_.size() > static_cast<std::size_t>(kPartialMaxVertices)) return false;
    TPartialNodes nodes(t_);
    std::vector<std::pair<int, int>> ends;
    for (const TPartialSegment& seg : segments_) {
      const int a = nodes.Find(seg.a), b = nodes.Find(seg.b);
      ends.push_back({a, b});
      // An edge whose ends fall on one node would link the node to itself.
      if (a == b) continue;
      nodes.links[static_cast<std::size_t>(a)].push_back(b);
      nodes.links[static_cast<std::size_t>(b)].push_back(a);
    }
    // Walks start from outline edges alone, in the outline's direction. A face with several
    // outline edges is met several times and stored once.
    for (std::size_t e = cuts; e < segments_.size(); ++e) TraceFace(nodes, ends[e].first, ends[e].second);
    // The faces were traced along chords, so the area between each arc and its chord follows as a
    // piece of its own.
    for (const TPathCursor& c : path_)
      if (IsArcSegment(c) && !SamePoint2D(c.pnt, c.nextPnt, t_)) WriteCircularSegment(target_, c);
    return true;
  }

 private:
  static bool StraightenArcs(const TEntityRecord& copy) {
    for (TPathCursor& c : ReadChain(copy.firstVertex)) {
      // A bulge left on a segment of another kind is cleared as well.
      if (c.kind != kSegmentArc && c.bulge == 0.0f) continue;
      c.kind = kSegmentStraight;
      c.bulge = 0.0f;
      if (!WritePathVertex(c)) return false;
    }
    return true;
  }

  // Two vertices or fewer: a circle of two arcs is one piece, other arcs their segments.
  bool SmallOutline() {
    if (vertices_.size() != 2) return false;
    std::vector<const TPathCursor*> kept;
    for (const TPathCursor& c : path_)
      if (!SamePoint2D(c.pnt, c.nextPnt, t_)) kept.push_back(&c);
    const int arcs = static_cast<int>(std::count_if(kept.begin(), kept.end(), [](const TPathCursor* c) {
      return IsArcSegment(*c);
    }));
    if (arcs == 0) return false;
    if (arcs == 2) {
      // An arc sweeps four times the arc tangent of its bulge. Two half circles with bulge 1 sweep
      // pi each, together a full turn; two arcs with bulge 0.5 reach only about 3.71 and are
      // written as two segments.
      double sweep = 0;
      for (const TPathCursor* c : kept) sweep += 4.0 * std::atan(double(c->bulge));
      if (std::fabs(std::fabs(sweep) - 2 * kPartialPi) <= 0.0002) {
        TEntityRecord whole;
        if (!AddEntityWithChildren(source_, whole, true, false)) return false;
        // Works on a copy of the target, so that taking the circle out of the set collection does
        // not affect other pieces.
        TPartialTarget alone = target_;
        alone.set = -1;
        return FinishPiece(alone, whole, kPartialCircle);
      }
    }
    for (const TPathCursor* c : kept)
      if (IsArcSegment(*c)) WriteCircularSegment(target_, *c);
    return true;
  }

  bool SameAsAny(const TVec3& p, const TVec3& a, const TVec3& b, const TVec3& c) const {
    return SamePoint2D(p, a, t_) || SamePoint2D(p, b, t_) || SamePoint2D(p, c, t_);
  }

  // Sends a ray both ways from each original vertex to the nearest edge and stores the cut if it
  // runs inside. In the L (0, 0), (10, 0), (10, 5), (5, 5), (5, 10), (0, 10) with direction x, the
  // ray to the left from (5, 5) meets the left side at (0, 5). That point is inserted, and two
  // rectangles result, 10 by 5 and 5 by 5.
  void Cut(double dx, double dy) {
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
      // An inserted point already lies on a cut in this direction, so it sends out none.
      if (vertices_[i].flag != 0) continue;
      for (int side = 0; side < 2; ++side) {
        const TVec3 v = vertices_[i].p;
        const double sign = side == 0 ? 1.0 : -1.0;
        const TVec3 far{static_cast<float>(v.x + sign * dx * rayLength_),
                        static_cast<float>(v.y + sign * dy * rayLength_), 0.0f};
        // Read again for each side, because the first side may have inserted a point.
        const std::size_t n = vertices_.size();
        bool found = false;
        TVec3 hit{};
        std::size_t hitEdge = 0;
        float hitDist = 0;
        for (std::size_t j = 0; j < n; ++j) {
          const TVec3& a = vertices_[j].p;
          const TVec3& b = vertices_[(j + 1) % n].p;
          // The edges at the vertex itself would be hit at distance zero and hide the real target.
          if (SamePoint2D(a, v, t_) || SamePoint2D(b, v, t_)) continue;
          TVec3 x;
          if (!IntersectSegments(v, far, a, b, x)) continue;
          const float d = DistSq2D(v, x);
          if (!found || d < hitDist) found = true, hit = Flat(x), hitEdge = j, hitDist = d;
        }
        if (!found) continue;
        // A cut ending at a neighbouring vertex would only repeat an outline edge.
        if (SameAsAny(hit, v, vertices_[(i + n - 1) % n].p, vertices_[(i + 1) % n].p)) continue;
        const TVec3 mid{(v.x + hit.x) / 2, (v.y + hit.y) / 2, 0.0f};
        // The hit is the nearest one, so no other edge lies between and the midpoint speaks for
        // the whole cut. A ray that leaves the outline at once is dropped here.
        if (ClassifyPointInPolyline(*copy2_, mid, false) < 1) continue;
        segments_.push_back({v, hit});
        // A cut ending on an existing vertex is kept but needs no new point.
        if (SamePoint2D(hit, vertices_[hitEdge].p, t_) || SamePoint2D(hit, vertices_[(hitEdge + 1) % n].p, t_))
          continue;
        vertices_.insert(vertices_.begin() + static_cast<std::ptrdiff_t>(hitEdge + 1), {hit, 1});
        // An insertion before the current vertex moves it up by one. With i 5 and edge 2 hit, the
        // point goes in at 3 and the vertex is now at 6; without the step the second side would
        // start from a wrong vertex.
        if (hitEdge + 1 <= i) ++i;
      }
    }
  }

  // From the outline edge a-b on, always the smallest turn, until the walk is back at a.
  void TraceFace(const TPartialNodes& nodes, int a, int b) {
    if (a == b) return;
    std::vector<int> walk{a, b};
    // Bounds a walk that circles without coming back to its first node.
    const std::size_t steps = segments_.size() + 1;
    bool closed = false;
    for (std::size_t step = 0; step < steps && !closed; ++step) {
      const int p = walk[walk.size() - 2], q = walk.back();
      int next = -1;
      double bestTurn = 0;
      for (const int other : nodes.links[static_cast<std::size_t>(q)]) {
        if (other == p) continue;
        const double turn = TurnAngle(nodes.points[static_cast<std::size_t>(p)],
                                      nodes.points[static_cast<std::size_t>(q)],
                                      nodes.points[static_cast<std::size_t>(other)], t_);
        if (next < 0 || turn < bestTurn) bestTurn = turn, next = other;
      }
      // A dead end encloses nothing and gives no piece.
      if (next < 0) return;
      // The first node is not entered a second time, as the polyline closes itself.
      if (next == a) closed = true;
      else walk.push_back(next);
    }
    std::vector<TVec3> face;
    for (const int n : walk) face.push_back(nodes.points[static_cast<std::size_t>(n)]);
    if (!closed) return;
    MergeCollinear(face);
    // The limits apply after merging, so points in mid-side do not count against them.
    if (face.size() < 3 || face.size() > static_cast<std::size_t>(kPartialMaxFacePoints)) return;
    const TVec3 print = Fingerprint(face);
    for (const TVec3& seen : fingerprints_)
      if (SamePoint2D(seen, print, t_ / 10.0f)) return;
    TEntityRecord piece;
    if (!NewPiece(target_, piece)) return;
    for (const TVec3& p : face) {
      if (!AppendVertex(piece, Flat(p), kSegmentStraight, 0.0f)) {
        EraseAndDeleteEntity(piece, false);
        return;
      }
    }
    // The print is remembered only for a stored piece, so that after a failure another edge of the
    // same face can try again.
    if (FinishPiece(target_, piece, FaceKind(face))) fingerprints_.push_back(print);
  }

  const TEntityRecord& source_;
  const TPartialTarget& target_;
  TEntityRecord* copy1_ = nullptr;
  TEntityRecord* copy2_ = nullptr;
  std::vector<TPathCursor> path_;
  std::vector<TPartialVertex> vertices_;
  std::vector<TPartialSegment> segments_;
  std::vector<TVec3> fingerprints_;
  float rayLength_ = 10000.0f;
  float t_ = 0;
};

// Folds an angle into one period, with values just below the period wrapped to about 0. With
// period pi / 2, an angle 0.0001 short of it becomes -0.0001 and so matches segments at angle 0.
float AngleInto(double angle, double period) {
  float a = static_cast<float>(angle);
  ReduceAngle(a);
  while (a > period - kPartialAngleTol) a -= static_cast<float>(period);
  return a;
}

// The reference points of the two principal directions: the midpoints of the last segments along
// the direction that carries most length and across it.
void PrincipalPoints(const std::vector<TPathCursor>& path, TVec3& p1, TVec3& p2) {
  const std::size_t n = path.size();
  std::vector<float> angle(n), length(n), weight(n, 0.0f);
  std::vector<bool> gathered(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = double(path[i].nextPnt.x) - path[i].pnt.x, dy = double(path[i].nextPnt.y) - path[i].pnt.y;
    // Folding by a quarter turn puts parallel and perpendicular segments into one group.
    angle[i] = std::max(0.0f, AngleInto(ArcTan2(dy, dx), kPartialPi / 2));
    length[i] = static_cast<float>(std::hypot(dx, dy));
  }
  // The first segment of a group collects the length of all its members; the others find them
  // gathered and keep weight 0. A rectangle of 10 by 4 gives its first side 28.
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = 0; k < n; ++k)
      if (!gathered[k] && std::fabs(angle[k] - angle[j]) <= kPartialAngleTol) gathered[k] = true, weight[j] += length[k];
  std::size_t main = n;
  for (std::size_t j = 0; j < n; ++j)
    if (weight[j] > 0.0f && (main == n || weight[j] > weight[main])) main = j;
  // The ends of the first segment stand in when no direction carries length or no segment matches.
  p1 = n ? Flat(path[0].pnt) : TVec3{};
  p2 = n ? Flat(path[0].nextPnt) : TVec3{};
  if (main == n) return;
  const double d = angle[main];
  auto mid = [](const TPathCursor& c) {
    return TVec3{(c.pnt.x + c.nextPnt.x) / 2, (c.pnt.y + c.nextPnt.y) / 2, 0.0f};
  };
  // Folding by a half turn now tells along from across. Later matches overwrite earlier ones: for
  // a rectangle drawn counterclockwise from (0, 0) to (10, 4), the points become (5, 4) on the top
  // side and (0, 2) on the left side.
  for (std::size_t i = 0; i < n; ++i) {
    const double a = AngleInto(ArcTan2(double(path[i].nextPnt.y) - path[i].pnt.y,
                                       double(path[i].nextPnt.x) - path[i].pnt.x),
                               kPartialPi);
    if (std::fabs(a - d) <= kPartialAngleTol) p1 = mid(path[i]);
    if (std::fabs(a - (d + kPartialPi / 2)) <= kPartialAngleTol) p2 = mid(path[i]);
  }
}

void DeletePieces(const std::vector<TEntityAddress>& pieces, std::vector<TEntityAddress>& written) {
  for (const TEntityAddress& at : pieces) {
    TEntityRecord r;
    if (!ReadEntity(r, at) || r.type != TEntityType::polyline) continue;
    EraseAndDeleteEntity(r, true);
    // A deleted piece must also leave the list, which is journalled as created at the end.
    written.erase(std::remove_if(written.begin(), written.end(), [&](const TEntityAddress& w) {
      return SameAddress(w, at);
    }), written.end());
  }
}

// The split of one contour: the source is read again and must be a closed polyline.
bool SplitContour(TEntityAddress address, const TVec3& reference, bool automatic, TPartialTarget target) {
  // The target is passed by value, so the style and values taken from this contour do not carry
  // over to the next; only the list of written pieces is shared.
  TEntityRecord source;
  if (!ReadEntity(source, address) || source.type != TEntityType::polyline || !source.pclos) return false;
  SaveEntityStyle(target.style, source);
  target.base = source.base;
  target.user1 = source.user1;
  target.user2 = source.user2;
  target.user3 = source.user3;
  const std::vector<TPathCursor> path = ReadChain(source.firstVertex);
  if (!automatic) return TContourSplit(source, target).Run(reference);

  const float t = PartialPointTol();
  std::vector<const TPathCursor*> kept;
  for (const TPathCursor& c : path)
    if (!SamePoint2D(c.pnt, c.nextPnt, t)) kept.push_back(&c);
  // Two arcs have no principal direction, so one run replaces the two trials.
  if (kept.size() == 2 && IsArcSegment(*kept[0]) && IsArcSegment(*kept[1]))
    return TContourSplit(source, target).Run(Flat(path[0].pnt));

  // The counts of these sets decide between the trials, so both must start empty; they are emptied
  // again before returning.
  ClearSelectionSet(kPartialSecondSet);
  ClearSelectionSet(kPartialFirstSet);
  TVec3 p1, p2;
  PrincipalPoints(path, p1, p2);
  std::vector<TEntityAddress> first, second;
  target.set = kPartialFirstSet;
  target.collected = &first;
  TContourSplit(source, target).Run(p1);
  target.set = kPartialSecondSet;
  target.collected = &second;
  TContourSplit(source, target).Run(p2);
  const std::int32_t b = SelectionSetCount(kPartialFirstSet), c = SelectionSetCount(kPartialSecondSet);
  bool result = false;
  // Fewer pieces win, and on a tie the second split stays. With 3 pieces against 2, the three of
  // the first split are deleted.
  if (c > 0 && b >= c) {
    DeletePieces(first, *target.written);
    result = true;
  } else if (b > 0 && b < c) {
    DeletePieces(second, *target.written);
    result = true;
  }
  ClearSelectionSet(kPartialSecondSet);
  ClearSelectionSet(kPartialFirstSet);
  return result;
}

// Runs after the choice between the trials, so deleted trial pieces get no entry. Each record is
// read again to journal it as it is stored now.
void JournalCreatedPieces(const std::vector<TEntityAddress>& written) {
  if (!UndoStepOpen()) return;
  for (const TEntityAddress& at : written) {
    TEntityRecord r;
    if (ReadEntity(r, at)) JournalEntityCreated(r);
  }
}

}  // namespace

bool PartialAreas(const TEntityRecord& polyline, const TVec3& reference, TEntityAddress& layer, bool automatic) {
  // The caller gets back the layer in fact used, which may be the current one.
  layer = ValidLayerOrCurrent(layer);
  std::vector<TEntityAddress> written;
  TPartialTarget target;
  target.layer = layer;
  target.written = &written;

  TEntityRecord source;
  // Works on the stored record, not on the caller's copy.
  if (!ReadEntity(source, polyline.addr) || source.type != TEntityType::polyline) return false;
  bool result = false;
  if (IsNilAddress(source.firstVoid)) {
    result = SplitContour(source.addr, reference, automatic, target);
  } else {
    TEntityAddress at = source.addr, head, tail;
    bool outer = true;
    while (NextContourPath(source, at, head, tail)) {
      // Made anew in each round, so a contour's temporary polyline is deleted before the next
      // contour is taken up.
      TPartialScratch scratch;
      TEntityRecord contour;
      if (!AddClosedPolyline(contour)) break;
      TEntityRecord& held = scratch.Hold(contour);
      // The pieces carry the source's style and base, so the contour's polyline carries them too.
      TEntityStyle style;
      SaveEntityStyle(style, source);
      ApplyEntityStyle(style, held);
      held.Cover = true;
      held.base = source.base;
      held.hite = source.hite;
      held.user0 = source.user0;
      // The pieces take over this value, 0 for those of the outer contour and 1 for those of a
      // void.
      held.user1 = outer ? 0 : 1;
      held.user2 = source.user2;
      held.user3 = source.user3;
      for (const TPathCursor& c : ReadChain(head))
        if (!AppendVertex(held, c.pnt, c.kind, c.bulge)) break;
      // The split reads its contour from the store by address, so the appended vertices must be
      // stored first.
      if (!UpdateEntityInPlace(held)) break;
      // The reference point applies to the outer contour only; voids find their own directions.
      result = SplitContour(held.addr, reference, outer ? automatic : true, target);
      outer = false;
    }
  }
  JournalCreatedPieces(written);
  return result;
}

bool UniteAreaOutlines(TEntityRecord& result, const TEntityFilter& filter) {
  // The search gets its own copy, leaving the caller's filter as it was for the boundary trace.
  TEntityFilter walk = filter;
  std::vector<TEntityRecord> found;
  // A third match is enough to know that there are not exactly two, so the search stops there.
  for (TEntityAddress at = FirstFilteredEntity(walk); !IsNilAddress(at) && found.size() < 3;) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    found.push_back(r);
    at = NextFilteredEntity(r, walk);
  }
  if (found.size() != 2) return false;
  float areas[2] = {0, 0};
  TVec3 mins[2], maxs[2];
  for (int i = 0; i < 2; ++i) {
    TEntityRecord& r = found[static_cast<std::size_t>(i)];
    if (!ReadEntity(r, r.addr) || r.type != TEntityType::polyline || !r.pclos) return false;
    PathArea(r.firstVertex, areas[i]);
    EntityExtents(r, mins[i], maxs[i]);
  }
  // The trace starts 100 to the left of both areas, halfway up their common extent: for y 0 to 10
  // and 4 to 20 at y 10.
  const TVec3 start{std::min(mins[0].x, mins[1].x) - 100.0f,
                    (std::min(mins[0].y, mins[1].y) + std::max(maxs[0].y, maxs[1].y)) / 2.0f, 0.0f};
  TEntityAddress head, tail;
  if (TraceOuterBoundary(start, head, tail, filter) != kTraceClosed) return false;
  float traced = 0;
  PathArea(head, traced);
  traced = std::fabs(traced);
  // The union must exceed each area by at least 10, otherwise the trace went round only one of
  // them. Areas of 100 and 50 lying apart may trace as 100, below 110, and are refused; side by
  // side they trace as 150 and pass.
  if (traced < std::fabs(areas[0]) + 10.0f || traced < std::fabs(areas[1]) + 10.0f) {
    // Until an outline takes it over, the traced chain belongs to this function and must be freed
    // on each way out.
    FreePathChain(DrawingStore(), head, tail);
    return false;
  }
  TEntityRecord outline;
  if (!AddClosedPolyline(outline)) {
    FreePathChain(DrawingStore(), head, tail);
    return false;
  }
  outline.Cover = true;
  // From here on the outline carries the chain.
  outline.firstVertex = head;
  outline.lastVertex = tail;
  outline.base = DrawingSettings().DefaultBase();
  outline.hite = DrawingSettings().DefaultHeight();
  if (!UpdateEntityInPlace(outline)) {
    // The polyline could not take the outline: the chain would belong to nobody.
    FreePathChain(DrawingStore(), head, tail);
    EraseAndDeleteEntity(outline, false);
    return false;
  }
  DrawWhenLayerOn(outline);
  if (UndoStepOpen()) JournalEntityCreated(outline);
  // The caller's record is written on success only.
  result = outline;
  return true;
}

}  // namespace kv
