#pragma once
// The run-macro command (mode 538): it takes the names waiting on the command-name stack, top first,
// or asks for one in the module chooser; opens the compiled macro (".VXX" in the macro folder) as
// the machine's memory, lets the resume mode run it, and closes the macro and every file it left
// open when it stops. Then it asks again while names are waiting, else it leaves. Keys a macro
// stuffed into the key buffer run as the user's once the command has left.
#include <cstdint>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kRunMacroMode = 538;
inline constexpr int kCompiledMacroPathSlot = 4;

// Closes a macro still open, opens the file as the machine's memory and sets the machine at its
// entry with the stack at the first free address. False (no message) when the file cannot be opened.
bool LoadCompiledMacro(std::string_view path);
// Writes back what the macro changed and closes it; nothing when none is open.
void CloseCompiledMacro();

// The macro dialog box that is current (macro/dialogs/macro_dialog_box.h; 0 none), which the
// command puts back when it leaves, and the switch that shows a macro's steps.
struct TMacroRunFields {
  std::int32_t currentDialog = 0;
  std::uint8_t macroDisplay = 0;
};
TMacroRunFields& MacroRunFields();

void RegisterRunMacroMode();

}  // namespace kv
