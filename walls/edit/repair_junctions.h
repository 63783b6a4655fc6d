#pragma once
// The repair of wall junctions (mode 1117): the junctions of the walls of each selection are
// checked and mended at the level the user sets with F8 and F9 (4, everything rebuilt, at first).
// Started with a selection set (the move, copy and rotate commands pass set 12, where their walls
// wait), Shift+F7 repairs that whole set together with the walls its tee ends land on.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kRepairJunctionsMode = 1117;
inline constexpr std::int16_t kRepairJunctionsLabel = Msg(3081);

// One undo step: every wall of the set, and every wall named by a tee end or a three-wall end of
// one of them, gets its junctions updated at the level, with the running count on the info line;
// the set is emptied.
void RepairJunctionsOfSet(std::int16_t set, std::int16_t level);

// Called by RegisterWallModes.
void RegisterRepairJunctionsMode();

}  // namespace kv
