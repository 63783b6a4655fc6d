#pragma once
// Attributes: named values hung on an entity, a layer, a symbol definition or the drawing. Each
// owner holds the head and tail of a doubly linked chain of them; every attribute is a record of
// its own in the store, a chain of 32-byte pieces whose number follows the value's kind and
// whether the value is shown as text.
//
// Stored layout (bytes 0-3 of every piece link to the next piece):
//   piece 1   4-7 next attribute, 8-11 previous attribute, 12 kind, 13 bit 0 visible, 14 text
//             colour (written only while visible), 15 state, 16-27 name (12 characters,
//             blank-padded), 28-31 the value of kinds 0 (i16), 1, 3, 4, 6 (4 bytes) and 7
//             (28 db_type, 29 art_type, 30-31 zero)
//   kind 2    three pieces holding the string's 81-byte image (length and 80 positions)
//   kind 5    one piece: x, y, z at 4-15
//   kind 7    one piece: 4-11 table, 12-14 extension, 15 zero, 16-31 the key (16 raw bytes when
//             bit 0 of art_type is set, else its first 16 characters blank-padded)
//   kind 8    a piece with the font name at 4-11, then the string image, 28 bytes to a piece
//   visible   a last piece: 4-15 position, 16-19 size, 20-23 angle, 24-27 slant, 28-31 aspect
//
// Attributes live in the owner's store; the functions without "In" work on DrawingStore. Every
// chain walk is bounded by the store's slot count, so a link cycle in a damaged file ends it.
#include <cstdint>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;

inline constexpr int kAttributeNameMax = 12;
inline constexpr int kAttributeStringMax = 80;  // kinds 2 and 8
inline constexpr int kAttributeTableMax = 8;    // db_name
inline constexpr int kAttributeExtensionMax = 3;  // db_extension
inline constexpr int kAttributeKeyMax = 80;     // art_name; 16 of it are stored
inline constexpr int kAttributeStoredKey = 16;

enum TAttributeKind : std::int16_t {
  kAttrInteger = 0,
  kAttrReal = 1,
  kAttrString = 2,
  kAttrDistance = 3,
  kAttrAngle = 4,
  kAttrPoint = 5,
  kAttrAddress = 6,
  kAttrDatabaseLink = 7,
  kAttrDynamicString = 8,
};
inline constexpr int kMaxAttributeKind = 8;

// Internal store errors of the attribute chains.
inline constexpr std::int16_t kAttrErrorTailUnreadable = 39;  // appending
inline constexpr std::int16_t kAttrErrorBadKind = 40;         // counting pieces
inline constexpr std::int16_t kAttrErrorHeadMismatch = 42;    // unlinking the first record
inline constexpr std::int16_t kAttrErrorTailMismatch = 43;    // unlinking the last record

// The in-memory form, copied by value. Each kind uses only its own value fields.
struct TAttributeRecord {
  std::int16_t typ = 0;  // kind 0..8
  TEntityAddress addr;   // first piece; nil before it is stored
  TRecordStore* store = nullptr;
  TEntityAddress next, prev;  // neighbours in the owner's chain
  TShortString name;          // at most kAttributeNameMax characters
  std::uint8_t visible = 0;   // non-zero: the value is shown as text at positn
  std::uint8_t state = 0;     // kept for the owner, not interpreted here
  TVec3 positn{};
  std::int16_t txtcolor = 0;  // stored as one byte
  float txtsize = 0, txtang = 0, txtslant = 0, txtaspect = 0;

  // --- values by kind ---
  std::int16_t Int = 0;  // 0 (its given name, int, is a keyword here)
  float rl = 0;          // 1
  TShortString str;      // 2, 8: at most kAttributeStringMax characters
  float Dis = 0;         // 3, drawing units
  float Ang = 0;         // 4, radians
  TVec3 Pnt{};           // 5
  TEntityAddress Adr;    // 6
  TShortString db_name;       // 7: at most 8 characters
  TShortString db_extension;  // 7: at most 3 characters
  std::uint8_t db_type = 0;   // 7
  std::uint8_t art_type = 0;  // 7: bit 0 = art_name is 16 raw bytes
  TShortString art_name;      // 7: at most 80 characters, 16 of them stored
  TShortString font;          // 8: vector font name, at most 8 characters
};

// Pieces the record takes: 1 for kinds 0, 1, 3, 4, 6; 4 for kind 2; 2 for kinds 5 and 7;
// (length + 1) div 28 + 3 for kind 8 (the length cut to 80); one more when visible. Another kind
// reports error 40 and counts 0.
int AttributePieceCount(const TAttributeRecord& record);

// Both cut to 12 characters, ASCII letters without case, every other character exactly.
bool SameAttributeName(std::string_view a, std::string_view b);

void InitAttribute(TAttributeRecord& record, std::int16_t kind);

// Allocates the record's pieces, appends it at the tail of the chain and writes it. False, with
// nothing linked and nothing left allocated, when the store has no room or the kind is unknown.
bool AddAttributeIn(TAttributeRecord& record, TRecordStore& store, TEntityAddress& head, TEntityAddress& tail);
bool AddAttribute(TAttributeRecord& record, TEntityAddress& head, TEntityAddress& tail);

// False for a nil or invalid address or one that is not a used slot, with a zero record. A record
// whose value pieces cannot all be had is false too, but keeps what was read (its name and links
// among it). A stored string longer than its field is cut to the field; the rest of the record is
// read as usual, so a walk along the chain goes on.
bool ReadAttributeIn(TAttributeRecord& record, TRecordStore& store, TEntityAddress address);
bool ReadAttribute(TAttributeRecord& record, TEntityAddress address);

// Sizes the record's chain to its piece count and writes every piece, the record's links among
// them (a record read before its chain changed is read again before it is written). False when
// the chain cannot have that size (a full store: the chain and its old value stay as they were)
// or a piece of it cannot be reached; nothing is ever written past the chain's own pieces.
bool WriteAttribute(TAttributeRecord& record);

TEntityAddress NextAttribute(const TAttributeRecord& record);

// The first attribute of the chain whose name matches (SameAttributeName).
bool FindAttributeIn(TRecordStore& store, TEntityAddress head, std::string_view name, TAttributeRecord& record);
// FindAttributeIn's answer without its record.
bool HasAttributeIn(TRecordStore& store, TEntityAddress head, std::string_view name);
bool FindAttribute(TEntityAddress head, std::string_view name, TAttributeRecord& record);

// Frees the record's pieces and joins its neighbours (reports 42 or 43 when an end of the chain
// does not name the record; that end is then left as it is). The record's own address is nil after.
void DeleteAttribute(TAttributeRecord& record, TEntityAddress& head, TEntityAddress& tail);
// Deletes every attribute of the chain, head first; head and tail are nil after.
void FreeAttributeChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail);

// Appends a copy of every attribute of the source chain, in order, to the target chain; false at
// the first one that cannot be read or added (those before it stay), and false for a source chain
// that runs round a cycle.
bool CopyAttributeChainIn(TEntityAddress sourceHead, TRecordStore& sourceStore, TRecordStore& targetStore,
                          TEntityAddress& targetHead, TEntityAddress& targetTail);
bool CopyAttributeChain(TEntityAddress sourceHead, TEntityAddress& targetHead, TEntityAddress& targetTail);

// The value as text: lengths and points in the drawing's unit system and angles in its angle unit
// (TValueTextPort).
void FormatAttributeValue(const TAttributeRecord& record, TShortString& text);
// Removes the markup of the first computed field: "{dis:" or "{area:", a definition, "|", the shown
// text and "}" leave the shown text alone.
void StripFieldMarkup(TShortString& text);
// For a visible attribute, a text entity that shows its value (true); nothing for a hidden one.
bool AttributeToText(const TAttributeRecord& record, TEntityRecord& text);

}  // namespace kv
