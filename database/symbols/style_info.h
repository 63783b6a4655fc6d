#pragma once
// The texts of the info line that need the open drawing: the current style, and the keys that a
// running command passes on to the global commands in the current view.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kLineTypeInfoMessage = Msg(139);
inline constexpr std::int16_t kColourInfoMessage = Msg(618);
// The line-type factor of a type's pattern scale 1: one foot.
inline constexpr float kLineTypeFactorUnit = 384;

// Info line: message 139, the current style's line-type name, ". ", message 618, its colour's name
// and ".". For a loaded line type (above 4), when the factor follows the type, the style's
// line-type factor becomes the type's factor x 384.
void ShowStyleInfo();

// IsTransparentKeyIn (foundation/prompt_lines.h) with the display-list mode of the system record
// and the current view kind.
bool IsTransparentKey(std::int16_t code);

}  // namespace kv
