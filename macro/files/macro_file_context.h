#pragma once
// What a running macro keeps of the file system besides its open files: its own current folder,
// against which its relative names resolve, and the one folder listing of the program while the
// macro holds it. Both belong to one macro: each macro starts at the home folder without a
// listing, and its listing ends with it. The process's own folder never changes.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Back to the home folder, no listing held.
void ResetMacroFileContext();
// The macro's current folder: an OEM path ending in "/".
const std::string& MacroFolder();
// The OEM name as the file layer is to open it: an absolute name ("\" or "/" first, a drive
// letter dropped) as it stands, any other in the macro's folder. The text ends at its first zero.
std::string MacroFileName(std::string_view name);
// Makes the folder (resolved as above) the macro's current one; 0, or the Windows code (3 when
// no such folder exists, 206 when its name is too long).
std::int16_t ChangeMacroFolder(std::string_view name);

// The listing the macro holds: the program's one folder search, ended when the macro ends.
bool MacroListingActive();
void SetMacroListingActive(bool active);
// Closes the search when the macro holds it.
void EndMacroListing();

}  // namespace kv
