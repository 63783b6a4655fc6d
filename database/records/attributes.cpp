#include "database/records/attributes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "database/ports/annotation.h"
#include "database/ports/seams.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {

// The longest chain an attribute is written with: a visible dynamic string of 80 characters.
constexpr int kMaxAttributePieces = 6;
constexpr int kStringImage = kAttributeStringMax + 1;  // length byte and 80 positions

// A block beyond the store's end is no piece either (and is not read in to find out).
bool IsUsedPiece(TRecordStore& store, TEntityAddress at) {
  return !IsNilAddress(at) && IsValidAddress(at) && at.block < store.BlockCount && IsSlotUsed(store, at);
}

// The bytes of a piece that belongs to a record: a used slot, never a free one or a header.
const std::uint8_t* ReadPiece(TRecordStore& store, TEntityAddress at) {
  return IsUsedPiece(store, at) && at.offset != 0 ? RecordPointer(store, at, false) : nullptr;
}

// The name in an attribute's header piece as ReadAttributeIn gives it: trailing blanks dropped.
std::string_view StoredAttributeName(const std::uint8_t* header) {
  const char* field = reinterpret_cast<const char*>(header + 16);
  std::size_t n = static_cast<std::size_t>(std::min(kAttributeNameMax, kShortStringMax));
  while (n > 0 && field[n - 1] == ' ') --n;
  return {field, n};
}

int StringLength(const TShortString& text, int max) { return std::min<int>(text.len, max); }

// The value pieces of a kind (header and text piece not counted); -1 for an unknown kind.
int ValuePieces(int kind, int stringLength) {
  switch (kind) {
    case kAttrInteger:
    case kAttrReal:
    case kAttrDistance:
    case kAttrAngle:
    case kAttrAddress: return 0;
    case kAttrString: return 3;
    case kAttrPoint:
    case kAttrDatabaseLink: return 1;
    case kAttrDynamicString: return (stringLength + 1) / kPieceDataBytes + 2;
    default: return -1;
  }
}

std::string_view Cut(const TShortString& text, int max) { return text.View().substr(0, StringLength(text, max)); }

struct TAttributeImage {
  int count = 0;
  TRecordPiece pieces[kMaxAttributePieces]{};
  std::uint8_t* Piece(int n) { return pieces[n - 1].bytes; }
};

// Spreads bytes over the data bytes of consecutive pieces from piece `first`, 28 to a piece.
void SpreadBytes(TAttributeImage& image, int first, const std::uint8_t* bytes, int n) {
  for (int done = 0, piece = first; done < n; ++piece) {
    const int chunk = std::min(n - done, kPieceDataBytes);
    std::memcpy(image.Piece(piece) + 4, bytes + done, static_cast<std::size_t>(chunk));
    done += chunk;
  }
}

void EncodeAttribute(const TAttributeRecord& r, TAttributeImage& image) {
  std::uint8_t* p = image.Piece(1);
  PutAddress(p, 4, r.next);
  PutAddress(p, 8, r.prev);
  PutU8(p, 12, static_cast<unsigned>(r.typ));
  p[13] = static_cast<std::uint8_t>((p[13] & ~1u) | (r.visible ? 1u : 0u));
  if (r.visible) PutU8(p, 14, static_cast<unsigned>(r.txtcolor));
  PutU8(p, 15, r.state);
  StringToFixed(Cut(r.name, kAttributeNameMax), reinterpret_cast<char*>(p + 16), kAttributeNameMax);
  int piece = 2;
  switch (r.typ) {
    case kAttrInteger: PutI16(p, 28, r.Int); break;
    case kAttrReal: PutF32(p, 28, r.rl); break;
    case kAttrDistance: PutF32(p, 28, r.Dis); break;
    case kAttrAngle: PutF32(p, 28, r.Ang); break;
    case kAttrAddress: PutAddress(p, 28, r.Adr); break;
    case kAttrString: {
      std::uint8_t bytes[kStringImage] = {};
      const int length = StringLength(r.str, kAttributeStringMax);
      bytes[0] = static_cast<std::uint8_t>(length);
      std::memcpy(bytes + 1, r.str.ch, static_cast<std::size_t>(length));
      SpreadBytes(image, piece, bytes, kStringImage);
      piece += 3;
      break;
    }
    case kAttrPoint:
      PutPoint(image.Piece(piece++), 4, r.Pnt);
      break;
    case kAttrDatabaseLink: {
      PutU8(p, 28, r.db_type);
      PutU8(p, 29, r.art_type);
      PutU16(p, 30, 0);
      std::uint8_t* v = image.Piece(piece++);
      StringToFixed(Cut(r.db_name, kAttributeTableMax), reinterpret_cast<char*>(v + 4), kAttributeTableMax);
      StringToFixed(Cut(r.db_extension, kAttributeExtensionMax), reinterpret_cast<char*>(v + 12),
                    kAttributeExtensionMax);
      v[15] = 0;
      if (r.art_type & 1) {
        std::memset(v + 16, 0, kAttributeStoredKey);
        std::memcpy(v + 16, r.art_name.ch, static_cast<std::size_t>(StringLength(r.art_name, kAttributeStoredKey)));
      } else {
        StringToFixed(Cut(r.art_name, kAttributeStoredKey), reinterpret_cast<char*>(v + 16), kAttributeStoredKey);
      }
      break;
    }
    case kAttrDynamicString: {
      StringToFixed(Cut(r.font, kFontNameMax), reinterpret_cast<char*>(image.Piece(piece++) + 4), kFontNameMax);
      const int length = StringLength(r.str, kAttributeStringMax);
      std::uint8_t bytes[kStringImage];
      bytes[0] = static_cast<std::uint8_t>(length);
      std::memcpy(bytes + 1, r.str.ch, static_cast<std::size_t>(length));
      SpreadBytes(image, piece, bytes, length + 1);
      piece += (length + 1) / kPieceDataBytes + 1;
      break;
    }
    default: break;
  }
  if (r.visible) {
    std::uint8_t* t = image.Piece(piece);
    PutPoint(t, 4, r.positn);
    PutF32(t, 16, r.txtsize);
    PutF32(t, 20, r.txtang);
    PutF32(t, 24, r.txtslant);
    PutF32(t, 28, r.txtaspect);
  }
}

// The pieces of a stored record after its header, fetched link by link as the reader needs them.
// A piece that is not a used slot ends the reading.
class TValuePieceWalk {
 public:
  TValuePieceWalk(TRecordStore& store, TEntityAddress next) : store_(store), next_(next) {}
  // The next piece's 32 bytes copied out, or false.
  bool Next(std::uint8_t (&bytes)[kSlotSize]) {
    const std::uint8_t* p = ReadPiece(store_, next_);
    if (!p) return false;
    std::memcpy(bytes, p, kSlotSize);
    next_ = GetAddress(bytes, 0);
    return true;
  }
  // n data-byte runs of 28 into bytes.
  bool Gather(std::uint8_t* bytes, int n) {
    for (int done = 0; done < n;) {
      std::uint8_t piece[kSlotSize];
      if (!Next(piece)) return false;
      const int chunk = std::min(n - done, kPieceDataBytes);
      std::memcpy(bytes + done, piece + 4, static_cast<std::size_t>(chunk));
      done += chunk;
    }
    return true;
  }

 private:
  TRecordStore& store_;
  TEntityAddress next_;
};

bool DecodeValue(TAttributeRecord& r, const std::uint8_t* header, TValuePieceWalk& walk) {
  std::uint8_t v[kSlotSize];
  switch (r.typ) {
    case kAttrInteger: r.Int = GetI16(header, 28); return true;
    case kAttrReal: r.rl = GetF32(header, 28); return true;
    case kAttrDistance: r.Dis = GetF32(header, 28); return true;
    case kAttrAngle: r.Ang = GetF32(header, 28); return true;
    case kAttrAddress: r.Adr = GetAddress(header, 28); return true;
    case kAttrString: {
      std::uint8_t bytes[kPieceDataBytes * 3];
      if (!walk.Gather(bytes, kPieceDataBytes * 3)) return false;
      // A length beyond the field (a damaged file) is cut to the field.
      const int length = std::min<int>(bytes[0], kAttributeStringMax);
      r.str.len = static_cast<std::uint8_t>(length);
      std::memcpy(r.str.ch, bytes + 1, static_cast<std::size_t>(length));
      return true;
    }
    case kAttrPoint:
      if (!walk.Next(v)) return false;
      r.Pnt = GetPoint(v, 4);
      return true;
    case kAttrDatabaseLink:
      r.db_type = header[28];
      r.art_type = header[29];
      if (!walk.Next(v)) return false;
      r.db_name = FixedToString(reinterpret_cast<const char*>(v + 4), kAttributeTableMax);
      r.db_extension = FixedToString(reinterpret_cast<const char*>(v + 12), kAttributeExtensionMax);
      if (r.art_type & 1) {
        r.art_name = TShortString(std::string_view(reinterpret_cast<const char*>(v + 16), kAttributeStoredKey));
      } else {
        r.art_name = FixedToString(reinterpret_cast<const char*>(v + 16), kAttributeStoredKey);
      }
      return true;
    case kAttrDynamicString: {
      if (!walk.Next(v)) return false;
      r.font = FixedToString(reinterpret_cast<const char*>(v + 4), kFontNameMax);
      // The string takes as many pieces as its stored length says, so that the text piece after
      // it is found; of a length beyond the field (a damaged file) only the field's 80 are kept.
      std::uint8_t image[kShortStringMax + 1];
      if (!walk.Next(v)) return false;
      const int stored = v[4];
      const int pieces = (stored + 1) / kPieceDataBytes + 1;
      std::memcpy(image, v + 4, kPieceDataBytes);
      for (int i = 1; i < pieces; ++i) {
        if (!walk.Next(v)) return false;
        const int at = i * kPieceDataBytes;
        std::memcpy(image + at, v + 4, static_cast<std::size_t>(std::min(kPieceDataBytes, kShortStringMax + 1 - at)));
      }
      const int length = std::min(stored, kAttributeStringMax);
      r.str.len = static_cast<std::uint8_t>(length);
      std::memcpy(r.str.ch, image + 1, static_cast<std::size_t>(length));
      return true;
    }
    default: return true;
  }
}

}  // namespace

int AttributePieceCount(const TAttributeRecord& record) {
  const int value = ValuePieces(record.typ, StringLength(record.str, kAttributeStringMax));
  if (value < 0) {
    ReportStoreError(kAttrErrorBadKind);
    return 0;
  }
  return 1 + value + (record.visible ? 1 : 0);
}

bool SameAttributeName(std::string_view a, std::string_view b) {
  a = a.substr(0, std::min<std::size_t>(a.size(), kAttributeNameMax));
  b = b.substr(0, std::min<std::size_t>(b.size(), kAttributeNameMax));
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowCaseChar(a[i]) != LowCaseChar(b[i])) return false;
  }
  return true;
}

void InitAttribute(TAttributeRecord& record, std::int16_t kind) {
  record = TAttributeRecord();
  record.typ = kind;
  SetNilAddress(record.addr);
  SetNilAddress(record.next);
  SetNilAddress(record.prev);
  SetNilAddress(record.Adr);
}

bool AddAttributeIn(TAttributeRecord& record, TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  const int count = AttributePieceCount(record);
  if (count == 0) return false;
  TEntityAddress first;
  // Nothing is linked before the pieces are had, so a full store leaves the chain untouched.
  if (!AllocRecordChain(store, first, count, true)) return false;
  record.addr = first;
  record.store = &store;
  record.next = NilAddress();
  if (IsNilAddress(head)) {
    record.prev = NilAddress();
    head = first;
  } else {
    record.prev = tail;
    std::uint8_t* p = IsUsedPiece(store, tail) ? RecordPointer(store, tail, true) : nullptr;
    if (p) {
      PutAddress(p, 4, first);
    } else {
      ReportStoreError(kAttrErrorTailUnreadable);
    }
  }
  tail = first;
  return WriteAttribute(record);
}

bool AddAttribute(TAttributeRecord& record, TEntityAddress& head, TEntityAddress& tail) {
  return AddAttributeIn(record, DrawingStore(), head, tail);
}

namespace {

// The stored attribute decoded into the record's fields; whether it reads whole depends on its
// pieces alone, never on what the record held before.
bool DecodeAttributeOver(TAttributeRecord& record, TRecordStore& store, TEntityAddress address) {
  const std::uint8_t* p = ReadPiece(store, address);
  if (!p) return false;
  std::uint8_t header[kSlotSize];
  std::memcpy(header, p, kSlotSize);
  record.addr = address;
  record.store = &store;
  record.next = GetAddress(header, 4);
  record.prev = GetAddress(header, 8);
  record.typ = header[12];
  record.visible = header[13] & 1;
  if (record.visible) record.txtcolor = header[14];
  record.state = header[15];
  record.name = FixedToString(reinterpret_cast<const char*>(header + 16), kAttributeNameMax);
  TValuePieceWalk walk(store, GetAddress(header, 0));
  if (!DecodeValue(record, header, walk)) return false;
  // A kind this program does not know has no known place for its text piece.
  if (!record.visible || record.typ < 0 || record.typ > kMaxAttributeKind) return true;
  std::uint8_t t[kSlotSize];
  if (!walk.Next(t)) return false;
  record.positn = GetPoint(t, 4);
  record.txtsize = GetF32(t, 16);
  record.txtang = GetF32(t, 20);
  record.txtslant = GetF32(t, 24);
  record.txtaspect = GetF32(t, 28);
  return true;
}

}  // namespace

bool ReadAttributeIn(TAttributeRecord& record, TRecordStore& store, TEntityAddress address) {
  // Made anew in place: an assignment of a fresh record builds and copies 1.6 KB.
  static_assert(std::is_trivially_destructible_v<TAttributeRecord>);
  std::construct_at(&record);
  return DecodeAttributeOver(record, store, address);
}

bool ReadAttribute(TAttributeRecord& record, TEntityAddress address) {
  return ReadAttributeIn(record, DrawingStore(), address);
}

bool WriteAttribute(TAttributeRecord& record) {
  TRecordStore& store = record.store ? *record.store : DrawingStore();
  const int count = AttributePieceCount(record);
  if (count == 0 || !IsUsedPiece(store, record.addr)) return false;
  // A failed extension keeps the old pieces, and so the old value: nothing is written then.
  if (!ResizeRecordChain(store, record.addr, count)) return false;
  TAttributeImage image;
  TEntityAddress addresses[kMaxAttributePieces];
  TEntityAddress at = record.addr;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* p = ReadPiece(store, at);
    if (!p) return false;
    addresses[i] = at;
    std::memcpy(image.pieces[i].bytes, p, kSlotSize);
    at = GetAddress(p, 0);
  }
  image.count = count;
  EncodeAttribute(record, image);
  for (int i = 0; i < count; ++i) {
    std::uint8_t* p = RecordPointer(store, addresses[i], true);
    if (!p) return false;
    // The link bytes stay as the chain has them.
    std::memcpy(p + 4, image.pieces[i].bytes + 4, kPieceDataBytes);
  }
  return true;
}

TEntityAddress NextAttribute(const TAttributeRecord& record) { return record.next; }

bool FindAttributeIn(TRecordStore& store, TEntityAddress head, std::string_view name, TAttributeRecord& record) {
  const int limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (int i = 0; i < limit && !IsNilAddress(at); ++i) {
    // On the way only the header piece is looked at (name and link): entity filters ask this of
    // every candidate of a walk, and only the attribute found is worth decoding.
    const std::uint8_t* header = ReadPiece(store, at);
    // Without its header piece there is no name and no link to go on with.
    if (!header) return false;
    if (SameAttributeName(StoredAttributeName(header), name)) return ReadAttributeIn(record, store, at);
    at = GetAddress(header, 4);
  }
  return false;
}

bool HasAttributeIn(TRecordStore& store, TEntityAddress head, std::string_view name) {
  // An entity filter asks this of every candidate of a walk: the attribute found is decoded over
  // a kept record that nobody reads, only to tell a damaged one as FindAttributeIn does.
  static TAttributeRecord scratch;
  const int limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (int i = 0; i < limit && !IsNilAddress(at); ++i) {
    const std::uint8_t* header = ReadPiece(store, at);
    if (!header) return false;
    if (SameAttributeName(StoredAttributeName(header), name)) return DecodeAttributeOver(scratch, store, at);
    at = GetAddress(header, 4);
  }
  return false;
}

bool FindAttribute(TEntityAddress head, std::string_view name, TAttributeRecord& record) {
  return FindAttributeIn(DrawingStore(), head, name, record);
}

void DeleteAttribute(TAttributeRecord& record, TEntityAddress& head, TEntityAddress& tail) {
  TRecordStore& store = record.store ? *record.store : DrawingStore();
  if (IsNilAddress(record.addr)) return;
  FreeRecordChain(store, record.addr);
  // A neighbour's link is mended only in a piece that is still in use: a damaged chain that names
  // a freed piece (the record itself, in a cycle) gets nothing written into it.
  if (!IsNilAddress(record.prev)) {
    if (IsUsedPiece(store, record.prev)) PutAddress(RecordPointer(store, record.prev, true), 4, record.next);
  } else if (SameAddress(head, record.addr)) {
    head = record.next;
  } else {
    ReportStoreError(kAttrErrorHeadMismatch);
  }
  if (!IsNilAddress(record.next)) {
    if (IsUsedPiece(store, record.next)) PutAddress(RecordPointer(store, record.next, true), 8, record.prev);
  } else if (SameAddress(tail, record.addr)) {
    tail = record.prev;
  } else {
    ReportStoreError(kAttrErrorTailMismatch);
  }
  SetNilAddress(record.addr);
}

void FreeAttributeChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail) {
  const int limit = StoreWalkLimit(store);
  for (int i = 0; i < limit && !IsNilAddress(head); ++i) {
    TAttributeRecord record;
    ReadAttributeIn(record, store, head);
    if (IsNilAddress(record.addr)) break;
    // Deleted from the front, the record has no predecessor, whatever a damaged link says: no
    // other piece is written through it.
    SetNilAddress(record.prev);
    head = record.addr;
    DeleteAttribute(record, head, tail);
  }
  SetNilAddress(head);
  SetNilAddress(tail);
}

bool CopyAttributeChainIn(TEntityAddress sourceHead, TRecordStore& sourceStore, TRecordStore& targetStore,
                          TEntityAddress& targetHead, TEntityAddress& targetTail) {
  // Counted before anything is added, so that copying a chain onto itself ends too.
  const int limit = StoreWalkLimit(sourceStore);
  TEntityAddress at = sourceHead;
  for (int i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord record;
    if (!ReadAttributeIn(record, sourceStore, at)) return false;
    at = record.next;
    if (!AddAttributeIn(record, targetStore, targetHead, targetTail)) return false;
  }
  // A chain still going on at the bound runs round a cycle: not all of it could be copied.
  return IsNilAddress(at);
}

bool CopyAttributeChain(TEntityAddress sourceHead, TEntityAddress& targetHead, TEntityAddress& targetTail) {
  return CopyAttributeChainIn(sourceHead, DrawingStore(), DrawingStore(), targetHead, targetTail);
}

void StripFieldMarkup(TShortString& text) {
  std::int16_t s = PosFrom("{dis:", text, 1);
  if (s == 0) s = PosFrom("{area:", text, 1);
  if (s == 0) return;
  const std::int16_t b = PosFrom("|", text, 1);
  const std::int16_t e = PosFrom("}", text, 1);
  if (s >= b || e == 0) return;
  std::string rest = text.Str();
  rest.erase(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(b - s + 1));
  const std::size_t close = rest.find('}');
  if (close != std::string::npos) rest.erase(close, 1);
  text = TShortString(rest);
}

void FormatAttributeValue(const TAttributeRecord& record, TShortString& text) {
  text = TShortString();
  switch (record.typ) {
    case kAttrInteger: text = SmallIntToText(record.Int); break;
    case kAttrReal: text = FloatToText(record.rl); break;
    case kAttrString: text = record.str; break;
    case kAttrDistance: ValueTextPort().FormatCurrentLength(text, record.Dis); break;
    case kAttrAngle: ValueTextPort().FormatAngle(record.Ang, true, false, text); break;
    case kAttrPoint: {
      TShortString x, y, z;
      ValueTextPort().FormatCurrentLength(x, record.Pnt.x);
      ValueTextPort().FormatCurrentLength(y, record.Pnt.y);
      ValueTextPort().FormatCurrentLength(z, record.Pnt.z);
      AppendStringMax(text, kShortStringMax, "(");
      AppendStringMax(text, kShortStringMax, x);
      AppendStringMax(text, kShortStringMax, ", ");
      AppendStringMax(text, kShortStringMax, y);
      AppendStringMax(text, kShortStringMax, ", ");
      AppendStringMax(text, kShortStringMax, z);
      AppendStringMax(text, kShortStringMax, ")");
      break;
    }
    case kAttrAddress:
      text = SmallIntToText(record.Adr.block);
      AppendStringMax(text, kShortStringMax, ":");
      AppendStringMax(text, kShortStringMax, SmallIntToText(record.Adr.offset));
      break;
    case kAttrDatabaseLink:
      text = record.db_name;
      AppendStringMax(text, kShortStringMax, ".");
      AppendStringMax(text, kShortStringMax, record.db_extension);
      AppendStringMax(text, kShortStringMax, ":");
      AppendStringMax(text, kShortStringMax, record.art_name);
      break;
    case kAttrDynamicString: {
      text = record.str;
      // Computed text fields carry the marker of message 4681 in their names.
      const std::string marker = MessageText(Msg(4681));
      if (!marker.empty() && PosFrom(marker, record.name, 1) > 0) StripFieldMarkup(text);
      break;
    }
    default: break;
  }
}

bool AttributeToText(const TAttributeRecord& record, TEntityRecord& text) {
  if (!record.visible) return false;
  InitEntityRecord(text, TEntityType::chars);
  text.width = 1;
  text.color = record.txtcolor;
  text.start = record.positn;
  text.txtsiz = record.txtsize;
  text.ang = record.txtang;
  text.slant = record.txtslant;
  text.aspect = record.txtaspect;
  text.base = record.positn.z;
  text.hite = record.positn.z;
  if (record.typ == kAttrDynamicString) {
    text.font = record.font;
    text.fontNum = VectorFontPort().FindVectorFont(text.font);
  } else {
    text.font = TShortString();
    text.fontNum = 0;
  }
  FormatAttributeValue(record, text.txt);
  text.len = VectorTextLength(text.txt, text.fontNum);
  return true;
}

}  // namespace kv
