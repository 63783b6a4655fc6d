#pragma once
// The point-sequence input (mode 16): a command collects a chain of points joined by straight
// segments and arcs (through a point, about a centre, tangent to the chain) as a path of vertices
// in the drawing store, whose head and tail the caller hands in with TPointSequenceRequest.
//
// The input ends finished (resultKind 0, the chain the caller's to store or free), with a key the
// caller handles (2: F4, F6 to Shift+F6, Shift+F9, Shift+F10 with fewer than two points, or any
// other key when keys do not run as global commands), or on a chain that can no longer be read
// (1). A chain the input started itself is freed again when the input is cancelled, so that a
// command broken off leaves no vertices in the drawing that no entity owns.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kPointSequenceMode = 16;

// The closed switch toggled, on and off.
inline constexpr std::int16_t kSequenceClosedMessage = Msg(1553);
inline constexpr std::int16_t kSequenceOpenMessage = Msg(1554);

void RegisterPointSequenceModes();

}  // namespace kv
