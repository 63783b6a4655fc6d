#pragma once
// The file layer's door for the program's start: the drawing files, the main window's file
// commands, the criteria files, the open-drawing, file-menu, layer-manager and start-choice modes,
// the drawing the program was started with, the autosave clock and the recent files' upkeep, and
// the forms of the start dialog, the recovery and the drawing properties.
#include <string_view>

#include "foundation/core/port.h"

class QWidget;

namespace kv {

// owner: the main window, which the start dialog shows over. forms false: an unattended run, where
// nobody answers a form; the start dialog keeps its headless view, and the recovery takes its own
// proposal with OK and says on standard error, in one line, what became of which file. The start choice registers its modes
// last of all, as it stands in for the line-type mode only where nobody registered it.
void InstallFileServices(QWidget* owner, bool forms, std::string_view startupDrawing, bool startedByAutomation);

// Every port of the program and the file layer's hooks, as the port listing shows them.
TPortList ListPortsAndHooks();

}  // namespace kv
