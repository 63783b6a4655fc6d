#include "database/records/path_chains.h"

#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

constexpr int kAtNext = 4;
constexpr int kAtPrev = 8;
constexpr int kAtKind = 12;
constexpr int kAtZero = 13;
constexpr int kAtTag = 14;
constexpr int kAtBulge = 16;
constexpr int kAtPoint = 20;

// The bytes of the piece at the address, found as IsRecordPiece and RecordPointer find it but in
// one look-up of its page; nullptr when it is no piece in use. A drawing walk reads every vertex
// of every polyline through here twice (as itself and as the end of the vertex before it).
const std::uint8_t* PieceBytes(TRecordStore& store, TEntityAddress at) {
  if (IsNilAddress(at) || at.block >= store.BlockCount || at.offset == 0) return nullptr;
  return UsedRecordPointer(store, at);
}

// The point of the vertex at the address; false when it is no vertex piece.
bool VertexPoint(TRecordStore& store, TEntityAddress at, TVec3& point) {
  const std::uint8_t* p = PieceBytes(store, at);
  if (!p) return false;
  point = GetPoint(p, kAtPoint);
  return true;
}

// Rewrites one link field of a neighbour in place, when the neighbour is a vertex still in use.
void RewriteLink(TRecordStore& store, TEntityAddress at, int field, TEntityAddress value) {
  if (!IsRecordPiece(store, at)) return;
  if (std::uint8_t* p = RecordPointer(store, at, true)) PutAddress(p, field, value);
}

}  // namespace

std::int32_t PathWalkLimit(const TRecordStore& store) { return StoreWalkLimit(store); }

void InitPathCursor(TPathCursor& cursor) {
  cursor = TPathCursor();
  cursor.store = &DrawingStore();
  SetNilAddress(cursor.addr);
  SetNilAddress(cursor.next);
  SetNilAddress(cursor.prev);
}

bool ReadPathVertexIn(TPathCursor& cursor, TEntityAddress address, TEntityAddress head, TRecordStore& store) {
  SetOpCode(kOpPathRead);
  const std::uint8_t* p = PieceBytes(store, address);
  if (!p) return false;
  cursor.store = &store;
  cursor.addr = address;
  cursor.next = GetAddress(p, kAtNext);
  cursor.prev = GetAddress(p, kAtPrev);
  cursor.kind = GetU8(p, kAtKind);
  cursor.tag = GetI16(p, kAtTag);
  cursor.bulge = GetF32(p, kAtBulge);
  cursor.pnt = GetPoint(p, kAtPoint);
  // A following vertex that cannot be read leaves the segment without length.
  cursor.nextPnt = cursor.pnt;
  if (IsNilAddress(cursor.next)) {
    SetOpCode(kOpPathReadHead);
    cursor.last = true;
    VertexPoint(store, head, cursor.nextPnt);
  } else {
    SetOpCode(kOpPathReadNext);
    cursor.last = false;
    VertexPoint(store, cursor.next, cursor.nextPnt);
  }
  return true;
}

bool ReadPathVertex(TPathCursor& cursor, TEntityAddress address, TEntityAddress head) {
  return ReadPathVertexIn(cursor, address, head, DrawingStore());
}

bool ReadPathVertexOrFail(TPathCursor& cursor, TEntityAddress address, TEntityAddress head) {
  if (ReadPathVertex(cursor, address, head)) return true;
  ReportStoreError(kPathErrorRead);
  return false;
}

bool WritePathVertex(const TPathCursor& cursor) {
  SetOpCode(kOpPathWrite);
  TRecordStore& store = cursor.store ? *cursor.store : DrawingStore();
  if (IsNilAddress(cursor.addr)) return false;
  std::uint8_t* p = RecordPointer(store, cursor.addr, true);
  if (!p) return false;
  PutAddress(p, kAtNext, cursor.next);
  PutAddress(p, kAtPrev, cursor.prev);
  PutU8(p, kAtKind, static_cast<unsigned>(cursor.kind));
  PutU8(p, kAtZero, 0);
  PutI16(p, kAtTag, cursor.tag);
  PutF32(p, kAtBulge, cursor.bulge);
  PutPoint(p, kAtPoint, cursor.pnt);
  return true;
}

bool AppendPathVertexIn(TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store) {
  SetOpCode(kOpPathAlloc);
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, 1, true)) return false;
  cursor.store = &store;
  cursor.addr = fresh;
  if (IsNilAddress(head)) {
    head = fresh;
    SetNilAddress(cursor.prev);
  } else {
    TPathCursor old;
    if (ReadPathVertexIn(old, tail, head, store)) {
      old.next = fresh;
      WritePathVertex(old);
    } else {
      ReportStoreError(kPathErrorAppendTail);
    }
    cursor.prev = tail;
  }
  SetNilAddress(cursor.next);
  tail = fresh;
  return WritePathVertex(cursor);
}

bool AppendPathVertex(TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail) {
  return AppendPathVertexIn(cursor, head, tail, DrawingStore());
}

bool InsertPathVertexIn(TPathCursor& cursor, TEntityAddress after, TEntityAddress& head, TEntityAddress& tail,
                        TRecordStore& store) {
  SetOpCode(kOpPathAlloc);
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, 1, true)) return false;
  cursor.store = &store;
  cursor.addr = fresh;
  if (LinkPathVertexAfter(cursor, after, head, store, tail)) return true;
  FreeRecordChain(store, fresh);
  SetNilAddress(cursor.addr);
  return false;
}

bool InsertPathVertex(TPathCursor& cursor, TEntityAddress after, TEntityAddress& head, TEntityAddress& tail) {
  return InsertPathVertexIn(cursor, after, head, tail, DrawingStore());
}

bool LinkPathVertexAfter(TPathCursor& cursor, TEntityAddress after, TEntityAddress& head, TRecordStore& store,
                         TEntityAddress& tail) {
  SetOpCode(kOpPathLinkAfter);
  TPathCursor before;
  if (!ReadPathVertexIn(before, after, head, store)) {
    ReportStoreError(kPathErrorInsertAfter);
    return false;
  }
  TPathCursor following;
  if (!IsNilAddress(before.next) && ReadPathVertexIn(following, before.next, head, store)) {
    cursor.prev = after;
    cursor.next = before.next;
    before.next = cursor.addr;
    following.prev = cursor.addr;
    WritePathVertex(before);
    WritePathVertex(following);
    WritePathVertex(cursor);
  } else {
    // After the tail (or before a successor that is gone): the new vertex ends the chain.
    before.next = cursor.addr;
    WritePathVertex(before);
    cursor.prev = after;
    SetNilAddress(cursor.next);
    WritePathVertex(cursor);
    tail = cursor.addr;
  }
  return WritePathVertex(cursor);
}

bool UnlinkPathVertex(const TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail) {
  TRecordStore& store = cursor.store ? *cursor.store : DrawingStore();
  if (IsNilAddress(cursor.addr)) return false;
  SetOpCode(kOpPathUnlinkPrev);
  if (IsNilAddress(cursor.prev)) {
    head = cursor.next;
  } else {
    RewriteLink(store, cursor.prev, kAtNext, cursor.next);
  }
  SetOpCode(kOpPathUnlinkNext);
  if (IsNilAddress(cursor.next)) {
    tail = cursor.prev;
  } else {
    RewriteLink(store, cursor.next, kAtPrev, cursor.prev);
  }
  FreeRecordChain(store, cursor.addr);
  return true;
}

void FreePathChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  const std::int32_t limit = PathWalkLimit(store);
  for (std::int32_t i = 0; i < limit; ++i) {
    TPathCursor cursor;
    if (!ReadPathVertexIn(cursor, head, head, store)) break;
    // Freed from the front, the vertex has no predecessor, whatever a damaged link says.
    SetNilAddress(cursor.prev);
    UnlinkPathVertex(cursor, head, tail);
  }
  SetNilAddress(head);
  SetNilAddress(tail);
}

int CountPathVerticesIn(TEntityAddress head, TRecordStore& store) {
  int count = 0;
  WalkPath(store, head, [&count](const TPathCursor&) {
    ++count;
    return true;
  });
  return count;
}

int CountPathVertices(TEntityAddress head) { return CountPathVerticesIn(head, DrawingStore()); }

bool CopyPathChain(TEntityAddress sourceHead, TEntityAddress /*sourceTail*/, TEntityAddress& head,
                   TEntityAddress& tail, TRecordStore& sourceStore, TRecordStore& store) {
  // Counted first: a copy onto its own chain must stop at the source's original end rather than
  // chase its own appends, and a source running round a cycle is refused before anything is made.
  std::int32_t count = 0;
  if (!WalkPath(sourceStore, sourceHead, [&count](const TPathCursor&) {
        ++count;
        return true;
      })) {
    return false;
  }
  const TEntityAddress oldHead = head, oldTail = tail;
  std::int32_t appendedCount = 0;
  bool appended = true;
  WalkPath(sourceStore, sourceHead, [&](const TPathCursor& source) {
    if (appendedCount >= count) return false;
    TPathCursor copy = source;
    appended = AppendPathVertexIn(copy, head, tail, store);
    if (appended) ++appendedCount;
    return appended;
  });
  if (appended) return true;
  // Half a copy would leave the destination holding vertices its owner was told were never made:
  // they go again, last first, and the old tail ends the chain once more.
  for (std::int32_t i = 0; i < appendedCount && !IsNilAddress(tail); ++i) {
    TPathCursor last;
    if (!ReadPathVertexIn(last, tail, head, store)) break;
    UnlinkPathVertex(last, head, tail);
  }
  head = oldHead;
  tail = oldTail;
  return false;
}

}  // namespace kv
