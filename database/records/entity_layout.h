#pragma once
// The stored form of an entity: a chain of 32-byte pieces, two header pieces common to all types
// and then the pieces of its type. This unit turns a record into the bytes of its pieces and back,
// with no store involved: the reader and writer of entity_io.h move the pieces between the chain
// and these functions. Byte n of a piece counts from the piece's start (bytes 0-3 are the link to
// the next piece, which these functions never touch); all values are little-endian.
//
// Bytes that a layout does not give keep whatever the piece held and are ignored on reading.
// Counts and string lengths read from a piece are checked against the room in the record: a
// record that would not fit is refused, never cut or copied past its fields.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

// Bit 0 of the flags word of an entity's first piece: the entity ends a group.
inline constexpr std::uint16_t kEntityFlagGroupEnd = 1;

// The longest chain: a contour of 36 knots.
inline constexpr int kMaxEntityPieces = 22;

// Internal error numbers of the entity layouts (reported with ReportStoreError).
inline constexpr std::int16_t kEntityErrorNoLayoutCount = 13;  // piece count of a type without a layout
inline constexpr std::int16_t kEntityErrorNoLayoutWrite = 14;  // writing a type without a layout

// The pieces of one entity in chain order; piece n (from 1) is pieces[n - 1].
struct TEntityImage {
  int count = 0;
  TRecordPiece pieces[kMaxEntityPieces]{};
  std::uint8_t* Piece(int n) { return pieces[n - 1].bytes; }
  const std::uint8_t* Piece(int n) const { return pieces[n - 1].bytes; }
};

// Where a decoder gets its pieces: in chain order and only as far as it needs them, because a
// stored chain is followed link by link and a piece that is not there ends the reading. Piece n
// counts from 1; nullptr when the piece cannot be had. The bytes of a piece once had stay valid
// as long as the source lives.
class TPieceSource {
 public:
  virtual ~TPieceSource() = default;
  virtual const std::uint8_t* Piece(int n) = 0;
};

// The pieces of an image, for decoding bytes that are already in memory.
class TImageSource final : public TPieceSource {
 public:
  explicit TImageSource(const TEntityImage& image) : image_(image) {}
  const std::uint8_t* Piece(int n) override {
    return n >= 1 && n <= image_.count ? image_.Piece(n) : nullptr;
  }

 private:
  const TEntityImage& image_;
};

// True for the codes that have a stored form (1..37 without 27 and 29).
bool HasStoredLayout(TEntityType type);
// True for a stored type byte that names an entity type at all (1..37).
bool IsEntityTypeCode(int code);
// The pieces the record needs, header pieces included; 0 for a type without a stored form. Counts
// beyond the record's room count as that room.
int EntityPieceCount(const TEntityRecord& record);
// The pieces the encoder writes: all of them but a carcass element's sixth, which is allocated and
// never written.
int EncodedPieceCount(const TEntityRecord& record);

// A stored Single that is not sane (an absurd magnitude, an infinity, a NaN) becomes 0; false
// when it did.
bool SanitizeSingle(float& value);

// Pieces 1 and 2. Piece 1's flags word: bit 0 group end (last), bit 1 mark, bit 2 hatched. The
// encoder sets or clears only bit 2 and keeps every other bit; bytes 18-19 of piece 2 are kept.
// The bytes the two header pieces share with the child records that use the header layout (holes,
// sub-contours): piece 1 bytes 4-17 and 20-27 (type written as given), piece 2 bytes 4-27.
void EncodeCommonHeader1(const TEntityRecord& record, TEntityType type, std::uint8_t* piece);
void EncodeCommonHeader2(const TEntityRecord& record, std::uint8_t* piece);
void DecodeCommonHeader1(TEntityRecord& record, const std::uint8_t* piece);
void DecodeCommonHeader2(TEntityRecord& record, const std::uint8_t* piece);
void EncodeHeaderPiece1(const TEntityRecord& record, std::uint8_t* piece);
void EncodeHeaderPiece2(const TEntityRecord& record, std::uint8_t* piece);
void DecodeHeaderPiece1(TEntityRecord& record, const std::uint8_t* piece);
void DecodeHeaderPiece2(TEntityRecord& record, const std::uint8_t* piece);

// What the writer does to the record before it is stored: the values the layouts sanitise on the
// way out (the z values of lines and points, base and hite of circles and arcs, the start of
// texts), and an arc's angles normalised. The lookups of fonts and symbol definitions are the
// writer's (entity_io.h).
void PrepareEntityForWrite(TEntityRecord& record);

// The type's pieces (3 onwards) into an image of at least EncodedPieceCount pieces. False, with
// nothing written, for a type without a stored form or a count or text beyond the record's room.
bool EncodeEntityBody(const TEntityRecord& record, TEntityImage& image);
// Header and type pieces.
bool EncodeEntity(const TEntityRecord& record, TEntityImage& image);

// The type's pieces (3 onwards). False when a piece is missing, a count or string length exceeds
// its room, a text claims 256 or more characters, or the type has no stored form; the fields read
// before the failure stay in the record.
bool DecodeEntityBody(TEntityRecord& record, TPieceSource& source);
// Header and type pieces; false also for a type byte outside 1..37 (the header is still read).
bool DecodeEntity(TEntityRecord& record, TPieceSource& source);

// The two-piece matrix form, translation first: first piece bytes 4-15 m12 m13 m14, 16-27 m0 m1
// m2; second piece bytes 4-15 m4 m5 m6, 16-27 m8 m9 m10. Elements that are not sane are stored
// and read back as 0; reading sets m3 = m7 = m11 = 0 and m15 = 1.
void EncodeMatrixPieces(const TMat4& matrix, std::uint8_t* first, std::uint8_t* second);
void DecodeMatrixPieces(TMat4& matrix, const std::uint8_t* first, const std::uint8_t* second);

// A length-prefixed string in a field of 1 + capacity bytes: the length (cut to the capacity), the
// characters, zeros after them.
void EncodeStoredString(const TShortString& text, int capacity, std::uint8_t* field);
// False (text untouched) when the stored length exceeds the capacity.
bool DecodeStoredString(TShortString& text, int capacity, const std::uint8_t* field);

}  // namespace kv
