#pragma once
// Saving a selection as a new symbol of the current list (mode 413): a file name in the symbol
// folder, the entities, a base point; the definition made, the entry appended to the list and its
// cell drawn, the list's template attributes asked, the symbol file written.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kSaveSymbolFileMode = 413;

// The default name after `last`: its trailing decimal digits counted up by one, carrying
// ("DOOR09" gives "DOOR10", "A99" gives "A100"); a name without them stays.
std::string NextSymbolName(std::string_view last);
// Whether a name may be a new symbol file's: none of the characters 0 to 32, "*", ".", "?", "\",
// 127 or from 128 up.
bool IsValidSymbolFileName(std::string_view name);

void RegisterSymbolSaveMode();

}  // namespace kv
