#pragma once
// Reading one input event for a waiting mode: the grid and ortho set up from the current layer,
// the wait of the screen-element layer, the pointer taken into the drawing and snapped, and the
// mode's event block filled. Until the program's start-up installs it in place of the key-ring
// stand-in, the engine's reads go through TInputEventPort's default.
#include "engine/cursor_snap.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

// False when no event can come any more (the event source is closed); the block is then left as
// it was.
bool ReadInputEvent(TInputEvent& event, const TCursorSettings& settings);

}  // namespace kv
