#include "building/roofgeometry/face_set_sections.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "geometry/distances.h"
#include "geometry/plane_section.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

float FaceSectionTau() { return std::sqrt(PointToleranceSq()); }

// The crossing points of one face's edges, each taken once.
int FaceCrossings(const TVec3* v, int count, const TPlane& plane, TVec3* crossings) {
  int classes[kMaxPolygonVertices];
  bool off[kMaxPolygonVertices] = {};
  for (int i = 0; i < count; ++i) classes[i] = ClassifyPointPlane(v[i], plane);
  // A vertex that only touches the plane, its neighbours on one side, cuts nothing: both its
  // edges are left out, so that it gives no crossing that could pair with a real one.
  for (int i = 0; i < count; ++i) {
    const int prev = (i + count - 1) % count, next = (i + 1) % count;
    if (classes[i] == 0 && classes[prev] != 0 && classes[prev] == classes[next]) {
      off[prev] = true;
      off[i] = true;
    }
  }
  const float tau = FaceSectionTau();
  int n = 0;
  for (int k = 0; k < count; ++k) {
    const int k1 = (k + 1) % count;
    if (classes[k] == classes[k1] || off[k]) continue;
    // A vertex on the plane is the crossing itself; the line crossing would only scatter it.
    TVec3 p;
    if (classes[k1] == 0) p = ProjectPointToPlane(v[k1], plane);
    else if (classes[k] == 0) p = ProjectPointToPlane(v[k], plane);
    else p = SegmentPlanePoint(v[k], v[k1], plane);
    bool known = false;
    for (int j = 0; j < n && !known; ++j) known = SamePoint3D(crossings[j], p, tau);
    if (!known) crossings[n++] = p;
  }
  return n;
}

bool ContinuesChain(const TFaceSectionSegment& s, const TVec3& c, const TVec3& before, float tau, TVec3& other) {
  if (SamePoint3D(s.start, c, tau) && !SamePoint3D(s.end, before, tau)) {
    other = s.end;
    return true;
  }
  if (SamePoint3D(s.end, c, tau) && !SamePoint3D(s.start, before, tau)) {
    other = s.start;
    return true;
  }
  return false;
}

// Chains from segment `first` as far as the passes allow; the point count when the chain returns
// to its first point within kSectionLoopMax points, else 0. With marking, each segment serves once.
int ChainLoop(std::vector<TFaceSectionSegment>& segments, std::size_t first, TVec3* points, bool marking) {
  const float tau = FaceSectionTau();
  const std::size_t count = segments.size();
  if (marking) segments[first].used = true;
  points[0] = segments[first].start;
  points[1] = segments[first].end;
  int n = 2;
  TVec3 before = segments[first].start, c = segments[first].end;
  for (std::size_t pass = 0; pass <= count; ++pass) {
    for (std::size_t i = 0; i < count; ++i) {
      TFaceSectionSegment& s = segments[i];
      if (marking && s.used) continue;
      TVec3 other;
      if (!ContinuesChain(s, c, before, tau, other)) continue;
      if (marking) s.used = true;
      before = c;
      c = other;
      if (SamePoint3D(c, points[0], tau)) {
        if (n > 1 && n <= kSectionLoopMax) return n;
      } else {
        ++n;
        if (n <= kSectionLoopMax) points[n - 1] = c;
      }
      break;
    }
  }
  return 0;
}

}  // namespace

void TSectionLoops::Free() {
  std::vector<TFaceSectionSegment>().swap(segments_);
  holding_ = false;
}

void AddFaceSectionSegments(const TVec3* vertices, int count, const TPlane& plane,
                            std::vector<TFaceSectionSegment>& segments) {
  count = std::clamp(count, 0, kMaxPolygonVertices);
  if (count == 0) return;
  bool allOn = true;
  for (int i = 0; i < count && allOn; ++i) allOn = ClassifyPointPlane(vertices[i], plane) == 0;
  if (allOn) return;
  TVec3 crossings[kMaxPolygonVertices];
  const int n = FaceCrossings(vertices, count, plane, crossings);
  if (n == 0 || n % 2 != 0) return;
  if (n > 2) SortCrossingPoints(crossings, n);
  TSectionSegment pairs[kMaxPolygonVertices / 2];
  const int pairCount = PairCrossingPoints(crossings, n, pairs, 0, kMaxPolygonVertices / 2);
  for (int i = 0; i < pairCount; ++i) segments.push_back({pairs[i].start, pairs[i].end, false});
}

bool GatherFaceSetSegments(const TPlane& plane, int set, std::vector<TFaceSectionSegment>& segments) {
  segments.clear();
  try {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, static_cast<std::int16_t>(set));
    FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
    FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
    TEntityRecord face;
    for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(face, at);
         at = NextFilteredEntity(face, filter)) {
      AddFaceSectionSegments(face.poly, face.npnts, plane, segments);
    }
  } catch (const std::bad_alloc&) {
    segments.clear();
    return false;
  }
  return true;
}

std::int16_t SectionFaceSet(const TPlane& plane, int set, TVec3* points) {
  std::vector<TFaceSectionSegment> segments;
  if (!GatherFaceSetSegments(plane, set, segments) || segments.size() < 3) return 0;
  return static_cast<std::int16_t>(ChainLoop(segments, 0, points, false));
}

bool NextSectionLoop(const TPlane& plane, int set, TVec3* points, TSectionLoops& loops, int& loopCount) {
  if (loops.callCount_ == 0) {
    loops.Free();
    if (!GatherFaceSetSegments(plane, set, loops.segments_)) {
      loops.Free();
      ++loops.callCount_;
      return false;
    }
    loops.holding_ = true;
  }
  ++loops.callCount_;
  if (!loops.holding_ || loops.segments_.size() < 3) {
    loops.Free();
    return false;
  }
  // A chain that does not close leaves its segments used; the next unused one starts anew.
  for (std::size_t first = 0; first < loops.segments_.size(); ++first) {
    if (loops.segments_[first].used) continue;
    const int n = ChainLoop(loops.segments_, first, points, true);
    if (n > 0) {
      loopCount = n;
      return true;
    }
  }
  loops.Free();
  return false;
}

}  // namespace kv
