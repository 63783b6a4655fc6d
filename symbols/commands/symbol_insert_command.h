#pragma once
// Inserting symbols from a library file (mode 425): the library chosen in the file dialog or taken
// from a file dropped on the window, its definition loaded into the drawing once, and placed again
// and again with the scales, the rotation and the explode switch changed between placements.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kSymbolInsertCommandMode = 425;

// The current library name (8 characters): settings blob 52, version 1, kept with the drawing.
inline constexpr int kSymbolLibraryBlob = 52;
inline constexpr std::uint8_t kSymbolLibraryVersion = 1;
inline constexpr int kSymbolLibraryNameMax = 8;
TShortString SymbolLibraryName();
bool SetSymbolLibraryName(std::string_view name);

// The name a library's definition gets in the drawing: the path (without extension) relative to the
// symbol folder when the library lies in it, else the whole path. Empty when that name is longer
// than a definition's name may be: two long paths cut to the same 63 characters would otherwise
// share one definition.
std::string SymbolLibraryDefinitionName(std::string_view path, std::string_view symbolFolder);

void RegisterSymbolInsertCommand();

}  // namespace kv
