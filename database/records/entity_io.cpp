/*
 * Moves entity records between memory and their chains of pieces on a record store. Reading lets
 * the decoder pull pieces through a source that copies each one out; writing gathers the chain's
 * present pieces into an image, encodes over it and then scatters it back. Because the encoding
 * happens in the image, a broken link is met before the store is changed. A pointer into the store
 * may go stale when another piece is resolved, so what is needed from one piece is taken before
 * the next is asked for. Whole and header writes also tell the watch held in the context.
 */
#include "database/records/entity_io.h"

#include <cstring>

#include "database/ports/annotation.h"
#include "database/ports/seams.h"
#include "database/records/entity_layout.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

// A mask, not a bit number: bit 1 of the flags word, beside the group end in bit 0.
constexpr std::uint16_t kFlagMark = 2;
constexpr int kFlagsAt = 30;
constexpr int kTypeAt = 12;  // of piece 1, as the header decoder reads it

// The pieces of a stored chain, fetched link by link as a decoder asks for them. A piece must be
// a used slot; the first one that is not ends the walk, and so does the longest chain an entity
// can have, whatever the links say.
class TChainSource final : public TPieceSource {
 public:
  TChainSource(TRecordStore& store, TEntityAddress first) : store_(store), next_(first) {}

  // n counts from 1. Pieces already fetched are served from their copies, so asking again costs
  // nothing, and asking for piece 3 first fetches 1 and 2 on the way.
  const std::uint8_t* Piece(int n) override {
    if (n < 1 || n > kMaxEntityPieces) return nullptr;
    while (count_ < n) {
      if (IsNilAddress(next_)) return nullptr;
      const std::uint8_t* p = UsedRecordPointer(store_, next_);
      // Neither next_ nor count_ has moved yet, so a later request stops at the same link again.
      if (!p) return nullptr;
      std::uint8_t* piece = pieces_[count_].bytes;
      // Copied out because resolving the next link may put this page out, while pointers handed to
      // the decoder must hold as long as the source lives.
      std::memcpy(piece, p, kSlotSize);
      // Bytes 0 to 3 of a piece link to the next piece of the same entity.
      next_ = GetAddress(piece, 0);
      ++count_;
    }
    return pieces_[n - 1].bytes;
  }

 private:
  TRecordStore& store_;
  TEntityAddress next_;
  int count_ = 0;
  // Filled piece by piece before it is read: not cleared first, as every entity read would pay
  // for all 22 pieces a record can have.
  TRecordPiece pieces_[kMaxEntityPieces];
};

// Copies count pieces of the chain from first into the image, with their addresses; each is
// resolved for writing, so a broken link is reported as the writer meets it.
bool GatherForWriting(TRecordStore& store, TEntityAddress first, int count, TEntityImage& image,
                      TEntityAddress (&addresses)[kMaxEntityPieces]) {
  TEntityAddress at = first;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* p = RecordPointer(store, at, true);
    if (!p) return false;
    addresses[i] = at;
    // The old bytes go into the image so that whatever the encoder leaves alone, such as the links
    // and the other flag bits, is written back as it was.
    std::memcpy(image.pieces[i].bytes, p, kSlotSize);
    at = GetAddress(p, 0);
  }
  image.count = count;
  return true;
}

// Goes back to the addresses the gather noted instead of following the links again. Each piece is
// resolved anew, as the gather's pointers may be stale by now.
bool ScatterWritten(TRecordStore& store, const TEntityImage& image, const TEntityAddress (&addresses)[kMaxEntityPieces]) {
  for (int i = 0; i < image.count; ++i) {
    std::uint8_t* p = RecordPointer(store, addresses[i], true);
    if (!p) return false;
    std::memcpy(p, image.pieces[i].bytes, kSlotSize);
  }
  return true;
}

void LookUpFont(TEntityRecord& record) {
  // The number must come first, since the length is measured in that font.
  record.fontNum = VectorFontPort().FindVectorFont(record.font);
  record.len = VectorTextLength(record.txt, record.fontNum);
}

// A piece that cannot be resolved reads as no flags set, so a flag test on it answers false.
std::uint16_t GetStoredFlags(TRecordStore& store, TEntityAddress address) {
  const std::uint8_t* p = RecordPointer(store, address, false);
  return p ? GetU16(p, kFlagsAt) : 0;
}

// Changes one bit of the word and keeps the rest: clearing the mark (2) in 0x0007 leaves 0x0005.
void SetStoredFlag(TRecordStore& store, TEntityAddress address, std::uint16_t flag, bool on) {
  std::uint8_t* p = RecordPointer(store, address, true);
  if (!p) return;
  const std::uint16_t flags = GetU16(p, kFlagsAt);
  PutU16(p, kFlagsAt, on ? (flags | flag) : (flags & ~flag));
}

// at is a byte offset in piece 1: 0 for the entity's second piece, 4 for the next entity, 8 for
// the previous one.
TEntityAddress GetPiece1Address(TRecordStore& store, TEntityAddress address, int at) {
  const std::uint8_t* p = RecordPointer(store, address, false);
  return p ? GetAddress(p, at) : TEntityAddress{};
}

void SetPiece1Address(TRecordStore& store, TEntityAddress address, int at, TEntityAddress value) {
  if (std::uint8_t* p = RecordPointer(store, address, true)) PutAddress(p, at, value);
}

}  // namespace

int TEntityPieceCount(const TEntityRecord& record) {
  const int count = EntityPieceCount(record);
  if (count > 0) return count;
  ReportStoreError(kEntityErrorNoLayoutCount);
  // Enough for the two header pieces, which are all that WriteEntityRecord writes for such a type.
  return 2;
}

bool ReadEntityFrom(TEntityRecord& record, TEntityAddress address, TRecordStore& store) {
  record.addr = address;
  record.store = &store;
  TChainSource source(store, address);
  if (!DecodeEntity(record, source)) return false;
  // Widths may have changed since the text was written: 30 characters written at 10 units each and
  // read at 2 give 60, not 300.
  if (record.type == TEntityType::chars) LookUpFont(record);
  return true;
}

int StoredEntityType(TRecordStore& store, TEntityAddress address) {
  if (IsNilAddress(address)) return 0;
  const std::uint8_t* p = UsedRecordPointer(store, address);
  // 0 cannot be mistaken for a type, as the codes start at 1.
  if (!p) return 0;
  return GetU8(p, kTypeAt);
}

// type may already be set when the answer is false, because the second piece is checked after it.
bool ReadStoredHeaderType(TEntityAddress address, int& type) {
  TRecordStore& store = DrawingStore();
  if (IsNilAddress(address) || !IsSlotUsed(store, address)) return false;
  const std::uint8_t* p = RecordPointer(store, address, false);
  if (!p) return false;
  // Taken before the second piece is resolved, which may put the first one's page out.
  type = GetU8(p, kTypeAt);
  const TEntityAddress second = GetAddress(p, 0);
  return IsValidAddress(second) && RecordPointer(store, second, false) != nullptr;
}

bool ReadStoredHeaderTypeAndNext(TEntityAddress address, int& type, TEntityAddress& next) {
  TRecordStore& store = DrawingStore();
  // Nil, an invalid address and a free slot give no pointer, as ReadStoredHeaderType's checks.
  const std::uint8_t* p = UsedRecordPointer(store, address);
  if (!p) return false;
  // Taken before the second piece is resolved, which may put the first one's page out.
  type = GetU8(p, kTypeAt);
  // Offset 4 leads to the next entity, offset 0 to the next piece of this one; the two chains must
  // not be mixed up.
  next = GetAddress(p, 4);
  const TEntityAddress second = GetAddress(p, 0);
  return IsValidAddress(second) && RecordPointer(store, second, false) != nullptr;
}

bool ReadEntityHeader(TEntityRecord& record, TEntityAddress address) {
  TRecordStore& store = DrawingStore();
  if (IsNilAddress(address) || !IsSlotUsed(store, address)) return false;
  const std::uint8_t* p = RecordPointer(store, address, false);
  if (!p) return false;
  record.addr = address;
  record.store = &store;
  DecodeHeaderPiece1(record, p);
  // Read before p is pointed at the second piece. If that piece fails, the fields of the first
  // stay in the record.
  const TEntityAddress second = GetAddress(p, 0);
  if (!IsValidAddress(second)) return false;
  if (!(p = RecordPointer(store, second, false))) return false;
  DecodeHeaderPiece2(record, p);
  return true;
}

bool ReadEntityLinks(TEntityRecord& record, bool links, bool layer, bool ss) {
  if (!record.store || !IsValidAddress(record.addr)) return false;
  TRecordStore& store = *record.store;
  const std::uint8_t* p = RecordPointer(store, record.addr, false);
  if (!p) return false;
  if (links) {
    record.next = GetAddress(p, 4);
    record.prev = GetAddress(p, 8);
  }
  // next and prev both lie in piece 1, so a caller that wants only those never has piece 2
  // resolved.
  if (!layer && !ss) return true;
  const TEntityAddress second = GetAddress(p, 0);
  if (!IsValidAddress(second)) return false;
  if (!(p = RecordPointer(store, second, false))) return false;
  if (layer) record.layer = GetAddress(p, 4);
  if (ss) record.ss = GetU16(p, 16);
  return true;
}

bool WriteEntityHeaderPieces(const TEntityRecord& record, TEntityAddress& third) {
  if (!record.store) return false;
  // Told before the write is tried, so a watch can also hold addresses whose write then failed.
  NoteEntityWritten(record.addr);
  TEntityImage image;
  TEntityAddress addresses[kMaxEntityPieces];
  if (!GatherForWriting(*record.store, record.addr, 2, image, addresses)) return false;
  EncodeHeaderPiece1(record, image.Piece(1));
  EncodeHeaderPiece2(record, image.Piece(2));
  if (!ScatterWritten(*record.store, image, addresses)) return false;
  // The image still carries the link gathered from the store, so no piece has to be resolved
  // again.
  third = GetAddress(image.Piece(2), 0);
  return true;
}

bool WriteEntityRecord(TEntityRecord& record, TExtentsBox* box, TEntityAddress symbolSearchStart) {
  if (!record.store) return false;
  TRecordStore& store = *record.store;
  NoteEntityWritten(record.addr);
  if (!HasStoredLayout(record.type)) {
    TEntityAddress third;
    // This notes the address a second time, so a watch holds it twice for such a type.
    WriteEntityHeaderPieces(record, third);
    ReportStoreError(kEntityErrorNoLayoutWrite);
    return false;
  }
  // This step and the lookups below change the caller's record before it is encoded, so afterwards
  // it agrees with what was stored.
  PrepareEntityForWrite(record);
  if (record.type == TEntityType::chars) LookUpFont(record);
  if (record.type == TEntityType::symbol) {
    record.defAddr = SymbolDefPort().FindSymbolDefByLongName(store, symbolSearchStart, record.symname);
  }
  TEntityImage image;
  TEntityAddress addresses[kMaxEntityPieces];
  if (!GatherForWriting(store, record.addr, EncodedPieceCount(record), image, addresses)) return false;
  // Only the image has changed so far; a failure here leaves the store as it was.
  if (!EncodeEntity(record, image)) return false;
  if (!ScatterWritten(store, image, addresses)) return false;
  if (box) ExtentsPort().ExtendExtents(record, *box, false);
  return true;
}

TEntityAddress GetStoredNext(TRecordStore& store, TEntityAddress address) { return GetPiece1Address(store, address, 4); }
TEntityAddress GetStoredPrev(TRecordStore& store, TEntityAddress address) { return GetPiece1Address(store, address, 8); }
void SetStoredNext(TRecordStore& store, TEntityAddress address, TEntityAddress value) {
  SetPiece1Address(store, address, 4, value);
}
void SetStoredPrev(TRecordStore& store, TEntityAddress address, TEntityAddress value) {
  SetPiece1Address(store, address, 8, value);
}

TEntityAddress GetStoredLayer(TRecordStore& store, TEntityAddress address) {
  if (IsNilAddress(address) || !IsSlotUsed(store, address)) return TEntityAddress{};
  const TEntityAddress second = GetPiece1Address(store, address, 0);
  // Both pieces are tested for use before they are resolved, so a free slot gives nil without a
  // reported error.
  if (IsNilAddress(second) || !IsSlotUsed(store, second)) return TEntityAddress{};
  const std::uint8_t* p = RecordPointer(store, second, false);
  return p ? GetAddress(p, 4) : TEntityAddress{};
}

void SetStoredLayer(TRecordStore& store, TEntityAddress address, TEntityAddress value) {
  // The layer is kept in piece 2, which is reached through the link of piece 1.
  const TEntityAddress second = GetPiece1Address(store, address, 0);
  if (std::uint8_t* p = RecordPointer(store, second, true)) PutAddress(p, 4, value);
}

bool IsStoredGroupEnd(TRecordStore& store, TEntityAddress address) {
  return (GetStoredFlags(store, address) & kEntityFlagGroupEnd) != 0;
}

void SetStoredGroupEnd(TRecordStore& store, TEntityAddress address, bool on) {
  if (IsNilAddress(address)) return;
  SetStoredFlag(store, address, kEntityFlagGroupEnd, on);
}

bool IsStoredMarked(TRecordStore& store, TEntityAddress address) {
  return (GetStoredFlags(store, address) & kFlagMark) != 0;
}

void SetStoredMark(TRecordStore& store, TEntityAddress address, bool on) {
  SetStoredFlag(store, address, kFlagMark, on);
}

std::int16_t VectorTextLength(const TShortString& text, std::int16_t font) {
  // One width for each possible character code.
  std::int16_t widths[256];
  VectorFontPort().GetVectorFontWidths(font, widths);
  int sum = 0;
  // The cast keeps the index in 0 to 255: where char is signed, code 200 would otherwise index
  // -56.
  for (int i = 0; i < text.len; ++i) sum += widths[static_cast<std::uint8_t>(text.ch[i])];
  // A 16-bit sum, as the length was always kept.
  return static_cast<std::int16_t>(sum);
}

// ---- Watching edits ----------------------------------------------------------------------------

namespace {

// The watch is borrowed, not owned; whoever sets it must keep it alive until it is replaced.
struct TWriteWatchState {
  TEntityWriteWatch* watch = nullptr;
};

TWriteWatchState& WriteWatchState() { return Ctx().State<TWriteWatchState>(); }

}  // namespace

// Handing back the earlier watch lets uses nest: the inner one passes the result in again when it
// ends.
TEntityWriteWatch* SetEntityWriteWatch(TEntityWriteWatch* watch) {
  TEntityWriteWatch* before = WriteWatchState().watch;
  WriteWatchState().watch = watch;
  return before;
}

void NoteEntityWritten(TEntityAddress address) {
  // Duplicates are kept, so two writes of one entity give two entries.
  if (TEntityWriteWatch* watch = WriteWatchState().watch) watch->written.push_back(address);
}

void NoteWallsRelinked() {
  if (TEntityWriteWatch* watch = WriteWatchState().watch) watch->wallsRelinked = true;
}

}  // namespace kv
