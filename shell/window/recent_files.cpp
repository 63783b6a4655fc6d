/*
 * Carries the names of recently opened drawings between the INI section and the window's menu.
 * Loading scans the raw section text for its key order, then fetches each value through the INI
 * object and filters it. Saving numbers the list from 1, and the store function wraps that in a
 * load and a save of the home's file. Names are OEM in memory but ANSI in the INI file and in
 * captions, so each crossing converts them.
 */
#include "shell/window/recent_files.h"

#include <algorithm>

#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace kv {

namespace {
namespace recent_files {

// Folds a to z alone. Accented letters pass unchanged, so names that differ in the case of such a
// letter count as different.
char RecentUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool RecentSameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return RecentUpper(x) == RecentUpper(y); });
}

// Strips '\r' at the back because lines are cut at '\n', which leaves it on Windows line ends.
std::string_view RecentTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool RecentIsSeparator(char c) { return c == '/' || c == '\\'; }

// "/x", "\x", and the drive form "C:\x" (whose letter means nothing here).
bool RecentIsAbsolute(std::string_view name) {
  if (!name.empty() && RecentIsSeparator(name[0])) return true;
  return name.size() > 2 && RecentUpper(name[0]) >= 'A' && RecentUpper(name[0]) <= 'Z' && name[1] == ':' &&
         RecentIsSeparator(name[2]);
}

bool RecentIsNumber(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The key names of the first section of that name, in file order, by the INI file's line rules.
std::vector<std::string> RecentSectionKeys(const std::string& bytes, std::string_view section) {
  std::vector<std::string> keys;
  bool inSection = false, seen = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line = RecentTrim(std::string_view(bytes).substr(at, end - at));
    // Goes one past the size after a last line without '\n', which ends the loop.
    at = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (inSection) break;
      // For "[abc]" close is 4 and the name is the 3 characters from index 1; a heading without
      // ']' matches no section.
      const std::size_t close = line.find(']');
      inSection = !seen && close != std::string_view::npos && RecentSameName(line.substr(1, close - 1), section);
      seen = seen || inSection;
      continue;
    }
    if (!inSection) continue;
    if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      keys.emplace_back(RecentTrim(line.substr(0, equals)));
    }
  }
  return keys;
}

}  // namespace recent_files
}  // namespace

bool RecentDrawingLeft(std::string_view oemName) {
  if (platform::FileExists(OemNameToSystem(oemName))) return true;
  const std::size_t slash = oemName.find_last_of("/\\");
  const std::size_t dot = oemName.rfind('.');
  // A dot before the last separator belongs to a folder: in "C:\a.b\plan" it stands at 4 and the
  // separator at 6, so there is no extension to swap.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  return platform::FileExists(OemNameToSystem(std::string(oemName.substr(0, dot)) + std::string(kRecentInUseExtension)));
}

std::vector<std::string> LoadRecentFiles(const platform::TIniFile& ini) {
  using namespace recent_files;
  std::vector<std::string> list;
  for (const std::string& key : RecentSectionKeys(ini.Bytes(), kRecentFileSection)) {
    if (!RecentIsNumber(key)) continue;
    std::string value;
    if (!ini.ReadValue(kRecentFileSection, key, value) || value.empty()) continue;
    const std::string name = platform::AnsiToOem(value);
    // The absolute test goes first, so a relative name is not looked up in the current folder.
    if (!RecentIsAbsolute(name) || !RecentDrawingLeft(name)) continue;
    if (std::any_of(list.begin(), list.end(), [&](const std::string& n) { return RecentSameName(n, name); })) continue;
    list.push_back(name);
  }
  return list;
}

void SaveRecentFiles(platform::TIniFile& ini, const std::vector<std::string>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    ini.WriteString(kRecentFileSection, std::to_string(i + 1), platform::OemToAnsi(list[i]));
  }
}

bool StoreRecentFiles(const std::vector<std::string>& list) {
  // Without a home the name would lie in whatever folder is current.
  if (HomeDirectory().empty()) return false;
  platform::TIniFile ini;
  // Loaded first so that the file's other sections survive the save; a failed load returns before
  // anything is written.
  if (!ini.Load(OemNameToSystem(IniFileName()))) return false;
  SaveRecentFiles(ini, list);
  return ini.Save();
}

std::vector<TRecentMenuEntry> RebuildRecentEntries(std::vector<std::string>& list) {
  if (list.size() > kRecentFileLimit) list.resize(kRecentFileLimit);
  std::vector<TRecentMenuEntry> entries;
  for (std::size_t i = 1; i < list.size(); ++i) {
    // The list index is the item number: list[1] becomes "&1 ...", with & marking the digit as the
    // menu's shortcut key.
    entries.push_back({"&" + std::to_string(i) + " " + platform::OemToAnsi(list[i]), list[i]});
  }
  return entries;
}

}  // namespace kv
