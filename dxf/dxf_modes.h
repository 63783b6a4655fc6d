#pragma once
// The DXF exchange's modes and services: mode 3020 (the export through the writer module), the
// file menu's export dialog over the file-name input, and the writer that takes the parts the
// display sends while it exports.
namespace kv {

// Registers mode 3020. False when it is registered already.
bool RegisterDxfModes();
// Installs the export writer port and the file menu's export dialog hooks.
void InstallDxfServices();

}  // namespace kv
