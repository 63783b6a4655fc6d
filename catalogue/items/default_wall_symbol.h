#pragma once
// The program's built-in default wall symbol ("SYMBOL_1"), given to a jamb's detail level whose
// wall symbol is missing so that the component editor always has a wall to draw the jamb into.
#include <string>
#include <string_view>

namespace kv {

std::string_view DefaultWallSymbolBytes();
// Writes the symbol to the system path (its folder made when missing); false when it cannot be.
bool WriteDefaultWallSymbol(const std::string& path);

}  // namespace kv
