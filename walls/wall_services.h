#pragma once
// The door of the walls: what the lower folders ask of walls (finding entities by reference, the
// dimension links, the box outline, the numbering of new walls, the wall items of a selection)
// and the outline walk, symbols and profiles the wall generators draw. The program's start-up calls both once, after the display's
// door; tests that need walls call them too.
namespace kv {

void InstallWallServices();
// The walls' modes: the junction repair (1117), the walls (1105), the openings (1106), the
// architecture menu (1110), the wall work mode (1140), the 2D and 3D generation (1135, 1141); the
// other wall commands come with their own work.
void RegisterWallModes();
// The forms of the walls (the element data window): the program installs them, tests keep the
// headless twin.
void InstallWallForms();

}  // namespace kv
