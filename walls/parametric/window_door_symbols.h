#pragma once
// Parametric window and door symbols: the editing cycle that designs a window (kind 1) or a door
// (kind 2) in the window modules' dialogs, runs the 2D component editor on the same parameter
// file and, when both accept, turns the construction module's geometry into the 3D symbol
// "SYM_3D.SM6" and the opening outline symbol "SYM_LOCH.SM6" of the work folder.
//
// The work folder W (a system path ending in "/") holds the definition: SYM_3D.PAR, the parameter
// file the modules and the editor write, and the two symbol files. It stays between calls, so the
// next edit starts from the last definition.
#include <cstdint>
#include <string>

#include "drivers/window_modules_abi.h"

namespace kv {

inline constexpr int kWindowSymbol = 1;
inline constexpr int kDoorSymbol = 2;

// 1 when a new symbol was made, 0 cancelled, else what the dialogs answered. 0 at once, with the
// loader's report, when a module does not load.
int EditWindowDoor3DSymbol(int kind, const std::string& workFolder);

// The module's dialog and the 2D editor; 1 (the symbol made), 0 cancelled, 3 another definition
// loaded.
int RunWindowDoorDialog(const std::string& workFolder, int kind);
// The viewer of a symbol this editor did not make (or without its module parameters): 1 or 2
// accepted, 0 cancelled, 3 another definition loaded, 4 a new definition started.
int RunSymbolViewer(const std::string& workFolder, int kind);
// The symbol files from the window object's geometry; false when the module gave none.
bool GenerateWindowDoorSymbol(winmod::THandle handle, const std::string& workFolder);
// Forgets the module's parameters, colours, measures and element keys of SYM_3D.PAR.
void ResetParameterFile(const std::string& workFolder);
// SYM_3D.PAR holds the module's full parameters ([mb-Params]).
bool HasModuleParameters(const std::string& workFolder);
// Another definition chosen in a file dialog is copied into W (its .SM6, and its .PAR when there
// is one); false when none was chosen.
bool LoadSymbolDefinition(const std::string& workFolder);

// The symbol file names in W, without extension.
std::string WindowSymbolPath(const std::string& workFolder);
std::string WindowHolePath(const std::string& workFolder);
std::string WindowParameterFile(const std::string& workFolder);

}  // namespace kv
