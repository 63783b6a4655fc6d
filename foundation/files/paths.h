#pragma once
// The home directory, the program's registry key, the INI file and the path table.
//
// Every file of the system lies in a folder of the path table: 34 numbered slots filled from the
// device configuration at start, some changed while the program runs. Slots keep the system's own
// form, "\" separators as stored in vxad.cfg; the file layer reads "\" as a separator and drops
// drive letters when it opens a name. Texts are OEM (CP852); the registry and the file names the
// platform layer takes are UTF-8 and converted here.
//
// The home directory is a Linux path ending in "/": the registry value "Path" when it names an
// existing folder, else $XDG_DATA_HOME/kavrel/ (default ~/.local/share/kavrel/), which is made
// when missing; "\" alone when neither can be had (no folder at all, which start-up refuses).
// Nothing is ever put beside the program.
//
// Prefixes of a slot's text: "^" stands for the network base (slot 16) while the DONET flag is on,
// "~" (first character, or second after "^") for the project base (slot 17), the current project
// and "\" while doProject is on; a marker that does not apply is dropped. A path is absolute when
// its first character is "/" (a Linux path) or its second is ":" (a drive, which has no meaning
// here and is dropped on opening) or, for GetPath, its second is "\" (a network name). Any other
// path lies in the home directory, and the text "\" alone is the home directory itself, as is an
// empty slot.
//
// Two slots answer from the platform: slot 7 (device drivers) is always the program's module folder,
// the only place outside modules are loaded from; slot 11 (temporary and swap files), when empty,
// is the user's private folder. Their configured values are kept and written back as read.
//
// Paths are never cut: a path too long for a 255-character string is refused where one must hold it
// (GetPathString), as a file error.
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"
#include "platform/files/registry.h"

namespace kv {

inline constexpr int kPathSlots = 34;
inline constexpr int kPathSlotSymbols = 2;
inline constexpr int kPathSlotDrivers = 7;
inline constexpr int kPathSlotTemp = 11;
inline constexpr int kPathSlotDefault = 14;
inline constexpr int kPathSlotNetwork = 16;
inline constexpr int kPathSlotProject = 17;

// ---- Registry and home directory ---------------------------------------------------------------

// The registry class of the program: opening a key that cannot be written falls back to opening
// it for reading.
class TKVRegistry : public platform::TRegistry {
 public:
  using platform::TRegistry::TRegistry;
  bool OpenKey(std::string_view key, bool canCreate) override;
};

// "SOFTWARE\Morvalin\KAVREL\<major>.<minor><patch>\" and the module key (string 3603): version
// 10.3.0 gives "SOFTWARE\Morvalin\KAVREL\10.30\ger_Zeltabor".
std::string GetProgramRegistryKey();
// A string value of the program's key under HKEY_LOCAL_MACHINE (OEM), empty when the key or the
// value is missing. "KAVREL" (any case) names the value "Path"; for it the result is the home
// directory as described above, always ending in a separator, and a missing or unusable value
// writes the trace line "Registry entry not available: <key>Path".
std::string ReadRegistryValue(std::string_view name);
// The value under HKEY_CURRENT_USER, key + "\" + subkey; defaultValue when the key or the value
// is missing.
std::string ReadUserRegistryValue(std::string_view subkey, std::string_view name, std::string_view defaultValue);
// Writes the value there, making the key; false when it cannot be written.
bool WriteUserRegistryValue(std::string_view subkey, std::string_view name, std::string_view value);

// Sets the home directory and the names of the INI file, the device configuration and its backup
// from the registry. Done on first use; called again it looks afresh.
void InitConfigFileNames();
const std::string& HomeDirectory();
const std::string& IniFileName();           // home + "Kavrel32.ini"
const std::string& ConfigFileName();        // home + "vxad.cfg"
const std::string& ConfigBackupFileName();  // home + "vxad.bak"

// ---- INI file (Kavrel32.ini; each call opens and closes it) ------------------------------------

std::string ReadOptionString(std::string_view section, std::string_view key);
// false when the file could not be written.
bool WriteOptionString(std::string_view section, std::string_view key, std::string_view value);
bool EraseOptionSection(std::string_view section);

// ---- Path table --------------------------------------------------------------------------------

// Start-up step: both tables empty. Always true.
bool AllocPathTables();
// Empties the 34 configured slots.
void ClearConfiguredPaths();
// n in 0..33, else nothing: stores text, with "\" added unless it is empty or ends in "\" or "/".
void SetConfiguredPath(int n, std::string_view text);
// The configured slot as stored (prefixes and trailing "\" kept); "" outside 0..33.
std::string StoredConfiguredPath(int n);
// The override of slot n when set, else its configured value, expanded; for 16 and 17 the raw
// configured value. Records n as the last path asked for. "" outside 0..33.
std::string GetPath(int n);
// GetPath(n) into a short string. false when it is longer than 255 characters: text is then empty
// and the file layer's last error 206 (name too long), as for any name the system cannot hold.
bool GetPathString(TShortString& text, int n);
// The configured slot expanded like GetPath, but a second character "\" does not make it absolute.
std::string GetConfiguredPath(int n);
// The configured slot with "^" expanded and a "~" dropped without inserting anything.
std::string GetConfiguredPathNoProject(int n);
// Stores a folder (with "\" added unless it ends in "\" or "/") for the rest of the run as the
// override of slot n; a folder under the network base (in capitals) or the project base (in
// capitals, with the current project) is stored in the "^" or "~" form its slot is configured with.
// A slot configured without a prefix takes the folder as its configured value too, except the
// symbol slot; for the bases (16, 17) the folder is the configured value.
void SetPath(int n, std::string_view text);
// A leading "^" becomes the network base, a "~" the project base without the project name; a text
// that is not absolute (second character ":" or first "/") is put in the home directory.
std::string ExpandPathPrefix(std::string_view text);
// One path key read directly from the device configuration and expanded like a slot (the second
// character "\" not counting as absolute); empty when the file or the key is missing.
std::string ReadConfigPath(std::string_view key);
// Compares the texts after their first ":" (each whole when it has none).
bool SamePathIgnoringDrive(std::string_view a, std::string_view b);
// The override of the symbol slot is set and differs from its configured value.
bool SymbolPathChanged();
// The file-name part of a path (after its last "\", "/" or ":").
TShortString ExtractFileNameShort(std::string_view path);
// Reads PATHDEFAULT into configured slot 14 and DEFAULTNAME into defaultName.
void ReloadDefaultPathAndName();

// The DONET flag, read from the device configuration.
bool DoNet();
void SetDoNet(bool on);

// ---- Long file names ---------------------------------------------------------------------------
// There are no short names here; the "long" name is the name as the folder lists it, which a name
// given in another case is found as.

// The listed name of a path's last element; the path itself when nothing is found or it is a bare
// drive or root.
std::string LongFileName(std::string_view path);
// The full path (against the current folder) with every element replaced by its listed name, from
// the last to the first; an element that is not found keeps its own name. A root ("/", "\", "C:\")
// stays as it is.
std::string LongPathName(std::string_view fileName);

}  // namespace kv
