#include "macro/builtins/wall_rows.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "database/records/child_records.h"
#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "foundation/text/short_string.h"
#include "geometry/wall_axis.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/entity_image.h"
#include "macro/records/vector_images.h"
#include "macro/records/wall_axis_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "database/access/entity_filter.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/highlight.h"
#include "walls/data_sheet/edit_data_editor.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_joins.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/outline_state.h"
#include "walls/core/wall_queries.h"
#include "walls/measure/opening_measure.h"
#include "walls/measure/wall_evaluation.h"

namespace kv {
namespace wall_rows {
namespace {

// One call's parameters and memory, as the vector rows keep them: the first failure stops the
// macro once (81 for memory outside the space), and what follows reads zeros and writes nothing.
class TWallCall {
 public:
  std::int32_t Addr() {
    std::int32_t v = 0;
    if (!VmPopAddress(v)) failed_ = true;
    return v;
  }
  float Real() {
    float v = 0.0f;
    if (!VmPopReal(v)) failed_ = true;
    return v;
  }
  std::int16_t Int() {
    std::int16_t v = 0;
    if (!VmPopInteger(v)) failed_ = true;
    return v;
  }
  bool Bool() {
    bool v = false;
    if (!VmPopBoolean(v)) failed_ = true;
    return v;
  }

  TVec3 Vec(std::int32_t at) {
    TVec3ImageBytes image{};
    if (!failed_ && !VmReadMemory(image, at, kVec3ImageSize)) Outside();
    return DecodeVec3Image(image);
  }
  TMat4 Mat(std::int32_t at) {
    TMat4ImageBytes image{};
    if (!failed_ && !VmReadMemory(image, at, kMat4ImageSize)) Outside();
    return DecodeMat4Image(image);
  }
  TWallAxis Axis(std::int32_t at) {
    TWallAxisImageBytes image{};
    if (!failed_ && !VmReadMemory(image, at, kWallAxisImageSize)) Outside();
    return DecodeWallAxisImage(image);
  }
  std::int32_t LongAt(std::int32_t at) {
    std::int32_t v = 0;
    if (!failed_ && !VmReadInt32(at, v)) Outside();
    return v;
  }
  // The record image at the address; false for one outside the memory (81) or not sane.
  bool Record(std::int32_t at, TEntityRecord& record) {
    TEntityImageBytes image;
    if (failed_) return false;
    if (!VmReadMemory(image, at, kEntityImageSize)) {
      Outside();
      return false;
    }
    if (!DecodeEntityImage(image, record)) return false;
    record.store = &DrawingStore();
    return true;
  }

  void PutVec(std::int32_t at, const TVec3& v) {
    TVec3ImageBytes image;
    EncodeVec3Image(v, image);
    if (!failed_ && !VmWriteMemory(image, at, kVec3ImageSize)) Outside();
  }
  void PutAxis(std::int32_t at, const TWallAxis& axis) {
    TWallAxisImageBytes image;
    EncodeWallAxisImage(axis, image);
    if (!failed_ && !VmWriteMemory(image, at, kWallAxisImageSize)) Outside();
  }
  void PutReal(std::int32_t at, float v) {
    if (!failed_ && !VmWriteReal(at, v)) Outside();
  }
  void PutInt(std::int32_t at, std::int16_t v) {
    if (!failed_ && !VmWriteInt16(at, v)) Outside();
  }
  void PutByte(std::int32_t at, std::uint8_t v) {
    if (!failed_ && !VmWriteByte(at, v)) Outside();
  }
  void PutLong(std::int32_t at, std::int32_t v) {
    if (!failed_ && !VmWriteInt32(at, v)) Outside();
  }
  void PutText(std::int32_t at, const std::string& text) {
    if (!failed_ && !VmWriteString(at, TShortString(std::string_view(text).substr(0, 255)))) Outside();
  }
  void PutRecord(std::int32_t at, const TEntityRecord& record) {
    TEntityImageBytes image;
    EncodeEntityImage(record, image);
    if (!failed_ && !VmWriteMemory(image, at, kEntityImageSize)) Outside();
  }

  bool failed() const { return failed_; }

 private:
  void Outside() {
    if (failed_) return;
    failed_ = true;
    VmError(kVmAddressMessage);
  }
  bool failed_ = false;
};

bool IsWallItemType(TEntityType t) {
  return t == TEntityType::wallOpen || t == TEntityType::walljunc || t == TEntityType::wallRoof;
}

// The macro's image of one of the drawing's walls whose item chain is the stored one; the stored
// record's anchors are the ones the walk will follow.
bool IsDrawingWall(const TEntityRecord& image, TEntityRecord& stored) {
  if (image.type != TEntityType::wall || IsNilAddress(image.addr)) return false;
  if (!VmIsWritableEntity(image.addr, stored) || stored.type != TEntityType::wall) return false;
  return SameAddress(image.firstItem, stored.firstItem) && SameAddress(image.lastItem, stored.lastItem);
}

// A wall a measurement may read: one of the drawing's, or a record the drawing does not hold yet
// and so has no item chain to follow.
bool IsMeasurableWall(const TEntityRecord& image) {
  if (image.type != TEntityType::wall) return false;
  TEntityRecord stored;
  if (IsDrawingWall(image, stored)) return true;
  return IsNilAddress(image.firstItem) && IsNilAddress(image.lastItem) &&
         (IsNilAddress(image.addr) || !VmIsDrawingEntity(image.addr, stored));
}

// An entity of the drawing: one on its layers, or a wall item whose own address reads back from its
// slot (an opening or junction also of a wall of the drawing).
bool IsDrawingRecord(TEntityAddress address, TEntityRecord& record) {
  if (IsNilAddress(address)) return false;
  if (VmIsDrawingEntity(address, record)) return true;
  TRecordStore& store = DrawingStore();
  TEntityRecord item;
  if (!IsRecordPiece(store, address) || !ReadEntityFrom(item, address, store) ||
      AddressKey(item.addr) != AddressKey(address) || !IsWallItemType(item.type)) {
    return false;
  }
  if (item.type != TEntityType::wallRoof) {
    TEntityRecord wall;
    if (IsNilAddress(item.ownerWall) || !VmIsDrawingEntity(item.ownerWall, wall) || wall.type != TEntityType::wall) {
      return false;
    }
  }
  record = item;
  return true;
}

// True when the item's address is met on the wall's stored chain (a walk bounded by the store).
bool IsOnWallChain(const TEntityRecord& wall, TEntityAddress item) {
  bool met = false;
  ForEachWallItem(wall, [&](const TEntityRecord& r) {
    met = SameAddress(r.addr, item);
    return !met;
  });
  return met;
}

// ---- Axes ----------------------------------------------------------------------------------------

void AxisInitRow() {  // B200 a: var TWallAxis
  TWallCall c;
  const std::int32_t a = c.Addr();
  c.PutAxis(a, InitAxis());
}

// B201, B202: q: out TVec3, a: TWallAxis, p: TVec3.
template <TVec3 (*Map)(const TWallAxis&, const TVec3&)>
void AxisMapRow() {
  TWallCall c;
  const std::int32_t p = c.Addr(), a = c.Addr(), q = c.Addr();
  const TWallAxis axis = c.Axis(a);
  const TVec3 point = c.Vec(p);
  c.PutVec(q, c.failed() ? TVec3{} : Map(axis, point));
}

void AxisCrossSineRow() {  // B203 a, b: TWallAxis, p: TVec3 -> real
  TWallCall c;
  const std::int32_t p = c.Addr(), b = c.Addr(), a = c.Addr();
  const TWallAxis first = c.Axis(a), second = c.Axis(b);
  const TVec3 point = c.Vec(p);
  VmPushReal(c.failed() ? 0.0f : AxisCrossingSine(first, second, point));
}

void AxisIntersectRow() {  // B204 s: out TVec3, a, b: TWallAxis, side: real
  TWallCall c;
  const float side = c.Real();
  const std::int32_t b = c.Addr(), a = c.Addr(), s = c.Addr();
  const TWallAxis first = c.Axis(a), second = c.Axis(b);
  c.PutVec(s, c.failed() ? TVec3{} : IntersectAxes(first, second, side));
}

void AxisTangentRow() {  // B205 t: var TVec3, a: TWallAxis, p: TVec3
  TWallCall c;
  const std::int32_t p = c.Addr(), a = c.Addr(), t = c.Addr();
  const TWallAxis axis = c.Axis(a);
  const TVec3 point = c.Vec(p);
  if (!c.failed()) c.PutVec(t, GetAxisTangent(axis, point));
}

void AxisMakeArcRow() {  // B206 a: var TWallAxis, centre: TVec3, a0, a1, r: real
  TWallCall c;
  const float r = c.Real(), a1 = c.Real(), a0 = c.Real();
  const std::int32_t centre = c.Addr(), a = c.Addr();
  TWallAxis axis = c.Axis(a);
  const TVec3 m = c.Vec(centre);
  if (c.failed()) return;
  MakeArcAxis(axis, m, r, a0, a1);
  c.PutAxis(a, axis);
}

void AxisArcParamsRow() {  // B207 a: TWallAxis, centre: var TVec3, r, a0, a1: var real, ccw: var byte
  TWallCall c;
  const std::int32_t ccw = c.Addr(), a1 = c.Addr(), a0 = c.Addr(), r = c.Addr(), centre = c.Addr(), a = c.Addr();
  const TWallAxis axis = c.Axis(a);
  if (c.failed()) return;
  TVec3 m{};
  float radius = 0, start = 0, end = 0;
  bool counterClockwise = false;
  GetArcAxisParams(axis, m, radius, start, end, counterClockwise);
  c.PutVec(centre, m);
  c.PutReal(r, radius);
  c.PutReal(a0, start);
  c.PutReal(a1, end);
  c.PutByte(ccw, counterClockwise ? 1 : 0);
}

void AxisMakeLineRow() {  // B208 a: var TWallAxis, p: TVec3, q: TVec3
  TWallCall c;
  const std::int32_t q = c.Addr(), p = c.Addr(), a = c.Addr();
  TWallAxis axis = c.Axis(a);
  const TVec3 from = c.Vec(p), to = c.Vec(q);
  if (c.failed()) return;
  MakeLineAxis(axis, from, to);
  c.PutAxis(a, axis);
}

void AxisEndPointsRow() {  // B209 a: TWallAxis, p: var TVec3, q: var TVec3
  TWallCall c;
  const std::int32_t q = c.Addr(), p = c.Addr(), a = c.Addr();
  const TWallAxis axis = c.Axis(a);
  if (c.failed()) return;
  TVec3 start{}, end{};
  GetAxisEndPoints(axis, start, end);
  c.PutVec(p, start);
  c.PutVec(q, end);
}

void AxisOffsetRow() {  // B210 dst: var TWallAxis, src: TWallAxis, d: real
  TWallCall c;
  const float d = c.Real();
  const std::int32_t src = c.Addr(), dst = c.Addr();
  const TWallAxis axis = c.Axis(src);
  if (!c.failed()) c.PutAxis(dst, OffsetAxis(axis, d));
}

void AxisTransformRow() {  // B211 dst: var TWallAxis, src: TWallAxis, m: TMat4
  TWallCall c;
  const std::int32_t m = c.Addr(), src = c.Addr(), dst = c.Addr();
  const TWallAxis axis = c.Axis(src);
  const TMat4 matrix = c.Mat(m);
  if (!c.failed()) c.PutAxis(dst, TransformAxis(axis, matrix));
}

void AxisClearErrorRow() { ClearAxisError(); }  // B219
void AxisTakeErrorRow() { VmPushInteger(static_cast<std::int16_t>(TakeAxisError())); }  // B220

// B221, B222: a: TWallAxis, value: real -> real.
template <float (*Convert)(const TWallAxis&, float)>
void AxisLengthRow() {
  TWallCall c;
  const float value = c.Real();
  const std::int32_t a = c.Addr();
  const TWallAxis axis = c.Axis(a);
  VmPushReal(c.failed() ? 0.0f : Convert(axis, value));
}

// B223-B227: a: var TWallAxis, value: real.
template <void (*Set)(TWallAxis&, float)>
void AxisSetRow() {
  TWallCall c;
  const float value = c.Real();
  const std::int32_t a = c.Addr();
  TWallAxis axis = c.Axis(a);
  if (c.failed()) return;
  Set(axis, value);
  c.PutAxis(a, axis);
}

// ---- Walls and their items -------------------------------------------------------------------------

// B186, B187: e: var TEntityRecord, value: out real -> bool. Only a wall is measured.
template <bool (*Measure)(const TEntityRecord&, float&)>
void WallMeasureRow() {
  TWallCall c;
  const std::int32_t out = c.Addr(), e = c.Addr();
  TEntityRecord wall;
  float value = 0.0f;
  const bool ok = c.Record(e, wall) && IsMeasurableWall(wall) && Measure(wall, value);
  if (ok) {
    c.PutRecord(e, wall);
    c.PutReal(out, value);
  }
  VmPushBoolean(ok && !c.failed());
}

// B189 e: var, a: real, b: real, status: out byte, va: out real, vb: out real -> bool. Over the
// height band a..b (ordered, clamped to the wall): status 1 when a roof cut lowers the wall inside
// it, va the band's volume below the roof cuts, vb its greatest height there. Anything but a wall
// gives false and zeros.
void WallStepQueryRow() {
  TWallCall c;
  const std::int32_t vb = c.Addr(), va = c.Addr(), statusAt = c.Addr();
  float b = c.Real(), a = c.Real();
  const std::int32_t at = c.Addr();
  TEntityRecord wall;
  bool ok = c.Record(at, wall) && IsMeasurableWall(wall);
  std::uint8_t status = 0;
  float volume = 0.0f, height = 0.0f;
  if (ok) {
    if (a > b) std::swap(a, b);
    const TWallAxis& axis = wall.Bound;
    const double bottom = std::min(axis.base, axis.hite), top = std::max(axis.base, axis.hite);
    const double low = std::clamp(double{a}, bottom, top), high = std::clamp(double{b}, bottom, top);
    const double length = std::fabs(double{axis.front} - axis.back);
    // The wall's own strips: in each, the lowest roof cut over it sets the wall's top there.
    const int n = std::max<int>(1, WallSampleCount(static_cast<float>(length)));
    const double step = length / n;
    double sum = 0.0, highest = 0.0;
    bool lowered = false;
    for (int i = 1; i <= n; ++i) {
      const double t = std::min(axis.back, axis.front) - step / 2 + i * step;
      const TVec3 point = AxisLocalToWorld(axis, {axis.dis, static_cast<float>(t), axis.base});
      double wallTop = top;
      ForEachWallItem(wall, [&](const TEntityRecord& item) {
        float h = 0.0f;
        if (item.type == TEntityType::wallRoof && t >= item.Bound.back && t <= item.Bound.front &&
            RoofCutHeightAt(item, point, axis.base, h)) {
          wallTop = std::min(wallTop, double{axis.base} + h);
        }
        return true;
      });
      const double inBand = std::clamp(wallTop, low, high) - low;
      if (wallTop < high - 1e-3) lowered = true;
      highest = std::max(highest, inBand);
      sum += inBand * step;
    }
    status = lowered ? 1 : 0;
    volume = static_cast<float>(sum * axis.width);
    height = static_cast<float>(highest);
  }
  c.PutByte(statusAt, status);
  c.PutReal(va, volume);
  c.PutReal(vb, height);
  VmPushBoolean(ok && !c.failed());
}

void OpeningMeasuresRow() {  // B188 opening: var, flag: bool, va: out real, code: out int, vb, vc: out real, e2: var
  TWallCall c;
  const std::int32_t e2 = c.Addr(), vc = c.Addr(), vb = c.Addr(), code = c.Addr(), va = c.Addr();
  const bool flag = c.Bool();
  const std::int32_t at = c.Addr();
  TEntityRecord opening, second;
  const bool haveOpening = c.Record(at, opening);
  // A second record that does not read back sane (a variable the macro never filled) starts as a
  // fresh record.
  if (!c.Record(e2, second)) second = TEntityRecord{};
  if (c.failed()) return;
  TOpeningMeasure measure;
  measure.Area = 0;
  measure.Kind = -1;
  measure.Outline = second;
  // An opening is measured only as the drawing holds it: its wall and junction data come from
  // the store, never from a forged record.
  TEntityRecord stored;
  if (haveOpening && opening.type == TEntityType::wallOpen && !IsNilAddress(opening.addr) &&
      IsDrawingRecord(opening.addr, stored) && stored.type == TEntityType::wallOpen) {
    MeasureOpening(stored, flag, measure);
  }
  if (haveOpening) c.PutRecord(at, opening);
  c.PutReal(va, measure.Area);
  c.PutInt(code, measure.Kind);
  c.PutReal(vb, measure.Width);
  c.PutReal(vc, measure.Height);
  c.PutRecord(e2, measure.Outline);
}

void WallFetchRow() {  // B212 e: var TEntityRecord, address: long -> bool
  TWallCall c;
  const std::int32_t address = c.Addr(), e = c.Addr();
  TEntityRecord record;
  const bool ok = !c.failed() && IsDrawingRecord(VmAddressOf(address), record);
  if (ok) c.PutRecord(e, record);
  VmPushBoolean(ok && !c.failed());
}

// B213 wall: var, item: var -> bool. The item joins the chain as a new record of the drawing, so
// it must not be in a chain already; the wall's new anchors are stored at once, so the drawing
// never holds an item its wall does not reach.
void WallAddItemRow() {
  TWallCall c;
  const std::int32_t itemAt = c.Addr(), wallAt = c.Addr();
  TEntityRecord wallImage, item, wall;
  bool ok = c.Record(wallAt, wallImage) && c.Record(itemAt, item) && IsDrawingWall(wallImage, wall) &&
            IsWallItemType(item.type) && IsNilAddress(item.addr) && IsNilAddress(item.next) &&
            IsNilAddress(item.prev) && IsNilAddress(item.attrHead) && IsNilAddress(item.attrTail);
  if (ok && item.type != TEntityType::wallRoof) {
    ok = IsNilAddress(item.firstItem) && IsNilAddress(item.lastItem);
  }
  if (ok) {
    item.store = wall.store;
    ok = AddWallItem(item, wall) && WriteEntityPieces(wall);
  }
  if (ok) {
    wallImage.firstItem = wall.firstItem;
    wallImage.lastItem = wall.lastItem;
    c.PutRecord(wallAt, wallImage);
    c.PutRecord(itemAt, item);
  }
  VmPushBoolean(ok && !c.failed());
}

// B214 wall: var, item: var. Only an item met on that wall's chain is unlinked, as the drawing
// holds it; the wall's anchors are stored with the change.
void WallUnlinkItemRow() {
  TWallCall c;
  const std::int32_t itemAt = c.Addr(), wallAt = c.Addr();
  TEntityRecord wallImage, itemImage, wall, item;
  if (!c.Record(wallAt, wallImage) || !c.Record(itemAt, itemImage) || !IsDrawingWall(wallImage, wall)) return;
  if (IsNilAddress(itemImage.addr) || !IsOnWallChain(wall, itemImage.addr) || !FetchEntity(item, itemImage.addr)) {
    return;
  }
  UnlinkWallItem(item, wall);
  WriteEntityPieces(wall);
  wallImage.firstItem = wall.firstItem;
  wallImage.lastItem = wall.lastItem;
  c.PutRecord(wallAt, wallImage);
  SetNilAddress(itemImage.addr);
  SetNilAddress(itemImage.next);
  SetNilAddress(itemImage.prev);
  c.PutRecord(itemAt, itemImage);
}

void WallDetachJunctionsRow() {  // B215 w: var TEntityRecord
  TWallCall c;
  const std::int32_t at = c.Addr();
  TEntityRecord image, wall;
  if (!c.Record(at, image) || !IsDrawingWall(image, wall)) return;
  DetachWallJunctions(wall);
  // Stored at once: the drawing never keeps a wall whose chain reaches freed junctions.
  WriteEntityPieces(wall);
  c.PutRecord(at, wall);
}

void WallUpdateJunctionsRow() {  // B218 w: var, level: int, b1 report, b2 journal
  TWallCall c;
  const bool journal = c.Bool(), report = c.Bool();
  const std::int16_t level = c.Int();
  const std::int32_t at = c.Addr();
  TEntityRecord image, wall;
  if (!c.Record(at, image) || !IsDrawingWall(image, wall)) return;
  UpdateWallJunctions(wall, level, journal, report);
  c.PutRecord(at, wall);
}

// B216 w1: var, w2: var, p: var TVec3, b1 report, b2 journal -> bool: w1's end near p onto w2's side.
void WallJoinTeeRow() {
  TWallCall c;
  const bool journal = c.Bool(), report = c.Bool();
  const std::int32_t p = c.Addr(), b = c.Addr(), a = c.Addr();
  TEntityRecord imageA, imageB, first, second;
  const TVec3 point = c.Vec(p);
  bool ok = c.Record(a, imageA) && c.Record(b, imageB) && IsDrawingWall(imageA, first) &&
            IsDrawingWall(imageB, second) && !SameAddress(first.addr, second.addr);
  if (ok) ok = JoinWallToWallSide(first, second, point, report, journal);
  if (!c.failed() && (ok || !IsNilAddress(first.addr))) {
    TEntityRecord fresh;
    if (FetchEntity(fresh, first.addr)) c.PutRecord(a, fresh);
    if (FetchEntity(fresh, second.addr)) c.PutRecord(b, fresh);
    c.PutVec(p, point);
  }
  VmPushBoolean(ok && !c.failed());
}

// B217 w: var, value: real, b1, b2 -> bool: the wall's end at the along position joined to its
// nearest wall (b1 leaves an end that already has a junction alone, b2 journals).
void WallCornerRow() {
  TWallCall c;
  const bool journal = c.Bool(), checkEnd = c.Bool();
  const float value = c.Real();
  const std::int32_t at = c.Addr();
  TEntityRecord image, wall;
  bool ok = c.Record(at, image) && IsDrawingWall(image, wall);
  if (ok) ok = JoinWallEnd(wall, journal, checkEnd, value);
  TEntityRecord fresh;
  if (!c.failed() && !IsNilAddress(wall.addr) && FetchEntity(fresh, wall.addr)) c.PutRecord(at, fresh);
  VmPushBoolean(ok && !c.failed());
}

// B228 w: TEntityRecord, kind: int, out: var TEntityRecord: piece `kind` (1-6) of the wall's mitred
// box, in the box walk's order; another kind, or a piece the walk does not give, leaves out.
void WallMitredOutlineRow() {
  TWallCall c;
  const std::int32_t out = c.Addr();
  const std::int16_t kind = c.Int();
  const std::int32_t at = c.Addr();
  TEntityRecord wall;
  if (!c.Record(at, wall) || !IsMeasurableWall(wall) || kind < 1 || kind > 6) return;
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  TEntityRecord piece;
  for (int i = 1; i <= kind; ++i) {
    if (!NextWallBoxSegment(wall, state, piece)) return;
  }
  c.PutRecord(out, piece);
}

// B229 junction: var, partnerWall: var, partnerJunction: var -> bool.
void WallJunctionPartnerRow() {
  TWallCall c;
  const std::int32_t backAt = c.Addr(), wallAt = c.Addr(), at = c.Addr();
  TEntityRecord image, junction, wall, back;
  bool ok = c.Record(at, image) && !IsNilAddress(image.addr) && IsDrawingRecord(image.addr, junction) &&
            junction.type == TEntityType::walljunc;
  if (ok) ok = FindJunctionPartner(junction, wall, back);
  if (ok) {
    c.PutRecord(at, junction);
    c.PutRecord(wallAt, wall);
    c.PutRecord(backAt, back);
  }
  VmPushBoolean(ok && !c.failed());
}

// B230 f: var TEntityFilter, wall: TEntityRecord: the filter walks the wall's item chain; a record
// that is not one of the drawing's walls gives the empty chain.
void FilterWallItemsRow() {
  TWallCall c;
  const std::int32_t at = c.Addr(), filterAt = c.Addr();
  TEntityRecord image, wall;
  if (!c.Record(at, image) && c.failed()) return;
  if (!IsDrawingWall(image, wall)) wall = TEntityRecord{};
  if (const std::int16_t e = VmUseFilter(filterAt, [&](TEntityFilter& f) { SetFilterWallItems(f, wall); })) {
    VmError(e);
  }
}

// B238 e: TEntityRecord, flag: bool, a: long, b: long -> bool: side A's (flag off) or B's face area
// below the roof cuts into the real at a, its greatest height into the real at b.
void WallSurfaceRow() {
  TWallCall c;
  const std::int32_t heightAt = c.Addr(), areaAt = c.Addr();
  const bool sideB = c.Bool();
  const std::int32_t at = c.Addr();
  TEntityRecord wall;
  bool ok = c.Record(at, wall) && IsMeasurableWall(wall);
  TOpeningMeasure measure;
  if (ok) {
    const TAxisBox box = GetAxisBox(wall.Bound);
    ok = sideB ? MeasureWallFaceBetween(wall, box.startMax, box.endMax, box.bottom, box.top, measure)
               : MeasureWallFaceBetween(wall, box.startMin, box.endMin, box.bottom, box.top, measure);
  }
  if (ok) {
    // Both addresses are checked before either real is written.
    float probe = 0.0f;
    if (!VmReadReal(areaAt, probe) || !VmReadReal(heightAt, probe)) {
      ok = false;
    } else {
      c.PutReal(areaAt, measure.Area);
      c.PutReal(heightAt, measure.Height);
    }
  }
  VmPushBoolean(ok && !c.failed());
}

// B234 kind, handle: var, address, n, text, code, va, vb, vc, code2, text2, text3, p, e: var, result.
// The handle is the walls' cursor number, checked there at every call: a forged or freed one
// answers -1 and touches nothing.
void OpeningEvaluateRow() {
  TWallCall c;
  const std::int32_t resultAt = c.Addr(), e = c.Addr(), p = c.Addr(), text3 = c.Addr(), text2 = c.Addr(),
                     code2 = c.Addr(), vc = c.Addr(), vb = c.Addr(), va = c.Addr(), code = c.Addr(),
                     text = c.Addr();
  const std::int16_t n = c.Int();
  const std::int32_t address = c.Addr(), handleAt = c.Addr();
  const std::int16_t kind = c.Int();
  std::int32_t handle = c.LongAt(handleAt);
  if (c.failed()) return;
  TEntityRecord wall;
  if (!VmIsDrawingEntity(VmAddressOf(address), wall)) wall = TEntityRecord{};
  TWallEvaluationResult result;
  WallEvaluation(kind, handle, wall, n, result);
  c.PutText(text, result.roomText);
  c.PutInt(code, result.itemCode);
  c.PutReal(va, result.measure.Area);
  c.PutReal(vb, result.measure.Width);
  c.PutReal(vc, result.measure.Height);
  c.PutInt(code2, result.measure.Kind);
  c.PutText(text2, result.wallText);
  c.PutText(text3, result.pieceText);
  c.PutVec(p, result.point);
  c.PutLong(handleAt, handle);
  c.PutRecord(e, result.measure.Outline);
  c.PutInt(resultAt, result.status);
}

// B242 address: long, set: int, result: out int. The element at the address alone becomes set n and
// takes the data editor's confirmed changes: 0, or -1 when the set is not one the editor can use
// (outside 0-15, or a modal edit open) or the address holds no element of the drawing.
void ElementSelectRow() {
  TWallCall c;
  const std::int32_t resultAt = c.Addr();
  const std::int16_t set = c.Int();
  const std::int32_t address = c.Addr();
  if (c.failed()) return;
  EditDataBeginUpdate();
  EditDataSelectSet(kEditDataSelect, set);
  if (EditDataSelectSet(kEditDataUsable, set) != 1) {
    // The bracket is closed on this path too: an open one would keep the window from refreshing.
    EditDataEndUpdate();
    c.PutInt(resultAt, -1);
    return;
  }
  EditDataEndUpdate();
  TDataSheetValues values;
  ReadDataSheetValues(values, 13);
  ClearSelectionSet(set);
  RedrawSelectionHighlight(true, true);
  TEntityRecord element;
  const bool added = IsDrawingRecord(VmAddressOf(address), element) && AddToSelectionSet(set, element);
  ApplyDataSheetToSet(set);
  c.PutInt(resultAt, added ? 0 : -1);
}

}  // namespace
}  // namespace wall_rows

void RegisterWallRows() {
  using namespace wall_rows;
  constexpr TBuiltinTable b = TBuiltinTable::b;
  RegisterBuiltin(b, 186, WallMeasureRow<ComputeWallArea>, "ll>b");
  RegisterBuiltin(b, 187, WallMeasureRow<ComputeWallVolume>, "ll>b");
  RegisterBuiltin(b, 188, OpeningMeasuresRow, "lblllll");
  RegisterBuiltin(b, 189, WallStepQueryRow, "lrrlll>b");
  RegisterBuiltin(b, 200, AxisInitRow, "l");
  RegisterBuiltin(b, 201, AxisMapRow<AxisWorldToLocal>, "lll");
  RegisterBuiltin(b, 202, AxisMapRow<AxisLocalToWorld>, "lll");
  RegisterBuiltin(b, 203, AxisCrossSineRow, "lll>r");
  RegisterBuiltin(b, 204, AxisIntersectRow, "lllr");
  RegisterBuiltin(b, 205, AxisTangentRow, "lll");
  RegisterBuiltin(b, 206, AxisMakeArcRow, "llrrr");
  RegisterBuiltin(b, 207, AxisArcParamsRow, "llllll");
  RegisterBuiltin(b, 208, AxisMakeLineRow, "lll");
  RegisterBuiltin(b, 209, AxisEndPointsRow, "lll");
  RegisterBuiltin(b, 210, AxisOffsetRow, "llr");
  RegisterBuiltin(b, 211, AxisTransformRow, "lll");
  RegisterBuiltin(b, 212, WallFetchRow, "ll>b");
  RegisterBuiltin(b, 213, WallAddItemRow, "ll>b");
  RegisterBuiltin(b, 214, WallUnlinkItemRow, "ll");
  RegisterBuiltin(b, 215, WallDetachJunctionsRow, "l");
  RegisterBuiltin(b, 216, WallJoinTeeRow, "lllbb>b");
  RegisterBuiltin(b, 217, WallCornerRow, "lrbb>b");
  RegisterBuiltin(b, 218, WallUpdateJunctionsRow, "libb");
  RegisterBuiltin(b, 219, AxisClearErrorRow, "");
  RegisterBuiltin(b, 220, AxisTakeErrorRow, ">i");
  RegisterBuiltin(b, 221, AxisLengthRow<ArcLengthToChord>, "lr>r");
  RegisterBuiltin(b, 222, AxisLengthRow<ChordToArcLength>, "lr>r");
  RegisterBuiltin(b, 223, AxisSetRow<SetAxisBottom>, "lr");
  RegisterBuiltin(b, 224, AxisSetRow<SetAxisTop>, "lr");
  RegisterBuiltin(b, 225, AxisSetRow<SetAxisStart>, "lr");
  RegisterBuiltin(b, 226, AxisSetRow<SetAxisEnd>, "lr");
  RegisterBuiltin(b, 227, AxisSetRow<SetAxisWidth>, "lr");
  RegisterBuiltin(b, 228, WallMitredOutlineRow, "lil");
  RegisterBuiltin(b, 229, WallJunctionPartnerRow, "lll>b");
  RegisterBuiltin(b, 230, FilterWallItemsRow, "ll");
  RegisterBuiltin(b, 234, OpeningEvaluateRow, "illilllllllllll");
  RegisterBuiltin(b, 238, WallSurfaceRow, "lbll>b");
  RegisterBuiltin(b, 242, ElementSelectRow, "lil");
}

}  // namespace kv
