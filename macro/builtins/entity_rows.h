#pragma once
// The macro rows on layers, attributes, symbol definitions, entity numbers, the undo journal and
// explode. Records travel as images in the macro's memory; nothing a macro hands over is trusted.
// An entity must be one of the drawing's (read from the store, its own image's links ignored); a
// layer one of the drawing's list or one this run made and has not freed; a definition one of the
// drawing's list; an attribute to delete one of its owner's chain. The chains and links the store
// keeps are taken from the store whenever a record is written back, never from the image.
#include "database/store/entity_address.h"

namespace kv {

inline constexpr int kVmLayerCreateMessage = 1409;
inline constexpr int kVmLayerFreeMessage = 1410;
inline constexpr int kVmExplodeLayerMessage = 1412;
inline constexpr int kVmExplodeStoreMessage = 1413;
inline constexpr int kVmEntityAttributeMessage = 1423;
inline constexpr int kVmOwnerAttributeMessage = 1386;
inline constexpr int kVmAttributePrefixMessage = 2155;
inline constexpr int kVmUndoLabelMessage = 1849;

void RegisterEntityRows();

// A layer a macro may hand to a command: one of the drawing's list, or one this run made (A41) and
// has not freed.
bool VmIsMacroLayer(TEntityAddress address);

// The end of a macro run: an undo step the macro opened and left open is closed with the label of
// message 1849, and the layers it made and left outside the drawing's list are freed.
void EndMacroEntityRows();
// True while the macro has an undo step of its own open (B74 without its B75): rows that would
// bracket their work in a step of their own leave it to the macro's, so one Undo takes it all.
bool MacroUndoStepOpen();

}  // namespace kv
