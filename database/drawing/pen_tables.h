#pragma once
// The six pen tables of 40 pen numbers each (the first 240 entries of Sys().penTable) travel with
// the drawing as string attributes of the drawing's own attribute chain, named by the
// configuration keywords "PENNUM1" .. "PENNUM6": pen j (1..40) is characters 2j-1 (low byte) and
// 2j (high byte) of the attribute's string, which always holds all 80 characters.
#include <cstdint>

namespace kv {

inline constexpr int kPenTables = 6;
inline constexpr int kPensPerTable = 40;

// Each table from its attribute when that exists and is a string; otherwise its 40 pens are 1.
// Nothing without a pen table.
void LoadPenTablesFromAttributes();
// Each table into its attribute, which is made (a string attribute of the drawing) when missing.
// False when an attribute could not be written or made; the others are still written.
bool SavePenTablesToAttributes();

}  // namespace kv
