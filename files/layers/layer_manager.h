#pragma once
// The layer manager: mode 519, the function-key menu from which every layer command starts (root
// page 2's F3, the 3D menu's key 11, "Pohled > Správa fólií"), with the small jobs it does itself:
// every layer switched on (by the active name pattern), only the chosen layers shown, the current
// layer's note, claiming and releasing layers, and the layer redraw switch.
//
// Layer ownership is advisory: a layer owned by another user cannot be edited through the
// program, but nothing outside it is locked.
#include <cstdint>

#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kLayerManagerMode = 519;

inline constexpr std::int16_t kRedrawOnMessage = Msg(1396);
inline constexpr std::int16_t kRedrawOffMessage = Msg(1397);
inline constexpr int kLayerNoteMax = 80;

TModeEntry LayerManagerModeEntry();

// Modes 519, 522 to 529, 556 to 559, 580 and 1100. False when one of them was registered already.
bool RegisterLayerManagerModes();
// The modes, and the refresh of the layers' owned flags after a drawing is opened or created.
bool InstallLayerManager();

}  // namespace kv
