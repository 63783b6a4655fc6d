#pragma once
// The database's door for the program's start: the drawing journal's fields and the layer choice's
// modes.
namespace kv {

void InstallDatabaseServices();

}  // namespace kv
