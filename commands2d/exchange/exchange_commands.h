#pragma once
// The DXF/DWG export and import commands: the front ends that set the exchange options, ask for the
// file and call the writer (mode 572) or the reader (mode 573).
//
// Export (570): the options menu, the three lengths when the first file format is chosen, the
// target file (an existing one replaced only after a yes), then the writer with the path and the
// lengths. Import (571): the options menu, the source file, the reader; with interactive placement
// the import is found in selection set 15, kept off the screen through the drawing's hidden set,
// and placed as scaled, turned and shifted copies, each one undo step, as often as wanted.
// Shift+F10 while placing removes the import itself (one undo step) and asks for a file again.
// Every way out of the import, a cancel included, puts back the hidden set number it found.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kExportDxfCommandMode = 570;
inline constexpr std::int16_t kImportDxfCommandMode = 571;
inline constexpr std::int16_t kExportDxfMode = 572;
inline constexpr std::int16_t kImportDxfMode = 573;

// The selection set an import is found in while it is placed.
inline constexpr std::int16_t kImportSet = 15;
inline constexpr std::int16_t kImportPlacementLabel = Msg(3627);
// The path slot whose folder the exchange file dialogs start in.
inline constexpr std::int16_t kExchangePathSlot = 13;
// Scales whose size is not above this are refused.
inline constexpr float kLeastImportScale = 1e-6f;

void RegisterExchangeModes();

}  // namespace kv
