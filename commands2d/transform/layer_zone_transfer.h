#pragma once
// Moving and copying a selection into another layer (modes 576 and 577) or into another zone (600
// and 601), called by the move and copy commands with their displacement in the first 12 bytes of
// the block.
//
// Layers: the target layer comes first; a layer that may not be edited is refused (4863) by both.
// Each selection is one undo step; with the stored selection criteria switched on, the copy takes
// only the entities that pass them. The count shown is that of the entities handed over (set 15),
// a break notwithstanding.
//
// Zones: the target zone comes first (a zone that cannot be activated is asked again); entities of
// layers of another zone go to the target zone's layer of the same kind, their heights following
// the zones' working bases; those of no zone, or of the target zone, stay. The zone current at the
// start is current again after every choice and transfer.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kMoveToLayerLabel = Msg(3415);
inline constexpr std::int16_t kCopyToLayerLabel = Msg(3423);
inline constexpr std::int16_t kLayerNotEditableMessage = Msg(4863);
inline constexpr std::int16_t kZoneTransferLabel = Msg(6402);

// Info line: message 1477, the plan length and the direction of d.
void ShowLayerDisplacement(const TVec3& d);
// The same text for the zone transfers.
void ShowTransferVector(const TVec3& d);

// A displacement given in the view as the drawing has it: in a projected view carried by the
// inverse view matrix as a direction, without its translation; elsewhere as it is. The last
// displacement on F8 and a new one pass through it; the caller's does not.
TVec3 ViewDisplacementToDrawing(const TVec3& d);

void RegisterLayerTransferModes();

}  // namespace kv
