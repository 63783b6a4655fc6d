#pragma once
// The automation server's door: the ports through which the rest of the program notifies the
// connected client (entity, layer, display and drawing events, the client's end requests), and
// the library's rows.
namespace kv {

void InstallAutomationServices();

}  // namespace kv
