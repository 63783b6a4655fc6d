#pragma once
// What the writer receives as blocks and inserts: symbol inserts (one block per symbol and layer,
// written when an insert first needs it), walls and wall dimensions (each drawn into a block of its
// own, inserted at the origin), and rooms and statics (a block with an insert that carries their
// values as attributes). The counters of the wall, wall-dimension, room and statics blocks run for
// the whole program run, so a second export goes on with the numbers where the first stopped.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "dxf/export/writer_records.h"

namespace kv {

inline constexpr int kBlockNameMax = 33;  // a 34-byte field with its zero
inline constexpr std::int16_t kSymbolPassPrompt = 1907;
inline constexpr std::int16_t kSymbolPassProgress = 1908;
inline constexpr std::int16_t kAreaPrefixMessage = 6153;
inline constexpr std::int16_t kPerimeterPrefixMessage = 483;
// The room table's folder.
inline constexpr int kRoomTablePathSlot = 18;

// One symbol block written in this export: its name, the symbol's name and the layer of the insert
// that caused it, in the order written.
struct TWrittenBlock {
  std::string blockName;
  std::string symbolName;
  TEntityAddress layer;
};
// The list of the export running; the export empties it at its start and end.
std::vector<TWrittenBlock>& WrittenBlockList();

// The block counters and the two flags of the facility-management export, kept for the program run.
struct TBlockCounters {
  std::int32_t walls = 0;
  std::int32_t wallDimensions = 0;
  std::int32_t rooms = 0;
  std::int32_t statics = 0;
  // On from the first facility-management export on: rooms become blocks.
  bool roomBlocks = false;
  // On during the facility-management export: room values without their prefixes.
  bool facilityManagement = false;
};
TBlockCounters& BlockCounters();

// The symbol name's part after its last "/", ":" or "\", with every character a block name may not
// hold replaced, at most 33 characters.
std::string SymbolBlockBaseName(std::string_view symbolName);
// The block name of the symbol on the layer: the base name when no block with that base name was
// written before this symbol's, else the base name followed by their count, the base shortened so
// that the number always fits (two long names never share one block).
std::string UniqueSymbolBlockName(std::string_view symbolName, std::string_view baseName, TEntityAddress layer);

// The definition's members, in chain order, as one block, each on the insert's layer.
void WriteSymbolBlock(const TSymbolDefRecord& definition, TEntityAddress layer);
// A symbol insert: its marked member alone, or an insert of the block of the symbol and the
// insert's layer (written first when it is not yet).
void ConvertSymbolInsertForWriter(const TEntityRecord& insert);

// Before the entities: clears the shape table, the dimension blocks and styles and the block list,
// deletes the shape file beside the target and walks the definitions with its progress shown.
// false when the user stopped it.
bool SymbolPass();

// A wall into block "W" n, a wall dimension into "WALLDIM" n, each inserted at the origin.
void WallBlockInsert(const TEntityRecord& wall);
void WallDimensionBlockInsert(const TEntityRecord& dimension);

// A room ("DB@ROH_ROOM" while room blocks are on) or statics ("MattePos") polyline: its block,
// drawn by sendPolyline, and its insert with the attributes. false (nothing sent) for any other.
bool SendRoomOrStaticForWriter(const TEntityRecord& polyline, const std::function<void()>& sendPolyline);
// The inserts with their attribute records and the closing record, all sent.
void RoomInsertWithAttributes(const TEntityRecord& polyline, std::string_view blockName, std::int32_t number,
                              bool withStatics);
void StaticInsertWithAttributes(const TEntityRecord& polyline, std::string_view blockName);

// An attribute's text placement and style before it becomes a record.
struct TAttributeText {
  TDxfTextPlacement at;
  std::string style;
  float thickness = 0;
};
// The attribute record (kind 16) of tag and value placed as the source attribute.
TAttributeText AttributeTextOf(const TEntityRecord& entity, const TAttributeRecord& placement);
TDxfOutRecord MakeAttributeRecord(const TEntityRecord& entity, std::string_view tag, std::int16_t kind,
                                  const TAttributeText& text, std::string_view value);
// When the entity carries the font attribute (a kind letter, then a Windows face), the height and
// the style become the face's.
void SetAttributeFont(TAttributeText& text, const TEntityRecord& entity, const TAttributeRecord& placement,
                      std::string_view fontAttributeName);

}  // namespace kv
