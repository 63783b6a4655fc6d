#pragma once
// The rooms and areas command (mode 1109): rooms of the current zone traced from its walls or
// drawn contour, labelled, re-labelled, rebuilt, moved, framed, updated, given and relieved of
// holes; their air volumes and the zone's roof sections; the component kind of room links.
#include <cstdint>

#include "foundation/modes/mode_registry.h"

namespace kv {

inline constexpr std::int16_t kRoomsMode = 1109;

// The mode as the engine calls it.
TModeEntry RoomsModeEntry();

}  // namespace kv
