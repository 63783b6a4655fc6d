/*
 * Sweeps leftover temporaries out of a folder by listing the names that match a pattern and
 * deleting those nobody holds open; the two public sweeps differ only in folder, patterns and
 * exceptions.
 */
#include "files/stale_temporaries.h"

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/held_files.h"

namespace kv {
namespace {

// The trace logs ("KVLOG1.TMP" ...) are kept from run to run.
constexpr std::string_view kKeptPrivatePattern = "KVLOG*.TMP";
constexpr std::string_view kBesideTargetPatterns[] = {"SWP??????.TMP", "~KV??????.TMP", "~LY??????.TMP"};

// The folder must already end in a slash, because the pattern and the entry names are appended
// directly. A failed search counts as nothing removed.
int RemoveUnheld(const std::string& folder, std::string_view pattern, std::string_view kept) {
  std::vector<platform::TFolderEntry> entries;
  if (!platform::FindFiles(folder + std::string(pattern), platform::kAttrHidden, entries)) return 0;
  int removed = 0;
  for (const platform::TFolderEntry& entry : entries) {
    if ((entry.attributes & platform::kAttrDirectory) != 0) continue;
    if (!kept.empty() && platform::MatchDosPattern(kept, entry.name)) continue;
    const std::string name = folder + entry.name;
    if (platform::FileHeldByAnyone(name)) continue;
    if (platform::DeleteFile(name)) ++removed;
  }
  return removed;
}

std::string WithSlash(std::string_view folder) {
  std::string text(folder);
  if (!text.empty() && text.back() != '/') text += '/';
  return text;
}

}  // namespace

int RemoveStalePrivateTemporaries() {
  const std::string folder = platform::PrivateFolder();
  // Without this return the search would be a bare "*.TMP", relative to the current directory.
  if (folder.empty()) return 0;
  return RemoveUnheld(WithSlash(folder), "*.TMP", kKeptPrivatePattern);
}

int RemoveStaleTemporariesIn(std::string_view folder) {
  // An empty folder means the current one and becomes "./"; WithSlash alone would leave it empty.
  const std::string from = WithSlash(folder.empty() ? std::string_view(".") : folder);
  int removed = 0;
  for (const std::string_view pattern : kBesideTargetPatterns) removed += RemoveUnheld(from, pattern, {});
  return removed;
}

}  // namespace kv
