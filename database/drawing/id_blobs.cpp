/*
 * Stores small numbered byte blocks in the drawing as string attributes and wraps the numbers in
 * use in readers and writers of fixed size. Writes go through WriteIdBlob; reads go through
 * ReadIdBlobVersion to ReadIdBlob, which looks at the attribute's raw bytes rather than its string
 * value. Both sides find a block through the attribute chain whose head and tail lie in the
 * drawing settings. Readers of a group hand over all its blobs or none, while writers of a group
 * try each one. The default fillers work in memory only, so nothing is stored until the matching
 * writer is called.
 */
#include "database/drawing/id_blobs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

std::string BlobName(int number) { return "ID@" + std::to_string(number); }

// The number is turned into the attribute's name, so blob 12 is looked up as "ID@12" from the
// drawing's attribute head.
bool FindBlob(int number, TAttributeRecord& record) {
  return FindAttribute(DrawingSettings().AttributeHead(), BlobName(number), record);
}

// The 81 bytes of a string attribute's image: the data bytes of its three value pieces.
bool ReadBlobImage(const TAttributeRecord& record, std::uint8_t (&image)[kIdBlobImageSize]) {
  // A record without a store of its own is looked up in DrawingStore(); PatchBlobLength follows
  // the same rule, so both reach the same piece.
  TRecordStore& store = record.store ? *record.store : DrawingStore();
  if (!IsRecordPiece(store, record.addr)) return false;
  const std::uint8_t* header = RecordPointer(store, record.addr, false);
  if (!header) return false;
  TEntityAddress last, next;
  return ReadBytesChain(store, GetAddress(header, 0), image, last, next, kIdBlobImageSize);
}

// Byte 0 of the image, the first data byte of the first value piece.
bool PatchBlobLength(const TAttributeRecord& record, std::uint8_t length) {
  TRecordStore& store = record.store ? *record.store : DrawingStore();
  if (!IsRecordPiece(store, record.addr)) return false;
  const std::uint8_t* header = RecordPointer(store, record.addr, false);
  if (!header) return false;
  TEntityAddress value = GetAddress(header, 0);
  if (!IsRecordPiece(store, value)) return false;
  std::uint8_t* p = RecordPointer(store, value, true);
  if (!p) return false;
  // The piece's data start at byte 4, so this changes the length byte alone and leaves the version
  // and payload behind it as they were.
  p[4] = length;
  return true;
}

bool ReadV1(int number, std::span<std::uint8_t> blob) { return ReadIdBlobVersion(number, 1, blob); }
bool WriteV1(int number, std::span<const std::uint8_t> blob) { return WriteIdBlob(number, 1, blob); }

// Writes a length byte at the offset and the characters after it, cutting longer text to the
// capacity. The field needs capacity + 1 bytes, which the caller must have room for: offset 8 with
// capacity 64 can reach byte 72. Bytes behind a shorter text are not touched.
void PutString(std::span<std::uint8_t> blob, int at, int capacity, std::string_view text) {
  const int n = std::min<int>(static_cast<int>(text.size()), capacity);
  blob[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(n);
  std::memcpy(blob.data() + at + 1, text.data(), static_cast<std::size_t>(n));
}

}  // namespace

bool ReadIdBlob(int number, std::uint8_t& version, std::span<std::uint8_t> payload) {
  TAttributeRecord record;
  if (!FindBlob(number, record) || record.typ != kAttrString) return false;
  std::uint8_t image[kIdBlobImageSize];
  if (!ReadBlobImage(record, image)) return false;
  const int length = image[0];
  // The stored length must equal the size the caller asks for, so a blob of another size counts as
  // absent, and so does an empty one. Version and payload are written only after this test, which
  // leaves both unchanged on a refusal.
  if (length < 1 || length > kIdBlobMaxLength || static_cast<std::size_t>(length) != payload.size()) return false;
  version = image[1];
  std::memcpy(payload.data(), image + 2, static_cast<std::size_t>(length));
  return true;
}

bool ReadIdBlobVersion(int number, std::uint8_t version, std::span<std::uint8_t> payload) {
  // Read aside first: a blob of another version leaves the caller's record as it was.
  if (payload.size() > static_cast<std::size_t>(kIdBlobMaxLength)) return false;
  std::uint8_t stored = 0;
  std::uint8_t buffer[kIdBlobMaxLength];
  // The span is cut to the caller's size, not the buffer's, because ReadIdBlob compares the stored
  // length with the size of the span it gets.
  if (!ReadIdBlob(number, stored, std::span<std::uint8_t>(buffer, payload.size())) || stored != version) return false;
  std::memcpy(payload.data(), buffer, payload.size());
  return true;
}

bool WriteIdBlob(int number, std::uint8_t version, std::span<const std::uint8_t> payload) {
  const int length = static_cast<int>(payload.size());
  if (length < 1 || length > kIdBlobMaxLength) {
    ReportStoreError(kBlobErrorLength);
    return false;
  }
  // The value goes through the attribute as version and payload, n + 1 characters; the length
  // byte is then set to n, as the framing has it.
  TShortString value;
  // For a payload of 2 bytes the string is written with length 3, the version and the two bytes;
  // the patch then makes the image 2, version, payload.
  value.len = static_cast<std::uint8_t>(length + 1);
  value.ch[0] = static_cast<char>(version);
  std::memcpy(value.ch + 1, payload.data(), static_cast<std::size_t>(length));
  TAttributeRecord record;
  if (FindBlob(number, record)) {
    // An attribute of this name is reused whatever its type was; ReadIdBlob accepts strings only,
    // so the type has to be set again here.
    record.typ = kAttrString;
    record.str = value;
    if (!WriteAttribute(record)) return false;
  } else {
    InitAttribute(record, kAttrString);
    record.name = TShortString(BlobName(number));
    record.str = value;
    TEntityAddress head = DrawingSettings().AttributeHead();
    TEntityAddress tail = DrawingSettings().AttributeTail();
    const bool added = AddAttribute(record, head, tail);
    // The anchors go back into the settings before the result is tested, so a change AddAttribute
    // made to them is kept even when it reports failure.
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
    if (!added) return false;
  }
  // This must come last, since it needs the address of a stored attribute. Without it the length
  // byte would stay at n + 1 and a read of n bytes would be refused.
  return PatchBlobLength(record, static_cast<std::uint8_t>(length));
}

// ---- The blobs in use --------------------------------------------------------------------------

bool ReadIdBlobs1to3(TIdBlob<72>& blob1, TIdBlob<68>& blob2, TIdBlob<44>& blob3) {
  TIdBlob<72> a;
  TIdBlob<68> b;
  TIdBlob<44> c;
  // The blobs are read into locals first, so if the third is missing the caller's first two are
  // not replaced either.
  if (!ReadV1(1, a) || !ReadV1(2, b) || !ReadV1(3, c)) return false;
  blob1 = a;
  blob2 = b;
  blob3 = c;
  return true;
}

bool WriteIdBlobs1to3(const TIdBlob<72>& blob1, const TIdBlob<68>& blob2, const TIdBlob<44>& blob3) {
  // Each result is taken on its own line because a chain of && would stop at the first failure.
  // False therefore means that at least one blob failed, and the others may have been stored.
  const bool a = WriteV1(1, blob1);
  const bool b = WriteV1(2, blob2);
  const bool c = WriteV1(3, blob3);
  return a && b && c;
}

bool ReadIdBlob20(TIdBlob<20>& blob) { return ReadV1(20, blob); }
bool WriteIdBlob20(const TIdBlob<20>& blob) { return WriteV1(20, blob); }

bool ReadIdBlobs4to8(TIdBlobs4to8& blobs) {
  TIdBlobs4to8 read;
  if (!ReadV1(4, read.blob4) || !ReadV1(5, read.blob5) || !ReadV1(6, read.blob6) || !ReadV1(8, read.blob8)) {
    return false;
  }
  blobs = read;
  return true;
}

bool WriteIdBlobs4to8(const TIdBlobs4to8& blobs) {
  const bool a = WriteV1(4, blobs.blob4);
  const bool b = WriteV1(5, blobs.blob5);
  const bool c = WriteV1(6, blobs.blob6);
  const bool d = WriteV1(8, blobs.blob8);
  return a && b && c && d;
}

void DefaultIdBlobs4to8(TIdBlobs4to8& blobs) {
  blobs = TIdBlobs4to8();
  std::uint8_t* b4 = blobs.blob4.data();
  PutI16(b4, 4, 16);
  PutI16(b4, 6, 255);
  PutI16(b4, 16, 1);
  // Both reals take the line-type factor of the entity style current at the time of the call, so
  // the defaults differ as that style changes.
  PutF32(b4, 20, CurrentEntityStyle().factor);
  PutF32(b4, 24, CurrentEntityStyle().factor);
  PutI16(b4, 30, 2);
}

bool ReadIdBlob7(TIdBlob<74>& blob) { return ReadV1(7, blob); }
bool WriteIdBlob7(const TIdBlob<74>& blob) { return WriteV1(7, blob); }

bool ReadIdBlobs9to18(TIdBlobs9to18& blobs) {
  TIdBlobs9to18 read;
  // This group is kept under version 2; a blob stored under the same number with version 1 is
  // refused, and the whole group with it.
  if (!ReadIdBlobVersion(9, 2, read.blob9) || !ReadIdBlobVersion(10, 2, read.blob10) ||
      !ReadIdBlobVersion(11, 2, read.blob11) || !ReadIdBlobVersion(18, 2, read.blob18)) {
    return false;
  }
  blobs = read;
  return true;
}

bool WriteIdBlobs9to18(const TIdBlobs9to18& blobs) {
  const bool a = WriteIdBlob(9, 2, blobs.blob9);
  const bool b = WriteIdBlob(10, 2, blobs.blob10);
  const bool c = WriteIdBlob(11, 2, blobs.blob11);
  const bool d = WriteIdBlob(18, 2, blobs.blob18);
  return a && b && c && d;
}

// The text height, slant, aspect and font come from the drawing settings at the time of the call;
// later changes there do not reach blobs already filled.
void DefaultIdBlobs9to18(TIdBlobs9to18& blobs) {
  blobs = TIdBlobs9to18();
  const TDrawingSettings& settings = DrawingSettings();
  const float height = settings.Real(settings_at::kTextHeight);
  const float slant = settings.Real(settings_at::kTextSlant);
  const float aspect = settings.Real(settings_at::kTextAspect);
  const TShortString font = settings.String(settings_at::kTextFont, kSettingsFontNameMax);

  std::uint8_t* b9 = blobs.blob9.data();
  for (int i = 0; i <= 4; ++i) b9[i] = 255;
  PutI16(b9, 74, 1);

  std::uint8_t* b10 = blobs.blob10.data();
  PutF32(b10, 0, height);
  PutF32(b10, 4, height);
  PutString(blobs.blob10, 8, 64, MessageText(Msg(5959)));

  std::uint8_t* b11 = blobs.blob11.data();
  // A metre is 1000 / 0.79375, about 1259.84 drawing units, and a twentieth of that is about
  // 62.99.
  PutF32(b11, 0, static_cast<float>(1000.0 / 0.79375 / 20.0));  // 5 cm
  PutF32(b11, 4, 0.0f);
  PutString(blobs.blob11, 8, 64, MessageText(Msg(5960)));

  std::uint8_t* b18 = blobs.blob18.data();
  b18[70] = 255;
  for (int at : {0, 4, 36}) PutF32(b18, at, slant);
  for (int at : {28, 32, 50}) PutF32(b18, at, aspect);
  PutF32(b18, 54, height);
  // The fields at 18, 28 and 50 follow these strings directly, so each string has ten bytes: one
  // for the length and nine for characters. A larger kSettingsFontNameMax would let a long name
  // run over the reals written just above.
  for (int at : {8, 18, 40}) PutString(blobs.blob18, at, kSettingsFontNameMax, font.View());
  for (int at : {58, 62, 66}) PutF32(b18, at, 1.0f);
}

bool ReadIdBlob12(std::int16_t& value) {
  TIdBlob<2> blob;
  if (!ReadV1(12, blob)) return false;
  value = GetI16(blob.data(), 0);
  return true;
}

bool WriteIdBlob12(std::int16_t value) {
  TIdBlob<2> blob;
  PutI16(blob.data(), 0, value);
  return WriteV1(12, blob);
}

bool ReadIdBlob13(TIdBlob<12>& blob) { return ReadV1(13, blob); }
bool WriteIdBlob13(const TIdBlob<12>& blob) { return WriteV1(13, blob); }
bool ReadIdBlob14(TIdBlob<26>& blob) { return ReadV1(14, blob); }
bool WriteIdBlob14(const TIdBlob<26>& blob) { return WriteV1(14, blob); }

bool ReadIdBlobs15and16(TIdBlob<62>& blob15, TIdBlob<40>& blob16) {
  TIdBlob<62> a;
  TIdBlob<40> b;
  if (!ReadV1(15, a) || !ReadV1(16, b)) return false;
  blob15 = a;
  blob16 = b;
  return true;
}

bool WriteIdBlobs15and16(const TIdBlob<62>& blob15, const TIdBlob<40>& blob16) {
  const bool a = WriteV1(15, blob15);
  const bool b = WriteV1(16, blob16);
  return a && b;
}

bool ReadIdBlob17(TIdBlob<6>& blob) { return ReadV1(17, blob); }
bool WriteIdBlob17(const TIdBlob<6>& blob) { return WriteV1(17, blob); }

// The low seven bits of the kind choose a pair of numbers, n and n + 1. Kinds 1 to 6 give 23, 25
// and so on up to 33, and others share 21: kind 3 and kind 0x83 both use 27 and 28, kind 7 uses 21
// and 22. The last pair ends at 34, just below blob 35.
int TextSettingsBlobNumber(int kind) {
  const int k = kind & 0x7F;
  return k >= 1 && k <= 6 ? 21 + 2 * k : 21;
}

bool ReadTextSettingsBlobs(int kind, TIdBlob<47>& first, TIdBlob<66>& second) {
  const int n = TextSettingsBlobNumber(kind);
  TIdBlob<47> a;
  TIdBlob<66> b;
  if (!ReadV1(n, a) || !ReadV1(n + 1, b)) return false;
  first = a;
  second = b;
  return true;
}

bool WriteTextSettingsBlobs(int kind, const TIdBlob<47>& first, const TIdBlob<66>& second) {
  const int n = TextSettingsBlobNumber(kind);
  const bool a = WriteV1(n, first);
  const bool b = WriteV1(n + 1, second);
  return a && b;
}

// Unlike the other readers, this one changes the caller's blob on failure: it fills in the
// default, with 1.0 at byte 4, and still returns false to tell that nothing was read.
bool ReadIdBlob35(TIdBlob<10>& blob) {
  if (ReadV1(35, blob)) return true;
  blob = TIdBlob<10>();
  PutF32(blob.data(), 4, 1.0f);
  return false;
}

bool WriteIdBlob35(const TIdBlob<10>& blob) { return WriteV1(35, blob); }

}  // namespace kv
