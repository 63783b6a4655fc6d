#pragma once
// Line types: 1 to 4 are built in; 5 to 204 are loaded by the modules that read line-type files
// into a table kept in SwapStore, one record of 192 bytes (six slots) each: the segment count
// (i16) at byte 0, the length-prefixed name from byte 2, the segments' x components (20 f32) from
// byte 12 and their y components from byte 92, the pattern factor (f32) at byte 172 and the kind
// (i16: 1 for a ">" header, 0 for "*") at byte 176. Line type t lies at swap slot number
// c mod 120 + (c div 120) x 127 + 381 with c = (t - 4) x 6 (any other t: c = 0), so twenty records
// fill the first 120 slots of each swap block from block 3 on.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kLineTypeRecordSize = 192;
inline constexpr int kLineTypeNameAt = 2;
inline constexpr int kLineTypeFactorAt = 172;
inline constexpr int kLineTypeSegmentCountAt = 0;
inline constexpr int kLineTypeDxAt = 12;
inline constexpr int kLineTypeDyAt = 92;
inline constexpr int kLineTypeKindAt = 176;
inline constexpr int kLineTypeSegmentsMax = 20;
inline constexpr int kLineTypeNameMax = 8;
inline constexpr int kFirstLoadedLineType = 5;
inline constexpr int kLastLoadedLineType = 204;

// The raw slot n of SwapStore: slot (n mod 127) + 1 of block n div 127, the block loaded (for
// writing: marked dirty). nullptr when n is negative or the block does not exist.
std::uint8_t* SwapStoreSlot(int n, bool forWriting);
// The swap slot number of line type t.
int LineTypeSlot(int lineType);
// The 192 bytes of the line type's record; nullptr when its block does not exist. The pointer
// stays valid until the next call that may bring another block into the cache.
std::uint8_t* GetLineTypeRecord(int lineType, bool forWriting);
// Messages 135, 137, 136, 138 for types 1 to 4, the record's name for 5..204, else empty.
void GetLineTypeName(TShortString& text, int lineType);
// The record's factor for 5..204, else 1.
float GetLineTypeFactor(int lineType);

// One record of the table as its fields. A gap segment carries 100 added to its x component.
struct TLineTypeRecord {
  std::int16_t segmentCount = 0;  // 0..20
  TShortString name;              // at most 8 characters
  float dx[kLineTypeSegmentsMax] = {};
  float dy[kLineTypeSegmentsMax] = {};
  float factor = 0;
  std::int16_t kind = 0;
};
// False for a type outside 5..204 or when its block does not exist; a stored count beyond 20 reads
// as 20.
bool ReadLineTypeRecord(int lineType, TLineTypeRecord& record);
bool WriteLineTypeRecord(int lineType, const TLineTypeRecord& record);
// Makes the swap-store blocks that hold the table; false when the store refuses one.
bool EnsureLineTypeBlocks();

// The number of types the last line-type file gave (0..200): the types 5 .. count + 4 are loaded.
// Kept with the table for the run.
int LoadedLineTypeCount();
void SetLoadedLineTypeCount(int count);

// The drawing's line-type settings, its settings blob 61 (version 1): whether choosing a line type
// sets the style's factor to the type's (new drawings: on), and the name of the current
// line-type file (8 characters, without folder and extension; empty: none chosen).
inline constexpr int kLineTypeSettingsBlob = 61;
bool FactorFollowsType();
void SetFactorFollowsType(bool on);
TShortString LineTypeFileName();
void SetLineTypeFileName(std::string_view name);

}  // namespace kv
