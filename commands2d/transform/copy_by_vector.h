#pragma once
// Copying a selection by a displacement (mode 501): the displacement first (two points or the last
// one of the move and copy commands), then any number of selections, each copied once, or with the
// multiple switch as a row of copies at 1, 2, ... times the displacement. Every selection is one
// undo step; a break keeps the copies made so far. From its menus the user branches to the arrays
// (513, 514, after which the command ends), to copying into another layer or zone (577, 601, handed
// the displacement) and to the clipboard (3010, 3021).
//
// Copied walls gather in set 12, whose junctions are renewed after every round and which the wall
// editing command (Shift+F7, mode 1117) works on.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kCopyMode = 501;
inline constexpr std::int16_t kCopyLabel = Msg(3271);
inline constexpr std::int16_t kCopyDisplacementMessage = Msg(1477);
inline constexpr std::int16_t kCopyToClipboardMode = 3010;
inline constexpr std::int16_t kInsertClipboardMode = 3021;

// One selection copied: the selection set 8 copied `times` times, the k-th copy k times d away,
// walls' junctions renewed on set 12 after each round, as one undo step. Stops at a break. The
// number of entities and openings copied, shown on the info line.
std::int32_t RunCopyByVector(const TVec3& d, std::int32_t times);

// Info line: the count, "prvek"/"prvků" and "zkopírováno".
void ShowCopiedCount(std::int32_t count);

void RegisterCopyByVectorMode();

}  // namespace kv
