#pragma once
// The door of the building parts (roofs, building parts, rooms and terrain): what the lower
// folders ask of them. The program's start-up calls it once, after the walls' door.
namespace kv {

// Installs the entity heights by type for the transforms and copies.
void InstallBuildingServices();

}  // namespace kv
