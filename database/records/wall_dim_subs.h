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

#include "database/records/entity_record.h"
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
// The fields of a point of a wall dimension by their names.
inline constexpr int kEndPos = 16;    // along position where the item ends (edge A)
inline constexpr int kStartPos = 20;  // where it starts (edge B), the sort key
inline constexpr int kBottom = 24;
inline constexpr int kTop = 28;
inline constexpr int kKind = 32;         // i16: opening kind 1..6 or junction kind 1, 4; 0 in an end record
inline constexpr int kDimensioned = 34;  // i16: 1 takes part in its row
inline constexpr int kLineInset = 36;    // the mark offset of the item's own size dimension
inline constexpr int kSillTextGap = 56;  // also the shift of a recess's depth dimension
inline constexpr int kSlotFlags = 124;   // 5 x i16, slots 1..5
inline constexpr int kRecess = 134;      // i16
inline constexpr int kDepth = 136;
inline constexpr int kItemNumber = 140;     // i32
inline constexpr int kEndItemNumber = 144;  // i32, end records
inline constexpr int kSillLevel = 148;
// The hand placement of the five text slots: offset x, y (z in memory only) and turn.
inline constexpr int kSlotOffset[5] = {40, 60, 76, 92, 108};
inline constexpr int kSlotTurn[5] = {52, 72, 88, 104, 120};
}  // namespace wall_dim_sub_at

// The text slots of a point: 1 the length text of the segment ending at EndPos (an opening's or
// recess's width text), 2 a recess's depth text, 3 an opening's height text, 4 the sill text or the
// recess labels, 5 the length text of the segment ending at StartPos (in an end record: of a row's
// last segment). Flags: bit 0 shown, bit 1 suppressed, bit 2 placed by hand.
inline constexpr int kWallDimSlots = 5;
inline constexpr std::int16_t kSlotShown = 1;
inline constexpr std::int16_t kSlotSuppressed = 2;
inline constexpr std::int16_t kSlotByHand = 4;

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

  float EndPos() const { return image.Real(wall_dim_sub_at::kEndPos); }
  float StartPos() const { return image.Real(wall_dim_sub_at::kStartPos); }
  float Bottom() const { return image.Real(wall_dim_sub_at::kBottom); }
  float Top() const { return image.Real(wall_dim_sub_at::kTop); }
  std::int16_t Kind() const { return image.Short(wall_dim_sub_at::kKind); }
  std::int16_t Dimensioned() const { return image.Short(wall_dim_sub_at::kDimensioned); }
  float LineInset() const { return image.Real(wall_dim_sub_at::kLineInset); }
  float SillTextGap() const { return image.Real(wall_dim_sub_at::kSillTextGap); }
  std::int16_t Recess() const { return image.Short(wall_dim_sub_at::kRecess); }
  float Depth() const { return image.Real(wall_dim_sub_at::kDepth); }
  std::int32_t ItemNumber() const { return image.Long(wall_dim_sub_at::kItemNumber); }
  std::int32_t EndItemNumber() const { return image.Long(wall_dim_sub_at::kEndItemNumber); }
  float SillLevel() const { return image.Real(wall_dim_sub_at::kSillLevel); }
  void SetEndPos(float v) { image.SetReal(wall_dim_sub_at::kEndPos, v); }
  void SetStartPos(float v) { image.SetReal(wall_dim_sub_at::kStartPos, v); }
  void SetBottom(float v) { image.SetReal(wall_dim_sub_at::kBottom, v); }
  void SetTop(float v) { image.SetReal(wall_dim_sub_at::kTop, v); }
  void SetKind(std::int16_t v) { image.SetShort(wall_dim_sub_at::kKind, v); }
  void SetDimensioned(std::int16_t v) { image.SetShort(wall_dim_sub_at::kDimensioned, v); }
  void SetLineInset(float v) { image.SetReal(wall_dim_sub_at::kLineInset, v); }
  void SetSillTextGap(float v) { image.SetReal(wall_dim_sub_at::kSillTextGap, v); }
  void SetRecess(std::int16_t v) { image.SetShort(wall_dim_sub_at::kRecess, v); }
  void SetDepth(float v) { image.SetReal(wall_dim_sub_at::kDepth, v); }
  void SetItemNumber(std::int32_t v) { image.SetLong(wall_dim_sub_at::kItemNumber, v); }
  void SetEndItemNumber(std::int32_t v) { image.SetLong(wall_dim_sub_at::kEndItemNumber, v); }
  void SetSillLevel(float v) { image.SetReal(wall_dim_sub_at::kSillLevel, v); }

  // Slots count from 1; a slot outside 1..5 reads 0 and takes nothing.
  static bool IsSlot(int slot) { return slot >= 1 && slot <= kWallDimSlots; }
  // x along and y across the text's default direction; the z the image may hold in memory is never
  // stored, so it reads 0 here and SetSlotOffset leaves it alone.
  TVec3 SlotOffset(int slot) const {
    if (!IsSlot(slot)) return TVec3{};
    const int at = wall_dim_sub_at::kSlotOffset[slot - 1];
    return TVec3{image.Real(at), image.Real(at + 4), 0};
  }
  float SlotTurn(int slot) const { return IsSlot(slot) ? image.Real(wall_dim_sub_at::kSlotTurn[slot - 1]) : 0.0f; }
  std::int16_t SlotFlags(int slot) const {
    return IsSlot(slot) ? image.Short(wall_dim_sub_at::kSlotFlags + 2 * (slot - 1)) : std::int16_t{0};
  }
  void SetSlotOffset(int slot, const TVec3& v) {
    if (!IsSlot(slot)) return;
    image.SetReal(wall_dim_sub_at::kSlotOffset[slot - 1], v.x);
    image.SetReal(wall_dim_sub_at::kSlotOffset[slot - 1] + 4, v.y);
  }
  void SetSlotTurn(int slot, float v) {
    if (IsSlot(slot)) image.SetReal(wall_dim_sub_at::kSlotTurn[slot - 1], v);
  }
  void SetSlotFlags(int slot, std::int16_t v) {
    if (IsSlot(slot)) image.SetShort(wall_dim_sub_at::kSlotFlags + 2 * (slot - 1), v);
  }
};

// The two chains of a wall dimension, as its record stores them: the parts chain (openings) first,
// then the inner chain (junctions).
inline TEntityAddress& PartsChainHead(TEntityRecord& dimension) { return dimension.firstSub1; }
inline TEntityAddress& PartsChainTail(TEntityRecord& dimension) { return dimension.lastSub1; }
inline TEntityAddress& InnerChainHead(TEntityRecord& dimension) { return dimension.firstSub2; }
inline TEntityAddress& InnerChainTail(TEntityRecord& dimension) { return dimension.lastSub2; }
inline TEntityAddress PartsChainHead(const TEntityRecord& dimension) { return dimension.firstSub1; }
inline TEntityAddress PartsChainTail(const TEntityRecord& dimension) { return dimension.lastSub1; }
inline TEntityAddress InnerChainHead(const TEntityRecord& dimension) { return dimension.firstSub2; }
inline TEntityAddress InnerChainTail(const TEntityRecord& dimension) { return dimension.lastSub2; }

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
