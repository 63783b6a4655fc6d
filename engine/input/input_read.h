#pragma once
// Reading one input event for a waiting mode: the grid and ortho set up from the current layer,
// the wait of the screen-element layer, the pointer taken into the drawing and snapped, and the
// mode's event block filled. StartEventLayer installs the layer's read as the engine's input port;
// before that (and after StopEventLayer) the port's key-buffer stand-in answers.
#include "engine/feedback/cursor_snap.h"
#include "engine/ports/seams.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

// False when no event can come any more (the event source is closed); the block is then left as
// it was.
bool ReadInputEvent(TInputEvent& event, const TCursorSettings& settings);

// The input port over the layer: events by ReadInputEvent with the cursor preferences, single keys
// from the key buffer, else from the gate's wait.
TInputEventPort& LayerInputPort();

}  // namespace kv
