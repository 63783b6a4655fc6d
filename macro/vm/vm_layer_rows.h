#pragma once
// The macro rows on the drawing's layers. An address a macro hands over is trusted only when it is
// one of the drawing's layers, found by walking the layer list; any other answers as nil does.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/store/entity_address.h"

namespace kv {

// The address (block in the low word, offset in the high one, as stored) and back.
TEntityAddress VmAddressOf(std::int32_t value);
std::int32_t VmAddressValue(TEntityAddress address);

// One of the layers of the drawing's list (at most 1000 looked at).
bool VmIsDrawingLayer(TEntityAddress address);
// The 8-character name without trailing blanks; false when the address is no layer.
bool VmLayerName(TEntityAddress address, std::string& name);
// The name padded with blanks to 8 characters, cut at 8. Another layer's name, a blank name or one
// with characters a name may not hold changes nothing (the layer's own name in any case passes),
// as does a layer the current user may not edit.
bool VmRenameLayer(TEntityAddress address, std::string_view text);
// The next layer of the list (nil at the end); false when the address is no layer.
bool VmNextLayer(TEntityAddress address, TEntityAddress& next);

// The last entity of the current layer ends a group; nothing on a layer the user may not edit.
void VmCloseLayerGroup();
// The current layer in the status bar; nothing when it cannot be read.
void VmShowLayerStatus();

}  // namespace kv
