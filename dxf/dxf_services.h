#pragma once
// The DXF exchange's door: its modes (573, the import) and the services it fills for lower
// subsystems (the file menu's import dialog and import).
namespace kv {

void RegisterDxfModes();
void InstallDxfServices();

}  // namespace kv
