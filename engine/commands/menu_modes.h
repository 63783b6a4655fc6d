#pragma once
// The menus and the commands that run between them: the root menu, the menu base input with line
// drawing, the global commands, the toggles, the choice inputs and the command objects. Each family
// registers its modes; RegisterMenuModes registers them all, as the program's start-up does.
namespace kv {

void RegisterMenuModes();

// The root menu (0), the 3D command menu (1000), the command objects (1098) and the small modes
// (564 and their kin).
void RegisterRootMenuModes();
// The menu base input and line drawing: mode 11.
void RegisterLineDrawingMode();
// The global commands: mode 6.
void RegisterGlobalCommandMode();
// The toggle commands and the directory, colour, list and yes/no inputs.
void RegisterToggleAndChoiceModes();

}  // namespace kv
