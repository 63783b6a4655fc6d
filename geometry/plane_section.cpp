/*
 * Cuts polygons with a plane, working from the class ClassifyPointPlane gives a vertex and from
 * one shared rule for which edges cross. Clipping walks the edges once and writes the kept
 * outline. A section goes through three steps whose order matters: collect the crossings, sort
 * them along the cut line, then pair neighbours into segments, which can afterwards be chained
 * into an outline. Results go into the caller's arrays, bounded by the capacity passed in. The
 * point tolerance is read anew on each call, so steps that belong together need the same tolerance
 * in force.
 */
#include "geometry/plane_section.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/distances.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

// SamePoint3D takes its tolerance as a length, hence the root; the pair test compares squares and
// does without it.
float SectionTau() { return std::sqrt(PointToleranceSq()); }

// Opposite signs, or a point on the plane next to a positive one: the edge meets the positive side
// at a point the walk must keep.
bool SectionEdgeCrosses(int a, int b) { return a * b < 0 || (a == 0 && b == 1) || (a == 1 && b == 0); }

}  // namespace

void ClassifySectionPoints(const TVec3* points, int count, const TPlane& plane, std::int8_t* classes) {
  for (int i = 0; i < count; ++i) classes[i] = static_cast<std::int8_t>(ClassifyPointPlane(points[i], plane));
}

// Points on the plane set neither flag, so they don't influence the answer: classes 0, 1, 0 give
// 1. An empty array also leaves both flags unset and gives 2.
int ClassifyPointsPlane(const TVec3* points, int count, const TPlane& plane) {
  bool positive = false, negative = false;
  for (int i = 0; i < count; ++i) {
    const int c = ClassifyPointPlane(points[i], plane);
    positive = positive || c > 0;
    negative = negative || c < 0;
  }
  if (positive && negative) return 0;
  if (positive) return 1;
  if (negative) return -1;
  return 2;
}

bool AnyPointAbovePlane(const TVec3* points, int count, const TPlane& plane) {
  for (int i = 0; i < count; ++i)
    if (ClassifyPointPlane(points[i], plane) > 0) return true;
  return false;
}

// out must not overlap points: vertices are still being read while out is written.
int ClipPointsToPlane(const TVec3* points, int count, const TPlane& plane, TVec3* out, bool* drawn, int capacity) {
  int n = 0;
  auto put = [&](const TVec3& p) {
    // A full out drops further points silently, so a result equal to capacity may be a truncated
    // outline.
    if (n >= capacity) return;
    out[n] = p;
    if (drawn != nullptr) drawn[n] = true;
    ++n;
  };
  for (int i = 0; i < count; ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[(i + 1) % count];
    const int a = ClassifyPointPlane(p, plane);
    const int b = ClassifyPointPlane(q, plane);
    // The vertex goes in before its edge's crossing, which keeps the outline in walking order.
    // With classes -1, -1, 1 the second edge gives a crossing, and the third gives its positive
    // start and then the other crossing.
    if (a == 1) put(p);
    if (SectionEdgeCrosses(a, b)) put(SegmentPlanePoint(p, q, plane));
  }
  return n;
}

// Uses the same edge rule as ClipPointsToPlane. A vertex on the plane between two positive ones is
// collected twice, once from each of its edges, which keeps the count even.
int CollectCrossingPoints(const TVec3* points, int count, const TPlane& plane, TVec3* list, int listCount,
                          int capacity) {
  for (int i = 0; i < count && listCount < capacity; ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[(i + 1) % count];
    if (SectionEdgeCrosses(ClassifyPointPlane(p, plane), ClassifyPointPlane(q, plane)))
      list[listCount++] = SegmentPlanePoint(p, q, plane);
  }
  return listCount;
}

// The crossings lie on one line, and the point of a line set farthest from any fixed point is one
// of its ends. Distance from that end therefore orders them along the line.
void SortCrossingPoints(TVec3* points, int count, float* keys) {
  if (count <= 0) return;
  int far = 0;
  float farSq = DotVec(points[0], points[0]);
  for (int i = 1; i < count; ++i) {
    const float d = DotVec(points[i], points[i]);
    if (d > farSq) {
      farSq = d;
      far = i;
    }
  }
  // Must be a copy, because the exchanges below move the points around.
  const TVec3 from = points[far];
  float localKeys[kSectionListMax];
  float* k = keys != nullptr ? keys : localKeys;
  // Without caller's keys the local array limits the sort to the first kSectionListMax points;
  // given keys need room for count values.
  const int n = keys != nullptr ? count : std::min(count, kSectionListMax);
  for (int i = 0; i < n; ++i) k[i] = DistSq3D(points[i], from);
  // Neighbour exchanges keep equal keys in their collected order.
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int i = 0; i + 1 < n; ++i) {
      if (k[i + 1] < k[i]) {
        std::swap(k[i], k[i + 1]);
        std::swap(points[i], points[i + 1]);
        exchanged = true;
      }
    }
  }
}

int PairCrossingPoints(const TVec3* points, int count, TSectionSegment* segments, int segmentCount, int capacity) {
  if (count == 0 || count % 2 != 0) return segmentCount;
  // Along the cut line the crossings alternately enter and leave the polygon, so 1-2 is material
  // and 2-3 a gap.
  for (int i = 0; i + 1 < count && segmentCount < capacity; i += 2) {
    if (DistSq3D(points[i], points[i + 1]) > PointToleranceSq())
      segments[segmentCount++] = TSectionSegment{points[i], points[i + 1]};
  }
  return segmentCount;
}

int AddPolygonSection(const TVec3* points, int count, const TPlane& plane, TSectionSegment* segments,
                      int segmentCount, int capacity) {
  TVec3 crossings[kSectionListMax];
  const int n = CollectCrossingPoints(points, count, plane, crossings, 0, kSectionListMax);
  if (n == 0 || n % 2 != 0) return segmentCount;
  SortCrossingPoints(crossings, n);
  return PairCrossingPoints(crossings, n, segments, segmentCount, capacity);
}

int ChainSectionOutline(const TSectionSegment* segments, int count, TVec3* outline, int capacity, bool& closed) {
  closed = false;
  if (count <= 0 || capacity < 2) return 0;
  const float tau = SectionTau();
  int n = 0;
  outline[n++] = segments[0].start;
  outline[n++] = segments[0].end;
  bool full = false;
  // A pass may add just one link when the segments are listed against the chain's direction, hence
  // up to count passes.
  for (int pass = 0; pass < count && !closed && !full; ++pass) {
    for (int i = 0; i < count && !closed && !full; ++i) {
      const TVec3& last = outline[n - 1];
      const TVec3& before = outline[n - 2];
      const TSectionSegment& s = segments[i];
      TVec3 farEnd;
      // Used segments are not marked. The second test stops the chain from walking straight back
      // over the link it has just added, which is also why a segment and its reverse stay open
      // with two points.
      if (SamePoint3D(s.start, last, tau) && !SamePoint3D(s.end, before, tau))
        farEnd = s.end;
      else if (SamePoint3D(s.end, last, tau) && !SamePoint3D(s.start, before, tau))
        farEnd = s.start;
      else
        continue;
      // Tested before the capacity, so an outline that exactly fills the array can still close.
      if (SamePoint3D(farEnd, outline[0], tau)) {
        closed = true;
      } else if (n >= capacity) {
        full = true;
      } else {
        outline[n++] = farEnd;
      }
    }
  }
  return n;
}

void RecordMovedVertex(TMovedVertices& moved, const TVec3& point) {
  if (moved.count >= moved.capacity) return;
  const float tenth = SectionTau() / 10;
  for (int i = 0; i < moved.count; ++i)
    if (SamePoint3D(moved.points[i], point, tenth)) return;
  moved.points[moved.count++] = point;
}

bool StretchQuadrilateral(TVec3* points, int count, const TPlane& plane, const TVec3& direction, float length,
                          TMovedVertices& moved) {
  if (count != 4) return false;
  std::int8_t classes[4];
  // Classified once before any vertex moves, so a move doesn't change which edges qualify.
  ClassifySectionPoints(points, count, plane, classes);
  bool any = false;
  auto move = [&](TVec3& p, const TVec3& along) {
    // The old position has to be recorded before the next line overwrites it.
    RecordMovedVertex(moved, p);
    p = AddVec(p, ScaleVec(NormaliseVec(along), length));
    any = true;
  };
  for (int i = 0; i < count; ++i) {
    const int j = (i + 1) % count;
    if (classes[i] != 1 || classes[j] != 1) continue;
    const TVec3 back = SubVec(points[i], points[j]);
    const TVec3 ahead = SubVec(points[j], points[i]);
    // Only the way the direction points counts: at the edge's length, a short (unit) direction
    // is not taken for no direction where the point tolerance is a unit or more.
    const TVec3 along = SetVecLength(direction, VecLength(back));
    if (SameDirection3D(back, along))
      move(points[i], back);
    else if (SameDirection3D(ahead, along))
      move(points[j], ahead);
  }
  return any;
}

bool SameVertexSet(const TVec3* points, int count, const TVec3* set, int setCount, float tol) {
  if (count <= 0 || setCount <= 0) return false;
  for (int i = 0; i < count; ++i) {
    bool found = false;
    for (int k = 0; k < setCount && !found; ++k) found = SamePoint3D(points[i], set[k], tol);
    if (!found) return false;
  }
  // The first loop alone would accept a polygon that misses members of the set. The counts can't
  // be compared instead, since repeated vertices are allowed.
  for (int k = 0; k < setCount; ++k) {
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = SamePoint3D(points[i], set[k], tol);
    if (!found) return false;
  }
  return true;
}

}  // namespace kv
