#pragma once
// The door of the building parts (roofs, building parts, rooms and terrain): what the lower
// folders ask of them. The program's start-up calls it once, after the walls' door.
namespace kv {

// Installs the entity heights by type for the transforms and copies, and the change command's zone
// table editor, shown without a window (it reads the program's keys) until the forms come.
void InstallBuildingServices();
// The Qt forms of the building parts: the zone table editor and the new zone dialog; unattended
// runs show none.
void InstallBuildingForms();

}  // namespace kv
