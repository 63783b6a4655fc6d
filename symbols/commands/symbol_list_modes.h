#pragma once
// The modes of symbol lists and their grid: 401 choose or create the current list, 402 hide the
// grid, 407 build it, 408 write a new list's template, 412 change the grid's size, 414 draw one
// cell, 419 remove an entry (and, asked, its symbol files).
#include <cstdint>

#include "database/symbols/symbol_defs.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kSymbolFileMode = 401;
inline constexpr std::int16_t kHideSymbolGridMode = 402;
inline constexpr std::int16_t kShowSymbolGridMode = 407;
inline constexpr std::int16_t kListTemplateMode = 408;
inline constexpr std::int16_t kSymbolGridSizeMode = 412;
inline constexpr std::int16_t kDrawSymbolTileMode = 414;
inline constexpr std::int16_t kRemoveSymbolEntryMode = 419;

// Mode 408: the new list's file; columns and rows for its header. The list is written, with the
// template lines given and "*", when the mode leaves.
struct TListTemplateRequest {
  TShortString file;
  std::int16_t columns = 0;
  std::int16_t rows = 0;
  std::uint8_t written = 0;  // out
};

// Mode 414.
struct TDrawSymbolTileRequest {
  TSymbolDefRecord* def = nullptr;
  std::int16_t cell = 0;
  std::int16_t mode = 1;
  std::int16_t result = 0;  // out
};

void RegisterSymbolListModes();

}  // namespace kv
