#pragma once
// The door of the building parts (roofs, building parts, rooms and terrain): what the lower
// folders ask of them. The program's start-up calls it once, after the walls' door.
namespace kv {

// Installs the entity heights by type for the transforms and copies, the change command's zone
// table editor, shown without a window (it reads the program's keys) until the forms come, and the
// roof's timber construction for the main menu.
void InstallBuildingServices();
// The Qt forms of the building parts: the zone table editor and the new zone dialog; unattended
// runs show none.
void InstallBuildingForms();
// A run nobody watches: the rafter-plan module confirms its dialog at once.
void SetBuildingUnattended(bool on);

}  // namespace kv
