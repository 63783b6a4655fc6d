/*
 * Finds which stretches of a tile's edges its faces cover. Faces and lines are copied out of the
 * store, the faces are entered by index into a grid in plan, and each flagged edge goes through a
 * loop that pops a piece, tries the faces near it in index order and, at the first one that hides
 * part of it, pushes the visible rest back with the index to resume from. A piece that no face
 * cuts is output as visible. The stop flag in the store is shared: a break, a spent budget or a
 * failed store access sets it, and the loops wind down.
 */
#include "render/hidden/hidden_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/store/record_store.h"
#include "display/pipeline/clipping.h"
#include "geometry/facing.h"

namespace kv {

namespace {

// Bounds the cuts of one segment by one face, its outline and holes counted together. Cuts beyond
// it are dropped and reported in tooManyCuts, which leaves longer pieces to be judged by their
// midpoints.
constexpr int kHlMaxCutPoints = 35;
constexpr int kHlGridCells = 64;

struct THlTileFace {
  TFacePolygon polygon;
  std::vector<TFacePolygon> holes;
};

// The squared distance is measured from the segment's start and serves only as the sort key, so no
// root is needed.
struct THlCut {
  TVec3 point;
  double distanceSq;
};

struct THlRun {
  TVec3 start, end;
};

// Plan distance only, since z is depth. The coordinates are widened before the subtraction so that
// close floats keep their difference.
double HlSq2D(const TVec3& a, const TVec3& b) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  return dx * dx + dy * dy;
}


TVec3 HlLerp(const TVec3& a, const TVec3& b, double u) {
  return TVec3{static_cast<float>(a.x + (double{b.x} - a.x) * u), static_cast<float>(a.y + (double{b.y} - a.y) * u),
               static_cast<float>(a.z + (double{b.z} - a.z) * u)};
}

class THlVisibilityRun {
 public:
  THlVisibilityRun(TFaceStore& store, const THiddenLineSettings& settings, const THiddenLineOutput& output)
      : store_(store), settings_(settings), output_(output), t_(settings.tolerance) {}

  THiddenLineResult Run();

 private:
  bool LoadFaces();
  void BuildGrid();
  void Candidates(const TVec3& s, const TVec3& e, std::size_t from, std::vector<int>& found);
  void TestSegment(const TVec3& s, const TVec3& e, int owner, const TEntityAddress& entity);
  // 0: the face leaves the segment as it is; 1: runs hold what stays visible of it.
  int ClipSegmentByFace(const TVec3& s, const TVec3& e, const THlTileFace& face, const TEntityAddress& entity,
                        std::vector<THlRun>& runs);
  void AddCuts(const TVec3& s, const TVec3& e, const TFacePolygon& outline, std::vector<THlCut>& cuts);
  bool PieceVisible(const TVec3& a, const TVec3& b, const THlTileFace& face) const;
  void Output(TVec3 s, TVec3 e, bool hidden, const TEntityAddress& entity);
  bool Push(const TVec3& s, const TVec3& e, std::int32_t from);
  bool Pop(TVec3& s, TVec3& e, std::int32_t& from);
  bool Stopped();

  TFaceStore& store_;
  const THiddenLineSettings& settings_;
  const THiddenLineOutput& output_;
  double t_;
  THiddenLineResult result_;
  std::vector<THlTileFace> faces_;
  std::vector<TEntityAddress> faceEntities_;
  struct TLine {
    TVec3 start, end;
    TEntityAddress entity;
  };
  std::vector<TLine> lines_;
  std::vector<std::vector<int>> grid_;
  // For each face, the number of the lookup that last found it. A face stands in every cell its
  // bounds cover, and the stamp keeps it from being returned twice.
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  TVec3 gridMin_{}, gridMax_{};
  double cellW_ = 1, cellH_ = 1;
  // Head of the linked list of pieces still to be tested; the records themselves lie in the store,
  // and a nil address means none are left.
  TEntityAddress pending_;
};

// Once set, the flag stays set and the break callback is no longer asked. The budget is compared
// between pieces, not between faces, so a run can pass it: with a budget of 3, a piece that meets
// five faces brings the count to 5 before it stops.
bool THlVisibilityRun::Stopped() {
  if (store_.run.stop) return true;
  if (settings_.workBudget > 0 && result_.faceTests >= settings_.workBudget) store_.run.stop = true;
  if (!store_.run.stop && settings_.checkBreak && settings_.checkBreak()) store_.run.stop = true;
  return store_.run.stop;
}

bool THlVisibilityRun::LoadFaces() {
  // The limit bounds each walk, so links that form a ring cannot keep the loops running forever.
  const std::int32_t limit = StoreWalkLimit(store_.Store());
  TEntityAddress h = store_.run.faceHeaders;
  for (std::int32_t k = 0; k < limit && !IsNilFaceAddress(h); ++k) {
    TFaceHeader header;
    if (!store_.ReadHeader(h, header)) return false;
    TEntityAddress r = header.first;
    for (std::int32_t j = 0; j < limit && !IsNilFaceAddress(r); ++j) {
      THlTileFace face;
      if (!store_.ReadRecord(r, face.polygon)) return false;
      TEntityAddress hole = face.polygon.holes;
      for (std::int32_t i = 0; i < limit && !IsNilFaceAddress(hole); ++i) {
        TFacePolygon polygon;
        if (!store_.ReadHole(hole, polygon)) return false;
        face.holes.push_back(polygon);
        hole = polygon.link;
      }
      // The link has to be read before the face is moved into the list. faces_ and faceEntities_
      // grow together, so one index serves both.
      r = face.polygon.link;
      faces_.push_back(std::move(face));
      faceEntities_.push_back(header.entity);
    }
    h = header.next;
  }
  h = store_.run.lineHeaders;
  for (std::int32_t k = 0; k < limit && !IsNilFaceAddress(h); ++k) {
    TFaceHeader header;
    if (!store_.ReadHeader(h, header)) return false;
    TEntityAddress r = header.first;
    for (std::int32_t j = 0; j < limit && !IsNilFaceAddress(r); ++j) {
      TFacePolygon line;
      if (!store_.ReadRecord(r, line)) return false;
      lines_.push_back(TLine{line.vertices[0], line.vertices[1], header.entity});
      r = line.link;
    }
    h = header.next;
  }
  return true;
}

namespace {

// The grid cell of an offset from the grid's corner. Clamped before the conversion: a coordinate
// far out (a face or segment of huge or NaN coordinates) does not fit an int.
int GridCell(double offset, double cell) {
  const double at = offset / cell;
  // The negated comparison also holds for NaN, which therefore lands in cell 0 instead of reaching
  // the conversion.
  if (!(at > 0)) return 0;
  return at >= kHlGridCells - 1 ? kHlGridCells - 1 : static_cast<int>(at);
}

}  // namespace

// Faces by the cells their bounds cover, so that a segment meets only the faces near it.
void THlVisibilityRun::BuildGrid() {
  grid_.assign(kHlGridCells * kHlGridCells, {});
  stamps_.assign(faces_.size(), 0);
  if (faces_.empty()) return;
  gridMin_ = faces_[0].polygon.min;
  gridMax_ = faces_[0].polygon.max;
  for (const THlTileFace& f : faces_) {
    gridMin_.x = std::min(gridMin_.x, f.polygon.min.x);
    gridMin_.y = std::min(gridMin_.y, f.polygon.min.y);
    gridMax_.x = std::max(gridMax_.x, f.polygon.max.x);
    gridMax_.y = std::max(gridMax_.y, f.polygon.max.y);
  }
  // Faces that share a single x or y would give a cell of width zero and a division by it. With
  // bounds from 0 to 128 a cell is 2 wide, and the far edge at 128 gives 64, which GridCell brings
  // back to the last cell, 63.
  cellW_ = std::max((double{gridMax_.x} - gridMin_.x) / kHlGridCells, 1e-9);
  cellH_ = std::max((double{gridMax_.y} - gridMin_.y) / kHlGridCells, 1e-9);
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    const TFacePolygon& p = faces_[i].polygon;
    const int x0 = GridCell(p.min.x - gridMin_.x, cellW_);
    const int x1 = GridCell(p.max.x - gridMin_.x, cellW_);
    const int y0 = GridCell(p.min.y - gridMin_.y, cellH_);
    const int y1 = GridCell(p.max.y - gridMin_.y, cellH_);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) grid_[y * kHlGridCells + x].push_back(static_cast<int>(i));
  }
}

// Returns the faces from index `from` upward whose cells the segment's bounds touch, widened by
// the tolerance. This is a coarse choice, and the caller still compares the bounds of each face.
void THlVisibilityRun::Candidates(const TVec3& s, const TVec3& e, std::size_t from, std::vector<int>& found) {
  found.clear();
  if (faces_.empty()) return;
  const double minX = std::min(s.x, e.x) - t_, maxX = std::max(s.x, e.x) + t_;
  const double minY = std::min(s.y, e.y) - t_, maxY = std::max(s.y, e.y) + t_;
  if (maxX < gridMin_.x || minX > gridMax_.x || maxY < gridMin_.y || minY > gridMax_.y) return;
  const int x0 = GridCell(minX - gridMin_.x, cellW_);
  const int x1 = GridCell(maxX - gridMin_.x, cellW_);
  const int y0 = GridCell(minY - gridMin_.y, cellH_);
  const int y1 = GridCell(maxY - gridMin_.y, cellH_);
  // Zero is what stamps_ starts with, so it cannot number a lookup. When the counter wraps, the
  // old stamps are cleared, or they would match new lookups and hide faces from them.
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    stamp_ = 1;
  }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      for (int i : grid_[y * kHlGridCells + x]) {
        if (static_cast<std::size_t>(i) < from || stamps_[i] == stamp_) continue;
        stamps_[i] = stamp_;
        found.push_back(i);
      }
  // The cells deliver faces in grid order. The caller resumes a piece at i + 1, which is right
  // only if every lower candidate has been tried before i.
  std::sort(found.begin(), found.end());
}

// Packs a piece into the first half of a pair record: start in bytes 0 to 11, end in 12 to 23, the
// resume index in 24 to 27. Pop reads the same layout, so the two must change together. The second
// half stays zero.
bool THlVisibilityRun::Push(const TVec3& s, const TVec3& e, std::int32_t from) {
  std::uint8_t first[28] = {}, second[28] = {};
  std::memcpy(first, &s, 12);
  std::memcpy(first + 12, &e, 12);
  std::memcpy(first + 24, &from, 4);
  if (store_.StorePair(pending_, first, second)) return true;
  store_.run.stop = true;
  store_.run.full = true;
  return false;
}

bool THlVisibilityRun::Pop(TVec3& s, TVec3& e, std::int32_t& from) {
  if (IsNilFaceAddress(pending_)) return false;
  std::uint8_t first[28], second[28];
  TEntityAddress next;
  const TEntityAddress at = pending_;
  // An unreadable record also loses the link to the rest, so the list is given up and the caller's
  // loop ends.
  if (!store_.ReadPair(at, next, first, second)) {
    store_.run.stop = true;
    store_.run.full = true;
    pending_ = NilAddress();
    return false;
  }
  std::memcpy(&s, first, 12);
  std::memcpy(&e, first + 12, 12);
  std::memcpy(&from, first + 24, 4);
  store_.FreePair(at);
  pending_ = next;
  return true;
}

void THlVisibilityRun::Output(TVec3 s, TVec3 e, bool hidden, const TEntityAddress& entity) {
  s.z = e.z = 0;
  // Stretches up to 0.001 long are dropped (the limit is squared). This comes before the clip, so
  // what the tile window leaves of a longer stretch is not measured again here.
  if (HlSq2D(s, e) <= 0.000001) return;
  if (settings_.clip) {
    TVec3 min = settings_.tileMin, max = settings_.tileMax;
    if (!ClipSegmentToBox(s, e, min, false, max)) return;
  }
  if (!output_(s, e, hidden, entity)) {
    store_.run.stop = true;
    store_.run.full = true;
  }
}

// Adds the points where the segment meets the outline in plan. Outline and holes of a face share
// one list, so duplicates and the limit are checked across all of them.
void THlVisibilityRun::AddCuts(const TVec3& s, const TVec3& e, const TFacePolygon& outline, std::vector<THlCut>& cuts) {
  const double dx = double{e.x} - s.x, dy = double{e.y} - s.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return;
  const double tu = t_ / length;
  auto add = [&](const TVec3& point) {
    // A cut within the tolerance of an end or of an earlier cut is left out, as it would only
    // split off a piece too short to judge.
    if (HlSq2D(point, s) <= t_ * t_ || HlSq2D(point, e) <= t_ * t_) return;
    for (const THlCut& c : cuts)
      if (HlSq2D(point, c.point) <= t_ * t_) return;
    if (static_cast<int>(cuts.size()) >= kHlMaxCutPoints) {
      result_.tooManyCuts = true;
      return;
    }
    cuts.push_back(THlCut{point, HlSq2D(point, s)});
  };
  const int n = outline.n;
  for (int i = 0; i < n; ++i) {
    const TVec3& v = outline.vertices[i];
    const TVec3& w = outline.vertices[(i + 1) % n];
    const double fx = double{w.x} - v.x, fy = double{w.y} - v.y;
    const double edge = std::sqrt(fx * fx + fy * fy);
    const double denominator = dx * fy - dy * fx;
    const double gx = double{v.x} - s.x, gy = double{v.y} - s.y;
    // The denominator is length times edge times the sine of the angle between them, so scaling
    // the bound by both lengths makes this a test of the angle. An edge of length zero lands here
    // too.
    if (std::fabs(denominator) <= 1e-12 * length * std::max(edge, 1e-12)) {
      // Parallel: the edge's ends that lie on the segment cut it.
      for (const TVec3* end : {&v, &w}) {
        const double ex = double{end->x} - s.x, ey = double{end->y} - s.y;
        if (std::fabs(dx * ey - dy * ex) >= t_ * length) continue;
        const double u = (ex * dx + ey * dy) / (length * length);
        if (u <= 0 || u >= 1) continue;
        TVec3 point = HlLerp(s, e, u);
        point.z = InterpolateZ(s, e, point, t_);
        add(point);
      }
      continue;
    }
    // Solves s + u * d = v + along * f. For a segment from (0,0) to (10,0) and an edge from (4,-1)
    // to (4,1) the denominator is 20, u is 8 / 20 = 0.4 and along is 10 / 20 = 0.5, so the cut is
    // at (4,0).
    const double u = (gx * fy - gy * fx) / denominator;
    const double tv = edge > 0 ? t_ / edge : 1;
    const double along = (gx * dy - gy * dx) / denominator;
    // tu and tv are the tolerance as a fraction of each length, so a crossing that misses an end
    // by no more than the tolerance still counts.
    if (u < -tu || u > 1 + tu || along < -tv || along > 1 + tv) continue;
    TVec3 point = HlLerp(s, e, std::clamp(u, 0.0, 1.0));
    point.z = InterpolateZ(s, e, point, t_);
    add(point);
  }
}

// Judges a piece mostly by its midpoint, which stands for the whole because the piece was cut
// where it meets the outlines. Any one reason is enough to be visible: on or before the plane,
// along or near an edge, outside the outline, or in a hole, its border included.
bool THlVisibilityRun::PieceVisible(const TVec3& a, const TVec3& b, const THlTileFace& face) const {
  const TFacePolygon& g = face.polygon;
  const TVec3 m = HlLerp(a, b, 0.5);
  if (PointVsPlane(m, g.plane, t_) >= 0) return true;
  if (SegmentIsFaceEdge(a, b, g.vertices, g.n, t_)) return true;
  if (NearFaceEdge(m, g.vertices, g.n, t_)) return true;
  if (InsideFaceOutline(g.vertices, g.n, m, t_) < 0) return true;
  for (const TFacePolygon& hole : face.holes) {
    if (!SegmentBoxOverlap(a, b, hole.min, hole.max)) continue;
    if (InsideFaceOutline(hole.vertices, hole.n, m, t_) >= 0) return true;
  }
  return false;
}

// Hidden stretches are output from here at once, since one covering face settles them; only
// visible ones go back for further tests. On 0 the caller has to keep the whole segment and ignore
// runs, which may already hold pieces.
int THlVisibilityRun::ClipSegmentByFace(const TVec3& s0, const TVec3& e0, const THlTileFace& face,
                                      const TEntityAddress& entity, std::vector<THlRun>& runs) {
  runs.clear();
  const TFacePolygon& g = face.polygon;
  TVec3 s = s0, e = e0;
  const int a = PointVsPlane(s, g.plane, t_), b = PointVsPlane(e, g.plane, t_);
  if (!settings_.planeTest) {
    // A segment lying in the plane at both ends is not dismissed here; PieceVisible keeps it by
    // its midpoint.
    if (a >= 0 && b >= 0 && (a == 1 || b == 1)) return 0;
  } else {
    if (a >= 0 && b >= 0) return 0;
    if ((a == 1 && b == -1) || (a == -1 && b == 1)) {
      TVec3 hit;
      if (!SegmentPlaneIntersection(s, e, g.plane, hit)) return 0;
      // The part in front of the plane cannot be hidden by this face.
      if (a == 1) {
        runs.push_back(THlRun{s, hit});
        s = hit;
      } else {
        runs.push_back(THlRun{hit, e});
        e = hit;
      }
      // What remains behind the plane is no longer than the tolerance and is dropped; the part in
      // front is already in runs.
      if (HlSq2D(s, e) <= t_ * t_) return 1;
    }
  }
  std::vector<THlCut> cuts;
  AddCuts(s, e, g, cuts);
  for (const TFacePolygon& hole : face.holes) AddCuts(s, e, hole, cuts);
  std::sort(cuts.begin(), cuts.end(), [](const THlCut& x, const THlCut& y) { return x.distanceSq < y.distanceSq; });
  std::vector<TVec3> items;
  items.push_back(s);
  for (const THlCut& c : cuts) items.push_back(c.point);
  items.push_back(e);
  bool anyHidden = false;
  std::size_t runStart = 0;
  bool runVisible = PieceVisible(items[0], items[1], face);
  const std::size_t pieces = items.size() - 1;
  for (std::size_t k = 1; k <= pieces; ++k) {
    // Past the last piece the state is flipped on purpose, so that the open run is closed. With
    // pieces visible, visible, hidden, k = 2 emits items 0 to 2 as visible and k = 3 emits items 2
    // to 3 as hidden.
    const bool visible = k < pieces ? PieceVisible(items[k], items[k + 1], face) : !runVisible;
    if (k < pieces && visible == runVisible) continue;
    if (runVisible) {
      runs.push_back(THlRun{items[runStart], items[k]});
    } else {
      anyHidden = true;
      if (settings_.hiddenToo) Output(items[runStart], items[k], true, entity);
    }
    runStart = k;
    runVisible = visible;
  }
  if (!anyHidden) return 0;
  return 1;
}

// owner is the index of the face the edge belongs to, which must not hide its own edge.
void THlVisibilityRun::TestSegment(const TVec3& s0, const TVec3& e0, int owner, const TEntityAddress& entity) {
  ++result_.segments;
  std::vector<int> candidates;
  std::vector<THlRun> runs;
  if (!Push(s0, e0, 0)) return;
  TVec3 s, e;
  std::int32_t from = 0;
  while (Pop(s, e, from)) {
    if (store_.run.stop) continue;  // drains the pending list
    if (HlSq2D(s, e) <= t_ * t_) continue;
    Candidates(s, e, static_cast<std::size_t>(from), candidates);
    bool whole = true;
    for (int i : candidates) {
      if (i == owner) continue;
      const THlTileFace& g = faces_[i];
      // Only faces of orientation 1 can hide anything; the edges of the others are still tested as
      // segments.
      if (g.polygon.orientation != 1 || !SegmentBoxOverlap(s, e, g.polygon.min, g.polygon.max)) continue;
      ++result_.faceTests;
      if (ClipSegmentByFace(s, e, g, entity, runs) == 0) continue;
      whole = false;
      // If face 7 hides the middle, both ends are pushed with 8, as faces up to 7 are done with.
      // If it hides everything, runs is empty and the piece ends here.
      for (const THlRun& r : runs)
        if (!Push(r.start, r.end, i + 1)) break;
      break;
    }
    if (whole) Output(s, e, false, entity);
    Stopped();
  }
}

THiddenLineResult THlVisibilityRun::Run() {
  if (!LoadFaces()) {
    store_.run.stop = true;
    store_.run.full = true;
    return result_;
  }
  BuildGrid();
  for (std::size_t i = 0; i < faces_.size() && !Stopped(); ++i) {
    const THlTileFace& f = faces_[i];
    const TFacePolygon& p = f.polygon;
    for (int k = 0; k < p.n && !store_.run.stop; ++k)
      if (p.flags[k]) TestSegment(p.vertices[k], p.vertices[(k + 1) % p.n], static_cast<int>(i), faceEntities_[i]);
    for (const TFacePolygon& hole : f.holes)
      for (int k = 0; k < hole.n && !store_.run.stop; ++k)
        if (hole.flags[k])
          TestSegment(hole.vertices[k], hole.vertices[(k + 1) % hole.n], static_cast<int>(i), faceEntities_[i]);
  }
  // An owner of -1 matches no face index, so any face may hide a line.
  for (std::size_t i = 0; i < lines_.size() && !Stopped(); ++i)
    TestSegment(lines_[i].start, lines_[i].end, -1, lines_[i].entity);
  return result_;
}

}  // namespace

THiddenLineResult RemoveHiddenLines(TFaceStore& store, const THiddenLineSettings& settings,
                                    const THiddenLineOutput& output) {
  THlVisibilityRun run(store, settings, output);
  return run.Run();
}

}  // namespace kv
