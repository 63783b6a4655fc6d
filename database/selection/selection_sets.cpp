#include "database/selection/selection_sets.h"

#include <algorithm>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/context.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr int kSelectionWordAt = 16;  // ss in the entity's second piece

struct TSelectionSetState {
  TSelectionSet sets[kSelectionSetCount];
  // Buckets freed per set, and the last one freed with the bucket that followed it: a walk whose
  // bucket was freed under it goes on there (see Revalidate).
  std::uint32_t frees[kSelectionSetCount] = {};
  TEntityAddress freedBucket[kSelectionSetCount];
  TEntityAddress freedNext[kSelectionSetCount];
};

TSelectionSetState& SelectionSetState() { return Ctx().State<TSelectionSetState>(); }

bool IsSetNumber(int n) { return n >= 0 && n < kSelectionSetCount; }

TRecordStore& Store() { return DrawingStore(); }

// No walk of a store meets more buckets than the store has slots.
int WalkLimit() { return std::max<int>(Store().BlockCount, 1) * kSlotsPerBlock; }

// A bucket is a used slot of the drawing store (never a block header); any other address, as a
// damaged file may hold, ends a walk.
bool IsStoredSlot(TEntityAddress at) {
  return !IsNilAddress(at) && IsValidAddress(at) && at.block < Store().BlockCount && at.offset != 0 &&
         IsSlotUsed(Store(), at);
}

bool IsBucket(TEntityAddress bucket) { return IsStoredSlot(bucket); }

TEntityAddress BucketNext(TEntityAddress bucket) {
  if (!IsBucket(bucket)) return NilAddress();
  const std::uint8_t* p = RecordPointer(Store(), bucket, false);
  return p ? GetAddress(p, 0) : NilAddress();
}

TEntityAddress BucketSlot(TEntityAddress bucket, int slot) {
  if (slot < 1 || slot > kSelectionSlots || !IsBucket(bucket)) return NilAddress();
  const std::uint8_t* p = RecordPointer(Store(), bucket, false);
  return p ? GetAddress(p, 4 * slot) : NilAddress();
}

void SetBucketSlot(TEntityAddress bucket, int slot, TEntityAddress value) {
  if (slot < 1 || slot > kSelectionSlots || !IsBucket(bucket)) return;
  if (std::uint8_t* p = RecordPointer(Store(), bucket, true)) PutAddress(p, 4 * slot, value);
}

void SetBucketNext(TEntityAddress bucket, TEntityAddress value) {
  if (!IsBucket(bucket)) return;
  if (std::uint8_t* p = RecordPointer(Store(), bucket, true)) PutAddress(p, 0, value);
}

bool IsBucketEmpty(TEntityAddress bucket) {
  for (int slot = 1; slot <= kSelectionSlots; ++slot) {
    if (!IsNilAddress(BucketSlot(bucket, slot))) return false;
  }
  return true;
}

bool IsBucketOfSet(int n, TEntityAddress bucket) {
  const int limit = WalkLimit();
  TEntityAddress at = SelectionSetState().sets[n].first;
  for (int i = 0; i < limit && IsBucket(at); ++i) {
    if (SameAddress(at, bucket)) return true;
    at = BucketNext(at);
  }
  return false;
}

// Every step counts towards the walk's bound: a bucket chain that runs round a cycle (a damaged
// file) ends the walk once it has taken more steps than the store has slots.
void Step(TSelectionCursor& cursor, TEntityAddress& previous) {
  if (++cursor.walked > WalkLimit() * kSelectionSlots) {
    SetNilAddress(cursor.bucket);
    return;
  }
  if (cursor.slot >= kSelectionSlots || cursor.slot < 0) {
    cursor.slot = 1;
    previous = cursor.bucket;
    cursor.bucket = BucketNext(cursor.bucket);
  } else {
    ++cursor.slot;
  }
}

// A position taken before buckets of its set were freed may stand in a freed bucket, whose slot
// may hold anything by now. After one free, a cursor in the freed bucket moves to the bucket that
// followed it (slot 0, so that the next step lands on slot 1); after more, a cursor whose bucket
// is no longer one of the set ends.
void Revalidate(TSelectionCursor& cursor) {
  if (!IsSetNumber(cursor.set)) return;
  TSelectionSetState& s = SelectionSetState();
  const int n = cursor.set;
  if (cursor.epoch == s.frees[n]) return;
  if (s.frees[n] - cursor.epoch == 1 && SameAddress(cursor.bucket, s.freedBucket[n])) {
    cursor.bucket = s.freedNext[n];
    cursor.slot = 0;
  } else if (!IsNilAddress(cursor.bucket) && !IsBucketOfSet(n, cursor.bucket)) {
    SetNilAddress(cursor.bucket);
  }
  cursor.epoch = s.frees[n];
}

// The second piece of a stored entity, which holds its selection word; nil unless both pieces
// are used slots.
TEntityAddress StoredSelectionPiece(TEntityAddress entity) {
  if (!IsStoredSlot(entity)) return NilAddress();
  const std::uint8_t* p = RecordPointer(Store(), entity, false);
  if (!p) return NilAddress();
  const TEntityAddress second = GetAddress(p, 0);
  return IsStoredSlot(second) ? second : NilAddress();
}

void ForgetPositions(int n) { SelectionSetState().frees[n] += 2; }

}  // namespace

void ResetSelectionSets() {
  for (int n = 0; n < kSelectionSetCount; ++n) {
    SelectionSetState().sets[n] = TSelectionSet();
    ForgetPositions(n);
  }
}

TSelectionSet GetSelectionSet(int n) { return IsSetNumber(n) ? SelectionSetState().sets[n] : TSelectionSet(); }

void EncodeSelectionSets(std::uint8_t (&image)[kSelectionSetsImageSize]) {
  for (int n = 0; n < kSelectionSetCount; ++n) {
    const TSelectionSet& set = SelectionSetState().sets[n];
    std::uint8_t* p = image + n * kSelectionSetImageSize;
    PutAddress(p, 0, set.first);
    PutI32(p, 4, set.count);
    PutAddress(p, 8, set.last);
    PutI16(p, 12, set.fill);
  }
}

void DecodeSelectionSets(const std::uint8_t (&image)[kSelectionSetsImageSize]) {
  for (int n = 0; n < kSelectionSetCount; ++n) {
    TSelectionSet& set = SelectionSetState().sets[n];
    const std::uint8_t* p = image + n * kSelectionSetImageSize;
    set.first = GetAddress(p, 0);
    set.count = GetI32(p, 4);
    set.last = GetAddress(p, 8);
    set.fill = GetI16(p, 12);
    ForgetPositions(n);
  }
}

TEntityAddress CurrentSelectionMember(const TSelectionCursor& cursor) {
  if (IsNilAddress(cursor.bucket)) return NilAddress();
  return BucketSlot(cursor.bucket, cursor.slot);
}

TSelectionCursor SelectionCursorAt(int n, TEntityAddress bucket, std::int16_t slot) {
  TSelectionCursor cursor;
  cursor.bucket = bucket;
  cursor.slot = slot;
  if (IsSetNumber(n)) {
    cursor.set = static_cast<std::int16_t>(n);
    cursor.epoch = SelectionSetState().frees[n];
  }
  return cursor;
}

const std::uint32_t* SelectionSetFrees() { return SelectionSetState().frees; }

void NextSelectionBucket(TSelectionCursor& cursor, TEntityAddress& previous) {
  previous = cursor.bucket;
  cursor.bucket = BucketNext(cursor.bucket);
  cursor.slot = 1;
}

void SkipEmptySelectionSlots(TSelectionCursor& cursor, TEntityAddress& previous) {
  while (!IsNilAddress(cursor.bucket) && IsNilAddress(CurrentSelectionMember(cursor))) Step(cursor, previous);
}

TEntityAddress FirstInSelectionSet(int n, TSelectionCursor& cursor, TEntityAddress& previous) {
  cursor = TSelectionCursor();
  SetNilAddress(previous);
  if (!IsSetNumber(n)) return NilAddress();
  cursor.bucket = SelectionSetState().sets[n].first;
  cursor.slot = 1;
  cursor.set = static_cast<std::int16_t>(n);
  cursor.epoch = SelectionSetState().frees[n];
  SkipEmptySelectionSlots(cursor, previous);
  return CurrentSelectionMember(cursor);
}

TEntityAddress FirstSelectionMember(int n, TSelectionCursor& cursor) {
  TEntityAddress previous;
  return FirstInSelectionSet(n, cursor, previous);
}

TEntityAddress NextInSelectionSet(TSelectionCursor& cursor, TEntityAddress& previous) {
  Revalidate(cursor);
  if (IsNilAddress(cursor.bucket)) return NilAddress();
  Step(cursor, previous);
  SkipEmptySelectionSlots(cursor, previous);
  return CurrentSelectionMember(cursor);
}

TEntityAddress NextSelectionMember(TSelectionCursor& cursor) {
  TEntityAddress previous;
  return NextInSelectionSet(cursor, previous);
}

std::int32_t SelectionSetCount(int n) { return IsSetNumber(n) ? SelectionSetState().sets[n].count : 0; }

bool IsInSelectionSet(int n, const TEntityRecord& record) {
  return IsSetNumber(n) && (record.ss & (1u << n)) != 0;
}

bool AddToSelectionSet(int n, TEntityRecord& record) {
  if (!IsSetNumber(n)) return false;
  if (IsInSelectionSet(n, record)) return true;
  // An address that is no slot would read as an empty slot and break the count.
  if (IsNilAddress(record.addr) || !IsValidAddress(record.addr)) return false;
  TSelectionSet& set = SelectionSetState().sets[n];
  // A fill outside 0..6, as a damaged file may hold, or a last bucket that is not one, starts a
  // new bucket: a slot is never written outside the 32 bytes of a bucket.
  if (set.fill < 0 || set.fill >= kSelectionSlots || !IsBucket(set.last)) {
    TEntityAddress bucket;
    std::uint8_t* p = nullptr;
    if (!AllocRecordSlot(Store(), bucket, p)) return false;
    PutAddress(p, 0, NilAddress());
    for (int slot = 1; slot <= kSelectionSlots; ++slot) PutAddress(p, 4 * slot, NilAddress());
    if (IsBucket(set.last)) {
      SetBucketNext(set.last, bucket);
    } else {
      set.first = bucket;
    }
    set.last = bucket;
    set.fill = 0;
  }
  ++set.fill;
  SetBucketSlot(set.last, set.fill, record.addr);
  ++set.count;
  SetSelectionBit(record, n, true);
  return true;
}

bool RemoveFromSelectionSet(int n, TEntityRecord& record) {
  if (!IsInSelectionSet(n, record)) return false;
  TSelectionSetState& s = SelectionSetState();
  TSelectionSet& set = s.sets[n];
  TSelectionCursor cursor;
  TEntityAddress previous;
  TEntityAddress at = FirstInSelectionSet(n, cursor, previous);
  while (!IsNilAddress(at) && !SameAddress(at, record.addr)) at = NextInSelectionSet(cursor, previous);
  if (IsNilAddress(at)) {
    // The bit says member, no slot does: the bit goes, the buckets stay as they are.
    ReportChainError(kSelectionErrorNotFound);
    SetSelectionBit(record, n, false);
    return false;
  }
  const TEntityAddress bucket = cursor.bucket;
  SetBucketSlot(bucket, cursor.slot, NilAddress());
  if (IsBucketEmpty(bucket)) {
    const TEntityAddress next = BucketNext(bucket);
    bool unlinked = true;
    if (IsNilAddress(previous)) {
      if (SameAddress(set.first, bucket)) {
        set.first = next;
      } else {
        ReportStoreError(kSelectionErrorNotFirst);
        unlinked = false;
      }
    } else {
      SetBucketNext(previous, next);
    }
    if (unlinked) {
      if (SameAddress(set.last, bucket)) {
        set.last = previous;
        set.fill = kSelectionSlots;
      }
      FreeRecordSlot(Store(), bucket);
      ++s.frees[n];
      s.freedBucket[n] = bucket;
      s.freedNext[n] = next;
    }
  }
  SetSelectionBit(record, n, false);
  --set.count;
  return true;
}

bool RemoveFromAllSelectionSets(TEntityRecord& record) {
  bool removed = false;
  for (int n = 0; n < kSelectionSetCount; ++n) removed = RemoveFromSelectionSet(n, record);
  return removed;
}

void ClearSelectionSet(int n) {
  if (!IsSetNumber(n)) return;
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << n);
  const int limit = WalkLimit();
  TEntityAddress bucket = SelectionSetState().sets[n].first;
  for (int i = 0; i < limit && IsBucket(bucket); ++i) {
    for (int slot = 1; slot <= kSelectionSlots; ++slot) {
      const TEntityAddress member = BucketSlot(bucket, slot);
      if (IsNilAddress(member)) continue;
      // Only the selection word of a stored entity that carries the bit is written: a slot that
      // names a freed or reused piece changes nothing.
      const TEntityAddress piece = StoredSelectionPiece(member);
      const std::uint8_t* p = IsNilAddress(piece) ? nullptr : RecordPointer(Store(), piece, false);
      const std::uint16_t ss = p ? GetU16(p, kSelectionWordAt) : 0;
      if ((ss & bit) == 0) {
        ReportChainError(kSelectionErrorBadMember);
        continue;
      }
      if (std::uint8_t* w = RecordPointer(Store(), piece, true)) PutU16(w, kSelectionWordAt, ss & ~bit);
    }
    // Fetched again: the members' pieces may have taken the bucket's page out of the cache.
    const TEntityAddress next = BucketNext(bucket);
    FreeRecordSlot(Store(), bucket);
    bucket = next;
  }
  SelectionSetState().sets[n] = TSelectionSet();
  ForgetPositions(n);
  SetGaugeHighlight(false);
}

}  // namespace kv
