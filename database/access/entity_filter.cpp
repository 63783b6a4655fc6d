/*
 * Runs the walk that a TEntityFilter describes and converts the filter to and from its byte image.
 * StartWalk picks the first candidate from the scope; Advance then tests candidates, steps over
 * rejected ones and crosses into further layers through EnterLayers. The public first and next
 * functions are thin entries to this pair, in one form that returns addresses and one that also
 * fills the caller's record. The filter carries the walk's place between calls, so a next call
 * needs the filter its first call used. Whether group ends are closed on the way is decided by a
 * switch in the context, shared by all filters.
 */
#include "database/access/entity_filter.h"

#include <algorithm>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/engine.h"
#include "database/ports/seams.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/context.h"
#include "foundation/core/trace.h"
#include "geometry/polygon_orientation.h"

namespace kv {
namespace {

struct TFilterState {
  bool groupClosingSuppressed = false;
};

TFilterState& FilterState() { return Ctx().State<TFilterState>(); }

// A filter without a store, such as a default-constructed one, works on the drawing store.
TRecordStore& StoreOf(const TEntityFilter& f) { return f.store ? *f.store : DrawingStore(); }

// One more candidate or layer met; false once the walk has met more than the store has slots.
bool CountStep(TEntityFilter& f) { return ++f.walked <= StoreWalkLimit(StoreOf(f)); }

// Enters layers from address `at` on (scopes 0 to 2): the first accepted layer that holds an
// entity gives the candidate, its address goes to `position`. Nil when none is left.
TEntityAddress EnterLayers(TEntityFilter& f, TEntityAddress at, TEntityAddress& position) {
  TRecordStore& store = StoreOf(f);
  const int scope = FilterScope(f);
  const int mode = FilterLayerMode(f);
  // Rejected and empty layers are counted too, so a layer list that loops back on itself still
  // ends.
  while (CountStep(f)) {
    TLayerRecord layer;
    if (!ReadLayerIn(store, at, layer)) return NilAddress();
    bool accepted = false;
    switch (scope) {
      case kFilterScopeLayer: accepted = SameAddress(at, f.layer); break;
      case kFilterScopeVisibleLayers: accepted = layer.Visible; break;
      case kFilterScopeAllLayers:
        accepted = true;
        // This writes to the store in the middle of a walk. It comes before the permission tests,
        // so a layer that those tests reject gets its group end as well.
        if (!FilterState().groupClosingSuppressed) SetStoredGroupEnd(store, layer.last, true);
        break;
      default: break;
    }
    // The flag and the mode ask the same question. A filter with editableOnly and the locked mode
    // accepts no layer, since the next test demands the opposite.
    if (accepted && (f.editableOnly || mode == kFilterLayersEditable)) accepted = IsLayerEditable(layer);
    if (accepted && mode == kFilterLayersLocked) accepted = !IsLayerEditable(layer);
    if (accepted && !IsNilAddress(layer.first)) {
      // Noted on entry, so that with stopAtLayerEnd the walk does not run on into entities
      // appended to the layer after this moment.
      f.layerLastEntity = layer.last;
      position = at;
      return layer.first;
    }
    // Scope 0 walks its one layer: no other layer can be it.
    if (scope == kFilterScopeLayer) return NilAddress();
    // A layer that was refused or holds nothing is passed over here, so a nil answer means that no
    // further layer qualifies, not that one was empty.
    at = layer.next;
  }
  return NilAddress();
}

// The address after a record of the walk.
TEntityAddress NextCandidate(const TEntityRecord& record, TEntityFilter& f) {
  // In a selection set the order comes from the cursor alone; the record's own link leads to its
  // neighbour in the store, which need not be a member.
  if (FilterScope(f) == kFilterScopeSelectionSet) return NextSelectionMember(f.setCursor);
  // Nil ends this layer, not necessarily the walk: in scopes 1 and 2 Advance takes it as the
  // signal to enter the next layer. In a chain walk layerLastEntity is nil, so nothing matches
  // here.
  if (f.stopAtLayerEnd && SameAddress(record.addr, f.layerLastEntity)) return NilAddress();
  return record.next;
}

// Rejects an entity whose extent lies wholly above or wholly below the range. A circle from base 0
// to hite 3000 passes for the range 3000 to 5000, because touching counts.
bool PassesZRange(const TEntityRecord& r, float zMin, float zMax) {
  switch (r.type) {
    case TEntityType::line:
    case TEntityType::line3: return !(zMax < r.pt1.z || zMin > r.pt2.z);
    case TEntityType::pt: return !(zMax < r.mrkpnt.z || zMin > r.mrkpnt.z);
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::polyline: return !(zMax < r.base || zMin > r.hite);
    // For a wall touching is not enough: with a Bound from 0 to 3000, the range 3000 to 5000
    // rejects the wall yet accepts a wallOpen or walljunc of the same extent.
    case TEntityType::wall: return !(zMax <= r.Bound.base || zMin >= r.Bound.hite);
    case TEntityType::wallOpen:
    case TEntityType::walljunc: return !(zMax < r.Bound.base || zMin > r.Bound.hite);
    // Types without a case here have no z test and pass whatever the range.
    default: return true;
  }
}

bool PassesType(const TEntityRecord& r, const TEntityFilter& f) {
  const int code = static_cast<int>(r.type);
  // The code is checked before it indexes the table; a type outside 0 to 37 fails whenever the
  // type test is on.
  return code >= 0 && code < kFilterTypeCount && f.allowedTypes[code] != 0;
}

bool IsMarked(const TEntityRecord& r, const TEntityFilter& f) {
  // The mark is looked up in the store, not in the record, so a mark set after the record was read
  // counts. The record's own store goes before the filter's.
  TRecordStore& store = r.store ? *r.store : StoreOf(f);
  return IsValidAddress(r.addr) && IsStoredMarked(store, r.addr);
}

// A symbol insert whose definition can be read carries the attribute when one of the
// definition's polyline members does; any other entity when its own chain holds it.
bool PassesAttribute(const TEntityRecord& r, TEntityFilter& f) {
  if (r.type == TEntityType::symbol && r.store) {
    TRecordStore& store = *r.store;
    TEntityAddress member;
    if (SymbolMembersPort().ReadSymbolDefFirstMember(store, r.defAddr, member)) {
      // The member chain has its own bound, separate from the filter's count, so a loop inside a
      // definition ends as well.
      const std::int32_t limit = StoreWalkLimit(store);
      for (std::int32_t i = 0; i < limit && !IsNilAddress(member); ++i) {
        TEntityRecord m;
        if (!ReadEntityFrom(m, member, store)) return false;
        if (m.type == TEntityType::polyline && HasAttributeIn(store, m.attrHead, f.attributeName)) {
          return true;
        }
        member = m.next;
      }
      // Once the definition has been read its members decide alone; an attribute on the insert's
      // own chain is not consulted.
      return false;
    }
  }
  return HasAttributeIn(StoreOf(f), r.attrHead, f.attributeName);
}

// All tests that are switched on must pass, so their order does not alter the answer. The window
// and polygon tests come last and run only for candidates that got through the rest.
bool PassesReadTests(const TEntityRecord& r, TEntityFilter& f) {
  if (f.skipMarked && IsMarked(r, f)) return false;
  if (f.typeFlag && !PassesType(r, f)) return false;
  if (f.zRangeFlag && !PassesZRange(r, f.zMin, f.zMax)) return false;
  if (f.attributeFlag && !PassesAttribute(r, f)) return false;
  if (f.windowFlag && !EntityWindowPort().IsEntityInsideBox(r, f.windowMin, f.windowMax, f.crossing, true)) {
    return false;
  }
  if (f.polygonFlag && !EntityWindowPort().IsEntityInWindow(r, f.polygonPoints, f.polygonCount, f.crossing,
                                                          f.polygonReference, f.polygonBound)) {
    return false;
  }
  return true;
}

// While trace channel 20 is on: the candidate's piece, its successor's piece, the successor's link
// back and the layer they share are checked and faults reported; the walk goes on.
void CheckCandidateChain(TRecordStore& store, TEntityAddress candidate) {
  if (!IsTraceChannelOn(kTraceStore) || IsNilAddress(candidate)) return;
  // Links are followed only out of used slots, hence the return after this error and after the one
  // for the successor.
  if (!IsSlotUsed(store, candidate)) {
    ReportChainError(kFilterErrorCandidate);
    return;
  }
  const TEntityAddress next = GetStoredNext(store, candidate);
  if (IsNilAddress(next)) return;
  if (!IsSlotUsed(store, next)) {
    ReportChainError(kFilterErrorNext);
    return;
  }
  if (!SameAddress(GetStoredPrev(store, next), candidate)) ReportChainError(kFilterErrorBackLink);
  if (!SameAddress(GetStoredLayer(store, next), GetStoredLayer(store, candidate))) {
    ReportChainError(kFilterErrorLayer);
  }
}

// With `into`, the candidates are read into the caller's record, which then holds the one returned
// when `decoded` says so; else into a fresh record of each step.
TEntityAddress Advance(TEntityFilter& f, TEntityAddress candidate, bool first, TEntityAddress position,
                       TEntityRecord* into = nullptr, bool* decoded = nullptr) {
  // Cleared first, so that each return without a tested record leaves it false and the caller
  // knows it must read the entity itself.
  if (decoded != nullptr) *decoded = false;
  TRecordStore& store = StoreOf(f);
  const int scope = FilterScope(f);
  const bool simple = IsSimpleFilter(f);
  const bool needsRecord = f.typeFlag || f.windowFlag || f.polygonFlag || f.skipMarked || f.attributeFlag ||
                           f.zRangeFlag;
  while (true) {
    // A nil candidate means that the current run of entities is exhausted. Only scopes 1 and 2
    // have another layer to go to; `position` names the layer just finished.
    if (IsNilAddress(candidate)) {
      if (scope != kFilterScopeVisibleLayers && scope != kFilterScopeAllLayers) return NilAddress();
      TLayerRecord layer;
      // The layer is read again at this point, so its link to the next layer is the one stored
      // now.
      if (!ReadLayerIn(store, position, layer)) return NilAddress();
      candidate = EnterLayers(f, layer.next, position);
      if (IsNilAddress(candidate)) return NilAddress();
    }
    if (!CountStep(f)) return NilAddress();
    CheckCandidateChain(store, candidate);
    // Layer visibility and permissions were settled in EnterLayers, so an unrestricted walk
    // returns here without reading the entity.
    if (simple) return candidate;
    // The flag sits on a group's last entity, so the end shows on the predecessor. With A, B and C
    // grouped and C flagged, the step to the entity after C finds the flag and stops. The first
    // candidate is exempt, because the entity before it may close the preceding group.
    if (f.groupFlag && !first) {
      const TEntityAddress previous = GetStoredPrev(store, candidate);
      if (!IsNilAddress(previous) && IsValidAddress(previous) && IsStoredGroupEnd(store, previous)) {
        return NilAddress();
      }
    }
    if (f.singleFlag && !first) return NilAddress();
    // The stop-at-layer-end, group and single restrictions need no record at this point, so they
    // are absent from `needsRecord` although they make a filter not simple.
    if (!needsRecord) return candidate;
    // 1 the candidate passes, 0 the walk goes on from it, -1 it cannot be read.
    const auto test = [&](TEntityRecord& record) {
      if (!ReadEntityFrom(record, candidate, store)) return -1;
      if (PassesReadTests(record, f)) return 1;
      // The lambda moves `candidate` and `position` of the enclosing loop, so after a rejection
      // the loop resumes at the successor, with the layer ready in case that successor is nil.
      candidate = NextCandidate(record, f);
      position = record.layer;
      return 0;
    };
    int passed;
    if (into != nullptr) {
      passed = test(*into);
    } else {
      TEntityRecord record;
      passed = test(record);
    }
    // An unreadable candidate ends the walk, as its link to the next one is unknown.
    if (passed < 0) return NilAddress();
    if (passed > 0) {
      if (decoded != nullptr) *decoded = true;
      return candidate;
    }
    // Reached only after a rejection. A single filter whose one entity fails its tests therefore
    // finds nothing instead of trying the next entity.
    first = false;
  }
}

bool IsValidOrNil(TEntityAddress a) { return IsNilAddress(a) || IsValidAddress(a); }

}  // namespace

// ---- Setters -----------------------------------------------------------------------------------

void InitEntityFilter(TEntityFilter& filter) {
  // Discards all restrictions set earlier, so this call goes before the other setters.
  filter = TEntityFilter();
  filter.store = &DrawingStore();
  filter.scope = 0;
  // The current layer is taken at this moment; a later change of it does not reach the filter.
  filter.layer = DrawingSettings().CurrentLayer();
}

void InitEntityFilterAllLayers(TEntityFilter& filter) {
  InitEntityFilter(filter);
  if (CommandsOnAllLayers()) {
    filter.scope = kFilterScopeVisibleLayers;
    filter.editableOnly = true;
  }
}

// The word combines both digits: 21 walks visible layers (1) and keeps the editable ones (2).
// Words 10 and 20 also have scope 0 but leave the filter's layer as it was.
void SetFilterScope(TEntityFilter& filter, std::int16_t word) {
  filter.scope = word;
  if (word == 0) filter.layer = DrawingSettings().CurrentLayer();
}

// Like the other setters that assign a plain scope constant, this replaces the whole word, so a
// permission mode set before is lost.
void SetFilterLayer(TEntityFilter& filter, TEntityAddress layer) {
  filter.scope = kFilterScopeLayer;
  filter.layer = layer;
}

// The cursor is left alone here; StartWalk places it when the walk begins.
void SetFilterSelectionSet(TEntityFilter& filter, std::int16_t n) {
  filter.scope = kFilterScopeSelectionSet;
  filter.setNumber = n;
}

void SetFilterChain(TEntityFilter& filter, TEntityAddress first) {
  filter.scope = kFilterScopeChain;
  filter.chainStart = first;
}

void SetFilterWallItems(TEntityFilter& filter, const TEntityRecord& record) {
  filter.scope = kFilterScopeChain;
  filter.chainStart = record.type == TEntityType::wall ? record.firstItem : NilAddress();
}

void SetFilterGroup(TEntityFilter& filter, const TEntityRecord& record) {
  // ReadGroupStart works on a copy, which keeps the caller's record as it was.
  TEntityRecord start = record;
  ReadGroupStart(start);
  filter.groupFlag = true;
  filter.scope = kFilterScopeChain;
  filter.chainStart = start.addr;
}

// The chain starts at the record and would run on along its links; singleFlag makes Advance stop
// before a second candidate.
void SetFilterSingle(TEntityFilter& filter, const TEntityRecord& record) {
  filter.singleFlag = true;
  filter.scope = kFilterScopeChain;
  filter.chainStart = record.addr;
}

void SetFilterEditableOnly(TEntityFilter& filter) { filter.editableOnly = true; }
void SetFilterSkipMarked(TEntityFilter& filter) { filter.skipMarked = true; }
void SetFilterStopAtLayerEnd(TEntityFilter& filter) { filter.stopAtLayerEnd = true; }

// The corners may come in any order: (5, 1) and (2, 4) give the minimum (2, 1) and the maximum (5,
// 4).
void SetFilterWindow(TEntityFilter& filter, const TVec3& a, const TVec3& b) {
  filter.windowFlag = true;
  filter.windowMin = {std::min(a.x, b.x), std::min(a.y, b.y), 0};
  filter.windowMax = {std::max(a.x, b.x), std::max(a.y, b.y), 0};
}

// Only the pointer is kept, so the array must outlive the filter's use, and the caller finds its
// points reordered.
void SetFilterPolygon(TEntityFilter& filter, TVec3* points, std::int16_t count) {
  filter.polygonFlag = true;
  filter.polygonPoints = points;
  // A null array counts as no points; a count of 40 becomes 36.
  filter.polygonCount = points ? std::clamp<std::int16_t>(count, 0, kMaxFilterPolygonPoints) : 0;
  NormalisePolygon(points, filter.polygonCount, filter.polygonReference, filter.polygonBound);
}

void SetFilterCrossing(TEntityFilter& filter) { filter.crossing = true; }

// Calls add up, each allowing one more type. If the only call names code 38, the test is on with
// an empty table and the walk finds nothing.
void FilterAllowType(TEntityFilter& filter, int type) {
  filter.typeFlag = true;
  if (type >= 0 && type < kFilterTypeCount) filter.allowedTypes[type] = 1;
}

void SetFilterAttributeName(TEntityFilter& filter, std::string_view name) {
  filter.attributeFlag = true;
  // The limit equals the room in the image, where the name occupies bytes 100 to 111.
  filter.attributeName = CopyStringMax(name, kFilterAttributeNameMax);
}

// The limits are stored as given, without the ordering SetFilterWindow does, so the lower one must
// come first.
void SetFilterZRange(TEntityFilter& filter, float zMin, float zMax) {
  filter.zRangeFlag = true;
  filter.zMin = zMin;
  filter.zMax = zMax;
}

int FilterScope(const TEntityFilter& filter) { return filter.scope % 10; }
int FilterLayerMode(const TEntityFilter& filter) { return filter.scope / 10; }

// ---- Walking -----------------------------------------------------------------------------------

namespace {

// The walk's first candidate (not yet tested) and its layer.
TEntityAddress StartWalk(TEntityFilter& filter, TEntityAddress& position) {
  // Starting afresh resets the count, which lets one filter be walked again from the beginning.
  filter.walked = 0;
  position = NilAddress();
  switch (FilterScope(filter)) {
    // The single layer also goes through EnterLayers, so the permission tests apply to it and
    // layerLastEntity is set.
    case kFilterScopeLayer: return EnterLayers(filter, filter.layer, position);
    case kFilterScopeVisibleLayers:
    case kFilterScopeAllLayers: return EnterLayers(filter, DrawingState().firstLayer, position);
    case kFilterScopeChain:
      // A value left from an earlier layer walk could otherwise match an entity of the chain and
      // cut it short under stopAtLayerEnd.
      SetNilAddress(filter.layerLastEntity);
      return filter.chainStart;
    case kFilterScopeSelectionSet: return FirstSelectionMember(filter.setNumber, filter.setCursor);
    default: return NilAddress();  // units digits 5 to 9 walk nothing
  }
}

}  // namespace

TEntityAddress FirstFilteredEntity(TEntityFilter& filter) {
  TEntityAddress position;
  const TEntityAddress candidate = StartWalk(filter, position);
  if (IsNilAddress(candidate)) return NilAddress();
  return Advance(filter, candidate, true, position);
}

TEntityAddress NextFilteredEntity(const TEntityRecord& record, TEntityFilter& filter) {
  const int scope = FilterScope(filter);
  // StartWalk finds nothing for such scopes, but here the caller's record has a next link, which
  // would be followed without this check.
  if (scope < kFilterScopeLayer || scope > kFilterScopeSelectionSet) return NilAddress();
  return Advance(filter, NextCandidate(record, filter), false, record.layer);
}

namespace {

// The entity the walk stopped at, in the record: read there already when a test needed it.
bool TakeFilteredRecord(TEntityFilter& filter, TEntityAddress at, bool decoded, TEntityRecord& record) {
  if (IsNilAddress(at)) return false;
  // A filter that needed no record for its tests leaves the reading to this call.
  return decoded || ReadEntityFrom(record, at, StoreOf(filter));
}

}  // namespace

bool FirstFilteredRecord(TEntityFilter& filter, TEntityRecord& record) {
  TEntityAddress position;
  const TEntityAddress candidate = StartWalk(filter, position);
  if (IsNilAddress(candidate)) return false;
  bool decoded = false;
  const TEntityAddress at = Advance(filter, candidate, true, position, &record, &decoded);
  return TakeFilteredRecord(filter, at, decoded, record);
}

bool NextFilteredRecord(TEntityRecord& record, TEntityFilter& filter) {
  const int scope = FilterScope(filter);
  if (scope < kFilterScopeLayer || scope > kFilterScopeSelectionSet) return false;
  bool decoded = false;
  // The link and the layer are copied out before Advance, which reads its candidates into this
  // same record. After a false answer the record may hold a rejected candidate, so it is no place
  // to resume from.
  const TEntityAddress next = NextCandidate(record, filter);
  const TEntityAddress layer = record.layer;
  const TEntityAddress at = Advance(filter, next, false, layer, &record, &decoded);
  return TakeFilteredRecord(filter, at, decoded, record);
}

// Permissions, editableOnly and crossing are left out: the first two act when a layer is entered,
// and crossing only modifies the window and polygon tests.
bool IsSimpleFilter(const TEntityFilter& filter) {
  return !(filter.stopAtLayerEnd || filter.windowFlag || filter.polygonFlag || filter.attributeFlag ||
           filter.typeFlag || filter.groupFlag || filter.singleFlag || filter.zRangeFlag || filter.skipMarked);
}

bool EntityPassesFilter(const TEntityRecord& record, const TEntityFilter& filter) {
  // Scopes 1 to 4 are not checked here, so for them the caller has to know that the candidate
  // belongs to the walk.
  if (FilterScope(filter) == kFilterScopeLayer && !SameAddress(record.layer, filter.layer)) return false;
  if (filter.typeFlag && !PassesType(record, filter)) return false;
  if (filter.skipMarked && IsMarked(record, filter)) return false;
  if (filter.zRangeFlag && !PassesZRange(record, filter.zMin, filter.zMax)) return false;
  return true;
}

bool PassesFilterReadTests(const TEntityRecord& record, TEntityFilter& filter) {
  return PassesReadTests(record, filter);
}

void CloseAllLayerGroups() {
  // The same switch holds back the flags that an all-layers walk sets in EnterLayers.
  if (FilterState().groupClosingSuppressed) return;
  ForEachListLayer([](TEntityAddress, const TLayerRecord& layer) {
    SetStoredGroupEnd(DrawingStore(), layer.last, true);
    return true;
  });
}

// A plain switch, not a counter: the last call wins, so nested users should read the old value and
// put it back.
void SetGroupClosingSuppressed(bool on) { FilterState().groupClosingSuppressed = on; }
bool IsGroupClosingSuppressed() { return FilterState().groupClosingSuppressed; }
void SetCommandsOnAllLayers(bool on) { DrawingSettings().SetCommandsOnAllLayers(on); }
bool CommandsOnAllLayers() { return DrawingSettings().CommandsOnAllLayers(); }

// ---- Images ------------------------------------------------------------------------------------

bool ReadFilterImage(const std::uint8_t (&image)[kFilterImageSize],
                     const std::uint8_t (&points)[kFilterPointBufferSize], TEntityFilter& filter,
                     TVec3 (&pointBuffer)[kMaxFilterPolygonPoints]) {
  const std::uint8_t* p = image;
  // The fields that can be refused are decoded and checked first; neither the filter nor
  // pointBuffer is touched until all have passed.
  const std::int16_t scope = GetI16(p, 6);
  const std::int16_t setNumber = GetI16(p, 12);
  const std::int16_t polygonCount = GetI16(p, 114);
  const int nameLength = p[99];
  const TEntityAddress chainStart = GetAddress(p, 8);
  const TEntityAddress bucket = GetAddress(p, 14);
  const TEntityAddress layerLast = GetAddress(p, 48);
  const TEntityAddress layer = GetAddress(p, 52);
  // Only the units digit has an upper limit: 25 is refused, while 34 is taken and its tens digit 3
  // selects no permission test.
  if (scope < 0 || scope % 10 > kFilterScopeSelectionSet) return false;
  if (setNumber < 0 || setNumber >= kSelectionSetCount) return false;
  if (polygonCount < 0 || polygonCount > kMaxFilterPolygonPoints) return false;
  if (nameLength > kFilterAttributeNameMax) return false;
  for (const TEntityAddress a : {chainStart, bucket, layerLast, layer}) {
    if (!IsValidOrNil(a)) return false;
  }

  // Built aside and assigned at the end, so the caller never sees a half-filled filter.
  TEntityFilter f;
  f.store = &DrawingStore();
  f.scope = scope;
  f.chainStart = chainStart;
  f.setNumber = setNumber;
  f.setCursor = SelectionCursorAt(setNumber, bucket, GetI16(p, 18));
  f.windowFlag = p[20] != 0;
  f.windowMin = GetPoint(p, 22);
  f.windowMax = GetPoint(p, 34);
  f.stopAtLayerEnd = p[46] != 0;
  f.layerLastEntity = layerLast;
  f.layer = layer;
  f.typeFlag = p[56] != 0;
  // The table fills bytes 57 to 94, right up to the group flag at 95, so a change of
  // kFilterTypeCount would shift the layout. Any nonzero byte allows its type.
  std::memcpy(f.allowedTypes, p + 57, kFilterTypeCount);
  f.groupFlag = p[95] != 0;
  f.singleFlag = p[96] != 0;
  f.skipMarked = p[97] != 0;
  f.attributeFlag = p[98] != 0;
  // The length byte sets the extent of the name; it was checked above, so the view stays within
  // the twelve bytes.
  f.attributeName = TShortString(std::string_view(reinterpret_cast<const char*>(p + 100),
                                                  static_cast<std::size_t>(nameLength)));
  f.polygonFlag = p[112] != 0;
  f.polygonCount = polygonCount;
  f.polygonReference = GetPoint(p, 116);
  f.polygonBound = GetPoint(p, 128);
  // All 36 points of 12 bytes are decoded whatever the count, which leaves no old values in
  // pointBuffer.
  for (int i = 0; i < kMaxFilterPolygonPoints; ++i) pointBuffer[i] = GetPoint(points, 12 * i);
  // The filter now refers to the caller's buffer, which has to live as long as the filter is used.
  // The points are not normalised again, since the reference and bound come from the image.
  f.polygonPoints = pointBuffer;
  f.crossing = p[146] != 0;
  f.editableOnly = p[147] != 0;
  f.zRangeFlag = p[148] != 0;
  f.zMin = GetF32(p, 150);
  f.zMax = GetF32(p, 154);
  filter = f;
  return true;
}

void WriteFilterImage(const TEntityFilter& filter, std::uint8_t (&image)[kFilterImageSize],
                      std::uint8_t (&points)[kFilterPointBufferSize]) {
  // The offsets must stay equal to those in ReadFilterImage. The last field, a float at 154, ends
  // exactly at the image's 158 bytes.
  std::uint8_t* p = image;
  // Every byte is written, the gaps and pointers as 0, so that no clearing pass goes first (a
  // macro's walk writes its filter back at every step).
  PutU32(p, 0, 0);  // the store
  PutI16(p, 4, 0);
  // Bytes 21, 47, 113 and 149 each follow a one-byte flag and bring the next field to an even
  // offset.
  p[21] = 0;
  p[47] = 0;
  p[113] = 0;
  PutU32(p, 140, 0);  // the point buffer
  PutI16(p, 144, 0);
  p[149] = 0;
  PutI16(p, 6, filter.scope);
  PutAddress(p, 8, filter.chainStart);
  PutI16(p, 12, filter.setNumber);
  PutAddress(p, 14, filter.setCursor.bucket);
  PutI16(p, 18, filter.setCursor.slot);
  PutFlag8(p, 20, filter.windowFlag);
  PutPoint(p, 22, filter.windowMin);
  PutPoint(p, 34, filter.windowMax);
  PutFlag8(p, 46, filter.stopAtLayerEnd);
  PutAddress(p, 48, filter.layerLastEntity);
  PutAddress(p, 52, filter.layer);
  PutFlag8(p, 56, filter.typeFlag);
  std::memcpy(p + 57, filter.allowedTypes, kFilterTypeCount);
  PutFlag8(p, 95, filter.groupFlag);
  PutFlag8(p, 96, filter.singleFlag);
  PutFlag8(p, 97, filter.skipMarked);
  PutFlag8(p, 98, filter.attributeFlag);
  // Capped again, because the field can be assigned without its setter; a longer name would run
  // into the polygon flag at 112 and make the fill length below negative.
  const int nameLength = std::min<int>(filter.attributeName.len, kFilterAttributeNameMax);
  p[99] = static_cast<std::uint8_t>(nameLength);
  std::memcpy(p + 100, filter.attributeName.ch, static_cast<std::size_t>(nameLength));
  // A name of 5 characters leaves bytes 105 to 111 to be zeroed.
  std::memset(p + 100 + nameLength, 0, static_cast<std::size_t>(kFilterAttributeNameMax - nameLength));
  PutFlag8(p, 112, filter.polygonFlag);
  PutI16(p, 114, filter.polygonCount);
  PutPoint(p, 116, filter.polygonReference);
  PutPoint(p, 128, filter.polygonBound);
  PutFlag8(p, 146, filter.crossing);
  PutFlag8(p, 147, filter.editableOnly);
  PutFlag8(p, 148, filter.zRangeFlag);
  PutF32(p, 150, filter.zMin);
  PutF32(p, 154, filter.zMax);
  if (filter.polygonFlag && filter.polygonPoints) {
    // With 4 points the first 48 bytes are written and the rest of the buffer keeps its contents.
    // The clamp keeps the loop inside both arrays.
    const int count = std::clamp<int>(filter.polygonCount, 0, kMaxFilterPolygonPoints);
    for (int i = 0; i < count; ++i) PutPoint(points, 12 * i, filter.polygonPoints[i]);
  }
}

}  // namespace kv
