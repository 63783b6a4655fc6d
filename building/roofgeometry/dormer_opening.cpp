/*
 * Cuts the opening of a dormer out of the main roof's faces and lines. Both entry points go the
 * same way: TraceOpening finds a closed loop in plan, CutFacesOfSet takes it out of the faces in
 * one selection set and ClipLinesOfSet out of the lines in another. DormerOpening first builds
 * temporary outlines for the trace and afterwards removes dormer lines and faces at the cut;
 * DormerBoxOpening traces what is already in a set and trims the loop by vertical planes.
 * TOpeningWork carries the added entities and the highest cut face from step to step. Existing
 * entities are journalled before they change.
 */
#include "building/roofgeometry/dormer_opening.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "building/roofgeometry/dormer_fit.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/model3d.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/regions/contour_trace.h"
#include "database/regions/plane_sections.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Far below drawn heights, so the first std::max in RaiseToFace replaces it. While no face has
// been cut, it also keeps the clean-up from finding a dormer face below the cut.
constexpr float kOpeningNoHeight = -1e15f;
// Ends the walk along a layer's chain even when its next links run in a circle.
constexpr int kOpeningWalkLimit = 1000000;
// The kernel takes this many points in one outline.
constexpr std::size_t kOpeningKernelPoints = 65535;
constexpr std::uint16_t kOpeningTilingTotal = 400;

// The tolerance is kept squared, while the kernel and the plan comparisons here take a length.
float OpeningTau() { return std::sqrt(PointToleranceSq()); }

bool IsOpeningFace(const TEntityRecord& r) { return r.type == TEntityType::polygon || r.type == TEntityType::slab3d; }

// Returns copies of the records, so a caller may delete members or take them out of the set while
// it loops. Addresses that can't be read are left out.
std::vector<TEntityRecord> SetMembers(std::int16_t set) {
  std::vector<TEntityRecord> out;
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor)) {
    TEntityRecord r;
    if (ReadEntity(r, at)) out.push_back(r);
  }
  return out;
}

std::vector<TVec3> ContourPoints(TEntityAddress head) {
  std::vector<TVec3> points;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    points.push_back(c.pnt);
    return true;
  });
  return points;
}

// The entities a cut adds: journalled as created, unmarked again when the cut is over.
struct TOpeningWork {
  float highestCut = kOpeningNoHeight;
  bool raise = false;
  std::vector<TEntityAddress> made;
};

// The mark lets CutFacesOfSet and ClipLinesOfSet pass over a piece that the cut itself has added.
// The address is kept so that FinishWork can take the mark off again.
void AddMade(TOpeningWork& w, TEntityRecord& r) {
  SetEntityMark(r, true);
  JournalEntityCreated(r);
  DrawEntityIfLayerVisible(r, 1);
  w.made.push_back(r.addr);
}

void RemoveJournalled(TEntityRecord& r) {
  // The working set is no part of what Undo brings back.
  if (IsInSelectionSet(kDormerClippedSet, r)) RemoveFromSelectionSet(kDormerClippedSet, r);
  DrawEntityIfLayerVisible(r, 0);
  // Journalled while the record still exists; after DeleteEntity there would be nothing left to
  // save.
  JournalEntityDeleted(r);
  DeleteEntity(r);
}

// Solves a*x + b*y + c*z + d = 0 for z. On a roof z = y, held as a 0, b -1, c 1, d 0, the plan
// point (8, 3) comes back at z 3. With c 0 the plane has no single height there and the point
// keeps its z.
TVec3 LiftToPlane(const TVec3& p, const TPlane& plane) {
  return {p.x, p.y, plane.c == 0 ? p.z : -(plane.d + plane.a * p.x + plane.b * p.y) / plane.c};
}

void RaiseToFace(TOpeningWork& w, const TEntityRecord& face) {
  // Only DormerOpeningWork sets raise, as only its clean-up compares heights.
  if (!w.raise) return;
  for (int i = 0; i < face.npnts; ++i) w.highestCut = std::max(w.highestCut, face.poly[i].z);
}

// A face whose outline is the loop, as a new marked copy of the face.
bool AddFaceCopy(TOpeningWork& w, const TEntityRecord& face, const std::vector<TVec3>& loop) {
  // poly has a fixed size, so a longer loop has to be split by AddTiledFaces first.
  if (loop.size() < 3 || loop.size() > static_cast<std::size_t>(kMaxPolygonVertices)) return false;
  TEntityRecord copy;
  if (!AddEntityWithChildren(face, copy, false, true)) return false;
  // thick is a point and not a vector: its offset from poly[0] is the extrusion, which has to be
  // measured on the old outline. With poly[0] at z 3 and thick at z 2 the offset is -1, so a new
  // first corner at z 3.5 gets thick at z 2.5.
  const TVec3 extrusion = SubVec(face.thick, face.poly[0]);
  copy.npnts = static_cast<std::int16_t>(loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i) {
    copy.poly[i] = loop[i];
    copy.isln[i] = true;
  }
  copy.thick = AddVec(copy.poly[0], extrusion);
  if (!UpdateEntity(copy)) {
    DeleteEntity(copy);
    return false;
  }
  AddMade(w, copy);
  return true;
}

// Pieces of at most 36 points of a longer loop, by the kernel.
void AddTiledFaces(TOpeningWork& w, const TEntityRecord& face, const std::vector<TVec3>& loop) {
  TSolidKernelPort& kernel = SolidKernelPort();
  std::vector<std::uint8_t> flags(loop.size(), 1);
  std::int32_t handle = 0;
  if (!kernel.KernInitPolygon(handle, loop.data(), flags.data(), static_cast<std::uint16_t>(loop.size()), 0,
                              kOpeningTilingTotal))
    return;
  // The points are copied in the callback and the kernel polygon is freed before the first piece
  // is stored, so the pieces don't depend on the handle.
  std::vector<std::vector<TVec3>> pieces;
  kernel.EnumerateSolidFaces(
      [&](std::uint16_t count, const TVec3* points, const std::uint8_t*) {
        pieces.emplace_back(points, points + count);
      },
      handle, static_cast<std::uint16_t>(kMaxPolygonVertices));
  kernel.KernFreePolygon(handle);
  for (const std::vector<TVec3>& piece : pieces) AddFaceCopy(w, face, piece);
}

// The face less the opening, in plan.
void PlanCutFace(TOpeningWork& w, TEntityRecord& face, const std::vector<TVec3>& opening) {
  TPlane plane;
  const int fit = FitPolygonPlane(face, plane);
  // A face that isn't quite flat is cut too; its new corners are lifted onto the plane fitted to
  // it.
  if (fit != kPlaneFitPlanar && fit != kPlaneFitNotPlanar) return;
  if (opening.size() < 3 || opening.size() > kOpeningKernelPoints) return;
  std::vector<TVec3> a(face.poly, face.poly + face.npnts), b = opening;
  // The subtraction works on flat copies at z 0. The heights come back later through LiftToPlane.
  for (TVec3& p : a) p.z = 0;
  for (TVec3& p : b) p.z = 0;
  TSolidKernelPort& kernel = SolidKernelPort();
  // Goes in as the operation wanted and comes back as the relation found: opening within the face,
  // outlines crossing, or another result that leaves the face as it is.
  std::uint16_t operation = kKernCutAway;
  if (!kernel.KernPolyOp(a.data(), static_cast<std::uint16_t>(a.size()), b.data(), static_cast<std::uint16_t>(b.size()),
                         operation, OpeningTau())) {
    kernel.KernExplodeExit();
    return;
  }
  const bool vertical = NormalElevationBelow(plane, 0.0001);
  if (operation == kKernBInsideA) {
    // A hole needs a height at each corner, which a vertical plane can't give, and has to fit into
    // one record's poly array.
    if (!vertical && opening.size() >= 3 && opening.size() <= static_cast<std::size_t>(kMaxPolygonVertices)) {
      TEntityRecord hole;
      hole.npnts = static_cast<std::int16_t>(opening.size());
      for (std::size_t i = 0; i < opening.size(); ++i) {
        hole.poly[i] = LiftToPlane(opening[i], plane);
        hole.isln[i] = true;
      }
      TEntityRecord own;
      bool found = false;
      // Looks for a hole that carries the face's own user1 and user2, the numbers written below
      // into a new one. Cutting the same face again then replaces that hole's outline instead of
      // adding a second hole.
      ForEachHole(DrawingStore(), face.firstHole, [&](const TEntityRecord& h) {
        if (h.user1 == face.user1 && h.user2 == face.user2) {
          own = h;
          found = true;
          return false;
        }
        return true;
      });
      JournalEntityChanged(face);
      DrawEntityIfLayerVisible(face, 0);
      if (found) {
        own.npnts = hole.npnts;
        std::copy(hole.poly, hole.poly + hole.npnts, own.poly);
        std::copy(hole.isln, hole.isln + hole.npnts, own.isln);
        own.thick = AddVec(own.poly[0], SubVec(face.thick, face.poly[0]));
        WriteHoleRecord(own);
      } else if (AddHoleRecord(face, hole)) {
        hole.user0 = face.user0;
        hole.user1 = face.user1;
        hole.user2 = face.user2;
        hole.user3 = face.user3;
        WriteHoleRecord(hole);
      }
      ReadEntity(face, face.addr);
      DrawEntityIfLayerVisible(face, 1);
      RaiseToFace(w, face);
    }
  } else if (operation == kKernCrossing) {
    std::vector<std::vector<TVec3>> loops;
    const TVec3* points = nullptr;
    std::uint16_t count = 0;
    // The loops are copied and lifted before KernExplodeExit ends the operation, so no pointer
    // into the kernel's result is used afterwards.
    while (kernel.KernPolyGetLoop(points, count)) {
      std::vector<TVec3> loop(points, points + count);
      for (TVec3& p : loop) p = LiftToPlane(p, plane);
      loops.push_back(std::move(loop));
    }
    kernel.KernExplodeExit();
    // Keeps the uncut face: the first loop overwrites face, yet further loops need its old
    // properties and extrusion, and RaiseToFace its old heights.
    const TEntityRecord before = face;
    bool faceGone = false;
    for (std::size_t k = 0; k < loops.size(); ++k) {
      const std::vector<TVec3>& loop = loops[k];
      if (loop.size() < 3) continue;
      if (loop.size() > static_cast<std::size_t>(kMaxPolygonVertices)) {
        // The first loop normally takes over the face's own record and so its address. When it is
        // too long for one record, the face is removed and tiles stand in for it.
        if (k == 0) {
          RemoveJournalled(face);
          faceGone = true;
        }
        AddTiledFaces(w, before, loop);
      } else if (k == 0) {
        JournalEntityChanged(face);
        DrawEntityIfLayerVisible(face, 0);
        const TVec3 extrusion = SubVec(face.thick, face.poly[0]);
        face.npnts = static_cast<std::int16_t>(loop.size());
        for (std::size_t i = 0; i < loop.size(); ++i) {
          face.poly[i] = loop[i];
          face.isln[i] = true;
        }
        face.thick = AddVec(face.poly[0], extrusion);
        UpdateEntity(face);
        DrawEntityIfLayerVisible(face, 1);
      } else {
        AddFaceCopy(w, before, loop);
      }
    }
    if (!faceGone || !loops.empty()) RaiseToFace(w, before);
    return;
  }
  kernel.KernExplodeExit();
}

// Winding of the opening about p: inside when the angles sum to a full turn, or on an edge.
bool InsideOpening(const std::vector<TVec3>& opening, const TVec3& p) {
  const float tau = OpeningTau();
  double sum = 0;
  const std::size_t n = opening.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TVec3& a = opening[i];
    const TVec3& b = opening[(i + 1) % n];
    if (DistSqPointSegment(a, b, p) <= tau * tau) return true;
    const double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
    // Adds the signed angle from a to b as seen from p. Around the centre of a square four quarter
    // turns give 2 pi; from outside the turns cancel to 0. The limit of 1.0 below only has to tell
    // these two apart, and the absolute value accepts either direction of the outline.
    sum += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
  }
  return std::fabs(std::fabs(sum) - 2 * std::numbers::pi) < 1.0;
}

// The line's parts outside the opening replace it when some part lies inside.
void ClipLineWithOpening(TOpeningWork& w, TEntityRecord& line, const std::vector<TVec3>& opening) {
  const float tau = OpeningTau();
  std::vector<TVec3> points = {line.pt1, line.pt2};
  const std::size_t n = opening.size();
  for (std::size_t i = 0; i < n; ++i) {
    TVec3 hit;
    if (IntersectSegments(line.pt1, line.pt2, opening[i], opening[(i + 1) % n], hit)) points.push_back(hit);
  }
  // Distance from the origin along a straight segment is greatest at one of its ends, so far is an
  // end of the line and not a crossing within it. Sorting by distance from it puts the points in
  // order along the line.
  TVec3 far = points[0];
  for (const TVec3& p : points)
    if (DotVec(p, p) > DotVec(far, far)) far = p;
  std::stable_sort(points.begin(), points.end(),
                   [&](const TVec3& p, const TVec3& q) { return DistSq2D(far, p) < DistSq2D(far, q); });
  struct TPart {
    TVec3 a, b;
  };
  std::vector<TPart> outside;
  bool anyInside = false;
  // Between neighbouring points the line doesn't change side, so the midpoint decides for the
  // whole part. A line along x from 0 to 10 over an opening from 4 to 6 sorts as 10, 6, 4, 0 and
  // gives the outside parts 10 to 6 and 4 to 0.
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    if (SamePoint2D(points[k], points[k + 1], tau)) continue;
    if (InsideOpening(opening, MidPoint(points[k], points[k + 1]))) {
      anyInside = true;
    } else {
      outside.push_back({points[k], points[k + 1]});
    }
  }
  if (!anyInside) return;
  const TVec3 s = line.pt1, e = line.pt2;
  const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
  const bool point = SamePoint2D(s, e, tau);
  auto lift = [&](TVec3 p) {
    double t = 0;
    if (dx > 0) {
      t = (p.x - s.x) / dx;
    } else if (dy != 0) {
      t = (p.y - s.y) / dy;
    }
    p.z = point ? s.z : static_cast<float>(s.z + t * (double(e.z) - s.z));
    return p;
  };
  // Set with the first copy that is stored. If no copy can be stored, the original line remains.
  bool erased = false;
  for (const TPart& part : outside) {
    TEntityRecord copy;
    if (!AddEntityWithChildren(line, copy, false, true)) continue;
    copy.pt1 = lift(part.a);
    copy.pt2 = lift(part.b);
    if (!UpdateEntity(copy)) {
      DeleteEntity(copy);
      continue;
    }
    if (!erased) {
      DrawEntityIfLayerVisible(line, 0);
      erased = true;
    }
    AddMade(w, copy);
  }
  // A line wholly inside the opening stays.
  if (!erased) return;
  JournalEntityDeleted(line);
  DeleteEntity(line);
}

void CutFacesOfSet(TOpeningWork& w, std::int16_t set, const std::vector<TVec3>& opening, bool skipVertical,
                   const std::vector<TEntityRecord>* touching) {
  ClearMarksInSelectionSet(set);
  // The loop runs over a snapshot, so pieces that PlanCutFace adds aren't visited by it.
  for (TEntityRecord face : SetMembers(set)) {
    if (!IsOpeningFace(face) || IsEntityMarked(face)) continue;
    TPlane plane;
    const int fit = FitPolygonPlane(face, plane);
    if (fit != kPlaneFitPlanar && fit != kPlaneFitNotPlanar) continue;
    const bool vertical = NormalElevationBelow(plane, skipVertical ? 0.001 : 0.0001);
    if (vertical && skipVertical) continue;
    // In plan a vertical face is only a line, which leaves nothing to subtract from. When touching
    // is given, the face instead gets a hole in the shape of the first temporary polygon that lies
    // within it.
    if (vertical) {
      if (touching == nullptr) continue;
      for (const TEntityRecord& t : *touching) {
        if (!IsOpeningFace(t) || !SlabContainsSlab(face, t, 0.0001f, OpeningTau())) continue;
        TEntityRecord hole;
        hole.npnts = t.npnts;
        std::copy(t.poly, t.poly + t.npnts, hole.poly);
        std::fill(hole.isln, hole.isln + t.npnts, true);
        JournalEntityChanged(face);
        AddHoleRecord(face, hole);
        break;
      }
      continue;
    }
    PlanCutFace(w, face, opening);
  }
  ClearMarksInSelectionSet(set);
}

void ClipLinesOfSet(TOpeningWork& w, std::int16_t set, const std::vector<TVec3>& opening) {
  ClearMarksInSelectionSet(set);
  for (TEntityRecord line : SetMembers(set))
    if (line.type == TEntityType::line3 && !IsEntityMarked(line)) ClipLineWithOpening(w, line, opening);
  ClearMarksInSelectionSet(set);
}

void FinishWork(TOpeningWork& w) {
  for (TEntityAddress at : w.made) {
    TEntityRecord r;
    if (ReadEntity(r, at)) SetEntityMark(r, false);
  }
}

// The outline around the point over the set's polylines, polygons and slabs.
std::vector<TVec3> TraceOpening(const TVec3& start, std::int16_t set, bool withPolylines) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  if (withPolylines) FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  TEntityAddress head, tail;
  // Anything but a closed trace gives an empty loop, which the callers detect by its size. The
  // traced chain is only needed until its points are copied, and is then freed.
  if (TraceBoundary(start, head, tail, filter) != kTraceClosed) return {};
  std::vector<TVec3> opening = ContourPoints(head);
  FreePathChain(DrawingStore(), head, tail);
  return opening;
}

// Makes no journal call, as the temporaries are added without one too. The set is cleared last
// because its members are read from it.
void DeleteTemporaries(std::int16_t set) {
  for (TEntityRecord r : SetMembers(set)) {
    DrawEntityIfLayerVisible(r, 0);
    DeleteEntity(r);
  }
  ClearSelectionSet(set);
}

// A closed polyline of straight segments through the points on the current layer, in the set.
bool AddTemporaryOutline(const std::vector<TVec3>& points, std::int16_t set) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  r.pclos = true;
  for (const TVec3& p : points) {
    TPathCursor c;
    InitPathCursor(c);
    c.pnt = p;
    if (!AppendPathVertex(c, r.firstVertex, r.lastVertex)) {
      FreePathChain(DrawingStore(), r.firstVertex, r.lastVertex);
      return false;
    }
  }
  // Until AddEntity succeeds no stored entity holds the vertex chain, so a failure has to free it
  // here.
  if (!AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    FreePathChain(DrawingStore(), r.firstVertex, r.lastVertex);
    return false;
  }
  return AddToSelectionSet(set, r);
}

struct TOutlineSegment {
  TVec3 p, q;
  float bulge = 0;
};

std::vector<TOutlineSegment> Segments(TEntityAddress head) {
  std::vector<TOutlineSegment> out;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    out.push_back({c.pnt, c.nextPnt, c.bulge});
    return true;
  });
  return out;
}

// Shoelace sum over the chords, with bulges ignored; only its sign is used. The unit square taken
// counter-clockwise gives (0 + 1 + 1 + 0) / 2 = 1.
double OpeningArea(const std::vector<TOutlineSegment>& s) {
  double a = 0;
  for (const TOutlineSegment& g : s) a += double(g.p.x) * g.q.y - double(g.q.x) * g.p.y;
  return a / 2;
}

void DormerOpeningWork(TEntityAddress faceLayer, TEntityAddress lineLayer, const TEntityRecord& outlineArg,
                       std::int16_t roofFaceSet, std::int16_t roofLineSet) {
  const float tau = OpeningTau();
  TEntityRecord outline;
  if (IsNilAddress(outlineArg.addr) || !ReadEntity(outline, outlineArg.addr)) return;
  float eave = 0;
  if (!ReadDormerEaveHeight(outline, eave)) return;
  // The temporary set is emptied below and its members are deleted at the end, so it must not be a
  // set that the caller passed in.
  const std::int16_t tempSet = (roofFaceSet == kDormerTempSet || roofLineSet == kDormerTempSet)
                                   ? kDormerTempSetOther
                                   : kDormerTempSet;
  ClearSelectionSet(kDormerClippedSet);
  ClearSelectionSet(tempSet);
  TOpeningWork w;
  w.raise = true;

  TEntityRecord hole;
  const bool hasHole = !IsNilAddress(outline.firstVoid) && ReadSubContour(hole, outline.firstVoid, DrawingStore());
  const bool stored = hasHole && AddTemporaryOutline(ContourPoints(hole.firstVertex), tempSet);
  const std::vector<TOutlineSegment> own = Segments(outline.firstVertex);
  const int n = static_cast<int>(own.size());
  if (stored) {
    // Faces of the top edges, above the eave.
    if (outline.user1 > 0 && outline.user2 > 0 && n > 2) {
      std::vector<bool> top(n + 1, false);
      // Indexed from one to match user3. The margin of 1.0 lets the marker 100 pass and keeps out
      // a bulge of a straight or arc segment up to 1.
      for (int i = 0; i < n; ++i) top[i + 1] = std::fabs(own[i].bulge - kDormerTopEdgeBulge) <= 1.0f;
      const TPlane cut = MakePlane(0, 0, 1, -eave);
      TLayerRecord layer;
      std::vector<TEntityRecord> faces;
      if (ReadLayer(faceLayer, layer)) {
        TEntityAddress at = layer.first;
        for (int i = 0; i < kOpeningWalkLimit && !IsNilAddress(at); ++i) {
          TEntityRecord r;
          if (!ReadEntity(r, at)) break;
          at = r.next;
          // user3 is wrapped into 1 to n: with n 4, 3 stays 3, 0 becomes 4 and 5 becomes 1. The
          // added n is needed because % keeps the sign of a negative operand.
          if (IsOpeningFace(r) && !IsEntityMarked(r) && r.user1 == outline.user1 && r.user2 == outline.user2 &&
              top[((r.user3 - 1) % n + n) % n + 1])
            faces.push_back(r);
        }
      }
      // Runs after the walk has ended, because the parts go to the current layer and could
      // otherwise lengthen the very chain being walked.
      for (TEntityRecord& face : faces) {
        TEntityRecord piece;
        const int cls = ClipPolygonToPlane(cut, face, piece);
        if (cls != 0 && cls != 1 && cls != 2) continue;
        TEntityRecord part;
        InitEntityRecord(part, TEntityType::polygon);
        // Class 0 leaves its result in piece; for classes 1 and 2 the whole face is taken over.
        const TEntityRecord& from = cls == 0 ? piece : face;
        part.npnts = from.npnts;
        std::copy(from.poly, from.poly + from.npnts, part.poly);
        std::fill(part.isln, part.isln + from.npnts, true);
        if (!AddEntity(part, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) continue;
        SetEntityMark(part, true);
        AddToSelectionSet(tempSet, part);
        AddToSelectionSet(kDormerClippedSet, face);
      }
    }
    // The opening: traced around a point just beside the first straight segment.
    const std::vector<TOutlineSegment> holeSegments = Segments(hole.firstVertex);
    std::vector<TVec3> opening;
    for (int i = 0; i < n && SelectionSetCount(tempSet) > 0; ++i) {
      // Passes over edges that carry the top marker. The first edge left decides alone, as the
      // loop breaks after one trace.
      if (std::fabs(own[i].bulge) > 1.0f) continue;
      const bool useHole = i < static_cast<int>(holeSegments.size()) &&
                           !SamePoint2D(holeSegments[i].p, holeSegments[i].q, tau);
      const TOutlineSegment& s = useHole ? holeSegments[i] : own[i];
      const bool ccw = OpeningArea(useHole ? holeSegments : own) >= 0;
      const float dx = s.q.x - s.p.x, dy = s.q.y - s.p.y;
      // The trace closes only round a point it encloses: the point goes to the footprint's inner
      // side (left of a counter-clockwise segment), where the opening is.
      const float step = 10.0f * GeometryState().WorldPixelSize * (ccw ? -1.0f : 1.0f);
      TVec3 start = MidPoint(s.p, s.q);
      // Moves along the axis nearer to the segment's normal. For a counter-clockwise footprint
      // step is negative, so a segment running towards larger x has its start.y raised, which is
      // its left side.
      if (std::fabs(dy) > std::fabs(dx)) {
        start.x += dy > 0 ? step : -step;
      } else {
        start.y += dx > 0 ? -step : step;
      }
      opening = TraceOpening(start, tempSet, true);
      break;
    }
    if (opening.size() >= 3) {
      const std::vector<TEntityRecord> temporaries = SetMembers(tempSet);
      CutFacesOfSet(w, roofFaceSet, opening, false, &temporaries);
      ClipLinesOfSet(w, roofLineSet, opening);
    }
  }

  // Clean-up: the dormer's lines on the edges of clipped faces, and its faces sunk in the roof.
  const std::vector<TEntityRecord> clipped = SetMembers(kDormerClippedSet);
  TLayerRecord lines;
  if (!clipped.empty() && ReadLayer(lineLayer, lines)) {
    // Collected during the walk and removed after it, since deleting a record while following next
    // would break the chain being walked.
    std::vector<TEntityRecord> gone;
    TEntityAddress at = lines.first;
    for (int i = 0; i < kOpeningWalkLimit && !IsNilAddress(at); ++i) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      at = r.next;
      if (r.type != TEntityType::line3 || r.user1 != outline.user1 || r.user2 != outline.user2) continue;
      for (const TEntityRecord& f : clipped)
        if (PolygonHasEdge(r.pt1, r.pt2, f.poly, f.npnts, tau)) {
          gone.push_back(r);
          break;
        }
    }
    for (TEntityRecord& r : gone) RemoveJournalled(r);
  }
  for (TEntityRecord f : clipped) {
    // A dormer face goes when its lowest corner is below the highest corner of the cut roof faces
    // by at least the tolerance. With a cut face reaching z 5, a dormer face starting at 2 goes
    // and one starting at 5 stays.
    float lowest = f.poly[0].z;
    for (int i = 1; i < f.npnts; ++i) lowest = std::min(lowest, f.poly[i].z);
    if (lowest <= w.highestCut - tau && ReadEntity(f, f.addr)) RemoveJournalled(f);
  }
  DeleteTemporaries(tempSet);
  // The clipped faces are working state: what stays of them carries no set after the call.
  ClearSelectionSet(kDormerClippedSet);
  FinishWork(w);
}

// Keeps the points on the plane's positive side; the crossing of every edge that changes side.
std::vector<TVec3> ClipOpeningByPlane(const std::vector<TVec3>& points, const TPlane& plane) {
  std::vector<TVec3> out;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[(i + 1) % n];
    const int cp = ClassifyPointPlane(p, plane), cq = ClassifyPointPlane(q, plane);
    if (cp == 1) out.push_back(p);
    // A corner on the plane isn't pushed by itself; it comes in as the hit of the edge that joins
    // it to a kept corner. The square from 0 to 4 clipped to x >= 2 gives (2, 0), (4, 0), (4, 4),
    // (2, 4).
    if (cp * cq < 0 || (cp == 0 && cq == 1) || (cp == 1 && cq == 0)) {
      TVec3 hit;
      if (IntersectSegmentPlane(p, q, plane, hit)) out.push_back(hit);
    }
  }
  return out;
}

// The vertical plane through a and b whose positive side holds toward.
bool VerticalPlane(const TVec3& a, const TVec3& b, const TVec3& toward, TPlane& plane) {
  if (SamePoint2D(a, b, OpeningTau())) return false;
  // The normal is the direction a to b turned a quarter to the left. For a (0, 0) and b (4, 0) it
  // is (0, 1); a toward point at y -3 then gives -3, and the plane is turned round to (0, -1).
  const TVec3 n = NormaliseVec(MakeVec(-(b.y - a.y), b.x - a.x, 0));
  plane = MakePlane(n.x, n.y, 0, -(n.x * a.x + n.y * a.y));
  if (n.x * toward.x + n.y * toward.y + plane.d < 0) plane = MakePlane(-n.x, -n.y, 0, -plane.d);
  return true;
}

void DormerBoxWork(std::int16_t roofFaceSet, std::int16_t traceSet, std::int16_t roofLineSet, const TVec3 (&pts)[kDormerBoxPoints]) {
  const TVec3 &p1 = pts[0], &p2 = pts[1], &p3 = pts[2], &p4 = pts[3];
  TVec3 m = MidPoint(p1, p4);
  // Away from the line P2-P3, from the foot of M on it through M.
  const TVec3 d = SubVec(p3, p2);
  const float len2 = d.x * d.x + d.y * d.y;
  TVec3 foot = p2;
  if (len2 > 0) {
    const float t = ((m.x - p2.x) * d.x + (m.y - p2.y) * d.y) / len2;
    foot = MakeVec(p2.x + t * d.x, p2.y + t * d.y, m.z);
  }
  // The trace starts this far beyond the middle of P1-P4, on the side away from P2-P3. The planes
  // below then bring the loop back to the box.
  const float step = 1000.0f * GeometryState().WorldPixelSize;
  const TVec3 side = SubVec(p4, p1);
  TVec3 start = m;
  if (std::fabs(side.y) > std::fabs(side.x)) {
    start.x += (m.x >= foot.x ? step : -step);
  } else {
    start.y += (m.y >= foot.y ? step : -step);
  }
  std::vector<TVec3> opening = TraceOpening(start, traceSet, false);
  const std::size_t traced = opening.size();
  // Each row holds a plane's two points and the point it must keep. What remains lies between the
  // lines P1-P2 and P3-P4 and on P2's side of P1-P4.
  const TVec3* planes[3][3] = {{&p1, &p2, &p4}, {&p3, &p4, &p1}, {&p1, &p4, &p2}};
  for (const auto& t : planes) {
    TPlane plane;
    if (!VerticalPlane(*t[0], *t[1], *t[2], plane)) continue;
    std::vector<TVec3> clipped = ClipOpeningByPlane(opening, plane);
    // A clip that leaves fewer than three points is dropped, and the loop from before it is used
    // further.
    if (clipped.size() >= 3) opening.swap(clipped);
  }
  if (traced <= 2) return;
  TOpeningWork w;
  CutFacesOfSet(w, roofFaceSet, opening, true, nullptr);
  ClipLinesOfSet(w, roofLineSet, opening);
  FinishWork(w);
}

}  // namespace

// Returns true in every case, also when there is nothing to cut or memory runs out, so the result
// doesn't tell whether an opening was made. The outline is read again by its address, and the
// record passed in stays unchanged.
bool DormerOpening(TEntityAddress faceLayer, TEntityAddress lineLayer, const TEntityRecord& dormerOutline,
                   std::int16_t roofFaceSet, std::int16_t roofLineSet) {
  try {
    DormerOpeningWork(faceLayer, lineLayer, dormerOutline, roofFaceSet, roofLineSet);
  } catch (const std::bad_alloc&) {
  }
  return true;
}

// Takes its loop from traceSet and adds no temporaries, so no set is emptied here. As with
// DormerOpening, the result is true whatever happens.
bool DormerBoxOpening(std::int16_t roofFaceSet, std::int16_t traceSet, std::int16_t roofLineSet,
                      const TVec3 (&points)[kDormerBoxPoints]) {
  try {
    DormerBoxWork(roofFaceSet, traceSet, roofLineSet, points);
  } catch (const std::bad_alloc&) {
  }
  return true;
}

}  // namespace kv
