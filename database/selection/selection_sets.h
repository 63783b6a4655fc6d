#pragma once
// The sixteen numbered selection sets of the drawing (0 to 15). Sets 0 to 7 are the named sets of
// the commands, into which new entities can also go automatically; set 14 is a scratch set of the
// undo journal.
//
// Each set is a chain of bucket pieces in DrawingStore holding seven entity addresses each:
// bytes 0-3 the next bucket (nil at the last), bytes 4-31 slots 1 to 7, a nil address marking an
// empty slot. Membership is mirrored by bit n of every member's selection word ss (bytes 16-17 of
// its second piece), so testing it needs no walk.
//
// Invariants: an entity is in set n exactly when bit n of its ss is set and its address stands in
// one slot of set n's buckets; the member count equals the occupied slots; new members go only
// into the last bucket, in slot order, and the fill counts the slots used there; an emptied slot
// stays a hole until its whole bucket is empty, and then the bucket is freed.
//
// The descriptors were once part of the system variables; the foundation's records cannot hold
// database types, so they live in a database state of the context (foundation/context.h) and
// reach the drawing's header block as their 224-byte image.
//
// A walk ends after more steps than the store has slots, so a bucket chain that runs round a
// cycle (a damaged file) cannot hold it. A walk may delete the member it was just given:
// when that frees the walk's bucket, the next step goes on at the bucket that followed it.
#include <cstdint>

#include "database/store/entity_address.h"

namespace kv {

struct TEntityRecord;

inline constexpr int kSelectionSetCount = 16;
inline constexpr int kSelectionSlots = 7;  // entity addresses in a bucket
inline constexpr int kSelectionSetImageSize = 14;
inline constexpr int kSelectionSetsImageSize = kSelectionSetCount * kSelectionSetImageSize;  // 224

// Internal error numbers of the selection sets.
inline constexpr std::int16_t kSelectionErrorNotFirst = 47;   // store error: emptied bucket
inline constexpr std::int16_t kSelectionErrorNotFound = 35;   // chain error: bit set, no slot
inline constexpr std::int16_t kSelectionErrorBadMember = 240;  // chain error: clearing

// One descriptor. Stored as 14 bytes: 0-3 first bucket, 4-7 member count, 8-11 last bucket, 12-13
// fill of the last bucket (0..7, 7 = full). An empty set: no buckets, count 0, fill 7.
struct TSelectionSet {
  TEntityAddress first;
  std::int32_t count = 0;
  TEntityAddress last;
  std::int16_t fill = kSelectionSlots;
};

// A position inside a set: the current bucket and slot (1..7). The set and the epoch are kept in
// memory only: they let a step notice that its bucket was freed since it was taken.
struct TSelectionCursor {
  TEntityAddress bucket;
  std::int16_t slot = 1;
  std::int16_t set = -1;    // -1: not known (a position taken from outside)
  std::uint32_t epoch = 0;  // the set's bucket-free count when the position was last checked
  std::int32_t walked = 0;  // steps since the first member, for the walk's bound
};

// Every descriptor empty; nothing is freed.
void ResetSelectionSets();
// The descriptor of set n (0..15); an empty one for another n.
TSelectionSet GetSelectionSet(int n);
// The 224 bytes of the sixteen descriptors, as the header block stores them, and back. Loaded
// values are taken as they stand; every use checks them (a fill outside 0..7 starts a new bucket,
// addresses that are not valid end walks).
void EncodeSelectionSets(std::uint8_t (&image)[kSelectionSetsImageSize]);
void DecodeSelectionSets(const std::uint8_t (&image)[kSelectionSetsImageSize]);

// Walking. The first member (nil when the set is empty); previous is the bucket before the
// cursor's, nil in the first.
TEntityAddress FirstInSelectionSet(int n, TSelectionCursor& cursor, TEntityAddress& previous);
TEntityAddress FirstSelectionMember(int n, TSelectionCursor& cursor);
// The member after the cursor; nil at the end.
TEntityAddress NextInSelectionSet(TSelectionCursor& cursor, TEntityAddress& previous);
TEntityAddress NextSelectionMember(TSelectionCursor& cursor);
// The address in the cursor's slot; nil when there is no bucket.
TEntityAddress CurrentSelectionMember(const TSelectionCursor& cursor);
// A position handed in from outside (a filter image): the bucket and slot as given, in set n. Its
// reads are checked like any other: a bucket that is no used slot ends the walk.
TSelectionCursor SelectionCursorAt(int n, TEntityAddress bucket, std::int16_t slot);
// The sets' bucket-free counts (a cursor's epoch is one of them), where they stay until the context
// is reset; and SelectionCursorAt with them at hand (the same cursor), for a walk that sets its
// cursor again at every step without the look-up.
const std::uint32_t* SelectionSetFrees();
inline TSelectionCursor SelectionCursorAt(const std::uint32_t* frees, int n, TEntityAddress bucket,
                                          std::int16_t slot) {
  TSelectionCursor cursor;
  cursor.bucket = bucket;
  cursor.slot = slot;
  if (n >= 0 && n < kSelectionSetCount) {
    cursor.set = static_cast<std::int16_t>(n);
    cursor.epoch = frees[n];
  }
  return cursor;
}
// On to slot 1 of the next bucket.
void NextSelectionBucket(TSelectionCursor& cursor, TEntityAddress& previous);
// Steps on while the cursor stands on an empty slot of a bucket.
void SkipEmptySelectionSlots(TSelectionCursor& cursor, TEntityAddress& previous);

std::int32_t SelectionSetCount(int n);
// Bit n of the record's ss.
bool IsInSelectionSet(int n, const TEntityRecord& record);
// True when the entity is a member now (already being one included). False when no bucket can be
// had or the record has no valid address: then it is not a member and its bit stays clear.
bool AddToSelectionSet(int n, TEntityRecord& record);
// False when the record was not a member.
bool RemoveFromSelectionSet(int n, TEntityRecord& record);
// Removes the record from sets 0 to 15; the result of the removal from set 15.
bool RemoveFromAllSelectionSets(TEntityRecord& record);
// Frees every bucket and clears bit n in the stored members; the in-memory records are not
// touched. A slot that does not hold a stored entity carrying bit n is reported (240) and left.
void ClearSelectionSet(int n);

}  // namespace kv
