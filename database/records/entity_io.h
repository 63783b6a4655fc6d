#pragma once
// Reading and writing entity records on a record store: the record's chain of pieces is walked
// link by link and each piece goes through entity_layout.h. The writer never allocates or frees a
// piece: the caller sizes the chain to TEntityPieceCount first.
//
// A text's length in font units and its font number come from the vector fonts
// (TVectorFontPort), a symbol insert's definition address from the symbol definitions
// (TSymbolDefPort) and the extents for the writer's box from TExtentsPort.
#include <cstdint>
#include <vector>

#include "database/ports/seams.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;

// The pieces the record needs, header pieces included. A type without a stored form (27, 29, or a
// code outside 1..37) reports internal error 13 and counts 2.
int TEntityPieceCount(const TEntityRecord& record);

// Reads the whole record from the chain at address: addr and store are set first. False when the
// address or a piece the type needs is not a used slot, the stored type is outside 1..37 or has no
// stored form, or the type's part cannot be read (a count or string beyond its room, a text of 256
// or more characters); the fields read before the failure stay in the record. A text's font
// number and length are looked up afresh.
bool ReadEntityFrom(TEntityRecord& record, TEntityAddress address, TRecordStore& store);
// The type code in the first piece of the record at address, nothing decoded: 0 when the address
// is not a used slot, so that a walk looking for one type can pass over the others unread.
int StoredEntityType(TRecordStore& store, TEntityAddress address);
// The type code of the record at address in DrawingStore, with the checks ReadEntityHeader makes
// (a used slot, a valid link to a second piece that resolves) and nothing decoded: false where that
// read would fail. A walk over every entity of a large drawing pays no record for each.
bool ReadStoredHeaderType(TEntityAddress address, int& type);
// The same with the address of the next entity of its chain (GetStoredNext's answer), the first
// piece resolved once for both: a walk along a layer's chain by stored types.
bool ReadStoredHeaderTypeAndNext(TEntityAddress address, int& type, TEntityAddress& next);
// The two header pieces only, from DrawingStore. False when the address is not a used slot or the
// link to the second piece is not a valid address.
bool ReadEntityHeader(TEntityRecord& record, TEntityAddress address);
// Refreshes next and prev, layer, and ss from the record's stored header pieces, each on request.
// False when a piece's address is not valid.
bool ReadEntityLinks(TEntityRecord& record, bool links, bool layer, bool ss);

// Writes pieces 1 and 2 of the record's chain; third is set to the address of piece 3. Of the
// flags word only bit 2 (hatched) follows the record. False when a piece cannot be resolved.
bool WriteEntityHeaderPieces(const TEntityRecord& record, TEntityAddress& third);
// Writes the header and the type's pieces into the record's existing chain. First the values the
// layouts sanitise are sanitised in the record, an arc's angles normalised, a text's font looked
// up and its length recomputed, and a symbol insert's definition looked up by name from
// symbolSearchStart. A type without a stored form has its header written and reports internal
// error 14. Nothing is written when a piece of the chain cannot be resolved or a count exceeds
// the record's room. With a box, the box is widened by the entity's extents. True when all was
// written.
bool WriteEntityRecord(TEntityRecord& record, TExtentsBox* box, TEntityAddress symbolSearchStart);
inline bool WriteEntityRecord(TEntityRecord& record) { return WriteEntityRecord(record, nullptr, TEntityAddress{}); }

// The link words of piece 1; a nil address when the piece cannot be resolved.
TEntityAddress GetStoredNext(TRecordStore& store, TEntityAddress address);
TEntityAddress GetStoredPrev(TRecordStore& store, TEntityAddress address);
void SetStoredNext(TRecordStore& store, TEntityAddress address, TEntityAddress value);
void SetStoredPrev(TRecordStore& store, TEntityAddress address, TEntityAddress value);
// The layer word of piece 2; nil when a piece is not a used slot.
TEntityAddress GetStoredLayer(TRecordStore& store, TEntityAddress address);
void SetStoredLayer(TRecordStore& store, TEntityAddress address, TEntityAddress value);
// Bits 0 (group end) and 1 (mark) of the flags word. SetStoredGroupEnd does nothing for a nil
// address; the others expect a valid one.
bool IsStoredGroupEnd(TRecordStore& store, TEntityAddress address);
void SetStoredGroupEnd(TRecordStore& store, TEntityAddress address, bool on);
bool IsStoredMarked(TRecordStore& store, TEntityAddress address);
void SetStoredMark(TRecordStore& store, TEntityAddress address, bool on);

// The sum of the glyph widths of the text's characters in the font.
std::int16_t VectorTextLength(const TShortString& text, std::int16_t font);

// ---- Watching edits ----------------------------------------------------------------------------

// While a watch is set, it hears of every entity record written (whole or its header pieces) and
// of every wall item freed (by its owner), by address, and whether a wall was linked into, out of or
// along a layer's chain: an index built over entities' geometry learns what was edited under it.
// Addresses of any store are told; a watcher takes them as hints to measure again.
struct TEntityWriteWatch {
  std::vector<TEntityAddress> written;
  bool wallsRelinked = false;
};
// Sets the watch (nullptr: none) and gives the one set before.
TEntityWriteWatch* SetEntityWriteWatch(TEntityWriteWatch* watch);
void NoteEntityWritten(TEntityAddress address);
void NoteWallsRelinked();

}  // namespace kv
