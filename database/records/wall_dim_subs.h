#pragma once
// Wall-dimension sub-records: the points of a wall dimension's two chains (firstSub1/lastSub1
// and firstSub2/lastSub2 of the dimension), each a 5-piece record, the chains doubly linked and
// kept in ascending order of the second position.
//
// The in-memory form is a 168-byte image, the same bytes the undo journal keeps of it (16..167);
// bytes 0-3 stood for the store (a pointer, kept beside the image and written as 0), 4 the own
// address, 8 next, 12 previous. Stored, by image offset -> piece and bytes:
//    8..15 -> 1: 4-11       16..35 -> 1: 12-31 (positions 16 and 20, Singles 24, 28, i16 32, 34)
//   36..47 -> 2: 4-15       52..67 -> 2: 16-31
//   72..83 -> 3: 4-15       88..99 -> 3: 16-27     104..107 -> 3: 28-31
//  108..115 -> 4: 4-11     120..139 -> 4: 12-31
//  140..167 -> 5: 4-31
// The Singles at 48, 68, 84, 100 and 116 (the z of points whose x and y are stored) live in
// memory only: reading leaves them as the caller's record had them.
//
// Every operation puts its code into Sys().lastOpCode first (71 insert, 72 add, 73 read, 75
// write, 76 and 77 unlink). Walks are bounded by the store's slot count; a neighbour that is no
// used slot gets nothing written into it.
#include <cstdint>

#include "database/store/byte_image.h"
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;

inline constexpr int kWallDimSubPieces = 5;
inline constexpr int kWallDimSubSize = 168;
// The part of the image the undo journal keeps.
inline constexpr int kWallDimSubJournalFrom = 16;

// Internal store errors.
inline constexpr std::int16_t kWallDimSubErrorTail = 66;        // appending: the tail unreadable
inline constexpr std::int16_t kWallDimSubErrorHead = 67;        // inserting at the front
inline constexpr std::int16_t kWallDimSubErrorAfter = 68;       // inserting after a record
inline constexpr std::int16_t kWallDimSubErrorRead = 69;        // ReadWallDimSubOrFail
inline constexpr std::int16_t kWallDimSubErrorSortAppend = 70;  // sorted insert, appending
inline constexpr std::int16_t kWallDimSubErrorSortInsert = 71;  // sorted insert, before a record

// Operation codes (Sys().lastOpCode).
inline constexpr std::int16_t kOpWallDimSubInsert = 71;
inline constexpr std::int16_t kOpWallDimSubAdd = 72;
inline constexpr std::int16_t kOpWallDimSubRead = 73;
inline constexpr std::int16_t kOpWallDimSubWrite = 75;
inline constexpr std::int16_t kOpWallDimSubUnlinkPrev = 76;
inline constexpr std::int16_t kOpWallDimSubUnlinkNext = 77;

namespace wall_dim_sub_at {
inline constexpr int kOwn = 4;
inline constexpr int kNext = 8;
inline constexpr int kPrev = 12;
inline constexpr int kFirstPosition = 16;
inline constexpr int kSecondPosition = 20;  // the sort key
}  // namespace wall_dim_sub_at

struct TWallDimSub {
  TRecordStore* store = nullptr;
  TByteImage<kWallDimSubSize> image;

  TEntityAddress Own() const { return image.Address(wall_dim_sub_at::kOwn); }
  TEntityAddress Next() const { return image.Address(wall_dim_sub_at::kNext); }
  TEntityAddress Prev() const { return image.Address(wall_dim_sub_at::kPrev); }
  void SetOwn(TEntityAddress a) { image.SetAddress(wall_dim_sub_at::kOwn, a); }
  void SetNext(TEntityAddress a) { image.SetAddress(wall_dim_sub_at::kNext, a); }
  void SetPrev(TEntityAddress a) { image.SetAddress(wall_dim_sub_at::kPrev, a); }
  float FirstPosition() const { return image.Real(wall_dim_sub_at::kFirstPosition); }
  float SecondPosition() const { return image.Real(wall_dim_sub_at::kSecondPosition); }
  void SetFirstPosition(float v) { image.SetReal(wall_dim_sub_at::kFirstPosition, v); }
  void SetSecondPosition(float v) { image.SetReal(wall_dim_sub_at::kSecondPosition, v); }
};

// Store = the drawing store; own, next and previous nil; every value 0.
void InitWallDimSub(TWallDimSub& record);

// False at nil and when a piece is no used slot; the record is then as it was.
bool ReadWallDimSubIn(TWallDimSub& record, TEntityAddress address, TRecordStore& store);
bool ReadWallDimSub(TWallDimSub& record, TEntityAddress address);
// The same; internal error 69 when it fails.
bool ReadWallDimSubOrFail(TWallDimSub& record, TEntityAddress address, TRecordStore& store);
// Writes the five pieces at the record's own address.
bool WriteWallDimSub(const TWallDimSub& record);

// Allocates five pieces in the store and appends the record (error 66 when the old tail cannot be
// read); false, nothing linked, when no pieces can be had.
bool AddWallDimSubIn(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store);
bool AddWallDimSub(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail);
// Allocates and inserts after the record at `after`, at the front when after is nil (error 67
// when the old head cannot be read), appended when after is the tail. An `after` that cannot be
// read reports error 68 and changes nothing: false, the pieces freed again.
bool AddWallDimSubAfterIn(TWallDimSub& record, TEntityAddress after, TEntityAddress& head, TRecordStore& store,
                          TEntityAddress& tail);
bool AddWallDimSubAfter(TWallDimSub& record, TEntityAddress after, TEntityAddress& head, TEntityAddress& tail);
// Before the first record whose second position is greater (error 71 when that fails), else at the
// tail (error 70 when that fails). The record's store is used.
bool InsertWallDimSubSorted(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail);
// Joins the neighbours (or moves head and tail) and frees the record's pieces; its own address is
// nil after.
void UnlinkWallDimSub(TWallDimSub& record, TEntityAddress& head, TEntityAddress& tail);
// Unlinks and frees every record; head and tail nil after.
void FreeWallDimSubChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail);
// Appends a copy of every source record to the target chain; false at the first failure and for a
// source chain that runs round a cycle.
bool CopyWallDimSubChain(TEntityAddress sourceHead, TRecordStore& sourceStore, TRecordStore& targetStore,
                         TEntityAddress& targetHead, TEntityAddress& targetTail);

}  // namespace kv
