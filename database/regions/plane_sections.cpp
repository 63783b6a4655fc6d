/*
 * Cuts the polygons, slabs and 3D lines of a selection set with a plane and stores the positive
 * side on an output layer. The first matching entity of the set sends the work either to line
 * trimming or to PlaneSection. There one TSectionContext carries the state of the run: stretching
 * collects moved vertices, clipping stores copies and takes the first as the face template, and
 * crossings are paired into segments. After the walk the segments are chained into new faces, and
 * then earlier faces made of the moved vertices are deleted. ClipPolygonToPlane and
 * ClipLine3DToPlane work on records and store nothing.
 */
#include "database/regions/plane_sections.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/model3d.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/regions/region_entities.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "geometry/distances.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {

namespace {

constexpr int kSectionPolygonType = static_cast<int>(TEntityType::polygon);
constexpr int kSectionSlabType = static_cast<int>(TEntityType::slab3d);
constexpr int kSectionLineType = static_cast<int>(TEntityType::line3);
// Extension length when every vertex already lies on the plane.
constexpr float kSectionDefaultExtension = 100000.0f;
// The fourth user field of a stretched source.
constexpr std::int16_t kSectionStretchedMark = 100;

// The tolerance is kept squared, while the fingerprint and vertex comparisons below take a plain
// length.
float SectionTau() { return std::sqrt(PointToleranceSq()); }

bool SectionIsFace(const TEntityRecord& r) {
  return r.type == TEntityType::polygon || r.type == TEntityType::slab3d;
}

// Bounds the stored count to 0..kMaxPolygonVertices, so loops over poly stay inside the array even
// when a record holds a negative or too large count.
int SectionVertexCount(const TEntityRecord& r) {
  return r.npnts < 0 ? 0 : (r.npnts > kMaxPolygonVertices ? kMaxPolygonVertices : r.npnts);
}

void SectionFilterOfSet(TEntityFilter& f, int selectionSet) {
  InitEntityFilter(f);
  SetFilterSelectionSet(f, static_cast<std::int16_t>(selectionSet));
}

// Calls visit for every entity of the set with one of the types, until visit answers false.
template <typename Visit>
void SectionWalkSet(int selectionSet, std::initializer_list<int> types, Visit visit) {
  TEntityFilter f;
  SectionFilterOfSet(f, selectionSet);
  for (int t : types) FilterAllowType(f, t);
  TEntityRecord r;
  // The read doubles as the end test: the walk stops at the first address that cannot be read. The
  // next address is searched from r, which visit gets as const, so a visitor that wants to change
  // the record must work on a copy.
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
    if (!visit(r)) return;
}

// A cut adds at most one point per edge.
constexpr int kSectionClipCapacity = 2 * kMaxPolygonVertices;

// Writes the clipped points into the record; false when fewer than 3 remain, or when more remain
// than an outline holds (tooMany set): a piece cut short would be a wrong shape.
bool SectionClipInto(const TEntityRecord& from, const TPlane& plane, TEntityRecord& into, bool* tooMany = nullptr) {
  TVec3 points[kSectionClipCapacity];
  bool drawn[kSectionClipCapacity];
  const int n = ClipPointsToPlane(from.poly, SectionVertexCount(from), plane, points, drawn, kSectionClipCapacity);
  // Set before the early return, so a caller that gets false can tell an overfull part from one
  // with fewer than 3 points.
  if (tooMany) *tooMany = n > kMaxPolygonVertices;
  if (n < 3 || n > kMaxPolygonVertices) return false;
  // thick is a point, not a length: the first vertex moved by the extrusion. Clipping can change
  // which vertex comes first, so the offset is taken from the old first vertex and added to the
  // new one. With first vertex (0,0,-10) and thick (0,5,-10) the offset is (0,5,0); a cut starting
  // at (75,0,0) then gets thick (75,5,0).
  const TVec3 offset = SubVec(from.thick, from.poly[0]);
  into.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    into.poly[i] = points[i];
    into.isln[i] = drawn[i];
  }
  if (from.type == TEntityType::slab3d) into.thick = AddVec(into.poly[0], offset);
  return true;
}

struct TSectionPieceSink {
  const TEntityRecord* base;
  TVec3 offset;
  std::vector<TEntityRecord>* parts;
};

// The part of from on the positive side, as copies of base: one when it fits an outline, else the
// kernel's convex pieces of it, whose edges on the part's own edges keep their visibility and whose
// cuts are hidden. False when nothing remains or the kernel cannot cut the part.
bool SectionClipParts(const TEntityRecord& from, const TPlane& plane, const TEntityRecord& base,
                      std::vector<TEntityRecord>& parts) {
  // Cleared first, and again after a failed enumeration, so parts is empty whenever the answer is
  // false.
  parts.clear();
  TVec3 points[kSectionClipCapacity];
  bool drawn[kSectionClipCapacity];
  const int n = ClipPointsToPlane(from.poly, SectionVertexCount(from), plane, points, drawn, kSectionClipCapacity);
  if (n < 3) return false;
  const TVec3 offset = SubVec(from.thick, from.poly[0]);
  const bool slab = from.type == TEntityType::slab3d;
  // Appends one piece to parts. Visibility comes either from the kernel's bytes or from the clip's
  // bools: when flags is null, visible must be given.
  auto add = [&](int count, const TVec3* p, const std::uint8_t* flags, const bool* visible) {
    TEntityRecord part = base;
    part.npnts = static_cast<std::int16_t>(count);
    for (int i = 0; i < count; ++i) {
      part.poly[i] = p[i];
      part.isln[i] = flags ? flags[i] != 0 : visible[i];
    }
    if (slab) part.thick = AddVec(part.poly[0], offset);
    parts.push_back(part);
  };
  // The usual case needs no kernel: the clipped outline fits into one record.
  if (n <= kMaxPolygonVertices) {
    add(n, points, nullptr, drawn);
    return true;
  }
  std::uint8_t flags[kSectionClipCapacity];
  for (int i = 0; i < n; ++i) flags[i] = drawn[i] ? 1 : 0;
  TSolidKernelPort& kernel = SolidKernelPort();
  std::int32_t handle = 0;
  if (!kernel.KernInitPolygon(handle, points, flags, static_cast<std::uint16_t>(n), 0, static_cast<std::uint16_t>(n)))
    return false;
  // The pieces are copied into parts during the enumeration, so nothing refers to the kernel's
  // points once the handle is freed.
  const bool cut = kernel.EnumerateSolidFaces(
      [&](std::uint16_t count, const TVec3* p, const std::uint8_t* pieceFlags) {
        if (count >= 3 && count <= kMaxPolygonVertices && p != nullptr && pieceFlags != nullptr)
          add(count, p, pieceFlags, nullptr);
      },
      handle, kMaxPolygonVertices);
  // Freed before the outcome is looked at, so a failed enumeration releases the handle too.
  kernel.KernFreePolygon(handle);
  // A failed enumeration may already have delivered some pieces; keeping them would store an
  // incomplete part.
  if (!cut) parts.clear();
  return !parts.empty();
}

// Ten times the largest distance of a face vertex from the plane, on either side of it. The normal
// has unit length, so the dot product plus d is that distance: vertices at z = -10 and z = 10 with
// the plane z = 0 give 100. A set without faces also ends with 0 and gets the default.
float SectionExtensionLength(const TPlane& plane, int selectionSet) {
  float largest = 0;
  SectionWalkSet(selectionSet, {kSectionPolygonType, kSectionSlabType}, [&](const TEntityRecord& r) {
    for (int i = 0; i < SectionVertexCount(r); ++i)
      largest = std::max(largest, std::fabs(DotVec(PlaneNormalOf(plane), r.poly[i]) + plane.d));
    return true;
  });
  return largest == 0 ? kSectionDefaultExtension : 10 * largest;
}

// The stretch of the work entity; the stored source keeps its vertices and takes the mark.
void SectionStretchWork(TSectionContext& c, const TVec3& direction) {
  // The view starts at the current count, because the moved vertices are gathered over the whole
  // run and compared as one set in SectionDeleteEarlierFaces.
  TMovedVertices moved{c.moved.data(), c.movedCount, static_cast<int>(c.moved.size())};
  TVec3 points[kMaxPolygonVertices];
  const int n = SectionVertexCount(c.work);
  for (int i = 0; i < n; ++i) points[i] = c.work.poly[i];
  const bool any = StretchQuadrilateral(points, n, c.plane, direction, c.extension, moved);
  c.movedCount = static_cast<std::int16_t>(moved.count);
  if (!any) return;
  c.work.user3 = kSectionStretchedMark;
  // The order matters: the mark is stored while work still has its old vertices. The stretched
  // points enter work only afterwards, for the clip and the crossings that follow in this run.
  UpdateEntityInPlace(c.work);
  for (int i = 0; i < n; ++i) c.work.poly[i] = points[i];
}

// The clipped copy of the work entity on the output layer, or one copy per piece when the clipped
// part needs more points than an outline holds; false when nothing remains.
bool SectionClipWork(TSectionContext& c) {
  std::vector<TEntityRecord> parts;
  if (!SectionClipParts(c.work, c.plane, c.work, parts)) {
    // Points were left, but the kernel could not cut them into pieces.
    TVec3 points[kSectionClipCapacity];
    bool drawn[kSectionClipCapacity];
    // The clip is repeated just for its count: fewer than 3 points means nothing remained and
    // stays silent, more than an outline holds is reported.
    if (ClipPointsToPlane(c.work.poly, SectionVertexCount(c.work), c.plane, points, drawn, kSectionClipCapacity) >
        kMaxPolygonVertices)
      ReportEntityNotStored();
    return false;
  }
  bool any = false;
  for (const TEntityRecord& part : parts) {
    TEntityRecord copy;
    // Each piece starts as a stored copy of the source and gets its own outline below. A failure
    // ends the loop, but pieces stored before it stay and keep the answer true.
    if (!AddEntityWithChildren(c.work, copy, false, false)) break;
    // A copy left in the selection set would be cut again by the second run of bothSides.
    RemoveFromAllSelectionSets(copy);
    // Read again so that the outline is written over the record as it is stored after the set
    // removal.
    if (!ReadEntity(copy, copy.addr)) break;
    copy.npnts = part.npnts;
    std::copy(std::begin(part.poly), std::end(part.poly), std::begin(copy.poly));
    std::copy(std::begin(part.isln), std::end(part.isln), std::begin(copy.isln));
    copy.thick = part.thick;
    if (!PlaceOnLayer(copy, c.outputLayer)) {
      // The copy is already in the store at this point, so it has to be removed when the layer
      // does not take it.
      EraseAndDeleteEntity(copy, false);
      break;
    }
    any = true;
    // The template is read back after the placement, so new faces take their style and layer from
    // a finished cut. Its thick becomes an offset, because SectionAddFace adds it to the first
    // point of each new face: (75,5,0) less (75,0,0) leaves (0,5,0).
    if (!c.templateTaken && ReadEntity(c.faceTemplate, copy.addr)) {
      c.templateTaken = true;
      if (c.faceTemplate.type == TEntityType::slab3d)
        c.faceTemplate.thick = SubVec(c.faceTemplate.thick, c.faceTemplate.poly[0]);
    }
  }
  return any;
}

// Stores one kernel piece as a new face, in the template's type, slab value, style and layer. A
// template with a nil layer leaves the current style and layer in force. The edges are all set
// visible.
void SectionAddFace(const TEntityRecord& faceTemplate, std::uint16_t count, const TVec3* points) {
  if (count < 3 || count > kMaxPolygonVertices) return;
  TEntityRecord face;
  face.type = faceTemplate.type == TEntityType::slab3d ? TEntityType::slab3d : TEntityType::polygon;
  face.slab = faceTemplate.slab;
  face.npnts = static_cast<std::int16_t>(count);
  for (int i = 0; i < count; ++i) {
    face.poly[i] = points[i];
    face.isln[i] = true;
  }
  if (face.type == TEntityType::slab3d) face.thick = AddVec(points[0], faceTemplate.thick);
  SetNilAddress(face.firstHole);
  SetNilAddress(face.lastHole);
  TEntityStyle style = CurrentEntityStyle();
  TEntityAddress layer = DrawingSettings().CurrentLayer();
  if (!IsNilAddress(faceTemplate.layer)) {
    SaveEntityStyle(style, faceTemplate);
    layer = faceTemplate.layer;
  }
  if (!AddEntity(face, style, layer)) return;  // a face that cannot be added is skipped
  DrawWhenLayerOn(face);
}

void SectionBuildFaces(const TSectionContext& c) {
  TVec3 outline[kSectionListMax];
  bool closed = false;
  const int n = ChainSectionOutline(c.segments.data(), c.segmentCount, outline, kSectionListMax, closed);
  // An open chain encloses no area, so three sides of a box give cuts but no face.
  if (!closed || n < 3) return;
  std::uint8_t flags[kSectionListMax];
  for (int i = 0; i < n; ++i) flags[i] = 1;
  TSolidKernelPort& kernel = SolidKernelPort();
  std::int32_t handle = 0;
  if (!kernel.KernInitPolygon(handle, outline, flags, static_cast<std::uint16_t>(n), 0,
                              static_cast<std::uint16_t>(n)))
    return;
  const TEntityRecord& faceTemplate = c.faceTemplate;
  // The kernel's edge flags are ignored here, unlike in SectionClipParts, as SectionAddFace sets
  // its own.
  kernel.EnumerateSolidFaces(
      [&faceTemplate](std::uint16_t count, const TVec3* points, const std::uint8_t*) { SectionAddFace(faceTemplate, count, points); },
      handle, kMaxPolygonVertices);
  kernel.KernFreePolygon(handle);
}

// Only a face whose vertices are the moved ones goes: the fingerprint alone also matches faces
// that are merely near them.
void SectionDeleteEarlierFaces(const TSectionContext& c) {
  if (c.movedCount == 0) return;
  const float tau = SectionTau();
  const TVec3 print = PointsFingerprint(c.moved.data(), c.movedCount);
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, c.outputLayer);
  FilterAllowType(f, kSectionPolygonType);
  FilterAllowType(f, kSectionSlabType);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    // The fingerprint is the cheap first test; the vertex sets are compared only for faces that
    // pass it.
    if (!SamePoint3D(PolygonFingerprint(r), print, tau)) continue;
    if (!SameVertexSet(r.poly, SectionVertexCount(r), c.moved.data(), c.movedCount, tau)) continue;
    // The walk goes on from r, so the deletion gets its own copy to work on.
    TEntityRecord doomed = r;
    EraseAndDeleteEntity(doomed, true);
  }
}

}  // namespace

int FirstSelectedType(int selectionSet) {
  int type = -1;
  // The walk order of the set decides, not the order of the types in this list.
  SectionWalkSet(selectionSet, {kSectionPolygonType, kSectionSlabType, kSectionLineType},
                 [&](const TEntityRecord& r) {
                   type = static_cast<int>(r.type);
                   return false;
                 });
  return type;
}

bool SectionBySelection(const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& direction, bool extend,
                        bool outline, bool bothSides, TEntityAddress outputLayer, int selectionSet) {
  const int type = FirstSelectedType(selectionSet);
  if (type == kSectionLineType) return TrimLinesToPlane(p1, p2, p3, outputLayer, selectionSet);
  if (type != kSectionPolygonType && type != kSectionSlabType) return false;
  bool result = PlaneSection(p1, p2, p3, direction, extend, outline, outputLayer, selectionSet);
  // Exchanging p1 and p3 turns the normal round, so the half that the first run dropped is now the
  // positive one. The copies of the first run are no longer in the set.
  if (bothSides) result = PlaneSection(p3, p2, p1, direction, false, outline, outputLayer, selectionSet);
  return result;
}

bool PlaneSection(const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& direction, bool extend,
                  bool outline, TEntityAddress outputLayer, int selectionSet) {
  TSectionContext c;
  // Checked before the walk, so collinear points leave the drawing untouched.
  if (!PlaneFrom3Points(p1, p2, p3, c.plane)) return false;
  c.outputLayer = ValidLayerOrCurrent(outputLayer);
  // The helpers write through raw pointers up to kSectionListMax, so the lists need their full
  // size before the walk starts.
  c.segments.resize(kSectionListMax);
  c.crossings.resize(kSectionListMax);
  c.moved.resize(kSectionListMax);
  c.extend = extend;
  // Measured once over the whole set, so all quadrilaterals of the run share one length, including
  // the distances of faces that are skipped below.
  c.extension = extend ? SectionExtensionLength(c.plane, selectionSet) : 0;
  bool processed = false;
  SectionWalkSet(selectionSet, {kSectionPolygonType, kSectionSlabType}, [&](const TEntityRecord& r) {
    if (!AnyPointAbovePlane(r.poly, SectionVertexCount(r), c.plane)) return true;
    // A copy, because stretching rewrites its vertices and the walk still needs r.
    c.work = r;
    if (c.extend) SectionStretchWork(c, direction);
    if (SectionClipWork(c)) processed = true;
    if (outline) {
      const int n = SectionVertexCount(c.work);
      c.crossingCount = static_cast<std::int16_t>(
          CollectCrossingPoints(c.work.poly, n, c.plane, c.crossings.data(), 0, kSectionListMax));
      // Sorted crossings are taken two by two, each pair bounding a stretch inside the polygon: 4
      // crossings of a concave outline give 2 segments. An odd count cannot be paired and adds
      // nothing.
      if (c.crossingCount != 0 && c.crossingCount % 2 == 0) {
        SortCrossingPoints(c.crossings.data(), c.crossingCount);
        c.segmentCount = static_cast<std::int16_t>(PairCrossingPoints(
            c.crossings.data(), c.crossingCount, c.segments.data(), c.segmentCount, kSectionListMax));
      }
    }
    return true;
  });
  // Fewer than three segments cannot enclose an area.
  if (outline && c.segmentCount > 2 && c.segmentCount <= kSectionListMax) SectionBuildFaces(c);
  // Has to wait for the end of the walk, since the moved vertices are complete only then.
  if (c.extend) SectionDeleteEarlierFaces(c);
  return processed;
}

bool TrimLinesToPlane(const TVec3& p1, const TVec3& p2, const TVec3& p3, TEntityAddress outputLayer,
                      int selectionSet) {
  TSectionContext c;
  if (!PlaneFrom3Points(p1, p2, p3, c.plane)) return false;
  c.outputLayer = ValidLayerOrCurrent(outputLayer);
  bool any = false;
  SectionWalkSet(selectionSet, {kSectionLineType}, [&](const TEntityRecord& r) {
    c.line = r;
    if (TrimLineToPlane(c)) any = true;
    return true;
  });
  return any;
}

bool TrimLineToPlane(TSectionContext& c) {
  TEntityRecord clipped;
  // Codes 1 and 2 match no branch below, so those lines are copied unchanged. For code 0
  // clipped.pt2 is the crossing point: a line from (0,0,-10) to (0,0,30) gets pt1 = (0,0,0) and
  // keeps pt2.
  const int code = ClipLine3DToPlane(c.plane, c.line, clipped);
  if (code == -2) return false;
  if (code == -1) return true;
  if (code == 0) {
    // The line keeps its direction: only its negative end moves.
    if (ClassifyPointPlane(c.line.pt1, c.plane) < 0)
      c.line.pt1 = clipped.pt2;
    else
      c.line.pt2 = clipped.pt2;
  }
  return AddSectionEntity(c);
}

bool AddSectionEntity(TSectionContext& c) {
  TEntityRecord copy = c.line;
  // Saved before AddEntity and written back by a second update, so the stored copy has the
  // source's values whatever AddEntity left in these fields.
  const std::int16_t users[4] = {copy.user0, copy.user1, copy.user2, copy.user3};
  SetNilAddress(copy.addr);
  // The attribute chain belongs to the source; the copy must not point into it.
  SetNilAddress(copy.attrHead);
  SetNilAddress(copy.attrTail);
  if (!AddEntity(copy, CurrentEntityStyle(), c.outputLayer)) {
    ReportEntityNotStored();
    return false;
  }
  copy.user0 = users[0];
  copy.user1 = users[1];
  copy.user2 = users[2];
  copy.user3 = users[3];
  if (!UpdateEntityInPlace(copy)) return false;
  DrawWhenLayerOn(copy);
  return true;
}

int ClassifyPolygonPlane(const TEntityRecord& polygon, const TPlane& plane) {
  return ClassifyPointsPlane(polygon.poly, SectionVertexCount(polygon), plane);
}

int ClipPolygonToPlane(const TPlane& plane, const TEntityRecord& polygon, TEntityRecord& result) {
  if (!SectionIsFace(polygon)) return -2;
  const int cls = ClassifyPolygonPlane(polygon, plane);
  // For the classes 2, 1 and -1 the answer is given here and result stays as the caller passed it.
  if (cls != 0) return cls;
  result = polygon;
  // Without its address, hole and attribute links the record stands alone and cannot lead back to
  // the source's children.
  SetNilAddress(result.addr);
  SetNilAddress(result.firstHole);
  SetNilAddress(result.lastHole);
  SetNilAddress(result.attrHead);
  SetNilAddress(result.attrTail);
  // A crossing polygon whose positive part shrinks below 3 points has nothing on that side; one
  // whose part needs more points than an outline holds cannot be cut.
  bool tooMany = false;
  if (!SectionClipInto(polygon, plane, result, &tooMany)) return tooMany ? -2 : -1;
  return 0;
}

int ClipPolygonToPlane(const TPlane& plane, const TEntityRecord& polygon, std::vector<TEntityRecord>& parts) {
  parts.clear();
  if (!SectionIsFace(polygon)) return -2;
  const int cls = ClassifyPolygonPlane(polygon, plane);
  if (cls != 0) return cls;
  // The links are cleared once in base, and each piece is copied from it.
  TEntityRecord base = polygon;
  SetNilAddress(base.addr);
  SetNilAddress(base.firstHole);
  SetNilAddress(base.lastHole);
  SetNilAddress(base.attrHead);
  SetNilAddress(base.attrTail);
  if (SectionClipParts(polygon, plane, base, parts)) return 0;
  TVec3 points[kSectionClipCapacity];
  bool drawn[kSectionClipCapacity];
  // SectionClipParts answers false for two reasons; the count separates them into nothing left
  // (-1) and not cuttable (-2).
  const int n = ClipPointsToPlane(polygon.poly, SectionVertexCount(polygon), plane, points, drawn, kSectionClipCapacity);
  return n > kMaxPolygonVertices ? -2 : -1;
}

int ClipLine3DToPlane(const TPlane& plane, const TEntityRecord& line, TEntityRecord& result) {
  if (line.type != TEntityType::line3 || DistSq3D(line.pt1, line.pt2) < PointToleranceSq()) return -2;
  const int a = ClassifyPointPlane(line.pt1, plane);
  const int b = ClassifyPointPlane(line.pt2, plane);
  if (a == 0 && b == 0) return 2;
  // The sums rely on the classes being -1, 0 and 1. One end above and one on the plane sum to 1
  // and count as positive; after these tests a sum of 0 can only mean opposite sides.
  if (a + b > 0) return 1;
  if (a + b < 0) return -1;
  result = line;
  SetNilAddress(result.addr);
  // The positive end goes first whatever the direction of the line, so a caller that must keep the
  // direction, like TrimLineToPlane, takes only the crossing point from pt2.
  result.pt1 = a > 0 ? line.pt1 : line.pt2;
  result.pt2 = SegmentPlanePoint(line.pt1, line.pt2, plane);
  return 0;
}

}  // namespace kv
