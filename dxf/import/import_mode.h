#pragma once
// Mode 573 (the DXF import a command requests with a file name) and the file menu's import: both
// report the unit word and run the import inside one undo step.
#include <cstdint>
#include <string_view>

#include "foundation/modes/sub_mode_requests.h"

namespace kv {

inline constexpr std::int16_t kDxfImportMode = 573;
inline constexpr std::size_t kDxfImportStateSize = 2600;

void StartDxfImport(const TMode573Request& request);
// The file menu's import: only the name counts, the unit comes from the exchange word.
void ImportDxfFile(std::string_view fileName, int flag, int lengthUnitSystem);
// The unit choice and the two options written into the exchange word, then the import.
void StartImportWithOptions(std::string_view fileName, int unitKind, bool optionA, bool optionB);

}  // namespace kv
