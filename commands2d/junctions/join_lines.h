#pragma once
// Joining two lines (modify menu F7). Mode 544 picks the two lines into selection set 15; mode 545
// makes one line of them: the first runs from its end farthest from the second line to the second
// line's end farthest from it, and the second is deleted. Lines that are not collinear are joined
// only after a yes to the question whether to join them anyway. One undo step, labelled 3571.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kJoinLinesMode = 544;
inline constexpr std::int16_t kJoinLinesConfirmMode = 545;
inline constexpr std::int16_t kJoinLinesLabel = Msg(3571);
// The scratch set that holds the two picked lines.
inline constexpr int kJoinPickSet = 15;

void RegisterJoinLinesModes();

}  // namespace kv
