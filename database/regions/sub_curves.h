#pragma once
// Cutting polygons and slabs (types 14 and 23) with a closed contour through the solid kernel's
// polygon Booleans: the part inside the contour is kept, or cut away, and every piece is a new
// entity on a target layer. The source entity is never changed.
//
// TPpolyarr is the flat point list the kernel takes; TSubCurve is such a list holding the
// contour, with the cutting operations.
//
// Outlines and holes of entities hold at most 36 vertices. A result outline with more points is
// never cut short: it goes, with the source's holes that lie inside it, to the kernel's face
// split, and every face becomes a copy of the source without holes. When the kernel refuses the
// split nothing is stored and the user is told that an entity could not be stored.
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

// At most 1000 points, numbered from 1 as the kernel's callers count them.
class TPpolyarr {
 public:
  static constexpr std::int32_t kMaxPoints = 1000;

  void Clear() { count_ = 0; }
  // False, nothing changed, when the array is full.
  bool Add(const TVec3& point);
  bool AddXY(float x, float y) { return Add(TVec3{x, y, 0}); }
  // Clear, then x and y of each point in order (z dropped); points past 1000 are dropped.
  void AssignXY(const TVec3* points, std::int32_t n);
  // Clear, then the chain's path in the drawing store flattened as a polyline is (arcs stepped by
  // the drawing's segments per circle). False, the array left empty, when the path yields no
  // point or more than 1000: a contour that would lose points must not cut anything.
  bool LoadFromChain(TEntityAddress head);

  std::int32_t Count() const { return count_; }
  // Point i = 1..Count().
  const TVec3& Point(std::int32_t i) const { return points_[i - 1]; }
  const TVec3* Data() const { return points_; }

 private:
  std::int32_t count_ = 0;
  TVec3 points_[kMaxPoints]{};
};

class TSubCurve : public TPpolyarr {
 public:
  // The entry: operation code 1 keeps the inside of the contour, 3 cuts it away. False when the
  // entity is no polygon or slab, the code is neither, or the kernel fails; true otherwise, also
  // when nothing was produced.
  bool CutEntity(const TEntityRecord& entity, TEntityAddress layer, std::uint16_t code) const;
  bool KeepInside(const TEntityRecord& entity, const TPpolyarr& outline, TEntityAddress layer) const;
  bool CutAwayInside(const TEntityRecord& entity, const TPpolyarr& outline, TEntityAddress layer) const;
  // KernPolyOp of the outline (A) and the contour (B) with SmallTolerance; op in: 1 or 3, out: the
  // kernel's case.
  bool RunPolyOp(const TPpolyarr& outline, std::uint16_t& op) const;
  // One new entity per kernel result loop.
  void TakeResultLoops(const TEntityRecord& entity, TEntityRecord& scratch, TEntityAddress layer) const;
  // The entity's copy whose outline is the contour; its holes that lie inside the contour stay.
  bool ContourAsOutline(const TEntityRecord& entity, TEntityAddress layer) const;
  // The entity's copy with the contour as one more hole; its holes inside the contour go (they
  // lie in the new one).
  void ContourAsHole(const TEntityRecord& entity, TEntityRecord& scratch, TEntityAddress layer) const;

  static bool CopyWhole(const TEntityRecord& entity, TEntityRecord& copy, TEntityAddress layer);
  // A new entity with its child chains and attributes, at the tail of the current layer.
  static bool CopyEntity(const TEntityRecord& entity, TEntityRecord& copy);
  // The outline := the points' x and y with z on the plane a x + b y + c z + d = 0, edge flags 1;
  // at most 36 (callers hand longer lists to StoreAsPieces). Nothing when c is 0 or there are no
  // points. The vertex count set.
  static int SetOutlineFromPoints(const TVec3* points, std::int32_t count, TEntityRecord& record,
                                  const TPlane& plane);
  // Slabs only: the new slab keeps the source's thickness vector (thick - first vertex).
  static void RebaseSlabThickness(const TEntityRecord& source, TEntityRecord& record);
  // Deletes every hole of the record not wholly inside its outline (the record is not written).
  static void DropOutsideHoles(TEntityRecord& record);
  // Every hole vertex inside or on the record's outline, in plan.
  static bool HoleInsideOutline(const TEntityRecord& record, const TEntityRecord& hole);
  // The contour's vertices become a new hole of the record, which is written; a stored contour
  // entity is deleted first.
  static bool AddContourAsHole(TEntityRecord& record, TEntityRecord& contour);
  static void ClearHoles(TEntityRecord& record);
  static void DeleteResult(TEntityRecord& record, bool erase);
  static bool PlaceOnLayer(TEntityRecord& record, TEntityAddress layer);
  static bool IsLayerOn(TEntityAddress layer);
  static bool IsPolygonOrSlab(const TEntityRecord& record);

  // The plane of the source's vertices; false when it is vertical (no outline can be set on it).
  static bool SourcePlane(const TEntityRecord& source, TPlane& plane);
  // The point lists of the source's holes whose every vertex lies inside or on the outline
  // (inside true), or of the others (inside false).
  static std::vector<std::vector<TVec3>> SourceHoles(const TEntityRecord& source, const TVec3* outline,
                                                     std::int32_t count, bool inside);
  // A copy of the source with the points as its outline on the plane, its holes kept where they
  // lie inside (keepHoles) or all gone, placed on the layer. An outline under 3 points or failing
  // the record check is deleted again: false.
  static bool StoreOutlineCopy(const TEntityRecord& source, const TVec3* points, std::int32_t count,
                               const TPlane& plane, TEntityAddress layer, bool keepHoles);
  // The region of the outline less the holes split by the kernel into faces of at most 36 points;
  // each face becomes a copy of the source without holes, heights on the plane, on the layer. A
  // refused split stores nothing and tells the user: false.
  static bool StoreAsPieces(const TEntityRecord& source, const TVec3* outline, std::int32_t count,
                            const std::vector<std::vector<TVec3>>& holes, const TPlane& plane,
                            TEntityAddress layer);

 private:
  bool Cut(const TEntityRecord& entity, const TPpolyarr& outline, TEntityAddress layer, std::uint16_t op) const;
};

}  // namespace kv
