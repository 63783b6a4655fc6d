/*
 * Cuts a stored copy of a line, polygon or slab at a roof. TrimElementAtRoof turns the face's
 * plane so that the kept side is positive, then takes one of two paths: a plain plane cut when the
 * element crosses that plane only inside the face, else a trim against the roof faces of the set,
 * where polygons are rebuilt from shortened edges and the spans they share with those faces. Both
 * paths work on the same copy record, whose nil address tells that it was removed. Drawing and
 * journalling wait until that is settled.
 */
#include "building/roofgeometry/roof_trim.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/regions/plane_sections.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "geometry/distances.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// The chain of the polygon rebuild may wander through this many points before it counts as open.
constexpr int kTrimChainLimit = 500;
// A ray "upwards" ends this high above its start.
constexpr double kTrimRayHeight = 1e15;

// One edge of the outline being rebuilt; it has no direction, as ChainPieces may walk it from
// either end.
struct TTrimPiece {
  TVec3 a, b;
};

// The tolerance is kept squared, while distances from a plane need it as a length.
float TrimTau() { return std::sqrt(PointToleranceSq()); }

bool IsTrimLine(const TEntityRecord& r) { return r.type == TEntityType::line3; }
bool IsTrimFace(const TEntityRecord& r) {
  return r.type == TEntityType::polygon || r.type == TEntityType::slab3d;
}

// Positive on the side the normal points to; a true distance only while the normal has unit
// length.
double TrimSigned(const TPlane& p, const TVec3& v) {
  return double(p.a) * v.x + double(p.b) * v.y + double(p.c) * v.z + p.d;
}

// -1, 0, 1 with the point tolerance as the plane's thickness (the plane has a unit normal).
int TrimSide(const TPlane& p, const TVec3& v) {
  const double s = TrimSigned(p, v);
  const double tau = TrimTau();
  return s > tau ? 1 : (s < -tau ? -1 : 0);
}

// The members of the set that are polygons or slabs, read once.
std::vector<TEntityRecord> RoofFacesOfSet(std::int16_t set) {
  std::vector<TEntityRecord> faces;
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at);
       at = NextSelectionMember(cursor)) {
    TEntityRecord r;
    if (ReadEntity(r, at) && IsTrimFace(r)) faces.push_back(r);
  }
  return faces;
}

// Inside the roof body: a ray upwards crosses an odd number of its faces.
bool UnderRoof(const std::vector<TEntityRecord>& faces, const TVec3& p) {
  // With an underside and a top face overhead, a point below both crosses two and is outside,
  // while a point between them crosses one and is inside. A hit up to tau beneath the point still
  // counts, so a point on a face is not lost to rounding.
  const float tau = TrimTau();
  int crossings = 0;
  const TVec3 top{p.x, p.y, static_cast<float>(p.z + kTrimRayHeight)};
  for (const TEntityRecord& f : faces) {
    TVec3 hit;
    if (IntersectSegmentWithSlab(f, p, top, hit) && hit.z >= p.z - tau) ++crossings;
  }
  return crossings % 2 == 1;
}

// 0 keep, 1 inside the roof (remove), 2 shorten from start towards end. start and end may be
// swapped; swapped tells so.
int ClassifyTrimLine(const std::vector<TEntityRecord>& faces, const TPlane& plane, const TVec3& side, TVec3& start,
                     TVec3& end, bool& swapped) {
  swapped = false;
  const bool underStart = UnderRoof(faces, start);
  const bool underEnd = UnderRoof(faces, end);
  if (underStart && underEnd) return 1;
  const int sideStart = TrimSide(plane, start), sideEnd = TrimSide(plane, end), sideV = TrimSide(plane, side);
  const double footStart = std::fabs(TrimSigned(plane, start));
  const double footEnd = std::fabs(TrimSigned(plane, end));
  auto swap = [&] {
    std::swap(start, end);
    swapped = true;
  };
  // Both ends are outside the body, yet the line may pass through it. One hit is enough to decide;
  // the end nearer to side then becomes start, because ShortenToRoof keeps start and moves end.
  if (!underStart && !underEnd) {
    for (const TEntityRecord& f : faces) {
      TVec3 hit;
      if (IntersectSegmentWithSlab(f, start, end, hit) && PointInsideSegment3D(start, end, hit)) {
        if (DistSq3D(end, side) < DistSq3D(start, side)) swap();
        return 2;
      }
    }
    return 0;
  }
  // Only the end is inside. A start on the plane or on the kept side is shortened towards the end
  // at once. A start across the plane, or off it when side itself lies in it, survives only if the
  // end is farther from the plane: distances 1 and 3 give 2, distances 3 and 1 give 1.
  if (underEnd) {
    if ((sideV == 0 || sideV * sideStart < 0) && sideStart != 0) return footEnd > footStart ? 2 : 1;
    return 2;
  }
  // The mirrored case with only the start inside; the ends are swapped before answering 2, so that
  // start is again the end outside the body.
  if ((sideV == 0 || sideV * sideEnd < 0) && sideEnd != 0) {
    if (footStart > footEnd) {
      swap();
      return 2;
    }
    return 1;
  }
  swap();
  return 2;
}

// The crossing with a roof face nearest to start, on the segment (its start included). False when
// there is none; else end takes it.
bool ShortenToRoof(const std::vector<TEntityRecord>& faces, TVec3& start, TVec3& end) {
  const float tau = TrimTau();
  bool found = false;
  TVec3 best{};
  float bestDist = 0;
  for (const TEntityRecord& f : faces) {
    TVec3 hit;
    if (!IntersectLineWithSlab(f, start, end, hit)) continue;
    // The hit must lie on the segment itself; the separate test against start admits one that
    // rounding puts just before it.
    if (!SamePoint3D(hit, start, tau) && !PointInsideSegment3D(start, end, hit)) continue;
    const float d = DistSq3D(start, hit);
    if (!found || d < bestDist) {
      found = true;
      best = hit;
      bestDist = d;
    }
  }
  if (!found) return false;
  // A start already on the roof would leave a piece of no length. The piece then runs from the old
  // end back to the hit: start at z 10 and end at z 0, hit at 10, becomes 0 to 10.
  if (SamePoint3D(start, best, tau)) start = end;
  end = best;
  return true;
}

// The copy is drawn once, when the call is over; until then it is only in the store.
void RemoveCopy(TEntityRecord& copy) {
  DeleteEntity(copy);
  // TrimElementAtRoof tests this address before it draws, journals or removes the copy, so a
  // deleted copy is not touched again. DeleteEntity must come first, while the record still has
  // its address.
  copy.addr = TEntityAddress{};
}

bool WriteCopy(TEntityRecord& copy) { return UpdateEntity(copy); }

// Whether the element meets the roof face's plane only inside the face.
bool MeetsPlaneInsideFace(const TEntityRecord& e, const TEntityRecord& face, const TPlane& plane) {
  const int axis = DominantAxis(plane);
  // An edge that misses the plane does not count as crossing outside. An element wholly on one
  // side therefore takes the plane cut, which keeps or removes it whole.
  auto crossesOutside = [&](const TVec3& p, const TVec3& q) {
    TVec3 hit;
    if (!IntersectSegmentPlane(p, q, plane, hit)) return false;
    if (!PointInsideSegment3D(p, q, hit) && !SamePoint3D(hit, p, TrimTau()) && !SamePoint3D(hit, q, TrimTau()))
      return false;
    return ClassifyPointInSlab(face, hit, true, axis) < 0;
  };
  if (IsTrimLine(e)) return !crossesOutside(e.pt1, e.pt2);
  if (IsTrimFace(e)) {
    for (int i = 0; i < e.npnts; ++i)
      if (crossesOutside(e.poly[i], e.poly[(i + 1) % e.npnts])) return false;
    return true;
  }
  return false;
}

// The simple cut of the copy by the plane, V's side kept.
void CutCopyByPlane(TEntityRecord& copy, const TPlane& plane) {
  if (IsTrimLine(copy)) {
    const int s1 = TrimSide(plane, copy.pt1), s2 = TrimSide(plane, copy.pt2);
    // This test must come before the removal: a line lying in the plane has signs 0 and 0, which
    // satisfy both, and it is to be kept. Signs 1 and 0 also keep the line, 0 and -1 remove it.
    if ((s1 == 0 && s2 == 0) || (s1 >= 0 && s2 >= 0)) return;
    if (s1 <= 0 && s2 <= 0) {
      RemoveCopy(copy);
      return;
    }
    // The signs are now strictly opposite, so the segment does cross the plane. The negative end
    // moves to the crossing: a line from z 0 to 30 under a plane at z 12 ends at 12.
    const TVec3 hit = SegmentPlanePoint(copy.pt1, copy.pt2, plane);
    (s1 < 0 ? copy.pt1 : copy.pt2) = hit;
    WriteCopy(copy);
    return;
  }
  TEntityRecord kept;
  const int cls = ClipPolygonToPlane(plane, copy, kept);
  if (cls == -1) {
    RemoveCopy(copy);
    return;
  }
  // Only class 0 with at least three vertices reshapes the copy; with other classes it stays as it
  // was added.
  if (cls != 0 || kept.npnts < 3) return;
  // thick is a point, not a vector, so its offset from the first vertex must be taken before
  // poly[0] is overwritten. With poly[0] at z 0 and thick at z -1, a new first vertex at z 10 puts
  // thick at 9.
  const TVec3 offset = SubVec(copy.thick, copy.poly[0]);
  copy.npnts = kept.npnts;
  for (int i = 0; i < kept.npnts; ++i) {
    copy.poly[i] = kept.poly[i];
    copy.isln[i] = true;
  }
  copy.thick = AddVec(copy.poly[0], offset);
  WriteCopy(copy);
}

// Sorted by the squared distance from the one farthest from the origin.
void SortFromFarthest(std::vector<TVec3>& points) {
  if (points.empty()) return;
  // Taken by value, since the sort below moves the elements. Among points on one straight line the
  // farthest from the origin is an end, so after the sort front and back are the two extremes.
  const TVec3 far = *std::max_element(points.begin(), points.end(), [](const TVec3& p, const TVec3& q) {
    return DotVec(p, p) < DotVec(q, q);
  });
  std::stable_sort(points.begin(), points.end(),
                   [&](const TVec3& p, const TVec3& q) { return DistSq3D(far, p) < DistSq3D(far, q); });
}

// Where the edges of a face cross a plane (a vertex in the plane counted once).
std::vector<TVec3> EdgeCrossings(const TVec3* poly, int count, const TPlane& plane) {
  std::vector<TVec3> out;
  for (int i = 0; i < count; ++i) {
    const TVec3& p = poly[i];
    const TVec3& q = poly[(i + 1) % count];
    // A distance of 0 counts with the positive side, so distances -1, 0, 1 along three vertices
    // give one crossing, not two.
    if ((TrimSigned(plane, p) < 0) != (TrimSigned(plane, q) < 0)) out.push_back(SegmentPlanePoint(p, q, plane));
  }
  return out;
}

// The stretch that the element shares with a roof face along the line where their planes meet.
bool SharedSpan(const TEntityRecord& copy, const TPlane& copyPlane, const TEntityRecord& face, TTrimPiece& piece) {
  TPlane facePlane;
  const int fit = FitPolygonPlane(face, facePlane);
  if (fit != kPlaneFitPlanar && fit != kPlaneFitNotPlanar) return false;
  std::vector<TVec3> onFace = EdgeCrossings(face.poly, face.npnts, copyPlane);
  std::vector<TVec3> onCopy = EdgeCrossings(copy.poly, copy.npnts, facePlane);
  if (onFace.empty() || onCopy.empty() || onFace.size() % 2 != 0 || onCopy.size() % 2 != 0) return false;
  SortFromFarthest(onFace);
  SortFromFarthest(onCopy);
  // These four points lie on the line where the two planes meet, so the distance from the extreme
  // one serves as a coordinate along it.
  const TVec3 ends[4] = {onFace.front(), onFace.back(), onCopy.front(), onCopy.back()};
  TVec3 far = ends[0];
  for (const TVec3& p : ends)
    if (DotVec(p, p) > DotVec(far, far)) far = p;
  auto at = [&](const TVec3& p) { return std::sqrt(static_cast<double>(DistSq3D(far, p))); };
  TVec3 f0 = ends[0], f1 = ends[1], c0 = ends[2], c1 = ends[3];
  if (at(f1) < at(f0)) std::swap(f0, f1);
  if (at(c1) < at(c0)) std::swap(c0, c1);
  // The overlap runs from the later of the two beginnings to the earlier of the two ends: a face
  // from 0 to 7 and a copy from 2 to 10 share 2 to 7. Spans that are disjoint or merely touch give
  // a length of at most tau and are refused.
  const TVec3 from = at(f0) > at(c0) ? f0 : c0;
  const TVec3 to = at(f1) < at(c1) ? f1 : c1;
  if (at(to) - at(from) <= TrimTau()) return false;
  piece = {from, to};
  return true;
}

// The pieces chained into one closed outline; false when they do not close.
bool ChainPieces(const std::vector<TTrimPiece>& pieces, std::vector<TVec3>& chain) {
  const float tau = TrimTau();
  std::vector<bool> used(pieces.size(), false);
  // The walk starts with the first piece, so pieces must not be empty; RebuildPolygon calls this
  // with at least three.
  chain = {pieces[0].a, pieces[0].b};
  used[0] = true;
  while (static_cast<int>(chain.size()) <= kTrimChainLimit) {
    const TVec3 current = chain.back();
    const TVec3 previous = chain[chain.size() - 2];
    bool moved = false;
    // The first fitting piece wins, so the order of pieces matters: the element's own edges stand
    // before the roof spans. Pieces the walk does not reach are left out of the outline.
    for (std::size_t k = 0; k < pieces.size() && !moved; ++k) {
      if (used[k]) continue;
      for (int flip = 0; flip < 2 && !moved; ++flip) {
        const TVec3& near = flip ? pieces[k].b : pieces[k].a;
        const TVec3& other = flip ? pieces[k].a : pieces[k].b;
        // A piece leading back to the previous point is passed over; otherwise a duplicate of the
        // edge just walked would turn the chain round.
        if (!SamePoint3D(near, current, tau) || SamePoint3D(other, previous, tau)) continue;
        used[k] = true;
        moved = true;
        // Closing returns without adding the point, so the first vertex is not repeated at the
        // end.
        if (SamePoint3D(other, chain.front(), tau)) return true;
        chain.push_back(other);
      }
    }
    if (!moved) return false;
  }
  return false;
}

// Keeps or shortens each edge, adds the spans along the roof that stand in for what was cut away,
// and chains the result. The copy is changed only once the chain has closed; until then its old
// outline is still needed by SharedSpan.
std::int16_t RebuildPolygon(TEntityRecord& copy, const std::vector<TEntityRecord>& faces, const TPlane& plane,
                            const TVec3& side) {
  std::vector<TTrimPiece> pieces;
  for (int i = 0; i < copy.npnts; ++i) {
    TVec3 start = copy.poly[i], end = copy.poly[(i + 1) % copy.npnts];
    bool swapped = false;
    const int cls = ClassifyTrimLine(faces, plane, side, start, end, swapped);
    if (cls == 1) continue;
    if (cls == 2 && !ShortenToRoof(faces, start, end)) continue;
    // A piece within the tolerance would fit at both its ends and put a double vertex into the
    // chain.
    if (!SamePoint3D(start, end, TrimTau())) pieces.push_back({start, end});
  }
  TPlane copyPlane;
  const int fit = FitPolygonPlane(copy, copyPlane);
  if (fit == kPlaneFitPlanar || fit == kPlaneFitNotPlanar) {
    for (const TEntityRecord& f : faces) {
      TTrimPiece piece;
      if (SharedSpan(copy, copyPlane, f, piece)) pieces.push_back(piece);
    }
  }
  // Two pieces cannot enclose an area. The caller removes the copy on this code, as on the others
  // that are not kTrimDone.
  if (pieces.size() <= 2) return kTrimUnchanged;
  std::vector<TVec3> chain;
  if (!ChainPieces(pieces, chain) || chain.size() < 2 || chain.size() > static_cast<std::size_t>(kMaxPolygonVertices))
    return kTrimFailed;
  const TVec3 offset = SubVec(copy.thick, copy.poly[0]);
  copy.npnts = static_cast<std::int16_t>(chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    copy.poly[i] = chain[i];
    copy.isln[i] = true;
  }
  copy.thick = AddVec(copy.poly[0], offset);
  return WriteCopy(copy) ? kTrimDone : kTrimFailed;
}

std::int16_t TrimOutsideFace(TEntityRecord& copy, const TPlane& plane, const TVec3& side, std::int16_t roofSet) {
  const std::vector<TEntityRecord> faces = RoofFacesOfSet(roofSet);
  if (IsTrimLine(copy)) {
    bool swapped = false;
    TVec3 start = copy.pt1, end = copy.pt2;
    const int cls = ClassifyTrimLine(faces, plane, side, start, end, swapped);
    if (cls == 1) {
      RemoveCopy(copy);
      return kTrimDone;
    }
    // The copy already equals the element, so there is nothing to write.
    if (cls == 0) return kTrimDone;
    if (!ShortenToRoof(faces, start, end)) return kTrimNotStored;
    copy.pt1 = start;
    copy.pt2 = end;
    return WriteCopy(copy) ? kTrimDone : kTrimFailed;
  }
  if (IsTrimFace(copy)) return RebuildPolygon(copy, faces, plane, side);
  return kTrimFailed;
}

}  // namespace

std::int16_t TrimElementAtRoof(const TEntityRecord& element, const TVec3& side, const TEntityRecord& roofFace,
                               TEntityRecord& result, std::int16_t roofSet) {
  // Each exit passes through here, so a result record that has an address is refreshed from the
  // drawing even when the trim fails.
  auto finish = [&](std::int16_t code) {
    if (!IsNilAddress(result.addr)) ReadEntity(result, result.addr);
    return code;
  };
  TEntityRecord face;
  TPlane plane;
  if (IsNilAddress(roofFace.addr) || !ReadEntity(face, roofFace.addr) || !IsTrimFace(face)) return finish(kTrimFailed);
  const int fit = FitPolygonPlane(face, plane);
  if (fit != kPlaneFitPlanar && fit != kPlaneFitNotPlanar) return finish(kTrimFailed);
  // Negating all four coefficients leaves the plane where it is and turns its sign. CutCopyByPlane
  // relies on this, as it keeps what is not negative.
  if (TrimSigned(plane, side) < 0) plane = MakePlane(-plane.a, -plane.b, -plane.c, -plane.d);
  TEntityRecord e;
  if (IsNilAddress(element.addr) || !ReadEntity(e, element.addr)) return finish(kTrimUnchanged);
  if (!IsTrimLine(e) && !IsTrimFace(e)) return finish(kTrimFailed);
  const bool inside = MeetsPlaneInsideFace(e, face, plane);
  TEntityRecord copy;
  // The copy is journalled once its shape is final: a copy removed again leaves no change behind.
  if (!AddEntityWithChildren(e, copy, false, true)) {
    ReportEntityNotStored();
    return finish(kTrimNotStored);
  }
  std::int16_t code = kTrimDone;
  // The vectors of the roof path may run out of memory; the copy is then taken out again, so no
  // half-trimmed element stays in the drawing.
  try {
    if (inside) {
      CutCopyByPlane(copy, plane);
    } else {
      code = TrimOutsideFace(copy, plane, side, roofSet);
      if (code != kTrimDone && !IsNilAddress(copy.addr)) RemoveCopy(copy);
    }
  } catch (const std::bad_alloc&) {
    if (!IsNilAddress(copy.addr)) RemoveCopy(copy);
    code = kTrimNoMemory;
  }
  if (!IsNilAddress(copy.addr)) {
    DrawEntityIfLayerVisible(copy, 1);
    JournalEntityCreated(copy);
  }
  // A removed copy is handed over too: its nil address tells the caller that nothing was left, and
  // keeps finish from reading it.
  if (code == kTrimDone) result = copy;
  return finish(code);
}

}  // namespace kv
