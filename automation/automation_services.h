#pragma once
// The automation server's door: the ports through which the rest of the program notifies the
// connected client (entity, layer, display and drawing events, the client's end requests), and
// the library's rows.
#include <functional>

namespace kv {

void InstallAutomationServices();

// A program started by a client ends when the client's last object goes: as if the client had
// asked for the end without saving (no question to the user), through `closeWindow`.
void EndWhenLastObjectGoes(std::function<void()> closeWindow);

}  // namespace kv
