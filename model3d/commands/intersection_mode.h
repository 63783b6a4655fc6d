#pragma once
// The intersection point (mode 1068): a point entity where a line meets a plane, or where two lines
// cross in plan. Lines and planes come from the line and plane inputs (1069, 1070); a plane stays
// for further lines, and the first of two lines for further second lines, until Shift+F10. Every
// point is one undo step of its own.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kIntersectionPointMode = 1068;
inline constexpr std::int16_t kIntersectionPointLabel = Msg(3863);
inline constexpr std::int16_t kNoIntersectionMessage = Msg(5616);

void RegisterIntersectionPointMode();

}  // namespace kv
