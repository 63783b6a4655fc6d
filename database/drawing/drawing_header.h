#pragma once
// The header block: block 0 of the drawing store, which carries the drawing's parameters. While a
// drawing is open they live in memory (the drawing state, the settings and view state, the
// selection sets, the zoom table and the records below); reading the header loads them from the
// block and writing it stores them back.
//
// Layout (offsets in the 4096-byte block, little-endian):
//     0   32  the block's allocation header (record_store.h)
//    32   36  header text: length byte, the text of message 1222 and the character 26; string
//             positions 31, 32, 34 and 35 (block offsets 63, 64, 66, 67) hold the version's digits
//   224    4  first layer          228  4  last layer
//   232    2  layer count (i16)    236  4  scratch layer
//   256 1439  the drawing settings
//  1696  709  the view state
//  2496  224  the sixteen selection-set descriptors
//  2752   16  the current entity style: colour, line type, width, attribute flags (i16), line-type
//             factor, overshoot (f32)
//  2784  274  the symbol-definition globals: list head, tail, count and the state that follows
//  3072  354  the zoom table
//  3456  150  15 name slots of 8 characters (OEM in the block, ANSI in memory), then 15 values (i16)
//  3616, 3712, 3808  74 each: three value lists of up to 18 reals (f32) and their count (i16)
// Bytes not listed are left as they are.
//
// Version: the four digits as a decimal number. A drawing is written as "06.00" (600), or as
// "10.00" (1000, the program's own version) when it holds a reference drawing (type 12). Reading
// loads versions 110 up to 1000; which of them a drawing file may be opened with is for the file
// commands to decide.
//
// What the block holds is checked before it is used: an address that is neither nil nor a record
// slot of the store becomes nil, a layer count outside 0..1000 is counted again from the list, a
// selection-set descriptor with a fill outside 0..7, a negative count or a bad bucket address is
// emptied, a negative symbol-definition count becomes 0 and a value-list count is kept to 0..18;
// each such correction is traced. The links dropped are counted too, and so are the links (of the
// header or of a layer in its list) that reach past the file's last block: a file cut short loses
// what they led to, and the drawing that opens is not the drawing that was saved.
#include <cstdint>

#include "database/store/byte_image.h"
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;

inline constexpr std::int16_t kProgramVersion = 1000;
inline constexpr std::int16_t kOldestReadableVersion = 110;
inline constexpr std::int16_t kPlainDrawingVersion = 600;

inline constexpr int kHeaderTextLength = 34;  // message 1222 without the character 26
inline constexpr int kSymbolGlobalsSize = 274;
inline constexpr int kHeaderNameSlots = 15;
inline constexpr int kHeaderNameLength = 8;
inline constexpr int kValueLists = 3;
inline constexpr int kValueListEntries = 18;
inline constexpr int kValueListSize = 74;

namespace header_at {
inline constexpr int kHeaderText = 32;
inline constexpr int kHeaderTextField = 36;
inline constexpr int kFirstLayer = 224;
inline constexpr int kLastLayer = 228;
inline constexpr int kLayerCount = 232;
inline constexpr int kScratchLayer = 236;
inline constexpr int kSettings = 256;
inline constexpr int kViewState = 1696;
inline constexpr int kSelectionSets = 2496;
inline constexpr int kEntityStyle = 2752;
inline constexpr int kSymbolGlobals = 2784;
inline constexpr int kZoomTable = 3072;
inline constexpr int kNameSlots = 3456;
inline constexpr int kNameValues = 3576;
inline constexpr int kValueLists[kValueLists] = {3616, 3712, 3808};
}  // namespace header_at

// The symbol-definition globals as the header block stores them: 0 the list head, 4 its tail
// (addresses), 8 the number of definitions (i16), then further state of the symbol definitions.
struct TSymbolGlobals : TByteImage<kSymbolGlobalsSize> {
  TEntityAddress Head() const { return Address(0); }
  TEntityAddress Tail() const { return Address(4); }
  std::int16_t Count() const { return Short(8); }
  void SetHead(TEntityAddress a) { SetAddress(0, a); }
  void SetTail(TEntityAddress a) { SetAddress(4, a); }
  void SetCount(std::int16_t n) { SetShort(8, n); }
  // The symbol list's preview grid and the current list.
  bool GridShown() const { return Flag(10); }
  void SetGridShown(bool on) { SetFlag(10, on); }
  bool GridPointer() const { return Flag(11); }
  void SetGridPointer(bool on) { SetFlag(11, on); }
  TShortString ListFolder() const { return String(12, 80); }
  void SetListFolder(std::string_view text) { SetString(12, 80, text); }
  std::int16_t GridColumns() const { return Short(188); }
  void SetGridColumns(std::int16_t n) { SetShort(188, n); }
  std::int16_t GridRows() const { return Short(190); }
  void SetGridRows(std::int16_t n) { SetShort(190, n); }
  TShortString ListFile() const { return String(192, 80); }
  void SetListFile(std::string_view text) { SetString(192, 80, text); }
};

// A value list: reals at 0 + 4i, the count at 72.
struct TValueList : TByteImage<kValueListSize> {
  std::int16_t Count() const { return Short(72); }
  void SetCount(std::int16_t n) { SetShort(72, n); }
  float Value(int i) const { return i >= 0 && i < kValueListEntries ? Real(4 * i) : 0.0f; }
  void SetValue(int i, float v) {
    if (i >= 0 && i < kValueListEntries) SetReal(4 * i, v);
  }
};

// What reading the header found amiss with the links it holds.
struct THeaderLinkDamage {
  std::int16_t dropped = 0;   // header links that led to no record slot, taken as nil
  std::int16_t pastEnd = 0;   // links of the header or of a listed layer into blocks the file lacks
};

// What the header block holds beyond the drawing state, the settings and view state, the
// selection sets and the zoom table.
struct TDrawingHeaderState {
  std::int16_t version = 0;  // of the drawing last read; -1 when its header was not recognised
  TSymbolGlobals symbolGlobals;
  char names[kHeaderNameSlots][kHeaderNameLength] = {};  // ANSI, blank-padded
  std::int16_t nameValues[kHeaderNameSlots] = {};
  TValueList valueLists[kValueLists];
  std::uint8_t signalSwitch = 0;  // the settings' byte 362 as the drawing was loaded
  THeaderLinkDamage linkDamage;   // of the drawing last read
};

TDrawingHeaderState& DrawingHeader();
TSymbolGlobals& SymbolGlobals();

// A new drawing's header: the settings and view state with their defaults, the current style
// reset (attribute flags 0), no selection sets, no symbol definitions, the zoom table of a new
// drawing, blank name slots and empty value lists. The layer list is not touched.
void DefaultDrawingHeader();

// Reads block 0 of the drawing store into the records above. version: -1 when the header text has
// another length than message 1222 plus one or its digits do not parse (or the block cannot be
// read); otherwise the number read. Only a version of 110..1000 is loaded (true). The version is
// kept in DrawingHeader() in every case.
bool ReadDrawingHeader(std::int16_t& version);
// Writes the records into block 0 of the drawing store, with version 600, or 1000 when the drawing
// holds a reference drawing. False when the block cannot be had.
bool WriteDrawingHeader();
// The version WriteDrawingHeader gives the drawing as it is now.
std::int16_t DrawingVersionToWrite();
// True when a layer of the drawing holds a reference-drawing entity (type 12).
bool DrawingHoldsReference();

// The first-layer address of another store's header block (a reference drawing's); nil when the
// block cannot be read or the address is no record slot of that store.
TEntityAddress ReadStoreFirstLayer(TRecordStore& store);
// The symbol-definition globals of another store's header block; false (buffer zeroed) when the
// block cannot be read.
bool ReadStoreSymbolGlobals(TRecordStore& store, std::uint8_t (&buffer)[kSymbolGlobalsSize]);

}  // namespace kv
