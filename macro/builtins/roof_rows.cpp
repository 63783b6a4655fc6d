#include "macro/builtins/roof_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "building/parts/outline_offset.h"
#include "building/roof/roof_generator.h"
#include "building/roofgeometry/body_boolean.h"
#include "building/roofgeometry/dormer_fit.h"
#include "building/roofgeometry/dormer_opening.h"
#include "building/roofgeometry/partial_areas.h"
#include "building/roofgeometry/roof_trim.h"
#include "building/roofgeometry/roof_side_values.h"
#include "database/access/primitive_queries.h"
#include "database/records/path_chains.h"
#include "database/regions/plane_sections.h"
#include "database/regions/region_clipping.h"
#include "database/regions/segment_chains.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/entity_rows.h"
#include "macro/records/entity_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace roof_rows {
namespace {

// The undo step a row opens is labelled as the run-macro command is.
constexpr std::int16_t kRoofRowUndoLabel = Msg(1849);
// A contour's vertex chain is walked no further than this in search of a vertex.
constexpr int kVertexWalkLimit = 20000;

// What the reading of a parameter came to.
enum class TTake : std::uint8_t { ok, refused, outside };

// An address outside the macro's memory stops the macro (error 81); the row still completes.
TTake Outside() {
  VmError(kVmAddressMessage);
  return TTake::outside;
}

// The record at `at`, its image sane and every address it carries one the drawing gives it. A
// drawing entity's anchors must be the stored ones; a record of no address may carry none.
TTake TakeRecord(std::int32_t at, TEntityRecord& record) {
  TEntityImageBytes image;
  if (!VmReadMemory(image, at, kEntityImageSize)) return Outside();
  if (!DecodeEntityImage(image, record)) return TTake::refused;
  record.store = &DrawingStore();
  TEntityAddress* mine[8];
  const int n = EntityImageAnchors(record, mine);
  if (IsNilAddress(record.addr)) {
    for (int i = 0; i < n; ++i) {
      if (!IsNilAddress(*mine[i])) return TTake::refused;
    }
    return IsNilAddress(record.attrHead) && IsNilAddress(record.attrTail) ? TTake::ok : TTake::refused;
  }
  TEntityRecord stored;
  if (!VmIsDrawingEntity(record.addr, stored) || stored.type != record.type) return TTake::refused;
  TEntityAddress* theirs[8];
  const int m = EntityImageAnchors(stored, theirs);
  if (m != n) return TTake::refused;
  for (int i = 0; i < n; ++i) {
    if (AddressKey(*mine[i]) != AddressKey(*theirs[i]) && !(IsNilAddress(*mine[i]) && IsNilAddress(*theirs[i]))) {
      return TTake::refused;
    }
  }
  record.layer = stored.layer;
  record.attrHead = stored.attrHead;
  record.attrTail = stored.attrTail;
  return TTake::ok;
}

void PutRecord(std::int32_t at, const TEntityRecord& record) {
  TEntityImageBytes image;
  EncodeEntityImage(record, image);
  if (!VmWriteMemory(image, at, kEntityImageSize)) Outside();
}

TTake TakeVec(std::int32_t at, TVec3& v) {
  if (!VmReadReal(at, v.x) || !VmReadReal(at + 4, v.y) || !VmReadReal(at + 8, v.z)) return Outside();
  return TTake::ok;
}

void PutVec(std::int32_t at, const TVec3& v) {
  if (!VmWriteReal(at, v.x) || !VmWriteReal(at + 4, v.y) || !VmWriteReal(at + 8, v.z)) Outside();
}

void PutReal(std::int32_t at, float v) {
  if (!VmWriteReal(at, v)) Outside();
}

// A layer long: nil stays nil (the operation takes the current layer); otherwise one of the
// drawing's layers. A macro's nil is 0, which a store address check would take for block 0: it
// is handed on as the store's own nil.
bool TakeLayer(std::int32_t value, TEntityAddress& layer) {
  layer = VmAddressOf(value);
  if (IsNilAddress(layer)) {
    SetNilAddress(layer);
    return true;
  }
  return VmIsDrawingLayer(layer);
}

bool IsSelectionSet(std::int16_t set) { return set >= 0 && set < kSelectionSetCount; }

// A vertex of the contour's own chain.
bool IsContourVertex(const TEntityRecord& contour, TEntityAddress vertex) {
  if (IsNilAddress(vertex) || IsNilAddress(contour.firstVertex)) return false;
  TEntityAddress at = contour.firstVertex;
  for (int i = 0; i < kVertexWalkLimit && !IsNilAddress(at); ++i) {
    TPathCursor cursor;
    if (!ReadPathVertex(cursor, at, contour.firstVertex)) return false;
    if (AddressKey(at) == AddressKey(vertex)) return true;
    at = cursor.next;
  }
  return false;
}

// The work of a row that adds or changes entities, inside an undo step of its own; inside the
// macro's when it has one open, since a step begun within it would split it in two Undos.
template <class Work>
auto InUndoStep(Work&& work) {
  if (MacroUndoStepOpen()) return work();
  BeginUndoStep();
  auto result = work();
  EndUndoStep(kRoofRowUndoLabel);
  return result;
}

// ---- The roof ------------------------------------------------------------------------------------

template <std::int16_t (*Generator)(TEntityRecord&, TEntityAddress, TEntityAddress, bool)>
void RoofRow() {
  std::uint8_t flag = 0;
  std::int32_t b = 0, a = 0, at = 0;
  VmPopByte(flag);
  VmPopAddress(b);
  VmPopAddress(a);
  VmPopAddress(at);
  TEntityRecord outline;
  TEntityAddress faceLayer, lineLayer;
  std::int16_t result = kRoofNoOutline;
  // The generator reads the outline again by its own address: a record of none is no outline.
  if (TakeRecord(at, outline) == TTake::ok && !IsNilAddress(outline.addr) && TakeLayer(a, faceLayer) &&
      TakeLayer(b, lineLayer)) {
    result = InUndoStep([&] { return Generator(outline, faceLayer, lineLayer, (flag & 1) != 0); });
  }
  VmPushInteger(result);
}

// ---- Roof side values ----------------------------------------------------------------------------

void RoofSideCalc() {
  float value[7]{};
  std::int16_t given[7]{};
  for (int i = 6; i >= 0; --i) {
    VmPopInteger(given[i]);
    VmPopReal(value[i]);
  }
  const std::int32_t result = RoofSideValues(value[0], given[0], value[1], given[1], value[2], given[2], value[3],
                                             given[3], value[4], given[4], value[5], given[5], value[6], given[6]);
  for (float v : value) VmPushReal(v);
  VmPushInteger(static_cast<std::int16_t>(std::clamp<std::int32_t>(result, INT16_MIN, INT16_MAX)));
}

// ---- Contours --------------------------------------------------------------------------------------

void PointInContour() {
  std::uint8_t flag = 0;
  std::int32_t pointAt = 0, at = 0;
  VmPopByte(flag);
  VmPopAddress(pointAt);
  VmPopAddress(at);
  TEntityRecord e;
  TVec3 p{};
  std::int16_t result = -2;
  if (TakeRecord(at, e) == TTake::ok && TakeVec(pointAt, p) == TTake::ok) {
    const bool withHoles = (flag & 1) != 0;
    if (e.type == TEntityType::polyline) {
      result = static_cast<std::int16_t>(ClassifyPointInPolyline(e, p, withHoles));
    } else if (e.type == TEntityType::polygon || e.type == TEntityType::slab3d) {
      result = static_cast<std::int16_t>(ClassifyPointInSlab(e, p, withHoles, 3));
    }
  }
  VmPushInteger(result);
}

void RegionClipStep() {
  float h = 0;
  std::int32_t vertex = 0, at = 0;
  VmPopReal(h);
  VmPopAddress(vertex);
  VmPopAddress(at);
  TEntityRecord e;
  bool done = false;
  if (TakeRecord(at, e) == TTake::ok && e.type == TEntityType::polyline && !IsNilAddress(e.addr) &&
      IsContourVertex(e, VmAddressOf(vertex))) {
    done = InUndoStep([&] { return OffsetPolylineSegment(e, VmAddressOf(vertex), h); });
    if (done) PutRecord(at, e);
  }
  VmPushBoolean(done);
}

void RegionClipSet() {
  std::int32_t layerValue = 0;
  std::int16_t set = 0;
  std::int32_t at = 0;
  VmPopAddress(layerValue);
  VmPopInteger(set);
  VmPopAddress(at);
  TEntityRecord e;
  TEntityAddress layer;
  bool done = false;
  if (TakeRecord(at, e) == TTake::ok && IsSelectionSet(set) && TakeLayer(layerValue, layer)) {
    done = InUndoStep([&] { return ClipPolygonsToContour(e, set, layer); });
  }
  VmPushBoolean(done);
}

// ---- Sections and shells ---------------------------------------------------------------------------

void PlaneSectionB() {
  std::int32_t qAt = 0, layerValue = 0, p3At = 0, p2At = 0, p1At = 0;
  std::uint8_t b3 = 0, b2 = 0, b1 = 0;
  std::int16_t n = 0;
  VmPopAddress(qAt);
  VmPopByte(b3);
  VmPopByte(b2);
  VmPopByte(b1);
  VmPopAddress(layerValue);
  VmPopInteger(n);
  VmPopAddress(p3At);
  VmPopAddress(p2At);
  VmPopAddress(p1At);
  TVec3 p1{}, p2{}, p3{}, q{};
  TEntityAddress layer;
  bool done = false;
  if (TakeVec(p1At, p1) == TTake::ok && TakeVec(p2At, p2) == TTake::ok && TakeVec(p3At, p3) == TTake::ok &&
      TakeVec(qAt, q) == TTake::ok && IsSelectionSet(n) && TakeLayer(layerValue, layer)) {
    done = InUndoStep(
        [&] { return SectionBySelection(p1, p2, p3, q, (b1 & 1) != 0, (b2 & 1) != 0, (b3 & 1) != 0, layer, n); });
  }
  VmPushBoolean(done);
}

void SlabSetCheck() {
  std::int16_t set = 0;
  VmPopInteger(set);
  VmPushBoolean(IsSelectionSet(set) && IsClosedShell(set));
}

// ---- Point outlines --------------------------------------------------------------------------------

TTake TakePoints(std::int32_t at, TVec3 (&points)[kPointOutlineMax]) {
  for (int i = 0; i < kPointOutlineMax; ++i) {
    if (TakeVec(at + 12 * i, points[i]) != TTake::ok) return TTake::outside;
  }
  return TTake::ok;
}

void PutPoints(std::int32_t at, const TVec3 (&points)[kPointOutlineMax]) {
  for (int i = 0; i < kPointOutlineMax; ++i) {
    const TVec3& v = points[i];
    const std::int32_t p = at + 12 * i;
    if (!VmWriteReal(p, v.x) || !VmWriteReal(p + 4, v.y) || !VmWriteReal(p + 8, v.z)) {
      Outside();
      return;
    }
  }
}

void PutOutline(std::int32_t pointsAt, std::int32_t countAt, const TPointOutline& outline) {
  PutPoints(pointsAt, outline.points);
  if (!VmWriteInt16(countAt, outline.count)) Outside();
}

// C146: the first count points offset; a count outside 0..36 leaves the target as it was.
void PolygonOffsetRow() {
  float d = 0;
  std::int32_t dstAt = 0, srcAt = 0;
  std::int16_t count = 0;
  VmPopReal(d);
  VmPopAddress(dstAt);
  VmPopInteger(count);
  VmPopAddress(srcAt);
  TVec3 src[kPointOutlineMax]{};
  TVec3 dst[kPointOutlineMax]{};
  if (count < 0 || count > kPointOutlineMax || TakePoints(srcAt, src) != TTake::ok) return;
  if (TakePoints(dstAt, dst) != TTake::ok) return;
  OffsetPointPolygon(src, count, dst, d);
  PutPoints(dstAt, dst);
}

void PolygonFromPointsRow() {
  std::int32_t countAt = 0, polyAt = 0, at[6] = {};
  VmPopAddress(countAt);
  VmPopAddress(polyAt);
  for (int i = 5; i >= 0; --i) VmPopAddress(at[i]);
  TVec3 p[6];
  for (int i = 0; i < 6; ++i) {
    if (TakeVec(at[i], p[i]) != TTake::ok) return;
  }
  TPointOutline out;
  OffsetSixPointOutline(p, out);
  PutOutline(polyAt, countAt, out);
}

// C148: P0 = p1, arc A, Q1..Q3 = p2..p4, arc B, R1, R2 = p5, p6.
void PolygonFromArcsRow() {
  std::int32_t countAt = 0, polyAt = 0, at[6] = {}, c1At = 0, c2At = 0;
  TOutlineArc a, b;
  VmPopAddress(countAt);
  VmPopAddress(polyAt);
  VmPopReal(b.endAngle);
  VmPopReal(b.startAngle);
  VmPopReal(b.radius);
  VmPopAddress(c2At);
  VmPopReal(a.endAngle);
  VmPopReal(a.startAngle);
  VmPopReal(a.radius);
  VmPopAddress(c1At);
  for (int i = 5; i >= 0; --i) VmPopAddress(at[i]);
  TVec3 p[6];
  for (int i = 0; i < 6; ++i) {
    if (TakeVec(at[i], p[i]) != TTake::ok) return;
  }
  if (TakeVec(c1At, a.centre) != TTake::ok || TakeVec(c2At, b.centre) != TTake::ok) return;
  const TVec3 q[3] = {p[1], p[2], p[3]};
  const TVec3 r[2] = {p[4], p[5]};
  TPointOutline out;
  OffsetTwoArcOutline(p[0], a, q, b, r, out);
  PutOutline(polyAt, countAt, out);
}

// ---- Bodies, partial areas, trimming and dormers ---------------------------------------------------

// An out or var record the row writes only on success: its place is checked before the work, so
// that work done is never followed by a write the machine refuses.
TTake TakeRecordPlace(std::int32_t at) {
  TEntityImageBytes image;
  return VmReadMemory(image, at, kEntityImageSize) ? TTake::ok : Outside();
}

bool IsFinitePoint(const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// B239: a set outside the sets answers as an invalid operand, a forged layer as an unknown operation.
void SlabBooleanB() {
  std::int16_t operation = 0, second = 0, first = 0;
  std::int32_t layerValue = 0;
  VmPopInteger(operation);
  VmPopAddress(layerValue);
  VmPopInteger(second);
  VmPopInteger(first);
  TEntityAddress layer;
  std::int16_t result = kBodyUnknownOperation;
  if (!IsSelectionSet(first)) {
    result = kBodyFirstInvalid;
  } else if (!IsSelectionSet(second)) {
    result = kBodySecondInvalid;
  } else if (TakeLayer(layerValue, layer)) {
    result = InUndoStep([&] { return BodyBoolean(first, second, layer, operation); });
  }
  VmPushInteger(result);
}

// B240: the offset outline lands on the current layer; the macro's record gets it only when made.
void BuildingPartFromOutline() {
  float distance = 0;
  std::int32_t partAt = 0, at = 0;
  VmPopReal(distance);
  VmPopAddress(partAt);
  VmPopAddress(at);
  TEntityRecord source, part;
  bool done = false;
  // A source of no address has no outline to offset, and a copy of it would be an empty polyline.
  if (TakeRecord(at, source) == TTake::ok && source.type == TEntityType::polyline && !IsNilAddress(source.addr) &&
      std::isfinite(distance) && TakeRecordPlace(partAt) == TTake::ok) {
    done = InUndoStep([&] {
      if (!OffsetPolyline(source, part, distance)) return false;
      JournalEntityCreated(part);
      return true;
    });
    if (done) PutRecord(partAt, part);
  }
  VmPushBoolean(done);
}

// B241: the layer variable gets the layer the pieces went to.
void PartialAreaAt() {
  std::uint8_t flag = 0;
  std::int32_t layerAt = 0, pointAt = 0, at = 0;
  VmPopByte(flag);
  VmPopAddress(layerAt);
  VmPopAddress(pointAt);
  VmPopAddress(at);
  TEntityRecord e;
  TVec3 p{};
  std::int32_t layerValue = 0;
  TEntityAddress layer;
  bool done = false;
  if (TakeRecord(at, e) == TTake::ok && TakeVec(pointAt, p) == TTake::ok && IsFinitePoint(p)) {
    if (!VmReadInt32(layerAt, layerValue)) {
      Outside();
    } else if (TakeLayer(layerValue, layer)) {
      done = InUndoStep([&] { return PartialAreas(e, p, layer, (flag & 1) != 0); });
      if (!VmWriteInt32(layerAt, VmAddressValue(layer))) Outside();
    }
  }
  VmPushBoolean(done);
}

// B243: the united outline is written over a working copy of e, which reaches result only when made.
void PartialAreaEntity() {
  std::int32_t at = 0, filterAt = 0, resultAt = 0;
  VmPopAddress(at);
  VmPopAddress(filterAt);
  VmPopAddress(resultAt);
  TEntityRecord e;
  bool done = false;
  if (TakeRecord(at, e) == TTake::ok && TakeRecordPlace(resultAt) == TTake::ok) {
    TEntityRecord copy = e;
    const std::int16_t error =
        VmUseFilter(filterAt, [&](TEntityFilter& f) { done = InUndoStep([&] { return UniteAreaOutlines(copy, f); }); });
    if (error != 0) VmError(error);
    if (done) PutRecord(resultAt, copy);
  }
  VmPushBoolean(done);
}

// B249: an element that is not the drawing's answers 1, a roof face or set that is not, 3.
void RoofCutSlab() {
  std::int32_t resultAt = 0, faceAt = 0, sideAt = 0, at = 0;
  std::int16_t roofSet = 0;
  VmPopAddress(resultAt);
  VmPopInteger(roofSet);
  VmPopAddress(faceAt);
  VmPopAddress(sideAt);
  VmPopAddress(at);
  TEntityRecord element, face, result;
  TVec3 side{};
  std::int16_t code = kTrimUnchanged;
  if (TakeRecord(at, element) == TTake::ok && TakeVec(sideAt, side) == TTake::ok && IsFinitePoint(side)) {
    code = kTrimFailed;
    if (TakeRecord(faceAt, face) == TTake::ok && IsSelectionSet(roofSet) && TakeRecordPlace(resultAt) == TTake::ok) {
      // The result starts as no entity: the trim reads back only the copy it made.
      code = InUndoStep([&] { return TrimElementAtRoof(element, side, face, result, roofSet); });
      if (code == kTrimDone) PutRecord(resultAt, result);
    }
  }
  VmPushInteger(code);
}

// B250
void DormerPolygonTest() {
  std::int32_t pointsAt = 0;
  std::int16_t lineSet = 0, traceSet = 0, faceSet = 0;
  VmPopAddress(pointsAt);
  VmPopInteger(lineSet);
  VmPopInteger(traceSet);
  VmPopInteger(faceSet);
  TVec3 points[kPointOutlineMax]{};
  bool done = false;
  if (IsSelectionSet(faceSet) && IsSelectionSet(traceSet) && IsSelectionSet(lineSet) &&
      TakePoints(pointsAt, points) == TTake::ok &&
      std::all_of(std::begin(points), std::end(points), IsFinitePoint)) {
    done = InUndoStep([&] { return DormerBoxOpening(faceSet, traceSet, lineSet, points); });
  }
  VmPushBoolean(done);
}

// B252: a roof outline that is not the drawing's answers 1, a dormer outline 2, a layer 4.
void DormerBuild() {
  std::int32_t dormerAt = 0, roofAt = 0, layerValue = 0;
  VmPopAddress(dormerAt);
  VmPopAddress(roofAt);
  VmPopAddress(layerValue);
  TEntityRecord roof, dormer;
  TEntityAddress layer;
  std::int16_t code = kDormerNoRoofOutline;
  if (TakeRecord(roofAt, roof) == TTake::ok && !IsNilAddress(roof.addr)) {
    code = kDormerNoOutline;
    if (TakeRecord(dormerAt, dormer) == TTake::ok && !IsNilAddress(dormer.addr)) {
      code = kDormerNoRoofFace;
      if (TakeLayer(layerValue, layer)) {
        code = InUndoStep([&] { return DormerFitToRoof(layer, roof, dormer); });
        if (code == kDormerFitDone) PutRecord(dormerAt, dormer);
      }
    }
  }
  VmPushInteger(code);
}

// B253
void DormerJoin() {
  std::int16_t lineSet = 0, faceSet = 0;
  std::int32_t at = 0, lineLayerValue = 0, faceLayerValue = 0;
  VmPopInteger(lineSet);
  VmPopInteger(faceSet);
  VmPopAddress(at);
  VmPopAddress(lineLayerValue);
  VmPopAddress(faceLayerValue);
  TEntityRecord dormer;
  TEntityAddress faceLayer, lineLayer;
  bool done = false;
  if (TakeRecord(at, dormer) == TTake::ok && !IsNilAddress(dormer.addr) && TakeLayer(faceLayerValue, faceLayer) &&
      TakeLayer(lineLayerValue, lineLayer) && IsSelectionSet(faceSet) && IsSelectionSet(lineSet)) {
    done = InUndoStep([&] { return DormerOpening(faceLayer, lineLayer, dormer, faceSet, lineSet); });
  }
  VmPushBoolean(done);
}

// ---- Primitive queries -----------------------------------------------------------------------------

// Pops the entity record and the status (the outputs' addresses popped by the caller before), runs
// the query on a sane record and writes the record and status back.
template <class Query>
void PrimitiveRow(std::int32_t at, std::int32_t statusAt, Query&& query) {
  TEntityRecord e;
  std::uint8_t irregular = 0;
  const TTake took = TakeRecord(at, e);
  if (took == TTake::ok) {
    query(e, irregular);
    PutRecord(at, e);
  }
  if (!VmWriteByte(statusAt, irregular)) Outside();
}

void Arc3DGeometry() {
  std::int32_t valueAt = 0, statusAt = 0, at = 0;
  VmPopAddress(valueAt);
  VmPopAddress(statusAt);
  VmPopAddress(at);
  float r = 0;
  PrimitiveRow(at, statusAt, [&](const TEntityRecord& e, std::uint8_t& s) { Arc3DRadius(e, s, r); });
  PutReal(valueAt, r);
}

template <void (*Dimensions)(const TEntityRecord&, std::uint8_t&, float&, float&, float&)>
void RadiiAndValueRow() {
  std::int32_t valueAt = 0, pointAt = 0, statusAt = 0, at = 0;
  VmPopAddress(valueAt);
  VmPopAddress(pointAt);
  VmPopAddress(statusAt);
  VmPopAddress(at);
  float x = 0, y = 0, v = 0;
  PrimitiveRow(at, statusAt, [&](const TEntityRecord& e, std::uint8_t& s) { Dimensions(e, s, x, y, v); });
  PutVec(pointAt, TVec3{x, y, 0});
  PutReal(valueAt, v);
}

void TruncatedConeGeometry() {
  std::int32_t cAt = 0, bAt = 0, aAt = 0, statusAt = 0, at = 0;
  VmPopAddress(cAt);
  VmPopAddress(bAt);
  VmPopAddress(aAt);
  VmPopAddress(statusAt);
  VmPopAddress(at);
  float a = 0, b = 0, c = 0;
  PrimitiveRow(at, statusAt, [&](const TEntityRecord& e, std::uint8_t& s) { TruncConeDimensions(e, s, a, b, c); });
  PutReal(aAt, a);
  PutReal(bAt, b);
  PutReal(cAt, c);
}

void DomeGeometry() {
  std::int32_t radiiAt = 0, statusAt = 0, at = 0;
  VmPopAddress(radiiAt);
  VmPopAddress(statusAt);
  VmPopAddress(at);
  TVec3 radii{};
  PrimitiveRow(at, statusAt, [&](const TEntityRecord& e, std::uint8_t& s) { DomeRadii(e, s, radii.x, radii.y, radii.z); });
  PutVec(radiiAt, radii);
}

void TorusGeometry() {
  std::int32_t bAt = 0, aAt = 0, statusAt = 0, at = 0;
  VmPopAddress(bAt);
  VmPopAddress(aAt);
  VmPopAddress(statusAt);
  VmPopAddress(at);
  float a = 0, b = 0;
  PrimitiveRow(at, statusAt, [&](const TEntityRecord& e, std::uint8_t& s) { TorusRadii(e, s, a, b); });
  PutReal(aAt, a);
  PutReal(bAt, b);
}

}  // namespace
}  // namespace roof_rows

void RegisterRoofRows() {
  using namespace roof_rows;
  constexpr TBuiltinTable b = TBuiltinTable::b;
  RegisterBuiltin(b, 142, Arc3DGeometry, "lll");
  RegisterBuiltin(b, 143, RadiiAndValueRow<ConeDimensions>, "llll");
  RegisterBuiltin(b, 144, RadiiAndValueRow<CylinderDimensions>, "llll");
  RegisterBuiltin(b, 145, TruncatedConeGeometry, "lllll");
  RegisterBuiltin(b, 146, DomeGeometry, "lll");
  RegisterBuiltin(b, 147, TorusGeometry, "llll");
  RegisterBuiltin(b, 231, RoofRow<GenerateRoof>, "lllb>i");
  RegisterBuiltin(b, 232, RegionClipStep, "llr>b");
  RegisterBuiltin(b, 233, RegionClipSet, "lil>b");
  RegisterBuiltin(b, 235, PointInContour, "llb>i");
  RegisterBuiltin(b, 236, PlaneSectionB, "lllilbbbl>b");
  RegisterBuiltin(b, 237, SlabSetCheck, "i>b");
  RegisterBuiltin(b, 239, SlabBooleanB, "iili>i");
  RegisterBuiltin(b, 240, BuildingPartFromOutline, "llr>b");
  RegisterBuiltin(b, 241, PartialAreaAt, "lllb>b");
  RegisterBuiltin(b, 243, PartialAreaEntity, "lll>b");
  RegisterBuiltin(b, 244, RoofSideCalc, "ririririririri>rrrrrrri");
  RegisterBuiltin(b, 249, RoofCutSlab, "lllil>i");
  RegisterBuiltin(b, 250, DormerPolygonTest, "iiil>b");
  RegisterBuiltin(b, 251, RoofRow<StampRoofOutline>, "lllb>i");
  RegisterBuiltin(b, 252, DormerBuild, "lll>i");
  RegisterBuiltin(b, 253, DormerJoin, "lllii>b");
  constexpr TBuiltinTable c = TBuiltinTable::c;
  RegisterBuiltin(c, 146, PolygonOffsetRow, "lilr");
  RegisterBuiltin(c, 147, PolygonFromPointsRow, "llllllll");
  RegisterBuiltin(c, 148, PolygonFromArcsRow, "lllllllrrrlrrrll");
}

}  // namespace kv
