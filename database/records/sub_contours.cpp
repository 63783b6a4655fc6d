/*
 * Stores the extra closed outlines of a polyline as three-piece records in a doubly linked chain.
 * A record is filled from its owner, given pieces, linked behind the tail and encoded piece by
 * piece; reading runs the matching decoders along the same piece links. The ends of the chain live
 * in the caller's variables, such as the owner's firstVoid and lastVoid, so a change to the chain
 * is complete only once the owner is stored as well.
 */
#include "database/records/sub_contours.h"

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_layout.h"
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

void EncodePiece1(const TEntityRecord& r, std::uint8_t* p) { EncodeCommonHeader1(r, TEntityType::polyline, p); }

void EncodePiece2(const TEntityRecord& r, std::uint8_t* p) {
  EncodeCommonHeader2(r, p);
  PutI32(p, 28, r.index);
}

void EncodePiece3(const TEntityRecord& r, std::uint8_t* p) {
  PutAddress(p, 4, r.firstVertex);
  PutAddress(p, 8, r.lastVertex);
  // Three flags share one byte: a closed outline with Cover set gives 1 + 4 = 5, which
  // DecodePiece3 takes apart with the same masks.
  PutU8(p, 12, (r.pclos ? 1u : 0u) | (r.Voids ? 2u : 0u) | (r.Cover ? 4u : 0u));
  PutU8(p, 13, static_cast<unsigned>(r.Typ));
  PutU16(p, 14, 0);
  PutF32(p, 16, r.base);
  PutF32(p, 20, r.hite);
  PutAddress(p, 24, NoRecord());
  PutAddress(p, 28, NoRecord());
}

void DecodePiece1(TEntityRecord& r, const std::uint8_t* p) { DecodeCommonHeader1(r, p); }

void DecodePiece2(TEntityRecord& r, const std::uint8_t* p) {
  DecodeCommonHeader2(r, p);
  r.index = GetI32(p, 28);
}

void DecodePiece3(TEntityRecord& r, const std::uint8_t* p) {
  r.firstVertex = GetAddress(p, 4);
  r.lastVertex = GetAddress(p, 8);
  const unsigned flags = GetU8(p, 12);
  r.pclos = (flags & 1) != 0;
  r.Voids = (flags & 2) != 0;
  r.Cover = (flags & 4) != 0;
  r.Typ = GetU8(p, 13);
  r.base = GetF32(p, 16);
  r.hite = GetF32(p, 20);
  r.firstVoid = GetAddress(p, 24);
  r.lastVoid = GetAddress(p, 28);
}

// Rewrites one link of a neighbouring sub-contour; a neighbour that is no longer a record (a freed
// piece met in a damaged chain) is left alone.
void RelinkContourNeighbour(TRecordStore& store, TEntityAddress at, bool nextField, TEntityAddress value) {
  if (!IsRecordPiece(store, at)) return;
  TEntityRecord neighbour;
  // The whole neighbour is read first because WriteSubContour encodes all three pieces; a record
  // filled only in part would overwrite good fields.
  if (!ReadSubContourOrFail(neighbour, at, store)) return;
  (nextField ? neighbour.next : neighbour.prev) = value;
  WriteSubContour(neighbour);
}

}  // namespace

void MakeSubContour(const TEntityRecord& owner, TEntityRecord& record) {
  record.linetype = owner.linetype;
  record.width = owner.width;
  record.factor = owner.factor;
  record.ovrshut = owner.ovrshut;
  record.attr = owner.attr;
  record.color = owner.color;
  record.base = owner.base;
  record.hite = owner.hite;
  record.type = TEntityType::polyline;
  // No link may be taken over from the owner: a second record naming the same path or attributes
  // would free them again in UnlinkSubContour.
  for (TEntityAddress* a : {&record.next, &record.prev, &record.layer, &record.firstVertex, &record.lastVertex,
                            &record.firstVoid, &record.lastVoid, &record.attrHead, &record.attrTail}) {
    SetNilAddress(*a);
  }
  record.user0 = record.user1 = record.user2 = record.user3 = 0;
  record.ss = 0;
  record.index = 0;
  record.WallIndex = 0;
  record.lastWallIndex = 0;
  record.visLvl = 0;
  record.last = false;
  record.pclos = true;
  record.Voids = false;
  record.Cover = false;
}

bool AddSubContour(TEntityRecord& owner, TEntityRecord& record) {
  SetOpCode(kOpSubContourAdd);
  MakeSubContour(owner, record);
  const bool added = AppendSubContourIn(record, owner.firstVoid, owner.lastVoid, RecordStoreOf(owner));
  // The append moves firstVoid and lastVoid only in memory; this call stores them. It runs after a
  // failed append too.
  UpdateEntity(owner);
  return added;
}

bool AppendSubContourIn(TEntityRecord& record, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store) {
  SetOpCode(kOpSubContourAdd);
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, kSubContourPieces, true)) return false;
  // Must precede the linking, which puts record.addr into the old tail and the chain ends.
  record.store = &store;
  record.addr = fresh;
  LinkSubContour(record, head, tail, store);
  return WriteSubContour(record);
}

// With A and B in the chain, adding C sets B.next to C, C.prev to B and tail to C, while head
// stays A. In an empty chain both ends become the new record.
void LinkSubContour(TEntityRecord& record, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store) {
  SetOpCode(kOpSubContourLink);
  if (IsNilAddress(head)) {
    head = record.addr;
    SetNilAddress(record.prev);
  } else {
    TEntityRecord old;
    if (ReadSubContour(old, tail, store)) {
      old.next = record.addr;
      WriteSubContour(old);
    } else {
      // The append goes on after the error: the record still becomes the tail and points back at
      // the one that could not be read.
      ReportStoreError(kSubContourErrorTail);
    }
    record.prev = tail;
  }
  SetNilAddress(record.next);
  tail = record.addr;
}

bool WriteSubContour(TEntityRecord& record) {
  TRecordStore& store = RecordStoreOf(record);
  SetNilAddress(record.layer);
  SetOpCode(kOpSubContourSize);
  if (!ResizeRecordChain(store, record.addr, kSubContourPieces)) {
    ReportEntityNotStored();
    return false;
  }
  SetOpCode(kOpSubContourWrite);
  void (*const encode[kSubContourPieces])(const TEntityRecord&, std::uint8_t*) = {EncodePiece1, EncodePiece2,
                                                                                  EncodePiece3};
  TEntityAddress at = record.addr;
  for (const auto piece : encode) {
    std::uint8_t* p = RecordPointer(store, at, true);
    if (!p) return false;
    piece(record, p);
    // Bytes 0 to 3 link to the next piece. They are read after encoding, so an encoder must leave
    // them alone.
    at = GetAddress(p, 0);
  }
  return true;
}

// Pieces are decoded as they are reached, so a failure at the second or third leaves the record
// partly filled. Only success sets addr and store.
bool ReadSubContour(TEntityRecord& record, TEntityAddress address, TRecordStore& store) {
  SetOpCode(kOpSubContourRead);
  if (IsNilAddress(address)) return false;
  void (*const decode[kSubContourPieces])(TEntityRecord&, const std::uint8_t*) = {DecodePiece1, DecodePiece2,
                                                                                  DecodePiece3};
  TEntityAddress at = address;
  for (const auto piece : decode) {
    if (!IsRecordPiece(store, at)) return false;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    piece(record, p);
    at = GetAddress(p, 0);
  }
  record.addr = address;
  record.store = &store;
  return true;
}

bool ReadSubContourOrFail(TEntityRecord& record, TEntityAddress address, TRecordStore& store) {
  if (ReadSubContour(record, address, store)) return true;
  ReportStoreError(kSubContourErrorRead);
  return false;
}

// The links are taken from the record as passed, so it must have been read after the last change
// to its neighbours. Taking B out of A, B, C sets A.next to C and C.prev to A; taking out A moves
// firstVoid to B and clears B.prev.
bool UnlinkSubContour(TEntityRecord& owner, const TEntityRecord& record) {
  if (IsNilAddress(record.addr)) return false;
  TRecordStore& store = RecordStoreOf(record);
  SetOpCode(kOpSubContourUnlinkPrev);
  if (IsNilAddress(record.prev)) {
    owner.firstVoid = record.next;
  } else {
    RelinkContourNeighbour(store, record.prev, true, record.next);
  }
  SetOpCode(kOpSubContourUnlinkNext);
  if (IsNilAddress(record.next)) {
    owner.lastVoid = record.prev;
  } else {
    RelinkContourNeighbour(store, record.next, false, record.prev);
  }
  TEntityAddress first = record.firstVertex, last = record.lastVertex;
  FreePathChain(store, first, last);
  if (!IsNilAddress(record.attrHead)) {
    TEntityAddress head = record.attrHead, tail = record.attrTail;
    FreeAttributeChain(store, head, tail);
  }
  FreeRecordChain(store, record.addr);
  return true;
}

void FreeSubContours(TEntityRecord& owner) {
  SetOpCode(kOpSubContourFree);
  TRecordStore& store = RecordStoreOf(owner);
  const std::int32_t limit = StoreWalkLimit(store);
  // Each pass frees the head, and UnlinkSubContour moves owner.firstVoid on to the next record.
  for (std::int32_t i = 0; i < limit; ++i) {
    TEntityRecord record;
    if (!ReadSubContour(record, owner.firstVoid, store)) break;
    // Freed from the front, the record has no predecessor, whatever a damaged link says.
    SetNilAddress(record.prev);
    UnlinkSubContour(owner, record);
  }
  SetNilAddress(owner.firstVoid);
  SetNilAddress(owner.lastVoid);
}

bool CopySubContours(TEntityAddress sourceHead, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store,
                     TRecordStore& sourceStore) {
  // Counted before anything is added, so that copying a chain into its own store ends too.
  const std::int32_t limit = StoreWalkLimit(sourceStore);
  TEntityAddress at = sourceHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord source;
    if (!ReadSubContour(source, at, sourceStore)) return true;
    at = source.next;
    TEntityRecord copy;
    MakeSubContour(source, copy);
    // This writes the copy while its path is still none; the second write below stores the links
    // of the copied path and attributes.
    if (!AppendSubContourIn(copy, head, tail, store)) return false;
    bool copied = CopyPathChain(source.firstVertex, source.lastVertex, copy.firstVertex, copy.lastVertex,
                                sourceStore, store);
    if (copied && !IsNilAddress(source.attrHead)) {
      copied = CopyAttributeChainIn(source.attrHead, sourceStore, store, copy.attrHead, copy.attrTail);
    }
    // The write stands first so that it runs even when copying failed: the stored record then
    // names whatever chain ends the copy holds.
    if (!WriteSubContour(copy) || !copied) return false;
  }
  // An address still set here means that the limit stopped the walk.
  return IsNilAddress(at);
}

// The address is the only state between calls. For an owner with voids A and B it runs owner, A,
// B, none, and the fourth call returns false. Steps are not counted here, so a caller must bound
// the walk itself if the chain may be cyclic.
bool NextContourPath(const TEntityRecord& owner, TEntityAddress& address, TEntityAddress& pathHead,
                     TEntityAddress& pathTail) {
  if (IsNilAddress(address)) return false;
  if (SameAddress(address, owner.addr)) {
    pathHead = owner.firstVertex;
    pathTail = owner.lastVertex;
    address = owner.firstVoid;
    return true;
  }
  TEntityRecord record;
  if (!ReadSubContour(record, address, RecordStoreOf(owner))) return false;
  pathHead = record.firstVertex;
  pathTail = record.lastVertex;
  address = record.next;
  return true;
}

}  // namespace kv
