#pragma once
// Trimming walls at a line (mode 1145): the user gives a cutting line, by two points or by a line
// of the drawing, and a point on the side to cut away, then picks walls one after the other; each
// is cut back, or lengthened, to end on the line with its end shaped along it. The cut is a tee
// join against a thin wall laid on the line for the moment and deleted again.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kTrimWallsAtLineMode = 1145;
inline constexpr std::int16_t kTrimAtLineLabel = Msg(3644);
inline constexpr std::int16_t kPickOnCutSide = Msg(4963);

// The wall's end on the side point's side cut back or lengthened to the line (a record of type
// 1, 8 or 31), keeping the part the pick point lies on; its end junction is a tee end whose face
// lies 0.05 off the line on the kept side and which names the wall itself. tempWall receives the
// thin wall on the line, which is gone again afterwards. The caller brackets the undo step.
void TrimWallAtLine(TEntityRecord& wall, const TEntityRecord& line, const TVec3& pickPoint, TEntityRecord& tempWall,
                    const TVec3& sidePoint);

// Called by RegisterWallModes.
void RegisterTrimWallsAtLineMode();

}  // namespace kv
