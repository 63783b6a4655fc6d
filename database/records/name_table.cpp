/*
 * Stores, finds, lists and frees names in hash buckets whose entries are record chains in the
 * drawing store. AddNameEntry and LookupName both go through FindNameEntry, which hashes the name,
 * walks that bucket and has ReadEntry put each stored name together from its pieces. InitNameTable
 * has to run first: nameSize fixes how many pieces an entry has, so it must not change while
 * entries exist. The listing functions keep their place in a cursor held by the caller.
 */
#include "database/records/name_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {

constexpr int kAtNextEntry = 4;
// Set to none in each new entry; no function here reads it back.
constexpr int kAtNoneWord = 8;

// Rounds up: a longest name of 63 gives nameSize 64 and (64 + 27) / 28 = 3 pieces.
int NamePieces(const TNameTable& table) { return (table.nameSize + kPieceDataBytes - 1) / kPieceDataBytes; }

// One byte of nameSize is the length. A table never initialised has nameSize 0 and so a longest of
// -1, which refuses even the empty name.
int Longest(const TNameTable& table) { return table.nameSize - 1; }

// The name bytes as stored: the length, the characters, zeros up to the table's name size.
using TNameImage = std::array<std::uint8_t, kShortStringMax + 1>;

// The pieces of the largest entry: the entry piece and those of a name of 255 characters.
using TEntryPieces = std::array<TEntityAddress, 1 + (kShortStringMax + 1 + kPieceDataBytes - 1) / kPieceDataBytes>;

// The addresses of the entry's pieces, entry piece first; false when one is no used slot.
bool EntryPieces(TRecordStore& store, const TNameTable& table, TEntityAddress entry, TEntryPieces& pieces) {
  TEntityAddress at = entry;
  // The loop stops at the last name piece without checking its link, because that link is the
  // value and no further piece of the name.
  for (int i = 0; i <= NamePieces(table); ++i) {
    if (!IsRecordPiece(store, at)) return false;
    pieces[static_cast<std::size_t>(i)] = at;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    at = GetAddress(p, 0);
  }
  return true;
}

// The entry's stored name and value (the last name piece's link).
bool ReadEntry(const TNameTable& table, TEntityAddress entry, TNameImage& name, TEntityAddress& value) {
  TRecordStore& store = DrawingStore();
  TEntryPieces pieces;
  if (table.nameSize < 1 || !EntryPieces(store, table, entry, pieces)) return false;
  name.fill(0);
  int offset = 0;
  for (int i = 1; i <= NamePieces(table); ++i) {
    const std::uint8_t* p = RecordPointer(store, pieces[static_cast<std::size_t>(i)], false);
    if (!p) return false;
    // The last piece may be partly filled: 64 bytes are read as 28, 28 and 8.
    const int n = std::min(kPieceDataBytes, table.nameSize - offset);
    std::memcpy(name.data() + offset, p + 4, static_cast<std::size_t>(n));
    offset += n;
    if (i == NamePieces(table)) value = GetAddress(p, 0);
  }
  return true;
}

// The next entry of the bucket; none at the end, or when the entry is no used slot.
TEntityAddress NextInBucket(TEntityAddress entry) {
  TRecordStore& store = DrawingStore();
  if (!IsRecordPiece(store, entry)) return NoRecord();
  const std::uint8_t* p = RecordPointer(store, entry, false);
  return p ? GetAddress(p, kAtNextEntry) : NoRecord();
}

bool SameName(const TNameImage& stored, std::string_view name) {
  // Comparing the length first keeps memcmp inside both strings; a stored length of 255 still fits
  // the 256-byte image.
  return stored[0] == name.size() && std::memcmp(stored.data() + 1, name.data(), name.size()) == 0;
}

// From the cursor's bucket on, the first bucket that holds an entry.
TEntityAddress FirstFromBucket(const TNameTable& table, TNameTableCursor& cursor) {
  // The bucket is left at kNameTableBuckets when nothing more is found, which NextNameEntry takes
  // as the end.
  for (; cursor.bucket < kNameTableBuckets; ++cursor.bucket) {
    const TEntityAddress head = table.buckets[cursor.bucket];
    if (!IsNilAddress(head)) {
      cursor.entry = head;
      return head;
    }
  }
  cursor.entry = NoRecord();
  return cursor.entry;
}

}  // namespace

int NameHash(std::string_view name) {
  // Unsigned: a long name of high characters must not turn the sum negative.
  std::uint32_t sum = 0;
  // Without the cast a signed char '\xFF' would add -1 instead of 255. "AB" gives 65 + 66 = 131
  // and bucket 8, and "BA" shares it.
  for (const char c : name) sum += static_cast<std::uint8_t>(c);
  return static_cast<int>(sum % kNameTableBuckets);
}

// Heads are overwritten without freeing anything, so a table in use goes through FreeNameTable
// first. A longest of 300 is cut to 255, a negative one to 0, which admits only the empty name.
void InitNameTable(TNameTable& table, int longest) {
  table.nameSize = static_cast<std::int16_t>(std::clamp(longest, 0, kShortStringMax) + 1);
  for (TEntityAddress& head : table.buckets) SetNilAddress(head);
}

void FreeNameTable(TNameTable& table) {
  TRecordStore& store = DrawingStore();
  const std::int32_t limit = StoreWalkLimit(store);
  std::int32_t steps = 0;
  for (const TEntityAddress head : table.buckets) {
    // The steps run on across all buckets, so the whole call is bounded by the slot count. A
    // bucket that leads back to a freed entry ends there, as that entry is no longer a record
    // piece.
    for (TEntityAddress at = head; steps < limit && IsRecordPiece(store, at); ++steps) {
      // Read before the entry is freed, since the link lies in its first piece.
      const TEntityAddress next = NextInBucket(at);
      FreeRecordChain(store, at);
      at = next;
    }
  }
}

bool FindNameEntry(const TNameTable& table, std::string_view name, int& bucket, TEntityAddress& value,
                   TEntityAddress& entry) {
  // Set before anything can fail, because AddNameEntry needs the bucket of a name that was not
  // found. value and entry change only on success.
  bucket = NameHash(name);
  if (static_cast<int>(name.size()) > Longest(table)) return false;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = table.buckets[bucket];
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TNameImage stored;
    TEntityAddress storedValue;
    // An unreadable entry ends the search as not found.
    if (!ReadEntry(table, at, stored, storedValue)) return false;
    if (SameName(stored, name)) {
      value = storedValue;
      entry = at;
      return true;
    }
    at = NextInBucket(at);
  }
  return false;
}

bool LookupName(const TNameTable& table, std::string_view name, TEntityAddress& value) {
  int bucket;
  TEntityAddress entry;
  return FindNameEntry(table, name, bucket, value, entry);
}

bool AddNameEntry(TNameTable& table, std::string_view name, TEntityAddress value, std::uint8_t& isNew) {
  // A refused long name leaves 0 here, but a failed allocation leaves 1, so callers check the
  // result before isNew.
  isNew = 0;
  if (static_cast<int>(name.size()) > Longest(table)) return false;
  int bucket;
  TEntityAddress found, entry;
  if (FindNameEntry(table, name, bucket, found, entry)) return true;
  isNew = 1;
  TRecordStore& store = DrawingStore();
  if (!AllocRecordChain(store, entry, 1 + NamePieces(table), true)) return false;
  TNameImage image{};
  image[0] = static_cast<std::uint8_t>(name.size());
  std::memcpy(image.data() + 1, name.data(), name.size());
  TEntityAddress at = entry;
  for (int i = 0, offset = 0; i <= NamePieces(table); ++i) {
    std::uint8_t* p = RecordPointer(store, at, true);
    if (!p) {
      // The value is linked only in the last step of the loop, so freeing the unfinished chain
      // cannot take the caller's value chain with it.
      FreeRecordChain(store, entry);
      return false;
    }
    if (i == 0) {
      PutAddress(p, kAtNextEntry, table.buckets[bucket]);
      PutAddress(p, kAtNoneWord, NoRecord());
    } else {
      const int n = std::min(kPieceDataBytes, table.nameSize - offset);
      std::memcpy(p + 4, image.data() + offset, static_cast<std::size_t>(n));
      offset += n;
    }
    if (i == NamePieces(table)) {
      // Replaces the end-of-chain link, so from here on freeing the entry frees the value chain
      // too.
      PutAddress(p, 0, value);
    } else {
      at = GetAddress(p, 0);
    }
  }
  // The head moves only once the entry is complete, so a failure above leaves the bucket as it
  // was.
  table.buckets[bucket] = entry;
  return true;
}

TEntityAddress FirstNameEntry(const TNameTable& table, TNameTableCursor& cursor) {
  cursor.bucket = 0;
  cursor.steps = 0;
  return FirstFromBucket(table, cursor);
}

TEntityAddress NextNameEntry(const TNameTable& table, TNameTableCursor& cursor) {
  if (IsNilAddress(cursor.entry) || cursor.bucket >= kNameTableBuckets) return NoRecord();
  // Counts entries over all buckets, not for each one, so a cycle in one bucket also ends the
  // listing of those after it.
  if (++cursor.steps >= StoreWalkLimit(DrawingStore())) {
    cursor.entry = NoRecord();
    return cursor.entry;
  }
  // The current entry is read again here, so it has to stay in the store until the cursor has
  // moved on.
  const TEntityAddress next = NextInBucket(cursor.entry);
  if (!IsNilAddress(next)) {
    cursor.entry = next;
    return next;
  }
  ++cursor.bucket;
  return FirstFromBucket(table, cursor);
}

// value comes before entry, the reverse of FindNameEntry's use of them as neighbours in meaning
// only: both have the same type, so exchanged arguments would still compile.
bool GetNameEntryValue(const TNameTable& table, TEntityAddress& value, TEntityAddress entry) {
  if (IsNilAddress(entry)) return false;
  TNameImage name;
  return ReadEntry(table, entry, name, value);
}

}  // namespace kv
