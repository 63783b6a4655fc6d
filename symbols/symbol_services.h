#pragma once
// The door of the symbols: what the lower folders ask of the symbol library, and the symbols'
// modes. The program's start-up calls both once, after the display's door; tests that need them
// call them too.
namespace kv {

void InstallSymbolServices();
void RegisterSymbolModes();
// The Qt forms of the symbols (the pen table dialog); unattended runs show none.
void InstallSymbolForms();

}  // namespace kv
