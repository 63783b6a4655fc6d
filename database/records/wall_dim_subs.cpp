/*
 * Keeps five-piece records in doubly linked chains and moves their contents between an in-memory
 * image and the store through one table of byte runs. New records are allocated first, then linked
 * at the tail, at the front, behind a given record or in order of SecondPosition, and then
 * written. The caller holds head and tail, and every routine that changes the ends does so through
 * those references. Removal joins the neighbours in the store before the pieces are freed.
 */
#include "database/records/wall_dim_subs.h"

#include <cstring>

#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// One run of image bytes and where it is stored.
struct TRun {
  int at;      // image offset
  int piece;   // 1..5
  int byte;    // offset in the piece
  int length;
};

// Together the runs cover bytes 4 to 31 of all five pieces, 140 bytes in all. Bytes 0 to 3 are
// left out because they link the pieces, and a write must not disturb them. Image bytes 52 to 67,
// for example, lie in piece 2 at 16 to 31. The first run holds next and previous, the words
// PatchLink changes.
constexpr TRun kRuns[] = {
    {8, 1, 4, 8},    {16, 1, 12, 20}, {36, 2, 4, 12},  {52, 2, 16, 16}, {72, 3, 4, 12},
    {88, 3, 16, 12}, {104, 3, 28, 4}, {108, 4, 4, 8},  {120, 4, 12, 20}, {140, 5, 4, 28},
};

// A record without a store of its own counts as one of the drawing store.
TRecordStore& StoreOf(const TWallDimSub& record) { return record.store ? *record.store : DrawingStore(); }

// The five piece addresses of the record at address; false when one is no used slot.
bool PieceAddresses(TRecordStore& store, TEntityAddress address, TEntityAddress (&pieces)[kWallDimSubPieces]) {
  TEntityAddress at = address;
  for (TEntityAddress& piece : pieces) {
    // Checked before the pointer is taken, so a link to a freed slot ends the walk. On false the
    // array may be filled only in part.
    if (!IsRecordPiece(store, at)) return false;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    piece = at;
    at = GetAddress(p, 0);
  }
  return true;
}

// One link word of a neighbour's first piece: 4 next, 8 previous.
void PatchLink(TRecordStore& store, TEntityAddress neighbour, int at, TEntityAddress value) {
  if (!IsRecordPiece(store, neighbour)) return;
  // Changing the one word in place spares reading and rewriting the whole neighbour.
  std::uint8_t* p = RecordPointer(store, neighbour, true);
  if (p) PutAddress(p, at, value);
}

bool Allocate(TWallDimSub& record, TRecordStore& store) {
  TEntityAddress fresh;
  if (!AllocRecordChain(store, fresh, kWallDimSubPieces, true)) return false;
  record.store = &store;
  record.SetOwn(fresh);
  return true;
}

void Release(TWallDimSub& record) {
  FreeRecordChain(StoreOf(record), record.Own());
  record.SetOwn(NoRecord());
}

// Appends an allocated record: the old tail's next is set (error 66 when it cannot be read).
void LinkAtTail(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail) {
  // The record must have been allocated, since its own address goes into the old tail and the
  // chain ends. Its new links are set in memory only; the caller writes it afterwards.
  TRecordStore& store = StoreOf(record);
  if (IsNilAddress(head)) {
    head = record.Own();
    record.SetPrev(NoRecord());
  } else {
    TWallDimSub old;
    if (ReadWallDimSubIn(old, tail, store)) {
      old.SetNext(record.Own());
      WriteWallDimSub(old);
    } else {
      // The append continues after the error, with the record as the new tail pointing back at the
      // unread one.
      ReportStoreError(kWallDimSubErrorTail);
    }
    record.SetPrev(tail);
  }
  record.SetNext(NoRecord());
  tail = record.Own();
}

}  // namespace

void InitWallDimSub(TWallDimSub& record) {
  record = TWallDimSub();
  record.store = &DrawingStore();
  record.SetOwn(NoRecord());
  record.SetNext(NoRecord());
  record.SetPrev(NoRecord());
}

bool ReadWallDimSubIn(TWallDimSub& record, TEntityAddress address, TRecordStore& store) {
  SetOpCode(kOpWallDimSubRead);
  if (IsNilAddress(address)) return false;
  TEntityAddress pieces[kWallDimSubPieces];
  // All five addresses are found before a byte is copied, so a broken piece chain noticed here
  // leaves the image unchanged.
  if (!PieceAddresses(store, address, pieces)) return false;
  for (const TRun& run : kRuns) {
    const std::uint8_t* p = RecordPointer(store, pieces[run.piece - 1], false);
    if (!p) return false;
    std::memcpy(record.image.bytes + run.at, p + run.byte, static_cast<std::size_t>(run.length));
  }
  record.store = &store;
  record.SetOwn(address);
  return true;
}

bool ReadWallDimSub(TWallDimSub& record, TEntityAddress address) {
  return ReadWallDimSubIn(record, address, DrawingStore());
}

bool ReadWallDimSubOrFail(TWallDimSub& record, TEntityAddress address, TRecordStore& store) {
  if (ReadWallDimSubIn(record, address, store)) return true;
  ReportStoreError(kWallDimSubErrorRead);
  return false;
}

bool WriteWallDimSub(const TWallDimSub& record) {
  SetOpCode(kOpWallDimSubWrite);
  TRecordStore& store = StoreOf(record);
  TEntityAddress pieces[kWallDimSubPieces];
  if (!PieceAddresses(store, record.Own(), pieces)) return false;
  for (const TRun& run : kRuns) {
    std::uint8_t* p = RecordPointer(store, pieces[run.piece - 1], true);
    if (!p) return false;
    std::memcpy(p + run.byte, record.image.bytes + run.at, static_cast<std::size_t>(run.length));
  }
  return true;
}

bool AddWallDimSubIn(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store) {
  SetOpCode(kOpWallDimSubAdd);
  // A failed allocation returns before head, tail or a neighbour has been touched.
  if (!Allocate(record, store)) return false;
  LinkAtTail(record, head, tail);
  SetOpCode(kOpWallDimSubAdd);
  WriteWallDimSub(record);
  return true;
}

bool AddWallDimSub(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail) {
  return AddWallDimSubIn(record, head, tail, DrawingStore());
}

bool AddWallDimSubAfterIn(TWallDimSub& record, TEntityAddress after, TEntityAddress& head, TRecordStore& store,
                          TEntityAddress& tail) {
  SetOpCode(kOpWallDimSubInsert);
  // No predecessor means the front. The old head becomes the record's next before head is
  // overwritten; in an empty chain the record also becomes the tail.
  if (IsNilAddress(after)) {
    if (!Allocate(record, store)) return false;
    record.SetPrev(NoRecord());
    record.SetNext(head);
    if (IsNilAddress(head)) {
      tail = record.Own();
    } else {
      TWallDimSub old;
      if (ReadWallDimSubIn(old, head, store)) {
        old.SetPrev(record.Own());
        WriteWallDimSub(old);
      } else {
        ReportStoreError(kWallDimSubErrorHead);
      }
    }
    head = record.Own();
    WriteWallDimSub(record);
    return true;
  }
  TWallDimSub a;
  if (!ReadWallDimSubIn(a, after, store)) {
    ReportStoreError(kWallDimSubErrorAfter);
    return false;
  }
  const TEntityAddress bAddress = a.Next();
  TWallDimSub b;
  if (IsNilAddress(bAddress) || !ReadWallDimSubIn(b, bAddress, store)) {
    // A is the tail (or what follows it is lost): the record is appended.
    if (!Allocate(record, store)) return false;
    LinkAtTail(record, head, tail);
    WriteWallDimSub(record);
    return true;
  }
  // Allocated only after both neighbours were read, so a failure here leaves the chain as it was.
  // Between A and B the order then becomes A, record, B, and all three are written because each
  // had a link changed.
  if (!Allocate(record, store)) return false;
  record.SetPrev(a.Own());
  record.SetNext(b.Own());
  a.SetNext(record.Own());
  b.SetPrev(record.Own());
  WriteWallDimSub(a);
  WriteWallDimSub(b);
  WriteWallDimSub(record);
  return true;
}

bool AddWallDimSubAfter(TWallDimSub& record, TEntityAddress after, TEntityAddress& head, TEntityAddress& tail) {
  return AddWallDimSubAfterIn(record, after, head, DrawingStore(), tail);
}

bool InsertWallDimSubSorted(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail) {
  TRecordStore& store = StoreOf(record);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    SetOpCode(kOpWallDimSubInsert);
    TWallDimSub r;
    // An unreadable record ends the search after its error is reported, and the new record is then
    // appended at the tail.
    if (!ReadWallDimSubOrFail(r, at, store)) break;
    // The strict comparison puts a record behind those with an equal position. With 10, 20, 30 in
    // the chain, a new 20 passes the old one and goes in before 30; a new 30 passes them all and
    // is appended.
    if (r.SecondPosition() > record.SecondPosition()) {
      // Before r: after its predecessor, or at the front.
      const TEntityAddress before = SameAddress(at, head) ? NoRecord() : r.Prev();
      if (AddWallDimSubAfterIn(record, before, head, store, tail)) return true;
      ReportStoreError(kWallDimSubErrorSortInsert);
      return false;
    }
    at = r.Next();
  }
  if (AddWallDimSubIn(record, head, tail, store)) return true;
  ReportStoreError(kWallDimSubErrorSortAppend);
  return false;
}

// The neighbours are found from the links in the record as passed, so it must be up to date.
// Taking B out of A, B, C makes A and C name each other; taking out the only record leaves head
// and tail none.
void UnlinkWallDimSub(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail) {
  TRecordStore& store = StoreOf(record);
  if (IsNilAddress(record.Own())) return;
  SetOpCode(kOpWallDimSubUnlinkPrev);
  if (IsNilAddress(record.Prev())) {
    head = record.Next();
  } else {
    PatchLink(store, record.Prev(), 4, record.Next());
  }
  SetOpCode(kOpWallDimSubUnlinkNext);
  if (IsNilAddress(record.Next())) {
    tail = record.Prev();
  } else {
    PatchLink(store, record.Next(), 8, record.Prev());
  }
  // Release also clears the record's own address, so a second call with the same record returns at
  // once.
  Release(record);
}

void FreeWallDimSubChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  const std::int32_t limit = StoreWalkLimit(store);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(head); ++i) {
    TWallDimSub record;
    if (!ReadWallDimSubIn(record, head, store)) break;
    // Taken from the front, the record has no predecessor, whatever a damaged link says.
    record.SetPrev(NoRecord());
    // Unlinking moves head on to the next record, which drives the loop.
    UnlinkWallDimSub(record, head, tail);
  }
  SetNilAddress(head);
  SetNilAddress(tail);
}

bool CopyWallDimSubChain(TEntityAddress sourceHead, TRecordStore& sourceStore, TRecordStore& targetStore,
                         TEntityAddress& targetHead, TEntityAddress& targetTail) {
  // Counted before anything is added, so that copying a chain into its own store ends too.
  const std::int32_t limit = StoreWalkLimit(sourceStore);
  TEntityAddress at = sourceHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TWallDimSub source;
    // The runs do not reach every byte of the image, so the rest gets its initial values here
    // before the read.
    InitWallDimSub(source);
    if (!ReadWallDimSubIn(source, at, sourceStore)) return false;
    at = source.Next();
    TWallDimSub copy = source;
    // The copy still carries the source's address and links; allocation and linking replace them,
    // and the other contents go over unchanged. Copies appended before a failure stay in the
    // target chain.
    if (!AddWallDimSubIn(copy, targetHead, targetTail, targetStore)) return false;
  }
  // An address left over means the limit ended the walk, as on a cyclic chain.
  return IsNilAddress(at);
}

}  // namespace kv
