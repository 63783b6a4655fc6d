#pragma once
// New groups (mode 565). The user selects entities, in one or several selections, anywhere in the
// drawing; each is moved at once behind the ones gathered before it, at the end of the current
// layer, so that the gathered run is always a closed group on a layer of the drawing: a save or a
// crash in the middle of a gathering loses nothing and finds every entity. Shift+F10 (also leaving
// and a cancel) finishes the group: as one group, or with F10 as single groups, each entity a
// group of its own. One undo step holds each finished group.
//
// RegisterNewGroupMode registers mode 565.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kNewGroupMode = 565;
// The undo labels of a group and of single groups (also the F10 key's label).
inline constexpr std::int16_t kNewGroupLabel = Msg(3259);
inline constexpr std::int16_t kSingleGroupsLabel = Msg(3817);

void RegisterNewGroupMode();

}  // namespace kv
