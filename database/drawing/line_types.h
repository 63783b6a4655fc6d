#pragma once
// Line types: 1 to 4 are built in; 5 to 204 are loaded by the modules that read line-type files
// into a table kept in SwapStore, one record of 192 bytes (six slots) each: the length-prefixed
// name from byte 2 and the pattern factor (f32) at byte 172. Line type t lies at swap slot number
// c mod 120 + (c div 120) x 127 + 381 with c = (t - 4) x 6 (any other t: c = 0), so twenty records
// fill the first 120 slots of each swap block from block 3 on.
#include <cstdint>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kLineTypeRecordSize = 192;
inline constexpr int kLineTypeNameAt = 2;
inline constexpr int kLineTypeFactorAt = 172;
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

}  // namespace kv
