#pragma once
// The modes of the building parts, registered once at start-up after the walls' modes.
namespace kv {

void RegisterBuildingModes();

}  // namespace kv
