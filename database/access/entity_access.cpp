/*
 * Keeps drawing entities in a record store: it reads, adds, stores, moves, numbers and deletes
 * them, and keeps each layer's doubly linked entity list in step with that layer's first, last and
 * count. Callers work on a TEntityRecord in memory; StoreEntity passes it to UpdateEntity for the
 * whole entity or to WriteEntityHeader for the header alone, and both first move the entity if its
 * layer field was changed. Raw access, a flag in the shared drawing state, makes these two skip
 * the layer checks and the move. Layer records are local copies, so a change to one counts only
 * once it is written back. Reference drawings have stores of their own, which are closed from the
 * innermost outwards.
 */
#include "database/access/entity_access.h"

#include <bit>
#include <string>

#include "database/layers/layers.h"
#include "database/ports/automation.h"
#include "database/ports/seams.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/trace.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "geometry/rounding.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// CheckEntityChain and CheckEntityNeighbours return at once unless this trace channel is on, so
// their extra reads cost nothing in ordinary use.
constexpr int kChainCheckChannel = 20;
constexpr int kTextCaption = 1000;  // string table: the caption of the program's boxes
constexpr int kTypeByte = 12;       // of piece 1
// Lies outside the low byte, in which AddEntity looks for the one selection set to add to.
constexpr std::uint16_t kAutoSelectionOn = 0x8000;

// A record that names no store belongs to the drawing itself; the functions below go through here
// so that they work in the store of the record they were given.
TRecordStore& StoreOf(const TEntityRecord& record) { return record.store ? *record.store : DrawingStore(); }

// A layer that a record names in its store: nil, or one that cannot be read, protects nothing.
bool EditableIn(TRecordStore& store, TEntityAddress address) {
  TLayerRecord layer;
  if (IsNilAddress(address) || !ReadLayerIn(store, address, layer)) return true;
  return IsLayerEditable(layer);
}

void FireEvent(const TEntityRecord& record, std::int16_t event) {
  if (AutomationPort().HasAutomationClients()) AutomationPort().FireEntityEvent(record, event);
}

// The type byte of the entity's first piece; 0 when it cannot be had.
int StoredType(TRecordStore& store, TEntityAddress address) {
  if (IsNilAddress(address)) return 0;
  const std::uint8_t* p = RecordPointer(store, address, false);
  return p ? p[kTypeByte] : 0;
}

// ---- Coordinate checks -------------------------------------------------------------------------

const char* TypeName(TEntityType type) {
  switch (type) {
    case TEntityType::line: return "2D čára";
    case TEntityType::circle: return "Kružnice";
    case TEntityType::arc: return "2D oblouk";
    case TEntityType::pt: return "Bod/Značka";
    case TEntityType::chars: return "Text";
    case TEntityType::line3:
    case TEntityType::auxline: return "3D čára/Pomocná čára";
    case TEntityType::disTxt: return "Kótovací text";
    case TEntityType::wallDim: return "TRV kótování stěn";
    default: return "";
  }
}

const char* CoordinateName(int kind) {
  switch (kind) {
    case kCoordinateX: return " X souřadnice";
    case kCoordinateY: return " Y souřadnice";
    case kCoordinateZ: return " Z souřadnice";
    case kCoordinateBase: return " Báze";
    case kCoordinateHeight: return " Výška";
    default: return "";
  }
}

// The point comes by reference because CheckCoordinate puts zero in place of a bad component. Each
// bad component shows a message box of its own.
void CheckPoint(TVec3& p, TEntityType type) {
  CheckCoordinate(p.x, type, kCoordinateX);
  CheckCoordinate(p.y, type, kCoordinateY);
  CheckCoordinate(p.z, type, kCoordinateZ);
}

// Runs at the start of UpdateEntity, so a value zeroed here is also what gets stored. Types
// without a case pass unchecked, and WriteEntityHeader does not come through here.
void CheckCoordinates(TEntityRecord& r) {
  const TEntityType t = r.type;
  switch (t) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline:
      CheckPoint(r.pt1, t);
      CheckPoint(r.pt2, t);
      break;
    case TEntityType::circle:
    case TEntityType::arc:
      // Only x and y of the centre are checked; base and hite take the place of its z.
      CheckCoordinate(r.Center.x, t, kCoordinateX);
      CheckCoordinate(r.Center.y, t, kCoordinateY);
      CheckCoordinate(r.base, t, kCoordinateBase);
      CheckCoordinate(r.hite, t, kCoordinateHeight);
      break;
    case TEntityType::pt:
      CheckPoint(r.mrkpnt, t);
      CheckPoint(r.mrkvec, t);
      break;
    case TEntityType::chars: CheckPoint(r.start, t); break;
    case TEntityType::disTxt:
      CheckPoint(r.dmpt1, t);
      CheckPoint(r.dmpt2, t);
      CheckPoint(r.dmpt3, t);
      CheckPoint(r.dmtxtpt, t);
      CheckPoint(r.frstpt, t);
      CheckCoordinate(r.base, t, kCoordinateBase);
      break;
    case TEntityType::wallDim:
      CheckPoint(r.Normal, t);
      CheckPoint(r.ManPos, t);
      CheckCoordinate(r.Bound.base, t, kCoordinateBase);
      break;
    default: break;
  }
}

// ---- Chain walks -------------------------------------------------------------------------------

// Pieces of the stored chain from the address, and the layer word of its second piece.
int CountStoredPieces(TRecordStore& store, TEntityAddress address) {
  // The limit ends the count on a chain that loops back into itself.
  const std::int32_t limit = StoreWalkLimit(store);
  int count = 0;
  for (TEntityAddress at = address; !IsNilAddress(at) && count < limit; ++count) {
    const std::uint8_t* p = RecordPointer(store, at, false);
    // An unreadable piece ends the count and is not included in it.
    if (!p) break;
    at = GetAddress(p, 0);
  }
  return count;
}

// Takes the entity out of its place between its stored neighbours; a nil neighbour must be the
// layer's end (else the error given), which then moves to the other neighbour. A group end passes
// to the predecessor.
void UnlinkFromLayer(TRecordStore& store, TEntityAddress address, TLayerRecord& layer, std::int16_t notFirst,
                     std::int16_t notLast) {
  // The entity's own links and group end stay as stored; MoveEntityToLayer and ReorderEntity
  // overwrite the links afterwards. The layer is changed only in the caller's copy, which the
  // caller must write back.
  const TEntityAddress prev = GetStoredPrev(store, address);
  const TEntityAddress next = GetStoredNext(store, address);
  const bool groupEnd = IsStoredGroupEnd(store, address);
  if (IsNilAddress(prev)) {
    if (SameAddress(layer.first, address)) {
      layer.first = next;
    } else {
      ReportStoreError(notFirst);
    }
  } else {
    SetStoredNext(store, prev, next);
    // In a group A, B, C that C closes, taking out C leaves B to close it. If C was a group by
    // itself, B already closes the one before and setting it again changes nothing.
    if (groupEnd) SetStoredGroupEnd(store, prev, true);
  }
  // The only entity of a layer has two nil neighbours, so first and last both become nil and the
  // layer is empty.
  if (IsNilAddress(next)) {
    if (SameAddress(layer.last, address)) {
      layer.last = prev;
    } else {
      ReportStoreError(notLast);
    }
  } else {
    SetStoredPrev(store, next, prev);
  }
}

// ---- Reference drawings ------------------------------------------------------------------------

void CloseReferenceStoreAt(TEntityRecord& record, int depth);

// The stores loaded for the reference drawings inside a reference drawing's store.
void CloseNestedStores(TRecordStore& store, int depth) {
  // Ends the recursion through drawings that refer to further drawings; CloseReferenceStoreAt
  // passes a depth one higher at each level.
  if (depth > kMaxReferenceDepth) return;
  TEntityAddress layerAt = FirstLayerOfStore(store);
  const std::int32_t limit = StoreWalkLimit(store);
  // One counter serves both loops: layers and entities together may take no more than limit steps,
  // so a loop in either chain ends the walk.
  std::int32_t steps = 0;
  for (; steps < limit && !IsNilAddress(layerAt); ++steps) {
    TLayerRecord layer;
    if (!ReadLayerIn(store, layerAt, layer)) return;
    TEntityAddress at = layer.first;
    for (; steps < limit && !IsNilAddress(at); ++steps) {
      // Taken before the entity is handled, because closing its reference writes the record back.
      const TEntityAddress next = GetStoredNext(store, at);
      // The type byte is enough to pass over other entities; only references are read in full.
      if (StoredType(store, at) == static_cast<int>(TEntityType::xref)) {
        TEntityRecord entity;
        if (ReadEntityFrom(entity, at, store)) CloseReferenceStoreAt(entity, depth);
      }
      at = next;
    }
    layerAt = layer.next;
  }
}

void CloseReferenceStoreAt(TEntityRecord& record, int depth) {
  if (record.type != TEntityType::xref) return;
  TRecordStore* loaded = LoadedReferenceStore(record);
  if (!loaded) {
    // A refusal ends with the entity: its address may carry another reference later.
    SetLoadedReferenceStore(record, nullptr);
    return;
  }
  // Out of the table first, so that a table naming a store inside itself cannot loop.
  SetLoadedReferenceStore(record, nullptr);
  // The nested stores are found by walking this store's layers, so they must be closed while it is
  // still open. The pointer is freed last, after ForgetReferenceStores has been given it.
  CloseNestedStores(*loaded, depth + 1);
  CloseRecordStore(*loaded, true);
  ForgetReferenceStores(loaded);
  FreeRecordStore(loaded);
  // The cleared address is written back too, so that a later read of the entity does not bring the
  // old one back.
  record.defAddr = TEntityAddress{0, 0};
  WriteEntityRecord(record);
}

}  // namespace

// ---- RawAccess ---------------------------------------------------------------------------------

void SetRawAccess(bool on) { DrawingState().rawAccess = on; }
bool IsRawAccess() { return DrawingState().rawAccess; }
void EndRawAccess() { DrawingState().rawAccess = false; }

// ---- Reading -----------------------------------------------------------------------------------

bool ReadEntity(TEntityRecord& record, TEntityAddress address) {
  return ReadEntityFrom(record, address, DrawingStore());
}

bool ReadEntityOrFail(TEntityRecord& record, TEntityAddress address) {
  return ReadEntityInOrFail(DrawingStore(), record, address);
}

// The error is reported here but the call still returns false, so callers must test the result
// before they use the record.
bool ReadEntityInOrFail(TRecordStore& store, TEntityRecord& record, TEntityAddress address) {
  if (ReadEntityFrom(record, address, store)) return true;
  ReportStoreError(kAccessErrorReadEntity);
  return false;
}

// ---- Adding ------------------------------------------------------------------------------------

bool AddEntityRecordIn(TRecordStore& store, TEntityRecord& record, const TEntityStyle& style, TEntityAddress layer,
                       TEntityAddress symbolSearchStart, std::int32_t& count, TVec3& min, TVec3& max, bool extend,
                       TEntityAddress& tail, TEntityAddress& head, bool link) {
  // The record may have been filled from another entity. Its user words, selection bits, number,
  // group end, attributes and links belong to that one and are cleared; type and geometry stay.
  record.user0 = record.user1 = record.user2 = record.user3 = 0;
  record.ss = 0;
  record.visLvl = 0;
  record.index = 0;
  record.last = false;
  record.store = &store;
  record.addr = record.attrHead = record.attrTail = record.prev = record.next = NilAddress();
  // Overwrites colour, line type, width and the other style fields, so values set in the record
  // beforehand are lost.
  ApplyEntityStyle(style, record);
  TEntityAddress first;
  // The chain is sized from the record as it stands, so its type and whatever else decides its
  // size must be filled in before the call.
  if (!AllocRecordChain(store, first, TEntityPieceCount(record), true)) return false;
  record.layer = layer;
  record.addr = first;
  // The old tail goes into the record before it is written, so linking below has only the tail's
  // forward link left to set.
  if (link) record.prev = tail;
  // Written before it is linked: a record that cannot be written leaves the chain as it was.
  if (!WriteEntityRecord(record, nullptr, symbolSearchStart)) {
    FreeRecordChain(store, first);
    record.addr = NilAddress();
    return false;
  }
  if (link) {
    if (record.type == TEntityType::wall) NoteWallsRelinked();
    // A nil tail means an empty chain: the new entity becomes head and tail at once. Both are the
    // caller's variables, and nothing here writes them to a layer.
    if (IsNilAddress(tail)) {
      head = first;
    } else {
      SetStoredNext(store, tail, first);
    }
    tail = first;
  }
  // The count is tested before it goes up: the first entity of a layer starts the box afresh,
  // later ones widen it. The count also rises when link is off.
  if (extend) ExtendExtents(record, min, max, count == 0);
  ++count;
  return true;
}

bool AddEntity(TEntityRecord& record, const TEntityStyle& style, TEntityAddress layerAddress) {
  TLayerRecord layer;
  // Raw access skips the editable test and also makes an unreadable layer fail without a report.
  if (IsRawAccess()) {
    if (!ReadLayer(layerAddress, layer)) return false;
  } else if (!ReadLayerOrFail(layerAddress, layer) || !IsLayerEditable(layer)) {
    return false;
  }
  TRecordStore& store = DrawingStore();
  // The count, extents and both ends are changed in the local layer and reach the store only with
  // WriteLayer below; on failure the stored layer stays as it was.
  if (!AddEntityRecordIn(store, record, style, layerAddress, SymbolDefPort().FirstSymbolDef(store), layer.cnt,
                         layer.min, layer.max, DrawingState().extentsSwitch, layer.last, layer.first, true)) {
    return false;
  }
  const std::uint16_t word = DrawingSettings().AutoSelection();
  const unsigned sets = word & 0xFFu;
  // Exactly one set must be chosen. 0x8004 gives the low byte 0x04, a single bit, and so set 2;
  // 0x8006 names two sets and 0x8000 none, and neither adds the entity anywhere.
  if ((word & kAutoSelectionOn) != 0 && std::has_single_bit(sets)) {
    AddToSelectionSet(std::countr_zero(sets), record);
  }
  WriteLayer(layer);
  return true;
}

// ---- Storing -----------------------------------------------------------------------------------

bool StoreEntity(TEntityRecord& record, bool raw, bool keepSelectionBits, bool full) {
  if (!IsValidAddress(record.addr)) {
    // Nothing can be written at such an address, and moving it would unlink from the wrong places.
    ReportStoreError(kAccessErrorBadAddress);
    return false;
  }
  // The record may have been read before its neighbours changed; its links are fetched again so
  // that the write below does not put old ones back.
  ReadEntityLinks(record, true, !raw, !keepSelectionBits);
  TDrawingState& state = DrawingState();
  // The raw argument can only switch raw access on, for this one call. A caller already in raw
  // access stays in it even when raw is false.
  const bool wasRaw = state.rawAccess;
  if (raw) state.rawAccess = true;
  const bool stored = full ? UpdateEntity(record) : WriteEntityHeader(record);
  state.rawAccess = wasRaw;
  return stored;
}

// The record's layer field acts as a request: if it differs from the stored layer, the entity is
// moved there before the header is written. A nil request leaves it on its stored layer.
bool WriteEntityHeader(TEntityRecord& record) {
  if (!IsRawAccess()) {
    CheckEntityChain(record);
    TRecordStore& store = StoreOf(record);
    const TEntityAddress stored = GetStoredLayer(store, record.addr);
    const TEntityAddress requested = record.layer;
    // MoveEntityToLayer unlinks from the layer named in the record, so the stored one must stand
    // there. With the requested one left in, the two would match and no move would take place.
    record.layer = stored;
    if (!CanMoveEntity(stored, requested, record)) return false;
    if (!IsNilAddress(requested) && !MoveEntityToLayer(record, requested)) return false;
  }
  CheckEntityNeighbours(record);
  TEntityAddress third;
  return WriteEntityHeaderPieces(record, third);
}

// Writes the whole entity. Coordinates are mended first, then the move is allowed or refused, then
// the chain is resized, and only then are the links and the body written; a refused move therefore
// leaves the store untouched.
bool UpdateEntity(TEntityRecord& record) {
  CheckCoordinates(record);
  TRecordStore& store = StoreOf(record);
  const int needed = TEntityPieceCount(record);
  CheckEntityChain(record);
  const int pieces = CountStoredPieces(store, record.addr);
  const TEntityAddress stored = GetStoredLayer(store, record.addr);
  const bool raw = IsRawAccess();
  if (!raw && !CanMoveEntity(stored, record.layer, record)) {
    // Reading the record again drops the caller's refused changes, so that it shows what is
    // stored.
    ReadEntityInOrFail(store, record, record.addr);
    return false;
  }
  // If 4 pieces are stored and the record now needs 6, the chain is resized before the body is
  // written; with equal counts it is left alone.
  if (pieces != needed && !ResizeRecordChain(store, record.addr, needed)) return false;
  if (!raw) {
    const TEntityAddress requested = record.layer;
    record.layer = stored;
    if (!IsNilAddress(requested) && !MoveEntityToLayer(record, requested)) return false;
  }
  CheckEntityNeighbours(record);
  return StoreEntityBody(record, record.addr);
}

bool StoreEntityBody(TEntityRecord& record, TEntityAddress address) {
  record.addr = address;
  TRecordStore& store = StoreOf(record);
  TLayerRecord layer;
  // Raw access, a nil layer or an unreadable one leaves out the extents below, but the entity
  // itself is still written.
  const bool haveLayer = !IsRawAccess() && !IsNilAddress(record.layer) && ReadLayerIn(store, record.layer, layer);
  if (!WriteEntityRecord(record, nullptr, SymbolDefPort().FirstSymbolDef(store))) return false;
  if (haveLayer) {
    // After a move the record names its new layer, so it is that layer's box that takes the entity
    // in.
    if (DrawingState().extentsSwitch) ExtendExtents(record, layer.min, layer.max, layer.cnt == 0);
    WriteLayerIn(store, layer);
  }
  return true;
}

// ---- Deleting and moving -----------------------------------------------------------------------

bool DeleteEntity(const TEntityRecord& record) {
  TRecordStore& store = StoreOf(record);
  TLayerRecord layer;
  // The layer comes from the store, not from the record, whose layer field may hold a move that
  // has not been stored.
  if (!ReadLayerInOrFail(store, GetStoredLayer(store, record.addr), layer)) return false;
  // Raw access makes no difference here: an entity on a layer that is not editable is not deleted.
  if (!IsLayerEditable(layer)) return false;
  const TEntityAddress prev = GetStoredPrev(store, record.addr);
  const TEntityAddress next = GetStoredNext(store, record.addr);
  // Only the layer's two ends are settled here.
  if (IsNilAddress(prev)) {
    if (SameAddress(layer.first, record.addr)) {
      layer.first = next;
    } else {
      ReportStoreError(kAccessErrorDeleteNotFirst);
    }
  }
  if (IsNilAddress(next)) {
    if (SameAddress(layer.last, record.addr)) {
      layer.last = prev;
    } else {
      ReportStoreError(kAccessErrorDeleteNotLast);
    }
  }
  // Fired while the entity is still stored, before its pieces are given back.
  FireEvent(record, kEntityEventDeleted);
  // FreeEntity joins the neighbours.
  TEntityRecord freed = record;
  // FreeEntity clears the address in the copy only. The caller's record keeps an address whose
  // pieces are now free and must not be used to reach the entity again.
  FreeEntity(freed);
  --layer.cnt;
  WriteLayerIn(store, layer);
  return true;
}

// Releases the entity with all that hangs from it and joins its neighbours, but leaves the layer
// record alone: the caller must settle first, last and count, as DeleteEntity does.
void FreeEntity(TEntityRecord& record) {
  TRecordStore& store = StoreOf(record);
  // The stored links are taken first: closing a reference drawing writes the record back.
  const TEntityAddress prev = GetStoredPrev(store, record.addr);
  const TEntityAddress next = GetStoredNext(store, record.addr);
  const bool groupEnd = IsStoredGroupEnd(store, record.addr);
  if (record.type == TEntityType::wall) NoteWallsRelinked();
  // A wall is drawn with its items: a watcher measures the owner again.
  if (record.type == TEntityType::wallOpen || record.type == TEntityType::walljunc) NoteEntityWritten(record.ownerWall);
  // The word has one bit for each selection set, so zero means there is no set to take the entity
  // out of.
  if (record.ss != 0) RemoveFromAllSelectionSets(record);
  if (!IsNilAddress(record.attrHead)) FreeAttributeChain(store, record.attrHead, record.attrTail);
  // Chains that hang from the entity must go while its record still leads to them; once its own
  // pieces are freed they could not be found from it.
  switch (record.type) {
    case TEntityType::xref: CloseReferenceStore(record); break;
    case TEntityType::polygon:
    case TEntityType::slab3d:
      if (!IsNilAddress(record.firstHole)) ChildChainPort().FreeHoleChain(record);
      break;
    case TEntityType::polyline:
      ChildChainPort().FreeVertexChain(record);
      ChildChainPort().FreeVoidContours(record);
      break;
    case TEntityType::revsurf: ChildChainPort().FreeVertexChain(record); break;
    case TEntityType::wall: ChildChainPort().FreeWallItems(record); break;
    case TEntityType::wallDim: ChildChainPort().FreeWallDimensionChains(record); break;
    default: break;
  }
  if (!IsNilAddress(prev)) {
    SetStoredNext(store, prev, next);
    if (groupEnd) SetStoredGroupEnd(store, prev, true);
  }
  if (!IsNilAddress(next)) SetStoredPrev(store, next, prev);
  FreeRecordChain(store, record.addr);
  record.addr = NilAddress();
}

// Appends the entity to the end of the target layer. The record's layer must be the stored one.
// Editability is not tested, so callers ask CanMoveEntity first, and the target's extents are left
// as they are.
bool MoveEntityToLayer(TEntityRecord& record, TEntityAddress target) {
  if (SameAddress(record.layer, target)) return true;
  TRecordStore& store = StoreOf(record);
  TLayerRecord from, to;
  // Both layers are read before any link changes, so an unreadable one leaves both chains whole.
  if (!ReadLayerInOrFail(store, record.layer, from) || !ReadLayerInOrFail(store, target, to)) return false;
  if (record.type == TEntityType::wall) NoteWallsRelinked();
  UnlinkFromLayer(store, record.addr, from, kAccessErrorMoveNotFirst, kAccessErrorMoveNotLast);
  --from.cnt;
  ++to.cnt;
  // The old end must be taken before to.last is changed. With a target ending in B, B then points
  // on to the entity, the entity back to B, and its forward link is nil.
  record.prev = to.last;
  record.next = NilAddress();
  if (IsNilAddress(to.last)) {
    to.first = record.addr;
  } else {
    SetStoredNext(store, to.last, record.addr);
  }
  to.last = record.addr;
  SetStoredPrev(store, record.addr, record.prev);
  SetStoredNext(store, record.addr, record.next);
  SetStoredLayer(store, record.addr, target);
  record.layer = target;
  // Both layers have changed: one lost an entity and perhaps an end, the other gained a new last.
  WriteLayerIn(store, from);
  WriteLayerIn(store, to);
  return true;
}

bool ReorderEntity(TEntityRecord& anchor, TEntityRecord& record) {
  TRecordStore& store = StoreOf(anchor);
  // Both records are read afresh, so changes the caller has not stored are dropped.
  if (!ReadEntityFrom(anchor, anchor.addr, store) || !ReadEntityFrom(record, record.addr, store)) return false;
  if (SameAddress(anchor.addr, record.addr)) return true;
  if (!SameAddress(record.layer, anchor.layer)) {
    record.layer = anchor.layer;
    // Going through WriteEntityHeader applies the layer checks. The entity lands at the end of the
    // anchor's layer and is taken from there to its place below.
    if (!WriteEntityHeader(record)) return false;
  }
  const TEntityAddress address = record.addr;
  if (!SameAddress(GetStoredNext(store, anchor.addr), address)) {
    if (record.type == TEntityType::wall) NoteWallsRelinked();
    TLayerRecord layer;
    // Read only now, because a move above has already rewritten this layer's count and last
    // entity.
    if (!ReadLayerInOrFail(store, anchor.layer, layer)) return false;
    UnlinkFromLayer(store, address, layer, kAccessErrorReorderNotFirst, kAccessErrorReorderNotLast);
    const TEntityAddress after = GetStoredNext(store, anchor.addr);
    if (SameAddress(layer.last, anchor.addr)) {
      layer.last = address;
    } else if (IsNilAddress(after)) {
      ReportStoreError(kAccessErrorReorderAnchor);
    }
    // In a layer R, A, B with anchor A, unlinking R leaves A, B; the four links set here then give
    // A, R, B.
    SetStoredNext(store, anchor.addr, address);
    SetStoredPrev(store, address, anchor.addr);
    SetStoredNext(store, address, after);
    if (!IsNilAddress(after)) SetStoredPrev(store, after, address);
    WriteLayerIn(store, layer);
  }
  // If the anchor closed its group, the entity behind it now does, and so joins that group. The
  // anchor's flag must be read before the next line clears it.
  SetStoredGroupEnd(store, address, IsStoredGroupEnd(store, anchor.addr));
  SetStoredGroupEnd(store, anchor.addr, false);
  const bool read = ReadEntityFrom(anchor, anchor.addr, store);
  // The record is read even when the anchor could not be, so that both get their new links where
  // possible.
  return ReadEntityFrom(record, address, store) && read;
}

bool CanMoveEntity(TEntityAddress oldLayer, TEntityAddress newLayer, const TEntityRecord& record) {
  TRecordStore& store = StoreOf(record);
  // A record written back to its own layer (every numbering of a new entity) asks once.
  if (SameAddress(oldLayer, newLayer)) return EditableIn(store, oldLayer);
  return EditableIn(store, oldLayer) && EditableIn(store, newLayer);
}

// ---- Links, groups, marks ----------------------------------------------------------------------

void SetNextLink(TRecordStore& store, TEntityRecord& record, TEntityAddress address) {
  // Sets one direction only, in the record and in the store. The caller must set the matching link
  // of the neighbour, or CheckStoredLinks will find that the two disagree.
  record.next = address;
  SetStoredNext(store, record.addr, address);
}

void SetPrevLink(TRecordStore& store, TEntityRecord& record, TEntityAddress address) {
  record.prev = address;
  SetStoredPrev(store, record.addr, address);
}

void SetGroupEnd(TRecordStore& store, TEntityAddress address, bool on) { SetStoredGroupEnd(store, address, on); }

void CloseEntityGroup(TEntityRecord& record) {
  SetStoredGroupEnd(StoreOf(record), record.addr, true);
  record.last = true;
}

void CloseLayerGroup(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return;
  // The group end belongs to the step that sets it: the entity may have been there before it.
  JournalGroupEndBefore(layer.last);
  SetStoredGroupEnd(DrawingStore(), layer.last, true);
}

void SetEntityMark(const TEntityRecord& record, bool on) {
  if (IsValidAddress(record.addr)) SetStoredMark(StoreOf(record), record.addr, on);
}

bool IsEntityMarked(const TEntityRecord& record) {
  return IsValidAddress(record.addr) && IsStoredMarked(StoreOf(record), record.addr);
}

void SetSelectionBit(TEntityRecord& record, int n, bool on) {
  // The sets share a 16-bit word, hence 0 to 15. Each early return here leaves both the record and
  // the store unchanged.
  if (n < 0 || n > 15 || !IsValidAddress(record.addr)) return;
  TRecordStore& store = StoreOf(record);
  if (!IsSlotUsed(store, record.addr)) return;
  const std::uint8_t* first = RecordPointer(store, record.addr, false);
  if (!first) return;
  // Each piece begins with the address of the next one; the selection word lies in the second
  // piece.
  const TEntityAddress second = GetAddress(first, 0);
  if (!IsValidAddress(second)) return;
  std::uint8_t* p = RecordPointer(store, second, true);
  if (!p) return;
  const auto bit = static_cast<std::uint16_t>(1u << n);
  const std::uint16_t stored = GetU16(p, 16);
  // For set 3 the bit is 0x0008: a stored 0x0005 becomes 0x000D when switched on, and 0x000D goes
  // back to 0x0005 when switched off. The other sets keep their bits.
  PutU16(p, 16, on ? (stored | bit) : (stored & ~bit));
  record.ss = static_cast<std::uint16_t>(on ? (record.ss | bit) : (record.ss & ~bit));
}

void ReadGroupStart(TEntityRecord& record) {
  TRecordStore& store = StoreOf(record);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = record.addr;
  for (std::int32_t i = 0; i < limit; ++i) {
    const TEntityAddress prev = GetStoredPrev(store, at);
    // A group begins right after the previous group's end, or at the start of the layer. In A, B,
    // C, D where B closes a group, a walk from D steps to C, sees B's flag and stops, so the
    // record becomes C.
    if (IsNilAddress(prev) || IsStoredGroupEnd(store, prev)) break;
    at = prev;
  }
  ReadEntityFrom(record, at, store);
}

bool IsSetMemberOnLayer(const TEntityRecord& record, TEntityAddress address, int n) {
  if (n < 0 || n > 15) return false;
  TEntityRecord member;
  if (!ReadEntityHeader(member, address)) return false;
  // With ss 0x0006, sets 1 and 2 are on, so n = 2 passes and n = 0 does not. The entity must also
  // share the given record's type and layer.
  return ((member.ss >> n) & 1) != 0 && member.type == record.type && SameAddress(member.layer, record.layer);
}

// ---- Numbering ---------------------------------------------------------------------------------

std::int32_t NextEntityNumber(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return 0;
  // Numbers run per layer, and the raised counter is stored at once, so a number is used up even
  // if the entity that asked for it is never written. A result of 0 means that the layer could not
  // be read.
  ++layer.lastindex;
  WriteLayer(layer);
  return layer.lastindex;
}

std::int32_t GetLayerLastNumber(TEntityAddress address) {
  TLayerRecord layer;
  return ReadLayer(address, layer) ? layer.lastindex : 0;
}

void EnsureEntityNumber(TEntityRecord& record) {
  // Zero stands for an entity without a number; one that has a number keeps it, and no second
  // created event is fired.
  if (record.index != 0) return;
  record.index = NextEntityNumber(record.layer);
  StoreEntity(record, false, false, false);
  FireEvent(record, kEntityEventCreated);
}

void ClearEntityNumber(TEntityRecord& record) {
  // The layer's counter is not lowered, so the next entity numbered there goes on from the highest
  // number given.
  record.index = 0;
  StoreEntity(record, false, false, false);
}

std::int32_t GetEntityNumber(const TEntityRecord& record) { return record.index; }

// Source entities in a row that share a number get one new number together. With sources 7, 7, 9
// and a layer counter of 20 the copies get 21, 21, 22. The caller keeps lastSourceNumber between
// calls, and no other number may be drawn on the target layer within such a run.
void RenumberCopiedEntity(const TEntityRecord& source, TEntityRecord& copy, std::int32_t& lastSourceNumber) {
  if (source.index != 0) {
    if (source.index == lastSourceNumber) {
      copy.index = GetLayerLastNumber(copy.layer);
    } else {
      copy.index = NextEntityNumber(copy.layer);
      lastSourceNumber = source.index;
    }
    UpdateEntity(copy);
    FireEvent(copy, kEntityEventCreated);
  }
  if (source.last) {
    CloseEntityGroup(copy);
    // Forgetting the number at a group's end makes the next group draw a new one, even if its
    // source number is the same.
    lastSourceNumber = 0;
  }
}

std::int16_t NextGroupSubIndex(const TEntityRecord& record) {
  if (record.user0 != 100) return 0;
  TEntityRecord first = record;
  ReadGroupStart(first);
  if (first.user0 != 100) return 0;
  // The counter is kept in the group's first entity, so all members draw from it: a stored 4 gives
  // 5, which is stored and returned. The caller's record is not changed, even when it is that
  // first entity.
  ++first.lastWallIndex;
  UpdateEntity(first);
  return first.lastWallIndex;
}

// ---- Extents and checks ------------------------------------------------------------------------

void ExtendExtents(const TEntityRecord& record, TVec3& min, TVec3& max, bool start) {
  TExtentsBox box{min, max};
  ExtentsPort().ExtendExtents(record, box, start);
  min = box.min;
  max = box.max;
}

// Returns true when the value was bad and has been replaced by zero, after the user has been told.
bool CheckCoordinate(float& value, TEntityType type, int kind) {
  if (IsSaneSingle(value)) return false;
  std::string text = "Chyba v ";
  text += TypeName(type);
  text += ' ';
  text += CoordinateName(kind);
  text += " při poslední akci\r\nOznamte to prosím horké lince podpory: podpora@kavrel.cz";
  // The text is put together in UTF-8, while the box is given the ANSI code page.
  MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi(text), LoadResourceText(kTextCaption), kMbOk | kMbIconError);
  value = 0;
  return true;
}

void CheckEntityNeighbours(const TEntityRecord& record) {
  if (!IsTraceChannelOn(kChainCheckChannel) || !IsValidAddress(record.addr)) return;
  TRecordStore& store = StoreOf(record);
  // A record whose links differ from the stored ones would break the chain when written; this
  // reports it but does not stop the write.
  if (!SameAddress(GetStoredNext(store, record.addr), record.next) ||
      !SameAddress(GetStoredPrev(store, record.addr), record.prev)) {
    ReportChainError(kChainErrorNeighbours);
  }
}

void CheckEntityChain(const TEntityRecord& record) {
  if (!IsTraceChannelOn(kChainCheckChannel)) return;
  const int code = CheckStoredLinks(record);
  // The result is an offset from kChainErrorNeighbours, so changing a return value of
  // CheckStoredLinks changes the error reported.
  if (code > 0) ReportChainError(static_cast<std::int16_t>(kChainErrorNeighbours + code));
}

// Checks the stored chain, not the record's own links, and returns the first failure found, or 0.
// Codes 1 to 3 concern the pieces, 4 the type, 5 and 7 the next entity, 8 and 10 the previous one.
int CheckStoredLinks(const TEntityRecord& record) {
  TRecordStore& store = StoreOf(record);
  const TEntityAddress address = record.addr;
  if (IsNilAddress(address) || !IsSlotUsed(store, address)) return 1;
  const std::uint8_t* p = RecordPointer(store, address, false);
  if (!p) return 1;
  // The values of the first piece are copied out now, because p is turned to the second piece
  // below.
  const TEntityAddress second = GetAddress(p, 0);
  const int type = p[kTypeByte];
  const TEntityAddress next = GetAddress(p, 4);
  const TEntityAddress prev = GetAddress(p, 8);
  if (IsNilAddress(second) || !IsSlotUsed(store, second)) return 2;
  if (!(p = RecordPointer(store, second, false))) return 2;
  const TEntityAddress third = GetAddress(p, 0);
  // Two pieces are the least an entity may have, so a nil third is in order; one that is named
  // must be in use.
  if (!IsNilAddress(third) && !IsSlotUsed(store, third)) return 3;
  if (type < 1 || type > kMaxEntityType) return 4;
  if (!IsNilAddress(next)) {
    if (!IsSlotUsed(store, next)) return 5;
    // Neighbours must agree in both directions: if A names B as next, B must name A as previous.
    if (!SameAddress(GetStoredPrev(store, next), address)) return 7;
  }
  if (!IsNilAddress(prev)) {
    if (!IsSlotUsed(store, prev)) return 8;
    if (!SameAddress(GetStoredNext(store, prev), address)) return 10;
  }
  return 0;
}

// ---- The entity style --------------------------------------------------------------------------

void SaveEntityStyle(TEntityStyle& style, const TEntityRecord& record) {
  style.color = record.color;
  style.linetype = record.linetype;
  style.width = record.width;
  style.attr = record.attr;
  style.factor = record.factor;
  style.ovrshut = record.ovrshut;
}

void ApplyEntityStyle(const TEntityStyle& style, TEntityRecord& record) {
  record.color = style.color;
  record.linetype = style.linetype;
  record.width = style.width;
  record.attr = style.attr;
  record.factor = style.factor;
  record.ovrshut = style.ovrshut;
}

void ResetEntityStyle() {
  // A reference to the shared current style, so the new values take effect at once; attr keeps the
  // value it had.
  TEntityStyle& style = CurrentEntityStyle();
  style.color = 1;
  style.linetype = 1;
  style.width = 1;
  style.factor = 384;
  style.ovrshut = 0;
}

// ---- Reference drawings ------------------------------------------------------------------------

void CloseReferenceStore(TEntityRecord& record) { CloseReferenceStoreAt(record, 0); }

void CloseReferenceStores(const TEntityRecord& record) {
  // Closes only what is nested inside the record's reference drawing; the store of the record
  // itself stays loaded.
  if (TRecordStore* loaded = LoadedReferenceStore(record)) CloseNestedStores(*loaded, 1);
}

void CloseAllReferenceStores() {
  TRecordStore& store = DrawingStore();
  // The walk reads every entity of the drawing, which a large drawing without references would
  // pay for at every close and save.
  if (!HoldsLoadedReferenceStores(&store)) return;
  const std::int32_t limit = StoreWalkLimit(store);
  std::int32_t steps = 0;
  TEntityAddress layerAt = DrawingState().firstLayer;
  for (; steps < limit && !IsNilAddress(layerAt); ++steps) {
    TLayerRecord layer;
    if (!ReadLayerIn(store, layerAt, layer)) return;
    TEntityAddress at = layer.first;
    for (; steps < limit && !IsNilAddress(at); ++steps) {
      const TEntityAddress next = GetStoredNext(store, at);
      TEntityRecord entity;
      TAttributeRecord marker;
      // The cheapest test comes first, so other entities cost one byte read. A loaded reference is
      // closed here only if it carries the attribute named below.
      if (StoredType(store, at) == static_cast<int>(TEntityType::xref) && ReadEntityFrom(entity, at, store) &&
          LoadedReferenceStore(entity) && FindAttributeIn(store, entity.attrHead, "VX-XREF", marker)) {
        CloseReferenceStore(entity);
      }
      at = next;
    }
    layerAt = layer.next;
  }
}

TEntityAddress FirstLayerOfStore(TRecordStore& store) {
  TEntityAddress first;
  SetNilAddress(first);
  // The address of the first layer is at the start of this record. If it cannot be read, nil is
  // returned and a walk over the layers ends before its first step.
  const std::uint8_t* header = RecordPointer(store, TEntityAddress{0, 224}, false);
  return header ? GetAddress(header, 0) : first;
}

}  // namespace kv
