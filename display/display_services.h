#pragma once
// The display's services to the lower folders: the device's pixels, the drawing window's size and
// view window, the selection of a screen area, the names of the palette's colours, the vectorisers
// (drawing, extents, picking, window tests), the display list, layers drawn and erased, single
// entities drawn by the edits, and the repaint. The program's
// start-up and the display harness of the tests install them with one call; until then the lower
// folders' defaults stand in.
#include "foundation/core/port.h"

namespace kv {

// Also registers the entity generators, the display list's break handler and the modes of zoom,
// pan and views.
void InstallDisplayServices();
// The generators built so far, and the basic vectoriser's output for every other type.
void RegisterDisplayGenerators();
// The current display-list device asks the user's break while it replays.
void AssignDisplayListBreakHandler();
// The display-list device as the port listing shows it: installed while a driver module is
// loaded, a stand-in while the null list does nothing in its place.
void ListDisplayListDevice(TPortList& list);

}  // namespace kv
