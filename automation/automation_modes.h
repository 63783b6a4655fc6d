#pragma once
// The modes through which a client asks the user for input: its selection (3022) and its viewing
// direction (3023), both reached through the numbered commands 132 and 135.
namespace kv {

void RegisterAutomationModes();

}  // namespace kv
