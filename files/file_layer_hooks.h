#pragma once
// The services the file layer calls through hooks that later subsystems fill: listed with the
// ports, so that the started program's listing shows them as stand-ins while they are empty.
#include "foundation/core/port.h"

namespace kv {

// The reference drawings, layer owners and images an opened drawing reloads (TOpenDrawingHooks,
// served by the reference drawings), the file menu's DXF dialogs (TDxfDialogHooks, by the DXF
// exchange) and the office project of the caption and the save dialog (TOfficeFileHooks, by the
// office link).
void ListFileLayerHooks(TPortList& list);

// The ports the file layer asks for.
void ListFilesPorts(TPortList& list);
// Every port of the program: the shell's listing and the file layer's ports.
TPortList ListAllPorts();

}  // namespace kv
