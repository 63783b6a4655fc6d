#pragma once
// The symbols menu (mode 400) with its insertion parameters and scales menu, picking and inserting
// from a click into the grid (415), inserting a symbol (416) and purging unused definitions (422).
#include <cstdint>

#include "database/symbols/symbol_defs.h"

namespace kv {

inline constexpr std::int16_t kSymbolsMenuMode = 400;
inline constexpr std::int16_t kPickAndInsertSymbolMode = 415;
inline constexpr std::int16_t kInsertSymbolMode = 416;
inline constexpr std::int16_t kPurgeSymbolDefsMode = 422;

// Mode 416: the definition placed, the function key that ended the mode, the base point in the
// symbol's own coordinates.
struct TInsertSymbolRequest {
  TSymbolDefRecord* def = nullptr;
  std::int16_t key = 0;  // out
  float base[3] = {};
};

// Mode 422: with ask set, yes or no first and the count reported afterwards.
struct TPurgeSymbolDefsRequest {
  std::uint8_t ask = 0;
};

// The insertion parameters on the info line.
void ShowSymbolInsertStatus();

void RegisterSymbolMenuModes();

}  // namespace kv
