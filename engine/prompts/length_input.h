#pragma once
// The length inputs: mode 12 edits a length as a text in the drawing's unit system (an expression
// in metric drawings), mode 13 adds the function-key steps of the system record's length step
// list, a sign and zero to it, and mode 599 does the same in a field that a pointer press may
// answer with a point instead. RegisterLengthInputModes (engine/prompts/input_modes.h) registers them.
//
// Modes 13 and 599 end only on Enter, the back key (Shift+F10), key 402 and, in 599, a pointer
// press; Esc and the other keys leave them waiting.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kLengthFieldMode = 12;
inline constexpr std::int16_t kGetLengthMode = 13;
inline constexpr std::int16_t kGetLengthOrPointMode = 599;

// The key that leaves the length inputs besides Enter and the back key.
inline constexpr std::int16_t kLengthLeaveKey = 402;

// Keys 1 to the step count (at most 17) labelled with the length steps in the drawing's current
// unit system, "0" before a text that starts with ".", blank-padded to the label width.
void LabelLengthStepKeys();
// How many of the length steps the function keys offer.
int LengthStepKeyCount();

}  // namespace kv
