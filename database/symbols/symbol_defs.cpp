/*
 * Stores symbol definitions as chains of six pieces, keeps them in a doubly linked list and finds
 * them by short or long name. Reading gathers the pieces into an image and decodes it; writing
 * gathers them again, lays the fields over the image and scatters it back. The functions that take
 * head, tail and count by reference work on the list of whichever store is given, while the
 * drawing's versions copy these from the symbol globals and put them back afterwards. Long names
 * live in attributes of the definition, so storing one also changes the record's attribute ends.
 */
#include "database/symbols/symbol_defs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/layers/layers.h"
#include "database/ports/symbols.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/entity_layout.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/crc32.h"

namespace kv {
namespace {

constexpr int kNameField = 1 + kSymbolNameMax;  // 64 bytes over pieces 4 to 6
// With 28 data bytes in a piece, 64 - 2 * 28 leaves 8 bytes for the last one.
constexpr int kNameInLastPiece = kNameField - 2 * kPieceDataBytes;
constexpr int kLongNameMax = 255;  // what SameLongName compares
constexpr const char* kLongNameAttributes[] = {"longname1", "longname2", "longname3"};

TRecordStore& StoreOf(const TSymbolDefRecord& record) { return record.store ? *record.store : DrawingStore(); }

// The six pieces of a definition as they are stored, and their addresses. False when a piece is
// missing or not a used slot: nothing at such an address is taken for a definition.
struct TDefImage {
  std::uint8_t piece[kSymbolDefPieces][kSlotSize];
  TEntityAddress at[kSymbolDefPieces];
};

// Follows the link in bytes 0-3 from piece to piece, copying each before the next is fetched. The
// link of the sixth piece is read but not followed. On false the image may be partly filled and
// must not be used.
bool GatherDef(TRecordStore& store, TEntityAddress address, TDefImage& image) {
  TEntityAddress at = address;
  for (int i = 0; i < kSymbolDefPieces; ++i) {
    if (IsNilAddress(at) || !IsValidAddress(at) || !IsSlotUsed(store, at)) return false;
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) return false;
    std::memcpy(image.piece[i], p, kSlotSize);
    image.at[i] = at;
    at = GetAddress(p, 0);
  }
  return true;
}

// One piece at a time: a pointer into the cache lasts only until the next block is brought in.
bool ScatterDef(TRecordStore& store, const TDefImage& image) {
  for (int i = 0; i < kSymbolDefPieces; ++i) {
    std::uint8_t* p = RecordPointer(store, image.at[i], true);
    if (!p) return false;
    // Bytes 0-3 are skipped, so writing a definition cannot alter the links that hold its pieces
    // together.
    std::memcpy(p + 4, image.piece[i] + 4, kPieceDataBytes);
  }
  return true;
}

// Lays the fields over an image that GatherDef has already filled. On an unfilled image the bytes
// not set here, and the piece addresses ScatterDef needs, would be garbage.
void EncodeDef(const TSymbolDefRecord& r, TDefImage& image) {
  std::uint8_t* p = image.piece[0];
  PutAddress(p, 4, r.next);
  PutAddress(p, 8, r.prev);
  PutAddress(p, 12, r.first);
  PutAddress(p, 16, r.last);
  PutAddress(p, 20, r.attrHead);
  PutAddress(p, 24, r.attrTail);
  PutFlag16(p, 28, r.refFlag);
  PutI16(p, 30, r.num);
  p = image.piece[1];
  PutI32(p, 4, r.cnt);
  PutI32(p, 8, r.serialno);
  p = image.piece[2];
  PutPoint(p, 4, r.min);
  PutPoint(p, 16, r.max);
  PutU8(p, 28, 1);
  PutU8(p, 29, 1);
  std::uint8_t field[kNameField];
  EncodeStoredString(r.name, kSymbolNameMax, field);
  std::memcpy(image.piece[3] + 4, field, kPieceDataBytes);
  std::memcpy(image.piece[4] + 4, field + kPieceDataBytes, kPieceDataBytes);
  std::memcpy(image.piece[5] + 4, field + 2 * kPieceDataBytes, kNameInLastPiece);
}

bool DecodeDef(const TDefImage& image, TSymbolDefRecord& r) {
  std::uint8_t field[kNameField];
  std::memcpy(field, image.piece[3] + 4, kPieceDataBytes);
  std::memcpy(field + kPieceDataBytes, image.piece[4] + 4, kPieceDataBytes);
  std::memcpy(field + 2 * kPieceDataBytes, image.piece[5] + 4, kNameInLastPiece);
  // The name is the one part that can be rejected, so it is decoded before the other fields are
  // set.
  if (!DecodeStoredString(r.name, kSymbolNameMax, field)) return false;
  const std::uint8_t* p = image.piece[0];
  r.next = GetAddress(p, 4);
  r.prev = GetAddress(p, 8);
  r.first = GetAddress(p, 12);
  r.last = GetAddress(p, 16);
  r.attrHead = GetAddress(p, 20);
  r.attrTail = GetAddress(p, 24);
  r.refFlag = GetBit0(p, 28);
  r.num = GetI16(p, 30);
  p = image.piece[1];
  r.cnt = GetI32(p, 4);
  r.serialno = GetI32(p, 8);
  p = image.piece[2];
  r.min = GetPoint(p, 4);
  r.max = GetPoint(p, 16);
  return true;
}

// A link word of a definition's first piece (4 next, 8 prev), written only into a used slot: a
// damaged list that names a freed piece gets nothing written into it.
void SetDefLink(TRecordStore& store, TEntityAddress address, int at, TEntityAddress value) {
  if (IsNilAddress(address) || !IsValidAddress(address) || !IsSlotUsed(store, address)) return;
  if (std::uint8_t* p = RecordPointer(store, address, true)) PutAddress(p, at, value);
}

// The cut comes before the lengths are compared: with n = 63, two names of 70 characters that
// agree in their first 63 are the same, while "abc" and "abcd" differ.
bool SameCut(std::string_view a, std::string_view b, std::size_t n) {
  a = a.substr(0, std::min(a.size(), n));
  b = b.substr(0, std::min(b.size(), n));
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowCaseChar(a[i]) != LowCaseChar(b[i])) return false;
  }
  return true;
}

bool HasTilde(std::string_view name) { return name.find('~') != std::string_view::npos; }

// The list from start, each definition read whole, until the test accepts one.
template <class Accept>
bool FindDef(TRecordStore& store, TEntityAddress start, TSymbolDefRecord& record, Accept accept) {
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = start;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TSymbolDefRecord candidate;
    if (!ReadSymbolDefIn(store, candidate, at)) return false;
    if (accept(candidate)) {
      record = candidate;
      return true;
    }
    at = candidate.next;
  }
  return false;
}

// The services used when no other port is set: the path is taken as it is given, only in capitals,
// so a short form made through them starts with capitals.
class TPlainSymbolServices final : public TSymbolServicesPort {
 public:
  TShortString RelativeSymbolPath(std::string_view path) override {
    TShortString relative(path);
    UpperCaseOem(relative);
    return relative;
  }
  void SelectScreenArea(int) override {}
};

TPlainSymbolServices plainSymbolServices;

}  // namespace

template <>
TSymbolServicesPort& DefaultPort<TSymbolServicesPort>() {
  return plainSymbolServices;
}

// ---- The list ------------------------------------------------------------------------------------

TEntityAddress FirstSymbolDef() { return SymbolGlobals().Head(); }

TEntityAddress FirstSymbolDefIn(TRecordStore& store) {
  // The drawing's list is read from its globals in memory; the bytes in block 0 are consulted only
  // for other stores.
  if (&store == &DrawingStore()) return FirstSymbolDef();
  std::uint8_t globals[kSymbolGlobalsSize];
  if (store.BlockCount <= 0 || !ReadStoreSymbolGlobals(store, globals)) return NilAddress();
  // The head address occupies the first four bytes of the globals.
  return GetAddress(globals, 0);
}

TEntityAddress NextSymbolDef(const TSymbolDefRecord& record) { return record.next; }

bool ReadSymbolDefIn(TRecordStore& store, TSymbolDefRecord& record, TEntityAddress address) {
  if (IsNilAddress(address)) return false;
  TDefImage image;
  if (!GatherDef(store, address, image)) return false;
  // Decoding goes into a local record, so a failed read leaves the caller's record as it was.
  TSymbolDefRecord r;
  if (!DecodeDef(image, r)) return false;
  r.addr = address;
  r.store = &store;
  record = r;
  return true;
}

bool ReadSymbolDef(TSymbolDefRecord& record, TEntityAddress address) {
  return ReadSymbolDefIn(DrawingStore(), record, address);
}

bool ReadSymbolDefInOrFail(TRecordStore& store, TSymbolDefRecord& record, TEntityAddress address) {
  if (ReadSymbolDefIn(store, record, address)) return true;
  ReportStoreError(kSymbolErrorReadIn);
  return false;
}

bool ReadSymbolDefOrFail(TSymbolDefRecord& record, TEntityAddress address) {
  if (ReadSymbolDef(record, address)) return true;
  ReportStoreError(kSymbolErrorRead);
  return false;
}

bool WriteSymbolDef(const TSymbolDefRecord& record) {
  TRecordStore& store = StoreOf(record);
  TDefImage image;
  // The pieces are gathered first for their addresses and for the bytes that no field covers. If
  // one of them is missing, nothing is written.
  if (!GatherDef(store, record.addr, image)) return false;
  EncodeDef(record, image);
  return ScatterDef(store, image);
}

// Changes only the mark's two bytes in place, so a caller needs no full record and cannot write
// back old links or counts with it.
bool SetSymbolDefMark(TRecordStore& store, TEntityAddress address, bool on) {
  if (IsNilAddress(address) || !IsValidAddress(address) || !IsSlotUsed(store, address)) return false;
  std::uint8_t* p = RecordPointer(store, address, true);
  if (!p) return false;
  PutFlag16(p, 28, on);
  return true;
}

// Allocates the pieces before touching the list, so a failed allocation leaves head, tail and
// count unchanged. In an empty list the new definition becomes both head and tail. Adding B after
// A sets A's next to B, B's prev to A, and tail to B.
bool AddSymbolDefIn(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail, TEntityAddress& address,
                    std::int16_t& count) {
  TEntityAddress first;
  if (!AllocRecordChain(store, first, kSymbolDefPieces, true)) return false;
  TSymbolDefRecord r;
  r.addr = first;
  r.store = &store;
  r.first = r.last = r.attrHead = r.attrTail = r.next = r.prev = NilAddress();
  if (IsNilAddress(head)) {
    head = first;
  } else {
    TSymbolDefRecord old;
    if (ReadSymbolDefInOrFail(store, old, tail)) {
      old.next = first;
      WriteSymbolDef(old);
      r.prev = tail;
    }
  }
  // tail may move only now: the old tail was needed above to read the previous definition and to
  // fill r.prev.
  tail = first;
  WriteSymbolDef(r);
  address = first;
  ++count;
  return true;
}

bool AddSymbolDef(TEntityAddress& address) {
  TSymbolGlobals& globals = SymbolGlobals();
  TEntityAddress head = globals.Head();
  TEntityAddress tail = globals.Tail();
  std::int16_t count = globals.Count();
  const bool added = AddSymbolDefIn(DrawingStore(), head, tail, address, count);
  // After a failed add these are still the values read above, so storing them back changes
  // nothing.
  globals.SetHead(head);
  globals.SetTail(tail);
  globals.SetCount(count);
  return added;
}

// Unlinks the definition, then frees its pieces and its members. Taking B out of A, B, C sets A's
// next to C and C's prev to A; taking out the only definition leaves head and tail nil. The caller
// must store the changed head, tail and count, as DeleteSymbolDef does for the drawing.
void DeleteSymbolDefIn(TSymbolDefRecord& record, TEntityAddress& head, TEntityAddress& tail, std::int16_t& count) {
  TRecordStore& store = StoreOf(record);
  // The stored record knows its neighbours as they are now; a copy taken before another
  // definition was added would unlink it from the wrong places.
  TSymbolDefRecord stored;
  if (ReadSymbolDefIn(store, stored, record.addr)) record = stored;
  if (!IsNilAddress(record.attrHead)) FreeAttributeChain(store, record.attrHead, record.attrTail);
  if (count > 0) --count;
  // A nil prev is valid only for the head. When the head is another definition, the error is
  // reported, head stays as it is and the deletion goes on. The tail is handled in the same way
  // below.
  if (IsNilAddress(record.prev)) {
    if (SameAddress(head, record.addr)) {
      head = record.next;
    } else {
      ReportStoreError(kSymbolErrorNotHead);
    }
  } else {
    SetDefLink(store, record.prev, 4, record.next);
  }
  if (IsNilAddress(record.next)) {
    if (SameAddress(tail, record.addr)) {
      tail = record.prev;
    } else {
      ReportStoreError(kSymbolErrorNotTail);
    }
  } else {
    SetDefLink(store, record.next, 8, record.prev);
  }
  // The stored pieces are gone after this; the member chain is still reached through record.first
  // in memory.
  FreeRecordChain(store, record.addr);
  // The members, each freed without touching a selection set: they belong to none.
  TEntityFilter filter;
  InitEntityFilter(filter);
  filter.store = &store;
  SetFilterChain(filter, record.first);
  TEntityRecord member;
  // The step to the next member runs after the current one has been freed, so it works from the
  // copy in member, not from a fresh read.
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntityFrom(member, at, store);
       at = NextFilteredEntity(member, filter)) {
    member.ss = 0;
    FreeEntity(member);
  }
  // The caller's record gives up its address and member chain, so that a later read or write
  // through it fails at the nil address instead of reaching freed pieces.
  record.addr = record.first = record.last = NilAddress();
}

void DeleteSymbolDef(TSymbolDefRecord& record) {
  TSymbolGlobals& globals = SymbolGlobals();
  TEntityAddress head = globals.Head();
  TEntityAddress tail = globals.Tail();
  std::int16_t count = globals.Count();
  // Fills in the store for the caller as well, which then holds even if the definition cannot be
  // read again.
  if (!record.store) record.store = &DrawingStore();
  DeleteSymbolDefIn(record, head, tail, count);
  globals.SetHead(head);
  globals.SetTail(tail);
  globals.SetCount(count);
}

// ---- Names and lookup ----------------------------------------------------------------------------

bool SameSymbolName(std::string_view a, std::string_view b) { return SameCut(a, b, kSymbolNameMax); }
bool SameLongName(std::string_view a, std::string_view b) { return SameCut(a, b, kLongNameMax); }

bool FindSymbolDefByName(TRecordStore& store, TEntityAddress start, std::string_view name,
                         TSymbolDefRecord& record) {
  return FindDef(store, start, record,
                 [&](const TSymbolDefRecord& candidate) { return SameSymbolName(candidate.name, name); });
}

// The short name is compared first, and attributes are read only for candidates with a tilde, so
// most of the walk costs no attribute search. A name with a tilde but no stored long name is
// compared again as it stands.
bool FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start, std::string_view name,
                             TSymbolDefRecord& record) {
  return FindDef(store, start, record, [&](const TSymbolDefRecord& candidate) {
    if (SameSymbolName(candidate.name, name)) return true;
    if (!HasTilde(candidate.name)) return false;
    TShortString longName;
    GetSymbolLongName(candidate, candidate.name, longName);
    return SameLongName(longName, name);
  });
}

TEntityAddress SymbolDefAddress(TRecordStore& store, TEntityAddress start, std::string_view name) {
  TSymbolDefRecord record;
  return FindSymbolDefByName(store, start, name, record) ? record.addr : NilAddress();
}

// shortName is set even when the result is false, which concerns only the storing. record must be
// a current copy, because the whole of it is written back, along with the new attribute ends.
bool MakeSymbolShortName(TSymbolDefRecord& record, std::string_view name, TShortString& shortName) {
  if (name.size() <= static_cast<std::size_t>(kSymbolNameMax)) {
    shortName = TShortString(name);
    return true;
  }
  ShortenSymbolName(name, shortName);
  TRecordStore& store = StoreOf(record);
  TAttributeRecord existing;
  // Long-name attributes already present are kept, and the record is not written.
  if (FindAttributeIn(store, record.attrHead, kLongNameAttributes[0], existing)) return true;
  const std::string_view kept = name.substr(0, std::min<std::size_t>(name.size(), kSymbolLongNameMax));
  bool stored = true;
  // A part is added only while its start lies within the kept text: 200 characters give parts of
  // 80, 80 and 40, and 160 give just two, since the third would start at 160.
  for (int k = 0; k < 3 && static_cast<std::size_t>(k * kSymbolLongNamePart) < kept.size(); ++k) {
    TAttributeRecord part;
    InitAttribute(part, kAttrString);
    part.name = kLongNameAttributes[k];
    part.str = TShortString(kept.substr(static_cast<std::size_t>(k * kSymbolLongNamePart), kSymbolLongNamePart));
    if (!AddAttributeIn(part, store, record.attrHead, record.attrTail)) {
      // Only the loop ends here. The record is still written below, so the parts added so far stay
      // attached to the definition, and the result is false.
      stored = false;
      break;
    }
  }
  // The chain's new ends are the record's: without them the attributes would be lost.
  return WriteSymbolDef(record) && stored;
}

// The given name is the answer until "longname1" is found. Parts are joined in the order of their
// numbers; a missing second part is passed over and the third still appended.
void GetSymbolLongName(const TSymbolDefRecord& record, std::string_view name, TShortString& longName) {
  longName = TShortString(name);
  if (!HasTilde(name)) return;
  TRecordStore& store = StoreOf(record);
  TAttributeRecord part;
  if (!FindAttributeIn(store, record.attrHead, kLongNameAttributes[0], part)) return;
  longName = part.str;
  for (int k = 1; k < 3; ++k) {
    if (FindAttributeIn(store, record.attrHead, kLongNameAttributes[k], part)) {
      AppendStringMax(longName, kShortStringMax, part.str);
    }
  }
}

void ShortenSymbolName(std::string_view name, TShortString& shortName) {
  if (name.size() <= static_cast<std::size_t>(kSymbolNameMax)) {
    shortName = TShortString(name);
    return;
  }
  TShortString full(name);
  // Lower-casing comes before the checksum so that "Door" and "DOOR" spellings of one long name
  // get the same digits.
  ChangeStringCase(full, false);
  const std::uint32_t crc = Crc32(full.ch, full.len);
  // Eight digits and the terminating zero; %08X pads a small checksum with leading zeros, so the
  // suffix has a fixed length.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(crc));
  // The prefix comes from the relative path, but the digits come from the whole name. At its
  // longest the form has 54 + 1 + 8 = 63 characters, exactly what the name field holds, so the
  // digits are never cut.
  shortName = CopyStringMax(SymbolServicesPort().RelativeSymbolPath(name), kSymbolShortPrefix);
  AppendStringMax(shortName, kSymbolNameMax, "~");
  AppendStringMax(shortName, kSymbolNameMax, digits);
}

}  // namespace kv
