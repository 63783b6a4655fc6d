#pragma once
// Symbol definitions: a named group of entities defined once and placed many times. Each
// definition is a record of six pieces in its store; its members are entities on no layer, linked
// by their own next and prev from the definition's first to its last; every placement is a symbol
// insert (type 11) that carries the definition's name and address. The definitions of a store
// form a doubly linked list. The drawing keeps the head, tail and count of its list in the symbol
// globals (SymbolGlobals(), drawing_header.h), which the header block stores at byte 2784 of block
// 0; another store (a reference drawing, a symbol file) has them in its own block 0.
//
// Stored layout (bytes 0-3 of every piece link to the next piece):
//   1    4-7 next, 8-11 prev, 12-15 first, 16-19 last, 20-23 attrHead, 24-27 attrTail,
//        28-29 refFlag (written 0 or 1; reading takes bit 0 of byte 28), 30-31 num
//   2    4-7 cnt, 8-11 serialno
//   3    4-15 min, 16-27 max, 28 and 29 written as 1 and never read
//   4-6  the 64-byte name field (length byte, 63 characters, zeros after them): field bytes 0-27
//        at 4-31 of piece 4, 28-55 at 4-31 of piece 5, 56-63 at 4-11 of piece 6
// Bytes not listed are kept as they are.
//
// Names: a definition's name holds at most 63 characters. A longer name is kept in full (up to
// 240 characters) in the kind-2 attributes "longname1" to "longname3" of the definition, and its
// short form in the name: its relative symbol path cut to 54 characters, "~" and the CRC-32 of the
// name in eight hexadecimal digits, so that two long names never share a short form. A name with
// "~" makes the lookups by long name look at those attributes, which also serves the short forms
// of older drawings.
//
// Every walk of a list or chain is bounded by the store's slot count, so a link cycle in a damaged
// file ends it. Counting, marks and the walks into nested inserts are in symbol_walks.h.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

inline constexpr int kSymbolDefPieces = 6;
inline constexpr int kSymbolLongNameMax = 240;  // characters kept in the long-name attributes
inline constexpr int kSymbolLongNamePart = 80;  // characters in each of them
inline constexpr int kSymbolShortPrefix = 54;   // characters of the relative path in a short form

// Internal error numbers of the symbol definitions.
inline constexpr std::int16_t kSymbolErrorRead = 38;        // ReadSymbolDefOrFail
inline constexpr std::int16_t kSymbolErrorNotHead = 44;     // DeleteSymbolDef: prev nil, not the head
inline constexpr std::int16_t kSymbolErrorNotTail = 45;     // DeleteSymbolDef: next nil, not the tail
inline constexpr std::int16_t kSymbolErrorReadIn = 47;      // ReadSymbolDefInOrFail

struct TSymbolDefRecord {
  TShortString name;  // at most kSymbolNameMax characters
  TEntityAddress first, last;  // the member chain
  TEntityAddress attrHead, attrTail;
  TVec3 min{}, max{};  // extents of the members
  TEntityAddress next, prev;  // the definition list
  TEntityAddress addr;
  TRecordStore* store = nullptr;
  std::int16_t num = 0;  // inserts that use it, as CountSymbolReferences last found
  bool refFlag = false;  // used mark
  std::int32_t cnt = 0;
  std::int32_t serialno = 0;
};

// ---- The list ------------------------------------------------------------------------------------

// The head of the drawing's list.
TEntityAddress FirstSymbolDef();
// The head of a store's list: the drawing's globals for DrawingStore, else those of the store's
// header block (nil when the store has no block).
TEntityAddress FirstSymbolDefIn(TRecordStore& store);
TEntityAddress NextSymbolDef(const TSymbolDefRecord& record);

// False at a nil address, or when one of the six pieces is not a used slot or the stored name is
// longer than 63 characters; otherwise the record with addr and store set.
bool ReadSymbolDefIn(TRecordStore& store, TSymbolDefRecord& record, TEntityAddress address);
bool ReadSymbolDef(TSymbolDefRecord& record, TEntityAddress address);
// The same, reporting internal error 47 (a given store) or 38 (the drawing store) on failure.
bool ReadSymbolDefInOrFail(TRecordStore& store, TSymbolDefRecord& record, TEntityAddress address);
bool ReadSymbolDefOrFail(TSymbolDefRecord& record, TEntityAddress address);
// Writes the six pieces into the record's store (the drawing store when it names none). False
// when a piece is not a used slot.
bool WriteSymbolDef(const TSymbolDefRecord& record);

// A new empty definition at the tail of the list: the address of its record; count + 1. False,
// with nothing allocated or linked, when no pieces can be had.
bool AddSymbolDefIn(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail, TEntityAddress& address,
                    std::int16_t& count);
// In the drawing store, on the drawing's list.
bool AddSymbolDef(TEntityAddress& address);

// Deletes the definition as it is stored at record.addr (the given record when it cannot be read):
// its attributes, its place in the list (errors 44 and 45 for a nil neighbour that is not the
// list's end), its record, and its members, each freed without touching a selection set.
void DeleteSymbolDefIn(TSymbolDefRecord& record, TEntityAddress& head, TEntityAddress& tail, std::int16_t& count);
// In the drawing's list.
void DeleteSymbolDef(TSymbolDefRecord& record);

// refFlag alone (bytes 28-29 of piece 1), as the marks are set and cleared. False when the piece
// is not a used slot.
bool SetSymbolDefMark(TRecordStore& store, TEntityAddress address, bool on);

// ---- Names and lookup ----------------------------------------------------------------------------

// Both cut to 63 characters (SameLongName: 255), ASCII letters without case, else exactly.
bool SameSymbolName(std::string_view a, std::string_view b);
bool SameLongName(std::string_view a, std::string_view b);

// The first definition from start along the list whose name matches; the whole record.
bool FindSymbolDefByName(TRecordStore& store, TEntityAddress start, std::string_view name,
                         TSymbolDefRecord& record);
// The same, also taking a definition whose name holds "~" when its long name matches.
bool FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start, std::string_view name,
                             TSymbolDefRecord& record);
// The address FindSymbolDefByName finds; nil when none.
TEntityAddress SymbolDefAddress(TRecordStore& store, TEntityAddress start, std::string_view name);

// A name of fewer than 64 characters is its own short form. A longer one gets ShortenSymbolName,
// and, when the definition has no "longname1" yet, its first 240 characters go into "longname1"
// to "longname3" (80 to each, as far as they reach) and the record is written. False when an
// attribute or the record cannot be stored.
bool MakeSymbolShortName(TSymbolDefRecord& record, std::string_view name, TShortString& shortName);
// For a name with "~" whose definition has "longname1": that attribute's text followed by those
// of "longname2" and "longname3" where present. Otherwise the name itself.
void GetSymbolLongName(const TSymbolDefRecord& record, std::string_view name, TShortString& longName);
// Fewer than 64 characters: the name. Otherwise its relative symbol path (TSymbolServicesPort)
// cut to 54 characters, "~", and the CRC-32 of the name (cut to 255, ASCII letters lower-cased,
// so that names equal without case share it) as eight capital hexadecimal digits.
void ShortenSymbolName(std::string_view name, TShortString& shortName);

}  // namespace kv
