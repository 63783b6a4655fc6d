/*
 * Stores the holes of an entity as a doubly linked list of records, whose ends the owner keeps in
 * firstHole and lastHole. Each hole is in turn a chain of fixed-layout pieces: two headers, one
 * shape piece, then pieces with two vertices each. Adding fills a hole from its owner, allocates
 * the pieces, links it at the tail and writes it; reading walks the pieces in the same order.
 * Deleting mends the neighbours' links before the pieces are freed. Walks over holes are bounded,
 * so a damaged chain that loops still ends.
 */
#include "database/records/holes.h"

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/records/entity_layout.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// Checked before allocating and writing, because the piece count and the vertex indices both
// follow from npnts.
bool CountFits(const TEntityRecord& hole) { return hole.npnts >= 0 && hole.npnts <= kMaxPolygonVertices; }

// Passes hole3d as the type whatever r.type says.
void EncodeHeader1(const TEntityRecord& r, std::uint8_t* p) { EncodeCommonHeader1(r, TEntityType::hole3d, p); }

void EncodeHeader2(const TEntityRecord& r, std::uint8_t* p) { EncodeCommonHeader2(r, p); }

void EncodeShape(const TEntityRecord& r, std::uint8_t* p) {
  // Fields start past offset 0, where each piece holds the address of the next one.
  PutU8(p, 8, static_cast<unsigned>(r.npnts));
  PutFlag8(p, 9, r.convex);
  PutFlag8(p, 10, r.slab);
  PutAddress(p, 12, r.firstHole);
  PutPoint(p, 16, r.thick);
  PutAddress(p, 28, r.lastHole);
}

// k counts vertex pieces from 0. With 3 vertices, piece k = 1 holds poly[2] and also the spare
// slot poly[3].
void EncodeVertices(const TEntityRecord& r, int k, std::uint8_t* p) {
  PutPoint(p, 4, r.poly[2 * k]);
  PutPoint(p, 16, r.poly[2 * k + 1]);
  PutFlag8(p, 28, r.isln[2 * k]);
  PutFlag8(p, 29, r.isln[2 * k + 1]);
}

void DecodeHeader1(TEntityRecord& r, const std::uint8_t* p) { DecodeCommonHeader1(r, p); }

void DecodeHeader2(TEntityRecord& r, const std::uint8_t* p) { DecodeCommonHeader2(r, p); }

// The vertex count is checked before any vertex is taken: a damaged byte may say up to 255.
bool DecodeShape(TEntityRecord& r, const std::uint8_t* p) {
  const int count = GetU8(p, 8);
  if (count > kMaxPolygonVertices) return false;
  r.npnts = static_cast<std::int16_t>(count);
  r.convex = GetBit0(p, 9);
  r.slab = GetBit0(p, 10);
  r.firstHole = GetAddress(p, 12);
  r.thick = GetPoint(p, 16);
  r.lastHole = GetAddress(p, 28);
  return true;
}

void DecodeVertices(TEntityRecord& r, int k, const std::uint8_t* p) {
  r.poly[2 * k] = GetPoint(p, 4);
  r.poly[2 * k + 1] = GetPoint(p, 16);
  r.isln[2 * k] = GetBit0(p, 28);
  r.isln[2 * k + 1] = GetBit0(p, 29);
}

// Rewrites one link of a neighbouring hole; a neighbour that is no longer a record (a freed piece
// met in a damaged chain) is left alone.
void RelinkHoleNeighbour(TRecordStore& store, TEntityAddress at, bool nextField, TEntityAddress value) {
  if (!IsRecordPiece(store, at)) return;
  TEntityRecord neighbour;
  if (!ReadHoleRecord(neighbour, at, store)) return;
  (nextField ? neighbour.next : neighbour.prev) = value;
  WriteHoleRecord(neighbour);
}

}  // namespace

std::int32_t HoleWalkLimit(const TRecordStore& store) { return StoreWalkLimit(store); }

// Three fixed pieces plus one per pair of vertices, rounded up: 5 vertices need 3 + 3 = 6 pieces,
// none need 3.
int HolePieceCount(const TEntityRecord& hole) { return 3 + (hole.npnts + 1) / 2; }

int CountHoles(const TEntityRecord& owner) {
  int count = 0;
  ForEachHole(RecordStoreOf(owner), owner.firstHole, [&count](const TEntityRecord&) {
    ++count;
    return true;
  });
  return count;
}

void InitHoleFromOwner(const TEntityRecord& owner, TEntityRecord& hole) {
  hole.linetype = owner.linetype;
  hole.width = owner.width;
  hole.factor = owner.factor;
  hole.ovrshut = owner.ovrshut;
  hole.attr = owner.attr;
  hole.color = owner.color;
  hole.type = TEntityType::hole3d;
  // The hole may be a copy of another one, as in CopyHoleChain, and must not keep links into that
  // one's chains.
  for (TEntityAddress* a : {&hole.next, &hole.prev, &hole.layer, &hole.attrHead, &hole.attrTail, &hole.firstHole,
                            &hole.lastHole}) {
    SetNilAddress(*a);
  }
  hole.user0 = hole.user1 = hole.user2 = hole.user3 = 0;
  hole.ss = 0;
  hole.last = false;
  // Gives the hole the owner's extrusion from its own first vertex, so poly[0] must be set
  // beforehand. With an owner extruded by (0, 0, 5), a hole starting at (1, 1, 0) gets (1, 1, 5).
  hole.thick = AddVec(hole.poly[0], SubVec(owner.thick, owner.poly[0]));
}

// Needs hole.addr to be set. The old tail is written here, the hole itself is not: the caller
// writes it afterwards. If the old tail cannot be read, an error is reported and the hole still
// becomes the tail.
void LinkHoleRecord(TEntityRecord& hole, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store) {
  SetOpCode(kOpHoleLink);
  if (IsNilAddress(head)) {
    head = hole.addr;
    SetNilAddress(hole.prev);
  } else {
    TEntityRecord old;
    if (ReadHoleRecord(old, tail, store)) {
      old.next = hole.addr;
      WriteHoleRecord(old);
    } else {
      ReportStoreError(kHoleErrorTail);
    }
    hole.prev = tail;
  }
  SetNilAddress(hole.next);
  tail = hole.addr;
}

bool AllocHoleRecord(TEntityRecord& hole, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store) {
  SetOpCode(kOpHoleAdd);
  if (!CountFits(hole)) return false;
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, HolePieceCount(hole), true)) return false;
  // Store and address come before linking, which copies the address into the list, and writing
  // comes last so that the new links are included. A failed allocation leaves head and tail
  // untouched.
  hole.store = &store;
  hole.addr = fresh;
  LinkHoleRecord(hole, head, tail, store);
  WriteHoleRecord(hole);
  return true;
}

bool AddHoleRecord(TEntityRecord& owner, TEntityRecord& hole) {
  SetOpCode(kOpHoleAdd);
  InitHoleFromOwner(owner, hole);
  const bool added = AllocHoleRecord(hole, owner.firstHole, owner.lastHole, RecordStoreOf(owner));
  // Stores the owner's new firstHole and lastHole. It runs after a failed allocation too, with
  // those links unchanged.
  UpdateEntity(owner);
  return added;
}

bool WriteHoleRecord(const TEntityRecord& hole) {
  if (!CountFits(hole)) return false;
  TRecordStore& store = RecordStoreOf(hole);
  SetOpCode(kOpHoleSize);
  // The vertex count may have changed since the last write, so the chain is fitted to it before
  // the pieces are filled.
  if (!ResizeRecordChain(store, hole.addr, HolePieceCount(hole))) {
    ReportEntityNotStored();
    return false;
  }
  SetOpCode(kOpHoleWrite);
  TEntityAddress at = hole.addr;
  for (int n = 1; n <= HolePieceCount(hole); ++n) {
    std::uint8_t* p = RecordPointer(store, at, true);
    if (!p) return false;
    switch (n) {
      case 1: EncodeHeader1(hole, p); break;
      case 2: EncodeHeader2(hole, p); break;
      case 3: EncodeShape(hole, p); break;
      default: EncodeVertices(hole, n - 4, p); break;
    }
    at = GetAddress(p, 0);
  }
  return true;
}

bool ReadHoleRecord(TEntityRecord& hole, TEntityAddress address, TRecordStore& store) {
  SetOpCode(kOpHoleRead);
  if (IsNilAddress(address)) return false;
  TEntityAddress at = address;
  // The length is unknown until the shape piece has been read, so the loop starts with the three
  // fixed pieces.
  int pieces = 3;
  for (int n = 1; n <= pieces; ++n) {
    if (!IsRecordPiece(store, at)) return false;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    switch (n) {
      case 1: DecodeHeader1(hole, p); break;
      case 2: DecodeHeader2(hole, p); break;
      case 3:
        if (!DecodeShape(hole, p)) return false;
        // Clears what a reused record held before, since only the stored pairs are filled in: 4
        // vertices make 5 pieces in all.
        for (TVec3& v : hole.poly) v = TVec3{};
        for (bool& b : hole.isln) b = false;
        pieces = HolePieceCount(hole);
        break;
      default: DecodeVertices(hole, n - 4, p); break;
    }
    at = GetAddress(p, 0);
  }
  // Set only on success. After a failure the other fields may be partly overwritten.
  hole.addr = address;
  hole.store = &store;
  return true;
}

bool ReadHoleRecordOrFail(TEntityRecord& hole, TEntityAddress address, TRecordStore& store) {
  if (ReadHoleRecord(hole, address, store)) return true;
  ReportStoreError(kHoleErrorRead);
  return false;
}

// Relies on hole.prev and hole.next being current. The owner's ends change in memory only, so the
// caller has to store the owner.
void DeleteHoleRecord(TEntityRecord& owner, const TEntityRecord& hole) {
  if (IsNilAddress(hole.addr)) return;
  TRecordStore& store = RecordStoreOf(hole);
  SetOpCode(kOpHoleUnlinkPrev);
  if (IsNilAddress(hole.prev)) {
    owner.firstHole = hole.next;
  } else {
    RelinkHoleNeighbour(store, hole.prev, true, hole.next);
  }
  SetOpCode(kOpHoleUnlinkNext);
  if (IsNilAddress(hole.next)) {
    owner.lastHole = hole.prev;
  } else {
    RelinkHoleNeighbour(store, hole.next, false, hole.prev);
  }
  FreeRecordChain(store, hole.addr);
}

void DeleteHoleChain(TEntityRecord& owner) {
  SetOpCode(kOpHoleFree);
  TRecordStore& store = RecordStoreOf(owner);
  const std::int32_t limit = HoleWalkLimit(store);
  for (std::int32_t i = 0; i < limit; ++i) {
    TEntityRecord hole;
    // Each deletion moves firstHole on, so the loop stops at the nil address after the last hole,
    // or at one that cannot be read.
    if (!ReadHoleRecord(hole, owner.firstHole, store)) break;
    // Deleted from the front, the hole has no predecessor, whatever a damaged link says.
    SetNilAddress(hole.prev);
    DeleteHoleRecord(owner, hole);
  }
  // Also needed when the loop stopped early: the owner must not keep pointing into the chain.
  SetNilAddress(owner.firstHole);
  SetNilAddress(owner.lastHole);
}

bool CopyHoleChain(TEntityAddress sourceHead, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store,
                   TRecordStore& sourceStore) {
  // Counted before anything is added, so that copying a chain into its own store ends too.
  const std::int32_t limit = HoleWalkLimit(sourceStore);
  TEntityAddress at = sourceHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord source;
    if (!ReadHoleRecord(source, at, sourceStore)) return false;
    at = source.next;
    TEntityRecord copy = source;
    // The source acts as its own owner: the copy keeps its vertices and extrusion and loses its
    // links. Holes copied before a failure stay linked in the target.
    InitHoleFromOwner(source, copy);
    if (!AllocHoleRecord(copy, head, tail, store)) return false;
  }
  // False if the limit was reached before the end of the source chain.
  return IsNilAddress(at);
}

}  // namespace kv
