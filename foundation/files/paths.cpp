/*
 * Resolves the folders the program works with. The shared TPathState holds the home directory, the
 * file names derived from it and two slot tables; the names are looked up in the registry on first
 * use, while the tables are filled through SetConfiguredPath and SetPath. GetPath goes the other
 * way: it picks the override or the configured text, expands the prefixes and puts a relative
 * result in the home directory. The registry functions convert between OEM and UTF-8 at the
 * platform boundary, and the last part replaces path elements by the names their folders list.
 */
#include "foundation/files/paths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_names.h"
#include "kavrel_version.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {

constexpr int kRegistryModuleKey = 3603;

// An empty override means that the configured text of the slot counts. The home directory and the
// three file names are set together, and namesSet tells that this has happened.
struct TPathState {
  bool namesSet = false;
  std::string home;
  std::string iniFile;
  std::string configFile;
  std::string backupFile;
  std::array<std::string, kPathSlots> configured;
  std::array<std::string, kPathSlots> overrides;
  bool doNet = false;
};

TPathState& PathState() { return Ctx().State<TPathState>(); }

bool InRange(int n) { return n >= 0 && n < kPathSlots; }
bool EndsWithSeparator(std::string_view s) { return !s.empty() && IsPathSeparator(s.back()); }

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
  }
  return true;
}

std::string PathUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

// Without system variables project mode counts as off and the project name as empty, so paths can
// be expanded before those variables exist.
bool DoProjectOn() { return HasSystemVariables() && Sys().doProject; }
std::string CurrentProjectName() { return HasSystemVariables() ? Sys().currentProject.Str() : std::string(); }

// Which second characters make a path absolute besides ":" (a first "/" always does).
enum class TAbsolute { kDrive, kDriveOrNetwork };

// The second character alone decides after the "/" test: "C:x" is absolute under both rules,
// "\\srv" only under kDriveOrNetwork, and "\x" under neither.
bool IsAbsolute(std::string_view path, TAbsolute rule) {
  if (!path.empty() && path[0] == '/') return true;
  return path.size() >= 2 && (path[1] == ':' || (rule == TAbsolute::kDriveOrNetwork && path[1] == '\\'));
}

// What a "~" prefix turns into.
enum class TProjectPart { kBaseAndName, kBase, kNothing };

// The "^" and "~" prefixes of a text expanded.
std::string ExpandPrefixes(std::string_view text, TProjectPart project) {
  const TPathState& state = PathState();
  std::string result;
  std::size_t pos = 0;
  if (pos < text.size() && text[pos] == '^') {
    if (state.doNet) result += state.configured[kPathSlotNetwork];
    // The marker is skipped even when DONET is off, so it does not end up in the path as a
    // character.
    ++pos;
  }
  if (pos < text.size() && text[pos] == '~') {
    // With base "P:\" and project "HAUS", "~SYM\" becomes "P:\HAUS\SYM\" for kBaseAndName,
    // "P:\SYM\" for kBase and "SYM\" for kNothing or with project mode off. The base is inserted
    // as stored, so it must already end in a separator, which WithSeparator sees to.
    if (DoProjectOn() && project != TProjectPart::kNothing) {
      result += state.configured[kPathSlotProject];
      if (project == TProjectPart::kBaseAndName) result += CurrentProjectName() + "\\";
    }
    ++pos;
  }
  result.append(text.substr(pos));
  return result;
}

// Expects prefixes to be expanded already, since an inserted base such as "N:\" can be what makes
// the path absolute. An empty text is not absolute and so gives the home directory itself.
std::string PutInHome(std::string path, TAbsolute rule) {
  if (path == "\\") return HomeDirectory();
  if (!IsAbsolute(path, rule)) return HomeDirectory() + path;
  return path;
}

// An OEM text of a folder the platform names, ending in "/"; empty when there is none or the code
// page cannot hold it.
std::string PlatformFolder(const std::string& folder) {
  std::string oem;
  if (folder.empty() || !SystemNameToOem(folder, oem)) return {};
  if (!EndsWithSeparator(oem)) oem += '/';
  return oem;
}

// The platform's folder wins for these two slots. When it is empty the code falls through to the
// ordinary expansion, so an empty temporary slot then gives the home directory.
std::string ExpandSlot(int n, std::string_view text, TAbsolute rule) {
  if (n == kPathSlotDrivers) {
    if (std::string folder = PlatformFolder(platform::ModuleFolder()); !folder.empty()) return folder;
  }
  if (n == kPathSlotTemp && text.empty()) {
    if (std::string folder = PlatformFolder(platform::PrivateFolder()); !folder.empty()) return folder;
  }
  return PutInHome(ExpandPrefixes(text, TProjectPart::kBaseAndName), rule);
}

std::string WithSeparator(std::string_view text) {
  std::string result(text);
  // An empty text has to stay empty: an empty override means unset, and an empty temporary slot
  // asks for the private folder.
  if (!result.empty() && !EndsWithSeparator(result)) result += '\\';
  return result;
}

// $XDG_DATA_HOME/kavrel/ (default ~/.local/share/kavrel/), made when missing; "\" when there is
// no such folder to be had.
std::string FallbackHome() {
  const std::string base = platform::UserDataFolder();
  if (base.empty()) return "\\";
  const std::string folder = base + "/kavrel";
  std::error_code error;
  // The error_code overload keeps a failed creation from throwing.
  std::filesystem::create_directories(folder, error);
  const std::string oem = PlatformFolder(folder);
  return oem.empty() ? std::string("\\") : oem;
}

std::string UserKey(std::string_view subkey) {
  std::string key = GetProgramRegistryKey();
  // The program key has no trailing separator, so one is added unless the subkey brings its own;
  // an empty subkey leaves the key ending in "\".
  if (subkey.empty() || subkey[0] != '\\') key += '\\';
  key += subkey;
  return key;
}

// The name a folder lists for the last element of an OEM path; false when nothing is found.
bool ListedName(std::string_view path, std::string& name) {
  std::vector<platform::TFolderEntry> entries;
  const std::uint16_t all = platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem;
  // The attribute mask admits folders, hidden and system entries, because an element in the middle
  // of a path is a folder. The first entry found supplies the name.
  if (!platform::FindFiles(OemNameToSystem(path), all, entries) || entries.empty()) return false;
  return SystemNameToOem(entries.front().name, name);
}

// Length of a path's root: "/" or "\" 1, "C:" 2, "C:\" 3; 0 for a relative path.
std::size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  return !path.empty() && IsPathSeparator(path[0]) ? 1 : 0;
}

}  // namespace

// ---- Registry and home directory ---------------------------------------------------------------

bool TKVRegistry::OpenKey(std::string_view key, bool canCreate) {
  // The leading "\" is stripped only to see whether the key names anything; Open receives the key
  // as given.
  const std::string_view given = (!key.empty() && key[0] == '\\') ? key.substr(1) : key;
  if (canCreate && !given.empty()) return Open(key, true, TAccess::kFull);
  // Full access is tried first and reading second, so a key the user may not write can still be
  // read. The creating branch above has no such fallback.
  return Open(key, false, TAccess::kFull) || Open(key, false, TAccess::kRead);
}

std::string GetProgramRegistryKey() {
  char version[40];
  std::snprintf(version, sizeof version, "%d.%d%d", kVersionMajor, kVersionMinor, kVersionPatch);
  return std::string("SOFTWARE\\Morvalin\\KAVREL\\") + version + "\\" +
         platform::AnsiToOem(platform::ResourceString(kRegistryModuleKey));
}

std::string ReadRegistryValue(std::string_view name) {
  // Asking for "Path" directly gets the same home directory treatment as asking for "KAVREL".
  const bool home = SameAscii(name, "KAVREL") || SameAscii(name, "Path");
  const std::string valueName = SameAscii(name, "KAVREL") ? std::string("Path") : std::string(name);
  const std::string key = GetProgramRegistryKey();
  TKVRegistry registry(platform::TRootKey::kLocalMachine);
  std::string value;
  const bool found = registry.OpenKey(platform::OemToUtf8(key), false) &&
                     registry.ReadString(platform::OemToUtf8(valueName), value);
  if (!home) return found ? platform::Utf8ToOem(value) : std::string();
  std::string oem;
  // The folder is tested under its UTF-8 name, before the conversion. A folder whose name has no
  // OEM form is treated like a missing one and leads to the fallback.
  if (found && !value.empty() && platform::FolderExists(value) && SystemNameToOem(value, oem)) {
    if (!EndsWithSeparator(oem)) oem += '/';
    return oem;
  }
  Trace("Registry entry not available: " + key + valueName);
  return FallbackHome();
}

std::string ReadUserRegistryValue(std::string_view subkey, std::string_view name, std::string_view defaultValue) {
  TKVRegistry registry(platform::TRootKey::kCurrentUser);
  std::string value;
  if (registry.OpenKeyReadOnly(platform::OemToUtf8(UserKey(subkey))) &&
      registry.ReadString(platform::OemToUtf8(name), value)) {
    // The default stands in only for a failed open or read; a value that is read as empty is
    // returned empty.
    return platform::Utf8ToOem(value);
  }
  return std::string(defaultValue);
}

bool WriteUserRegistryValue(std::string_view subkey, std::string_view name, std::string_view value) {
  TKVRegistry registry(platform::TRootKey::kCurrentUser);
  return registry.OpenKey(platform::OemToUtf8(UserKey(subkey)), true) &&
         registry.WriteString(platform::OemToUtf8(name), platform::OemToUtf8(value));
}

void InitConfigFileNames() {
  TPathState& state = PathState();
  // The home text ends in a separator on every return path of ReadRegistryValue, so the file names
  // are appended directly.
  state.home = ReadRegistryValue("KAVREL");
  state.iniFile = state.home + "Kavrel32.ini";
  state.configFile = state.home + "vxad.cfg";
  state.backupFile = state.home + "vxad.bak";
  state.namesSet = true;
}

namespace {

// The four accessors below go through here, which keeps the registry lookup to the first use. They
// return references into the shared state, so a later InitConfigFileNames changes the text a
// caller still refers to.
const TPathState& Names() {
  if (!PathState().namesSet) InitConfigFileNames();
  return PathState();
}

}  // namespace

const std::string& HomeDirectory() { return Names().home; }
const std::string& IniFileName() { return Names().iniFile; }
const std::string& ConfigFileName() { return Names().configFile; }
const std::string& ConfigBackupFileName() { return Names().backupFile; }

// ---- INI file ----------------------------------------------------------------------------------

std::string ReadOptionString(std::string_view section, std::string_view key) {
  platform::TIniFile file;
  file.Load(OemNameToSystem(IniFileName()));
  return file.ReadString(section, key, "");
}

bool WriteOptionString(std::string_view section, std::string_view key, std::string_view value) {
  platform::TIniFile file;
  // A failed load ends the chain before Save, so a file that could not be read is not replaced by
  // one holding just this key.
  return file.Load(OemNameToSystem(IniFileName())) && file.WriteString(section, key, value) && file.Save();
}

bool EraseOptionSection(std::string_view section) {
  platform::TIniFile file;
  if (!file.Load(OemNameToSystem(IniFileName()))) return false;
  file.EraseSection(section);
  return file.Save();
}

// ---- Path table --------------------------------------------------------------------------------

bool AllocPathTables() {
  TPathState& state = PathState();
  for (std::string& slot : state.configured) slot.clear();
  for (std::string& slot : state.overrides) slot.clear();
  return true;
}

// The overrides stay, so GetPath goes on answering with folders chosen during the run while the
// configuration is read again.
void ClearConfiguredPaths() {
  for (std::string& slot : PathState().configured) slot.clear();
}

void SetConfiguredPath(int n, std::string_view text) {
  if (!InRange(n)) return;
  // The prefixes are stored unexpanded, so a later change of base, project or DONET flag shows in
  // the next GetPath.
  PathState().configured[static_cast<std::size_t>(n)] = WithSeparator(text);
}

std::string StoredConfiguredPath(int n) {
  return InRange(n) ? PathState().configured[static_cast<std::size_t>(n)] : std::string();
}

std::string GetPath(int n) {
  if (!InRange(n)) return {};
  if (HasSystemVariables()) Sys().lastPathSlot = static_cast<std::int16_t>(n);
  const TPathState& state = PathState();
  const auto i = static_cast<std::size_t>(n);
  // The two bases are what the prefixes expand to, so they are returned raw, without expansion or
  // the home directory.
  if (n == kPathSlotNetwork || n == kPathSlotProject) return state.configured[i];
  const std::string& text = state.overrides[i].empty() ? state.configured[i] : state.overrides[i];
  return ExpandSlot(n, text, TAbsolute::kDriveOrNetwork);
}

bool GetPathString(TShortString& text, int n) {
  const std::string path = GetPath(n);
  if (path.size() > static_cast<std::size_t>(kShortStringMax)) {
    // Emptied so that a caller who ignores the result does not go on with an earlier path.
    text = TShortString();
    platform::SetLastFileError(platform::kErrorFilenameTooLong);
    return false;
  }
  text = TShortString(path);
  return true;
}

std::string GetConfiguredPath(int n) {
  if (!InRange(n)) return {};
  return ExpandSlot(n, PathState().configured[static_cast<std::size_t>(n)], TAbsolute::kDrive);
}

std::string GetConfiguredPathNoProject(int n) {
  if (!InRange(n)) return {};
  // The home directory is not added here, so a relative slot stays relative.
  return ExpandPrefixes(PathState().configured[static_cast<std::size_t>(n)], TProjectPart::kNothing);
}

// A folder chosen while the program runs is stored in the prefix form of its slot where it lies
// under the network or project base, so the slot keeps following the base.
void SetPath(int n, std::string_view text) {
  if (!InRange(n)) return;
  TPathState& state = PathState();
  const auto i = static_cast<std::size_t>(n);
  // The separator is added before the comparisons below, because the stored bases end in one too;
  // otherwise choosing the base folder itself would not match.
  std::string path = WithSeparator(text);
  if (n == kPathSlotNetwork || n == kPathSlotProject) {
    // The override is left alone, as GetPath reads only the configured text for these two slots.
    state.configured[i] = path;
    return;
  }
  const std::string& configured = state.configured[i];
  const std::string& network = state.configured[kPathSlotNetwork];
  const bool networkPrefix = !configured.empty() && configured[0] == '^';
  // The base in capitals against the text as given, as the system always compared them.
  if (networkPrefix && !network.empty()) {
    const std::string base = PathUpper(network);
    // With the base "N:\CAD\", the folder "N:\CAD\SYM\" is stored as "^SYM\", while "N:\cad\SYM\"
    // does not match the capitals and is stored whole.
    if (path.compare(0, base.size(), base) == 0) path = "^" + path.substr(base.size());
  }
  // The "~" stands second in a slot that begins with "^".
  const std::size_t at = networkPrefix ? 1 : 0;
  const std::string& projectBase = state.configured[kPathSlotProject];
  if (configured.size() > at && configured[at] == '~' && !projectBase.empty()) {
    // Only the base is put in capitals; the project name is compared as it stands.
    const std::string project = PathUpper(projectBase) + CurrentProjectName() + "\\";
    // Position 1 covers a path that has just received its "^". With base "P:\" and project "HAUS",
    // "P:\HAUS\SYM\" becomes "~SYM\".
    for (std::size_t pos = 0; pos < 2; ++pos) {
      // The length test comes first because compare throws when pos lies beyond the end, as
      // position 1 does in an empty path.
      if (path.size() >= pos + project.size() && path.compare(pos, project.size(), project) == 0) {
        path.replace(pos, project.size(), "~");
        break;
      }
    }
  }
  state.overrides[i] = path;
  // A prefixed slot keeps its configured text, since the next SetPath reads from it which prefix
  // to use. The symbol slot keeps its own so that SymbolPathChanged has something to compare with.
  if (n != kPathSlotSymbols && (configured.empty() || (configured[0] != '^' && configured[0] != '~'))) {
    state.configured[i] = path;
  }
}

std::string ExpandPathPrefix(std::string_view text) {
  return PutInHome(ExpandPrefixes(text, TProjectPart::kBase), TAbsolute::kDrive);
}

std::string ReadConfigPath(std::string_view key) {
  TShortString text;
  // A failed read gives an empty result, whereas a key read as empty text goes on to give the home
  // directory.
  if (ReadConfigString(key, text) != 0) return {};
  return PutInHome(ExpandPrefixes(text.View(), TProjectPart::kBaseAndName), TAbsolute::kDrive);
}

// "C:\SYM\" equals "D:\SYM\", but case and the kind of separator still count, so "\SYM\" and
// "/SYM/" differ.
bool SamePathIgnoringDrive(std::string_view a, std::string_view b) {
  auto rest = [](std::string_view s) {
    const std::size_t colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
  };
  return rest(a) == rest(b);
}

bool SymbolPathChanged() {
  const TPathState& state = PathState();
  const std::string& chosen = state.overrides[kPathSlotSymbols];
  // Both texts are compared as stored, with their prefixes unexpanded.
  return !chosen.empty() && chosen != state.configured[kPathSlotSymbols];
}

TShortString ExtractFileNameShort(std::string_view path) {
  // "C:PLAN.VX6" gives "PLAN.VX6", and a path ending in a separator gives an empty name.
  const std::size_t last = path.find_last_of("\\/:");
  return TShortString(last == std::string_view::npos ? path : path.substr(last + 1));
}

void ReloadDefaultPathAndName() {
  TConfigFile file;
  // When the configuration cannot be opened, the slot and the default name keep their values.
  if (OpenIniFile(file, ConfigFileName()) != 0) return;
  TShortString text;
  ReadIniText(file, "PATHDEFAULT", text);
  SetConfiguredPath(kPathSlotDefault, text.View());
  ReadIniText(file, "DEFAULTNAME", text);
  if (HasSystemVariables()) Dev().defaultName = text;
}

bool DoNet() { return PathState().doNet; }
void SetDoNet(bool on) { PathState().doNet = on; }

// ---- Long file names ---------------------------------------------------------------------------

std::string LongFileName(std::string_view path) {
  if (path.size() <= RootLength(path)) return std::string(path);
  // Takes what the root test lets through: a drive followed by one character, such as "C:x", comes
  // back unchanged.
  if (path.size() <= 3 && path.size() >= 2 && path[1] == ':') return std::string(path);
  std::string name;
  return ListedName(path, name) ? name : std::string(path);
}

std::string LongPathName(std::string_view fileName) {
  std::string full(fileName);
  // A drive counts as a root, so "C:x" is not joined to the current folder.
  if (RootLength(full) == 0) {
    std::string current;
    std::string oem;
    if (platform::CurrentFolder(current) && SystemNameToOem(current, oem)) {
      full = oem + (EndsWithSeparator(oem) ? "" : "/") + full;
    }
  }
  const std::size_t root = RootLength(full);
  // A trailing separator would produce an empty last element; the size test keeps a bare root
  // whole.
  if (full.size() > root && EndsWithSeparator(full)) full.pop_back();
  if (full.size() <= root) return full;
  // Elements and the separator before each, from the root on.
  struct TElement {
    char separator;
    std::string name;
  };
  std::vector<TElement> elements;
  std::size_t start = root;
  char separator = 0;
  // "/usr/lib" has root length 1 and splits into "usr" with separator 0, as the root already holds
  // the "/", and "lib" with "/". The start then moves from 5 to 9, past the size of 8, and the
  // loop ends.
  while (start <= full.size()) {
    std::size_t end = full.find_first_of("\\/", start);
    if (end == std::string::npos) end = full.size();
    elements.push_back({separator, full.substr(start, end - start)});
    if (end < full.size()) separator = full[end];
    start = end + 1;
  }
  // Rebuilds the path up to the given number of elements with the separators it came with, so
  // mixed "\" and "/" survive.
  auto prefix = [&](std::size_t count) {
    std::string path = full.substr(0, root);
    for (std::size_t i = 0; i < count; ++i) {
      if (elements[i].separator) path += elements[i].separator;
      path += elements[i].name;
    }
    return path;
  };
  std::vector<std::string> listed(elements.size());
  for (std::size_t i = elements.size(); i-- > 0;) {
    std::string name;
    // For "/usr/lib" this looks up "/usr/lib" and then "/usr". An empty element, as doubled
    // separators leave, is kept without a lookup.
    if (elements[i].name.empty() || !ListedName(prefix(i + 1), name)) name = elements[i].name;
    listed[i] = name;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i].name = listed[i];
  return prefix(elements.size());
}

}  // namespace kv
