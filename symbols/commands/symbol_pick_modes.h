#pragma once
// Picking a symbol from the preview grid or from the drawing (mode 403), and the commands built on
// it: replacing the symbol of inserts (420) and showing a symbol's name (421).
#include <cstdint>

#include "database/symbols/symbol_defs.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kSymbolChooserMode = 403;
inline constexpr std::int16_t kReplaceSymbolMode = 420;
inline constexpr std::int16_t kShowSymbolNameMode = 421;

inline constexpr std::int16_t kSymbolPicked = 0;
inline constexpr std::int16_t kSymbolPickKey = 2;

// Mode 403: the definition picked, or the key that ended the pick. With wantBase the base point in
// the symbol's own coordinates: the origin, or for a click into a cell the point of the symbol
// nearest the click.
struct TSymbolChooserRequest {
  TSymbolDefRecord* def = nullptr;  // out
  std::int16_t status = kSymbolPickKey;  // out
  std::int16_t key = 0;                  // out
  std::uint8_t wantBase = 0;
  float* base = nullptr;  // out: three singles
};
// Sets the caller's mode parameter and returns the mode to call.
std::int16_t RequestMode403(TSymbolChooserRequest& block);
// A command's pick of a symbol into def: its menu (number, the exit key) and prompt shown, the block
// made afresh; the mode to call. Further keys may be labelled before the caller returns it.
std::int16_t PickSymbolWithMenu(int menuNumber, std::int16_t prompt, TSymbolDefRecord* def,
                                TSymbolChooserRequest& block);

// A point given in grid cell `cell` (drawing coordinates, as the grid is shown) mapped into the
// definition's own coordinates and snapped to the nearest characteristic point of its members.
// False (the point as it was) when the symbol is not drawable or no point lies near.
bool TilePointToSymbol(TVec3& point, std::int16_t cell, const TSymbolDefRecord& def);

void RegisterSymbolPickModes();

}  // namespace kv
