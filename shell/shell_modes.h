#pragma once
// The modes the shell's windows own, registered by the program's start-up.
namespace kv {

// Mode 1043: a point given with the live coordinate display.
void RegisterShellModes();

}  // namespace kv
