#include "building/roofgeometry/body_boolean.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "building/roofgeometry/face_set_sections.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/objects/integrity_check.h"
#include "database/ports/model3d.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_record.h"
#include "database/records/holes.h"
#include "database/regions/region_entities.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/distances.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using TOutline = std::vector<TVec3>;

// The state of one operation; its buffers are the call's own.
struct TBodyWork {
  std::int16_t operation = 0;
  int pass = 1;
  int firstSet = 0, secondSet = 0, cuttingSet = 0;
  TEntityAddress layer;
  TEntityRecord x;       // the face being cut
  TEntityRecord target;  // the face being written; no address when none
  bool targetJournalled = false;
  bool faceRemoved = false;
  std::uint16_t kernelCase = 0;
  TPlane plane{};
  int axis = kProjectDropZ;
  float t = 0;
  std::vector<TVec3> loop;  // kSectionLoopMax points
  TOutline outlineA, outlineB;
  std::vector<TPlane> planes;        // difference: the first set's face planes
  std::vector<TVec3> fingerprints;   // intersection: the faces written
  bool Difference() const { return operation == kBodyDifference; }
  bool Intersection() const { return operation == kBodyIntersection; }
  bool Union() const { return operation == kBodyUnion; }
  // The difference's first pass and the union cut the other body away from the face.
  bool CutsAway() const { return (Difference() && pass == 1) || Union(); }
};

TVec3 BodyProject(const TVec3& p, int axis) {
  switch (axis) {
    case kProjectDropX: return {p.y, p.z, 0};
    case kProjectDropY: return {p.x, p.z, 0};
    default: return {p.x, p.y, 0};
  }
}

TVec3 BodyLift(const TBodyWork& w, const TVec3& q) {
  const double a = w.plane.a, b = w.plane.b, c = w.plane.c, d = w.plane.d;
  const double u = q.x, v = q.y;
  switch (w.axis) {
    case kProjectDropX: return {static_cast<float>(-(b * u + c * v + d) / a), q.x, q.y};
    case kProjectDropY: return {q.x, static_cast<float>(-(d + a * u + c * v) / b), q.y};
    default: return {q.x, q.y, static_cast<float>(-(d + a * u + b * v) / c)};
  }
}

TOutline LiftOutline(const TBodyWork& w, const TVec3* points, int count) {
  TOutline lifted;
  lifted.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) lifted.push_back(BodyLift(w, points[i]));
  return lifted;
}

// The fingerprint of a point list: every point counts.
TVec3 OutlineFingerprint(const TOutline& points) {
  double x = 0, y = 0, z = 0;
  for (const TVec3& p : points) {
    x += SignedSqrt(p.x);
    y += SignedSqrt(p.y);
    z += SignedSqrt(p.z);
  }
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// ---- Marks of the union's second set -------------------------------------------------------------

void MarkBodyFace(TEntityRecord& face, bool on) {
  if (IsEntityMarked(face) == on) return;
  JournalEntityChange(face);
  SetEntityMark(face, on);
}

void ClearBodyMarks(int set) {
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  TEntityRecord record;
  for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor)) {
    if (ReadEntity(record, at)) MarkBodyFace(record, false);
  }
}

// ---- The target face -----------------------------------------------------------------------------

// A new copy of X on the target layer becomes the target.
bool NewTarget(TBodyWork& w, TEntityType type) {
  TEntityRecord source = w.x;
  source.layer = w.layer;
  source.type = type;
  SetNilAddress(w.target.addr);
  w.targetJournalled = false;
  if (!AddEntityWithChildren(source, w.target, false, true)) return false;
  RemoveFromAllSelectionSets(w.target);
  return ReadEntity(w.target, w.target.addr);
}

// The target as stored now, journalled before it changes.
bool ReadTargetForChange(TBodyWork& w) {
  if (!ReadEntity(w.target, w.target.addr)) return false;
  if (w.targetJournalled) JournalEntityBeforeChange(w.target);
  RemoveFromAllSelectionSets(w.target);
  return ReadEntity(w.target, w.target.addr);
}

void StoreTarget(TBodyWork& w) {
  w.target.layer = w.layer;
  if (!UpdateEntityInPlace(w.target) || !ReadEntity(w.target, w.target.addr)) return;
  if (!w.targetJournalled) {
    JournalEntityCreated(w.target);
    w.targetJournalled = true;
  }
  DrawWhenLayerOn(w.target);
}

void DropTarget(TBodyWork& w, bool erase) {
  if (IsNilAddress(w.target.addr)) return;
  TEntityRecord stored;
  if (w.targetJournalled && ReadEntity(stored, w.target.addr)) JournalEntityDeletion(stored);
  EraseAndDeleteEntity(w.target, erase);
  SetNilAddress(w.target.addr);
  w.targetJournalled = false;
}

void SetVertices(TEntityRecord& face, const TVec3* points, const std::uint8_t* flags, int count) {
  face.npnts = static_cast<std::int16_t>(count);
  for (int i = 0; i < count; ++i) {
    face.poly[i] = points[i];
    face.isln[i] = flags == nullptr || flags[i] != 0;
  }
}

// An outline of more than a face's vertices, with holes: the kernel's tiles, each a face of X's
// kind, style and user words on the target layer. The target, when there is one, gives way to them.
void WriteTiles(TBodyWork& w, const TOutline& outline, const std::vector<TOutline>& holes) {
  std::vector<TOutline> rings{outline};
  rings.insert(rings.end(), holes.begin(), holes.end());
  std::size_t total = 0;
  for (TOutline& ring : rings) {
    for (TVec3& p : ring) p = BodyProject(p, w.axis);
    total += ring.size();
  }
  DropTarget(w, true);
  if (total > UINT16_MAX) return;
  TSolidKernelPort& kernel = SolidKernelPort();
  const std::vector<std::uint8_t> flags(total, 1);
  std::int32_t handle = 0;
  bool ok = kernel.KernInitPolygon(handle, rings[0].data(), flags.data(), static_cast<std::uint16_t>(rings[0].size()),
                                   static_cast<std::uint16_t>(holes.size()), static_cast<std::uint16_t>(total));
  for (std::size_t i = 1; ok && i < rings.size(); ++i)
    ok = kernel.KernAddHoleToPolygon(handle, rings[i].data(), flags.data(), static_cast<std::uint16_t>(rings[i].size()));
  if (ok && !holes.empty()) ok = kernel.KernRemoveHoles(handle);
  if (ok) {
    kernel.EnumerateSolidFaces(
        [&w](std::uint16_t count, const TVec3* points, const std::uint8_t* edgeFlags) {
          if (count < 3 || count > kMaxPolygonVertices) return;
          const TOutline lifted = LiftOutline(w, points, count);
          if (!NewTarget(w, w.x.type)) {
            ReportEntityNotStored();
            return;
          }
          SetVertices(w.target, lifted.data(), edgeFlags, count);
          if (CheckEntityRecord(w.target) != 0) {
            DropTarget(w, false);
            return;
          }
          StoreTarget(w);
          SetNilAddress(w.target.addr);
          w.targetJournalled = false;
        },
        handle, static_cast<std::uint16_t>(kMaxPolygonVertices));
  }
  kernel.KernFreePolygon(handle);
  SetNilAddress(w.target.addr);
  w.targetJournalled = false;
}

// The holes of a stored face, as point lists.
std::vector<TOutline> HolesOf(const TEntityRecord& face) {
  std::vector<TOutline> holes;
  ForEachHole(DrawingStore(), face.firstHole, [&holes](const TEntityRecord& hole) {
    holes.emplace_back(hole.poly, hole.poly + std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices));
    return true;
  });
  return holes;
}

// One outline (2D) becomes a face.
void WriteOuter(TBodyWork& w, const TVec3* points, int count) {
  const TOutline lifted = LiftOutline(w, points, count);
  const bool fresh = w.Intersection() || IsNilAddress(w.target.addr) || (w.Difference() && w.pass == 2) ||
                     w.kernelCase == kKernApart;
  if (fresh ? !NewTarget(w, w.x.type) : !ReadTargetForChange(w)) {
    SetNilAddress(w.target.addr);
    return;
  }
  const bool tiled = count > kMaxPolygonVertices;
  if (!tiled) {
    SetVertices(w.target, lifted.data(), nullptr, count);
    if (count < 3 || CheckEntityRecord(w.target) != 0) {
      DropTarget(w, true);
      return;
    }
  }
  if (w.Difference() && w.pass == 2) {
    for (const TPlane& p : w.planes) {
      if (SamePlane(w.plane, p)) {
        DropTarget(w, false);
        return;
      }
    }
  }
  if (w.Intersection()) {
    const TVec3 print = PointsFingerprint(lifted.data(), count);
    for (const TVec3& known : w.fingerprints) {
      if (SamePoint3D(print, known, w.t / 10.0f)) {
        DropTarget(w, false);
        return;
      }
    }
    w.fingerprints.push_back(print);
  }
  if (tiled) {
    WriteTiles(w, lifted, HolesOf(w.target));
    return;
  }
  StoreTarget(w);
}

// One outline (2D) becomes a hole of the target.
void WriteHole(TBodyWork& w, const TVec3* points, int count) {
  const TOutline lifted = LiftOutline(w, points, count);
  TEntityRecord hole = w.x;
  hole.type = TEntityType::polygon;
  SetNilAddress(hole.addr);
  SetNilAddress(hole.firstHole);
  SetNilAddress(hole.lastHole);
  const int kept = std::min(count, kMaxPolygonVertices);
  SetVertices(hole, lifted.data(), nullptr, kept);
  if (kept < 3 || CheckEntityRecord(hole) != 0) return;
  if (SamePoint3D(PolygonFingerprint(hole), PolygonFingerprint(w.x), w.t / 10.0f)) return;
  const bool fresh = IsNilAddress(w.target.addr);
  if (fresh ? !NewTarget(w, w.x.type) : !ReadTargetForChange(w)) {
    SetNilAddress(w.target.addr);
    return;
  }
  if (count > kMaxPolygonVertices) {
    // Cutting the hole to a face's vertices would leave a wrong hole: the face is tiled around it.
    std::vector<TOutline> holes = HolesOf(w.target);
    holes.push_back(lifted);
    WriteTiles(w, TOutline(w.target.poly, w.target.poly + w.target.npnts), holes);
    return;
  }
  TEntityRecord record;
  SetVertices(record, lifted.data(), nullptr, kept);
  if (!AddHoleRecord(w.target, record) || !ReadEntity(w.target, w.target.addr)) return;
  StoreTarget(w);
}

void HandleCase(TBodyWork& w) {
  switch (w.kernelCase) {
    case kKernApart:
      // A target standing already holds outline A; a second copy of it would double the face.
      if (w.CutsAway() && !w.faceRemoved && IsNilAddress(w.target.addr) &&
          !SamePoint3D(OutlineFingerprint(w.outlineA), OutlineFingerprint(w.outlineB), w.t)) {
        WriteOuter(w, w.outlineA.data(), static_cast<int>(w.outlineA.size()));
      }
      break;
    case kKernAInsideB:
      if (w.CutsAway()) {
        DropTarget(w, true);
        w.faceRemoved = true;
      } else {
        WriteOuter(w, w.outlineA.data(), static_cast<int>(w.outlineA.size()));
      }
      break;
    case kKernBInsideA:
      if (w.CutsAway()) WriteHole(w, w.outlineB.data(), static_cast<int>(w.outlineB.size()));
      else WriteOuter(w, w.outlineB.data(), static_cast<int>(w.outlineB.size()));
      break;
    default: break;
  }
}

// Outline A: the face X, or the face written last so that further loops cut what is left of it.
void MakeOutlineA(TBodyWork& w) {
  w.outlineA.clear();
  const bool fromX = w.Intersection() || IsNilAddress(w.target.addr) || (w.Difference() && w.pass == 2);
  TEntityRecord source = w.x;
  if (!fromX && !ReadEntity(source, w.target.addr)) source = w.x;
  const int n = std::clamp<int>(source.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    const TVec3& p = source.poly[i];
    if (fromX && !w.Intersection() && !w.outlineA.empty() && SamePoint3D(p, source.poly[i - 1], w.t)) continue;
    w.outlineA.push_back(p);
  }
  if (fromX && !w.Intersection() && w.outlineA.size() > 1 && SamePoint3D(w.outlineA.back(), w.outlineA.front(), w.t))
    w.outlineA.pop_back();
  for (TVec3& p : w.outlineA) p = BodyProject(p, w.axis);
}

struct TKernelResult {
  bool accepted = false;
  std::vector<TOutline> loops, holes;
};

// KernPolyOp of outline A and B; the result loops are copied out, as writing may tile with the kernel.
TKernelResult RunKernel(TBodyWork& w, std::uint16_t operation, bool withHoles) {
  TKernelResult r;
  TSolidKernelPort& kernel = SolidKernelPort();
  std::uint16_t word = operation;
  if (w.outlineA.size() > UINT16_MAX || w.outlineB.size() > UINT16_MAX) return r;
  r.accepted = kernel.KernPolyOp(w.outlineA.data(), static_cast<std::uint16_t>(w.outlineA.size()), w.outlineB.data(),
                                 static_cast<std::uint16_t>(w.outlineB.size()), word, PointToleranceSq());
  if (!r.accepted) return r;
  w.kernelCase = word;
  const TVec3* points = nullptr;
  std::uint16_t count = 0;
  while (kernel.KernPolyGetLoop(points, count)) r.loops.emplace_back(points, points + count);
  while (withHoles && kernel.KernPolyGetHole(points, count)) r.holes.emplace_back(points, points + count);
  return r;
}

void WriteLoops(TBodyWork& w, const TKernelResult& r) {
  for (std::size_t i = 0; i < r.loops.size(); ++i) {
    if (i > 0 && !w.Intersection()) {
      SetNilAddress(w.target.addr);
      w.targetJournalled = false;
    }
    WriteOuter(w, r.loops[i].data(), static_cast<int>(r.loops[i].size()));
  }
}

void PrepareCombination(TBodyWork& w, int loopCount) {
  ReadEntityOrFail(w.x, w.x.addr);
  w.axis = DominantAxis(w.plane);
  MakeOutlineA(w);
  w.outlineB.clear();
  for (int i = 0; i < loopCount; ++i) w.outlineB.push_back(BodyProject(w.loop[static_cast<std::size_t>(i)], w.axis));
}

void CombineWithLoop(TBodyWork& w, int loopCount) {
  PrepareCombination(w, loopCount);
  const std::uint16_t operation = w.CutsAway() ? kKernCutAway : kKernKeepInside;
  const TKernelResult r = RunKernel(w, operation, false);
  if (r.accepted) {
    WriteLoops(w, r);
    if (w.kernelCase != kKernCrossing) HandleCase(w);
  }
  SolidKernelPort().KernExplodeExit();
}

enum class TCoplanar { notTaken, done, uncut };

// A face of the union lying on a polygon of the second set is joined with it; the polygon is
// marked so that the second pass leaves it.
TCoplanar CoplanarUnion(TBodyWork& w) {
  const int n = SectionFaceSet(w.plane, w.cuttingSet, w.loop.data());
  if (n < 3) return TCoplanar::notTaken;
  const TVec3 print = OutlineFingerprint(TOutline(w.loop.begin(), w.loop.begin() + n));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, static_cast<std::int16_t>(w.cuttingSet));
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  TEntityRecord face;
  bool found = false;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(face, at); at = NextFilteredEntity(face, filter)) {
    if (SamePoint3D(PolygonFingerprint(face), print, w.t / 10.0f)) {
      found = true;
      break;
    }
  }
  if (!found) return TCoplanar::notTaken;
  MarkBodyFace(face, true);
  PrepareCombination(w, n);
  const TKernelResult r = RunKernel(w, kKernUnion, true);
  // Apart, or one inside the other: the face goes its ordinary way. The case writers would put
  // down what the copy of the uncut face puts down again, doubling it.
  const bool joined = !r.accepted || w.kernelCase == kKernCrossing;
  if (r.accepted && joined) {
    WriteLoops(w, r);
    for (const TOutline& hole : r.holes) WriteHole(w, hole.data(), static_cast<int>(hole.size()));
  }
  const bool ended = SolidKernelPort().KernExplodeExit();
  if (ended && joined) return TCoplanar::done;
  ClearBodyMarks(w.cuttingSet);
  return TCoplanar::uncut;
}

void CopyUncutFace(TBodyWork& w) {
  if (!NewTarget(w, TEntityType::polygon)) {
    ReportEntityNotStored();
    return;
  }
  StoreTarget(w);
}

void TreatFace(TBodyWork& w) {
  SetNilAddress(w.target.addr);
  w.targetJournalled = false;
  w.faceRemoved = false;
  bool uncut = FitPolygonPlane(w.x, w.plane) != kPlaneFitPlanar;
  if (!uncut) {
    if (w.Difference() && w.pass == 1) w.planes.push_back(w.plane);
    const TCoplanar coplanar = w.Union() && w.pass == 1 ? CoplanarUnion(w) : TCoplanar::notTaken;
    if (coplanar == TCoplanar::done) return;
    uncut = true;
    TSectionLoops loops;
    int count = 0;
    while (coplanar == TCoplanar::notTaken && NextSectionLoop(w.plane, w.cuttingSet, w.loop.data(), loops, count)) {
      if (count <= 2) continue;
      uncut = false;
      CombineWithLoop(w, count);
    }
  }
  if (uncut && ((w.Difference() && w.pass == 1) || w.Union())) {
    SetNilAddress(w.target.addr);
    CopyUncutFace(w);
  }
}

// Walks one set's faces; false when the user stopped it.
bool RunPass(TBodyWork& w, int pass) {
  w.pass = pass;
  const int walked = pass == 1 ? w.firstSet : w.secondSet;
  w.cuttingSet = pass == 1 ? w.secondSet : w.firstSet;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, static_cast<std::int16_t>(walked));
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  if (pass == 2 && w.Union()) SetFilterSkipMarked(filter);
  TEntityRecord face;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(face, at); at = NextFilteredEntity(face, filter)) {
    const bool stop = BreakPort().CheckBreak() != kBreakNone;
    w.x = face;
    TreatFace(w);
    if (stop) return false;
  }
  return true;
}

}  // namespace

bool IsBodyOperand(int set) {
  const float tolSq = PointToleranceSq();
  int members = 0;
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  TEntityRecord r;
  for (TEntityAddress at = FirstSelectionMember(set, cursor); !IsNilAddress(at); at = NextSelectionMember(cursor)) {
    if (!ReadEntity(r, at)) return false;
    ++members;
    if (r.type == TEntityType::polygon) {
      if (!IsNilAddress(r.firstHole)) return false;
    } else if (r.type == TEntityType::slab3d) {
      if (std::fabs(r.thick.x) <= tolSq && std::fabs(r.thick.y) <= tolSq && std::fabs(r.thick.z) <= tolSq) return false;
    } else {
      return false;
    }
  }
  return members > 2;
}

std::int16_t BodyBoolean(std::int16_t firstSet, std::int16_t secondSet, TEntityAddress layer,
                         std::int16_t operation) {
  const TEntityAddress target = ValidLayerOrCurrent(layer);
  CloseLayerGroup(target);
  std::int16_t result = kBodyDone;
  if (operation < kBodyDifference || operation > kBodyUnion) result = kBodyUnknownOperation;
  else if (!IsBodyOperand(firstSet)) result = kBodyFirstInvalid;
  else if (!IsBodyOperand(secondSet)) result = kBodySecondInvalid;
  if (result != kBodyDone) {
    CloseLayerGroup(target);
    return result;
  }
  TBodyWork w;
  w.operation = operation;
  w.firstSet = firstSet;
  w.secondSet = secondSet;
  w.layer = target;
  w.t = std::sqrt(PointToleranceSq());
  SetNilAddress(w.target.addr);
  try {
    w.loop.resize(kSectionLoopMax);
    w.outlineA.reserve(1000);
    w.outlineB.reserve(1000);
    if (w.Difference()) w.planes.reserve(4000);
    if (w.Intersection()) w.fingerprints.reserve(1000);
  } catch (const std::bad_alloc&) {
    CloseLayerGroup(target);
    return kBodyNoMemory;
  }
  SetGaugeHighlight(true);
  if (w.Union()) ClearBodyMarks(secondSet);
  try {
    if (!RunPass(w, 1) || !RunPass(w, 2)) result = kBodyStopped;
  } catch (const std::bad_alloc&) {
    // The faces written so far stay, as after a stop.
    result = kBodyNoMemory;
  }
  if (w.Union()) ClearBodyMarks(secondSet);
  SetGaugeHighlight(false);
  CloseLayerGroup(target);
  return result;
}

}  // namespace kv
