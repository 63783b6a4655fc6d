/*
 * Clips a polygon or slab against a contour of XY points and stores the outcome as new entities on
 * a given layer, leaving the source unchanged. CutEntity takes the source's outline and Cut asks
 * the solid kernel how outline and contour lie. Depending on the answer, the source is copied
 * whole, given new outlines, or given the contour as a hole. Heights come from the source's own
 * plane, since the contour has none. Outlines too long for one record go through the kernel's face
 * split. The kernel holds its result loops between calls, so they must be fetched before it is
 * used for something else.
 */
#include "database/regions/sub_curves.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/ports/model3d.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/regions/chain_flatten.h"
#include "database/regions/region_entities.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

// Each deletion relinks the neighbours in the store: a hole is read again just before it goes, so
// that its links are the current ones and not those of a hole deleted before it.
void ClipDeleteHoles(TEntityRecord& owner, const std::vector<TEntityAddress>& holes) {
  // A record that names no store belongs to the drawing's own store.
  TRecordStore& store = *(owner.store ? owner.store : &DrawingStore());
  for (TEntityAddress at : holes) {
    TEntityRecord hole;
    if (ReadHoleRecord(hole, at, store)) DeleteHoleRecord(owner, hole);
  }
}

// The kernel's face split never hands back more points per face than an outline holds.
constexpr std::uint16_t kClipFaceMost = kMaxPolygonVertices;

// Replaces the record with its stored state. It is needed after calls that change the stored
// entity, and it discards edits not yet written, so it must come before a new outline is set.
bool ClipReread(TEntityRecord& record) { return ReadEntity(record, record.addr); }

}  // namespace

// ---- TPpolyarr ---------------------------------------------------------------------------------

bool TPpolyarr::Add(const TVec3& point) {
  // A full array refuses the point and keeps what it has.
  if (count_ >= kMaxPoints) return false;
  points_[count_++] = point;
  return true;
}

// Takes x and y and passes no height on. A null pointer leaves the array empty, and copying stops
// at kMaxPoints.
void TPpolyarr::AssignXY(const TVec3* points, std::int32_t n) {
  Clear();
  if (!points) return;
  for (std::int32_t i = 0; i < n && count_ < kMaxPoints; ++i) AddXY(points[i].x, points[i].y);
}

// Replaces the contents with the flattened path, or leaves the array empty and returns false. A
// path with more than kMaxPoints points is refused as a whole, unlike in AssignXY, because a
// shortened contour would enclose a different area.
bool TPpolyarr::LoadFromChain(TEntityAddress head) {
  Clear();
  std::int32_t n = 0;
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
  if (!FlattenPathChain(head, n, points, flags, 0) || n <= 0) return false;
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(points.size()));
  if (n > kMaxPoints) return false;
  for (std::int32_t i = 0; i < n; ++i) AddXY(points[i].x, points[i].y);
  return true;
}

// ---- TSubCurve: the entry and the cases --------------------------------------------------------

bool TSubCurve::CutEntity(const TEntityRecord& entity, TEntityAddress layer, std::uint16_t code) const {
  if (!IsPolygonOrSlab(entity)) return false;
  TPpolyarr outline;
  outline.AssignXY(entity.poly, std::clamp<std::int32_t>(entity.npnts, 0, kMaxPolygonVertices));
  if (code == kKernCutAway) return CutAwayInside(entity, outline, layer);
  if (code == kKernKeepInside) return KeepInside(entity, outline, layer);
  return false;
}

bool TSubCurve::KeepInside(const TEntityRecord& entity, const TPpolyarr& outline, TEntityAddress layer) const {
  return Cut(entity, outline, layer, kKernKeepInside);
}

bool TSubCurve::CutAwayInside(const TEntityRecord& entity, const TPpolyarr& outline,
                              TEntityAddress layer) const {
  return Cut(entity, outline, layer, kKernCutAway);
}

// op works both ways: it goes in as the wanted operation and comes back as the relation of the two
// outlines. The entity's outline is passed first and is A in the result names; the contour is B.
bool TSubCurve::RunPolyOp(const TPpolyarr& outline, std::uint16_t& op) const {
  // The kernel takes 16-bit counts. Without this check 65537 points would be passed as 1.
  if (outline.Count() > 0xFFFF || Count() > 0xFFFF) return false;
  return SolidKernelPort().KernPolyOp(outline.Data(), static_cast<std::uint16_t>(outline.Count()), Data(),
                                      static_cast<std::uint16_t>(Count()), op, SmallTolerance());
}

// True means that the kernel ran, not that something was stored: an outline apart from the contour
// leaves nothing to keep, and that is a valid outcome.
bool TSubCurve::Cut(const TEntityRecord& entity, const TPpolyarr& outline, TEntityAddress layer,
                    std::uint16_t op) const {
  TEntityRecord scratch;
  InitEntityRecord(scratch, entity.type);
  // The nil address tells ContourAsHole that no working copy exists yet.
  SetNilAddress(scratch.addr);
  // Has to be read before RunPolyOp, which overwrites op with the relation it found.
  const bool keep = op == kKernKeepInside;
  if (!RunPolyOp(outline, op)) return false;
  TEntityRecord copy;
  switch (op) {
    case kKernApart:
      // Apart from the contour, the whole polygon lies outside it: nothing of it is inside to keep.
      if (!keep) CopyWhole(entity, copy, layer);
      break;
    case kKernCrossing:
      TakeResultLoops(entity, scratch, layer);
      break;
    // The outline lies wholly within the contour: keeping the inside keeps it whole, cutting the
    // inside away leaves nothing.
    case kKernAInsideB:
      if (keep) CopyWhole(entity, copy, layer);
      break;
    // The contour lies wholly within the outline: it becomes the new outline when the inside is
    // kept, and a hole when it is cut away.
    case kKernBInsideA:
      if (keep) {
        ContourAsOutline(entity, layer);
      } else {
        ContourAsHole(entity, scratch, layer);
      }
      break;
    default:
      break;
  }
  // Comes after the cases because TakeResultLoops still reads loops from this run.
  SolidKernelPort().KernExplodeExit();
  return true;
}

// ---- Copies ------------------------------------------------------------------------------------

bool TSubCurve::CopyEntity(const TEntityRecord& entity, TEntityRecord& copy) {
  return AddEntityWithChildren(entity, copy, true, true);
}

bool TSubCurve::CopyWhole(const TEntityRecord& entity, TEntityRecord& copy, TEntityAddress layer) {
  if (!CopyEntity(entity, copy)) return false;
  // The copy is taken out of the selection sets in the store, then read again so that the layer
  // change starts from the current record.
  RemoveFromAllSelectionSets(copy);
  ClipReread(copy);
  return PlaceOnLayer(copy, layer);
}

// Returns false when the plane is so close to vertical that heights cannot be computed from x and
// y. The fit's own verdict is not used, so an outline slightly out of plane still gets its fitted
// plane. A zero normal passes here, and its c of 0 makes SetOutlineFromPoints return 0.
bool TSubCurve::SourcePlane(const TEntityRecord& source, TPlane& plane) {
  plane = TPlane{};
  FitPolygonPlane(source, plane);
  const double n = std::sqrt(double(plane.a) * plane.a + double(plane.b) * plane.b + double(plane.c) * plane.c);
  return !(n > 0 && NormalElevationBelow(plane, SmallTolerance()));
}

// Drops the points vertically onto the plane by solving ax + by + cz + d = 0 for z; their own z is
// ignored. With a = 0, b = -1, c = 2, d = 0, a point at y = 100 gets z = -(-100) / 2 = 50. Returns
// the number of vertices set, and callers treat fewer than 3 as failure.
int TSubCurve::SetOutlineFromPoints(const TVec3* points, std::int32_t count, TEntityRecord& record,
                                    const TPlane& plane) {
  record.npnts = 0;
  // A vertical plane would mean a division by zero.
  if (plane.c == 0 || !points) return 0;
  const std::int32_t n = std::min<std::int32_t>(count, kMaxPolygonVertices);
  for (std::int32_t i = 0; i < n; ++i) {
    const double x = points[i].x, y = points[i].y;
    record.poly[i] = TVec3{points[i].x, points[i].y,
                           static_cast<float>(-(plane.d + plane.a * x + plane.b * y) / plane.c)};
    // A coordinate that is zero but for rounding would fail the record check as no sane single.
    SnapTinyVec(record.poly[i]);
    record.isln[i] = true;
    record.npnts = static_cast<std::int16_t>(i + 1);
  }
  return record.npnts;
}

// The thickness is kept as a point, so it has to move with the first vertex. If poly[0] is (0, 0,
// 0) with thick (0, 0, 20), and the new poly[0] is (300, 0, 0), thick becomes (300, 0, 20). The
// new outline must be set before this call.
void TSubCurve::RebaseSlabThickness(const TEntityRecord& source, TEntityRecord& record) {
  if (source.type != TEntityType::slab3d || record.type != TEntityType::slab3d) return;
  record.thick = AddVec(record.poly[0], SubVec(source.thick, source.poly[0]));
}

// ---- Holes -------------------------------------------------------------------------------------

bool TSubCurve::HoleInsideOutline(const TEntityRecord& record, const TEntityRecord& hole) {
  const int n = std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    if (ClassifyPointInSlab(record, hole.poly[i], false, kProjectDropZ) < 0) return false;
  }
  return true;
}

void TSubCurve::DropOutsideHoles(TEntityRecord& record) {
  // Addresses are collected first and deleted afterwards, because a deletion would relink the
  // chain while it is being walked.
  std::vector<TEntityAddress> outside;
  ForEachHole(*(record.store ? record.store : &DrawingStore()), record.firstHole, [&](const TEntityRecord& hole) {
    if (!HoleInsideOutline(record, hole)) outside.push_back(hole.addr);
    return true;
  });
  ClipDeleteHoles(record, outside);
}

void TSubCurve::ClearHoles(TEntityRecord& record) { DeleteHoleChain(record); }

bool TSubCurve::AddContourAsHole(TEntityRecord& record, TEntityRecord& contour) {
  // The contour record may have been copied from an entity with holes. Clearing the links keeps
  // the deletion below from reaching that entity's chain.
  SetNilAddress(contour.firstHole);
  SetNilAddress(contour.lastHole);
  EraseAndDeleteEntity(contour, false);
  // The deletion may have changed the stored owner, so its links are fetched again before a hole
  // is added.
  if (!IsNilAddress(record.addr)) ClipReread(record);
  TEntityRecord hole;
  hole.npnts = std::clamp<std::int16_t>(contour.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < hole.npnts; ++i) {
    hole.poly[i] = contour.poly[i];
    hole.isln[i] = true;
  }
  // Failure here or in the update comes back as false, and ContourAsHole then deletes its working
  // copy.
  if (!AddHoleRecord(record, hole)) return false;
  return UpdateEntityInPlace(record);
}

std::vector<std::vector<TVec3>> TSubCurve::SourceHoles(const TEntityRecord& source, const TVec3* outline,
                                                       std::int32_t count, bool inside) {
  // Returns copies of the hole outlines, either those lying wholly within the outline or the rest.
  // A hole that crosses the outline belongs to the rest. The outline is passed as bare points
  // because it may be longer than a record can hold.
  std::vector<std::vector<TVec3>> holes;
  ForEachHole(*(source.store ? source.store : &DrawingStore()), source.firstHole, [&](const TEntityRecord& hole) {
    const int n = std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices);
    bool within = true;
    for (int i = 0; i < n && within; ++i) {
      within = ClassifyPointInOutline(outline, count, hole.poly[i], kProjectDropZ) >= 0;
    }
    // A hole with fewer than 3 vertices encloses no area and is left out of both choices.
    if (within == inside && n >= 3) holes.emplace_back(hole.poly, hole.poly + n);
    return true;
  });
  return holes;
}

// ---- Shared chores -----------------------------------------------------------------------------

void TSubCurve::DeleteResult(TEntityRecord& record, bool erase) { EraseAndDeleteEntity(record, erase); }

bool TSubCurve::PlaceOnLayer(TEntityRecord& record, TEntityAddress layer) {
  // The namespace is spelled out because the plain name would find this member and call itself
  // without end.
  return ::kv::PlaceOnLayer(record, layer);
}

bool TSubCurve::IsLayerOn(TEntityAddress layer) { return ::kv::IsLayerOn(layer); }

bool TSubCurve::IsPolygonOrSlab(const TEntityRecord& record) {
  return record.type == TEntityType::polygon || record.type == TEntityType::slab3d;
}

// ---- Results -----------------------------------------------------------------------------------


bool TSubCurve::StoreOutlineCopy(const TEntityRecord& source, const TVec3* points, std::int32_t count,
                                 const TPlane& plane, TEntityAddress layer, bool keepHoles) {
  // Starts from a full copy of the source, so that its properties carry over, and then replaces
  // the outline. The copy is in the store from the first step, so a failure while reshaping it has
  // to delete it again.
  TEntityRecord copy;
  if (!CopyEntity(source, copy)) return false;
  RemoveFromAllSelectionSets(copy);
  // Must precede the new outline, which exists only in memory until UpdateEntityInPlace.
  ClipReread(copy);
  if (!keepHoles) ClearHoles(copy);
  // Fewer than 3 vertices also covers a plane with c = 0, for which no vertex is set.
  if (SetOutlineFromPoints(points, count, copy, plane) < 3 || CheckEntityRecord(copy) != 0) {
    DeleteResult(copy, false);
    return false;
  }
  RebaseSlabThickness(source, copy);
  // The holes are judged against the new outline, so this has to follow SetOutlineFromPoints.
  if (keepHoles) DropOutsideHoles(copy);
  if (!UpdateEntityInPlace(copy)) {
    DeleteResult(copy, false);
    return false;
  }
  ClipReread(copy);
  return PlaceOnLayer(copy, layer);
}


bool TSubCurve::StoreAsPieces(const TEntityRecord& source, const TVec3* outline, std::int32_t count,
                              const std::vector<std::vector<TVec3>>& holes, const TPlane& plane,
                              TEntityAddress layer) {
  // The kernel wants the points of outline and holes together: an outline of 4 with holes of 100
  // and 300 gives 404.
  std::int32_t total = count;
  for (const auto& hole : holes) total += static_cast<std::int32_t>(hole.size());
  std::vector<std::vector<TVec3>> faces;
  // The counts are cast to 16 bits below and would wrap beyond 0xFFFF.
  bool split = count >= 3 && total <= 0xFFFF && holes.size() <= 0xFFFF;
  if (split) {
    TSolidKernelPort& kernel = SolidKernelPort();
    // One array serves the outline and the holes alike: it has an entry for the total, so no
    // single ring is longer.
    const std::vector<std::uint8_t> flags(static_cast<std::size_t>(total), 1);
    std::int32_t handle = 0;
    split = kernel.KernInitPolygon(handle, outline, flags.data(), static_cast<std::uint16_t>(count),
                                   static_cast<std::uint16_t>(holes.size()), static_cast<std::uint16_t>(total));
    if (split) {
      for (const auto& hole : holes) {
        // After a first failure the remaining kernel calls are skipped, but control still reaches
        // the release of the handle.
        split = split && kernel.KernAddHoleToPolygon(handle, hole.data(), flags.data(),
                                                     static_cast<std::uint16_t>(hole.size()));
      }
      split = split && kernel.KernRemoveHoles(handle);
      split = split && kernel.EnumerateSolidFaces(
                           [&](std::uint16_t n, const TVec3* points, const std::uint8_t*) {
                             // The points are copied because the pointer belongs to the kernel.
                             // Faces with fewer than 3 points cannot be outlines.
                             if (n >= 3 && points) faces.emplace_back(points, points + n);
                           },
                           handle, kClipFaceMost);
      // Released on success and failure alike once the polygon exists; if KernInitPolygon fails,
      // this is not reached.
      kernel.KernFreePolygon(handle);
    }
  }
  if (!split) {
    ReportEntityNotStored();
    return false;
  }
  for (const auto& face : faces) {
    // The holes are already cut out of the faces, so the copies go without the source's holes. A
    // face that cannot be stored is left out and the others are still tried.
    StoreOutlineCopy(source, face.data(), static_cast<std::int32_t>(face.size()), plane, layer, false);
  }
  return true;
}

void TSubCurve::TakeResultLoops(const TEntityRecord& entity, TEntityRecord&, TEntityAddress layer) const {
  TPlane plane;
  if (!SourcePlane(entity, plane)) {
    // No outline can be set on a vertical plane: the polygon goes over as it is.
    TEntityRecord copy;
    CopyWhole(entity, copy, layer);
    return;
  }
  // The kernel's loops stay valid only until its next call, and the face split is one: copy them
  // all first.
  std::vector<std::vector<TVec3>> loops;
  const TVec3* points = nullptr;
  std::uint16_t count = 0;
  // The loops are drained completely before the first one is stored. A contour that splits the
  // polygon in two yields two loops and so two entities.
  while (SolidKernelPort().KernPolyGetLoop(points, count)) {
    if (points && count > 0) loops.emplace_back(points, points + count);
  }
  for (const auto& loop : loops) {
    const std::int32_t n = static_cast<std::int32_t>(loop.size());
    if (n > kMaxPolygonVertices) {
      // Passes on only the source's holes within this loop; those crossing it are left out, as
      // DropOutsideHoles does for shorter loops.
      StoreAsPieces(entity, loop.data(), n, SourceHoles(entity, loop.data(), n, true), plane, layer);
      continue;
    }
    StoreOutlineCopy(entity, loop.data(), n, plane, layer, true);
  }
}

// The contour supplies x and y, the source supplies the plane and properties. On a near-vertical
// plane nothing is stored and the result is false.
bool TSubCurve::ContourAsOutline(const TEntityRecord& entity, TEntityAddress layer) const {
  TPlane plane;
  if (!SourcePlane(entity, plane)) return false;
  if (Count() > kMaxPolygonVertices) {
    return StoreAsPieces(entity, Data(), Count(), SourceHoles(entity, Data(), Count(), true), plane, layer);
  }
  // The source's holes inside the contour are still holes of what is kept inside it.
  return StoreOutlineCopy(entity, Data(), Count(), plane, layer, true);
}

void TSubCurve::ContourAsHole(const TEntityRecord& entity, TEntityRecord& scratch, TEntityAddress layer) const {
  TPlane plane;
  if (!SourcePlane(entity, plane)) return;
  if (Count() > kMaxPolygonVertices) {
    // No hole record holds the contour: the source's outline, its holes outside the contour and
    // the contour go to the face split together.
    std::vector<std::vector<TVec3>> holes = SourceHoles(entity, Data(), Count(), false);
    holes.emplace_back(Data(), Data() + Count());
    const int n = std::clamp<int>(entity.npnts, 0, kMaxPolygonVertices);
    StoreAsPieces(entity, entity.poly, n, holes, plane, layer);
    return;
  }
  // The contour as an outline on the source's plane, checked as an entity of the source's type
  // before it becomes a hole; it is never stored, so nothing of it can stay behind.
  TEntityRecord contour = entity;
  SetNilAddress(contour.addr);
  SetNilAddress(contour.firstHole);
  SetNilAddress(contour.lastHole);
  SetNilAddress(contour.attrHead);
  SetNilAddress(contour.attrTail);
  // Checked before the working copy is made, so a contour that fails leaves nothing in the store.
  if (SetOutlineFromPoints(Data(), Count(), contour, plane) < 3 || CheckEntityRecord(contour) != 0) return;
  RebaseSlabThickness(entity, contour);
  // Makes the working copy on first use; with an address already set, the existing copy is
  // refreshed and takes a further hole.
  if (IsNilAddress(scratch.addr)) {
    if (!CopyEntity(entity, scratch)) return;
  } else {
    ClipReread(scratch);
  }
  RemoveFromAllSelectionSets(scratch);
  ClipReread(scratch);
  // A hole of the source inside the contour lies within the new hole: it goes.
  std::vector<TEntityAddress> covered;
  ForEachHole(DrawingStore(), scratch.firstHole, [&](const TEntityRecord& hole) {
    if (HoleInsideOutline(contour, hole)) covered.push_back(hole.addr);
    return true;
  });
  ClipDeleteHoles(scratch, covered);
  // The owner is written only if a hole was removed. If that fails, the copy is deleted so that no
  // half-changed entity remains.
  if (!covered.empty() && !UpdateEntityInPlace(scratch)) {
    DeleteResult(scratch, false);
    return;
  }
  if (!AddContourAsHole(scratch, contour)) {
    DeleteResult(scratch, false);
    return;
  }
  // Brings in the links of the new hole before the layer is changed.
  ClipReread(scratch);
  PlaceOnLayer(scratch, layer);
}

}  // namespace kv
