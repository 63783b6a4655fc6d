#pragma once
// The recent-file list of the main window's "Soubor" menu: kept in the INI file between runs, shown
// as menu items for every entry but the first (the open drawing).
//
// The list itself is DrawingCaptionState().recentFiles (OEM full names, newest first), which the
// file layer fills as drawings open. In the INI file the names are ANSI, as the window wrote them.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace platform {
class TIniFile;
}

inline constexpr std::string_view kRecentFileSection = "Recent File List";
// The list is cut to this many entries whenever the menu is rebuilt.
inline constexpr std::size_t kRecentFileLimit = 6;

// The in-use name the file layer gives an open drawing: its at-rest name with this extension.
inline constexpr std::string_view kRecentInUseExtension = ".vx$";
// The drawing is still there: its file, or the in-use file that a run which died with it open
// left in its place (the start hands that to the recovery).
bool RecentDrawingLeft(std::string_view oemName);

// The section's entries in the order of their keys in the file. Skipped: keys that are no decimal
// number, empty values, names that are not absolute (a name relative to whatever folder is current
// would open another file than the one remembered), drawings of which neither the file nor its
// in-use file exists (folders neither), and names already taken (compared without case).
std::vector<std::string> LoadRecentFiles(const platform::TIniFile& ini);
// Writes entry i under key "i" (from 1). Keys beyond the list stay in the file: a shorter list
// leaves the old tail, which the next load drops only if those files are gone.
void SaveRecentFiles(platform::TIniFile& ini, const std::vector<std::string>& list);
// The list written into the home's INI file as SaveRecentFiles writes it, at once: a run that ends
// in a crash keeps what it opened. False when there is no home or its INI file cannot be had.
bool StoreRecentFiles(const std::vector<std::string>& list);

struct TRecentMenuEntry {
  std::string caption;   // ANSI: "&1 " + the file name
  std::string fileName;  // OEM, as the list holds it
};
// Cuts the list to kRecentFileLimit entries and gives the items for entries 2 to n, numbered from
// 1; none while the list holds the open drawing alone.
std::vector<TRecentMenuEntry> RebuildRecentEntries(std::vector<std::string>& list);

}  // namespace kv
