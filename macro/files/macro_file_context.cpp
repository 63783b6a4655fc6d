/*
 * Resolves a macro's file names against a folder of its own and remembers whether the macro holds
 * the program's folder search. Names pass through MacroFileName, which puts the folder from
 * MacroFolder in front of relative ones; ChangeMacroFolder resolves its argument the same way, so
 * a relative change starts from the present folder. Both values live in the program context and go
 * back to their start in ResetMacroFileContext.
 */
#include "macro/files/macro_file_context.h"

#include <filesystem>

#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "platform/files/files.h"

namespace kv {
namespace {

struct TMacroFileContext {
  std::string folder;  // empty: the home folder
  bool listing = false;
};
TMacroFileContext& MacroFileContextState() { return Ctx().State<TMacroFileContext>(); }

bool IsMacroPathSeparator(char c) { return c == '\\' || c == '/'; }

// The name without a drive letter, as the file layer reads it.
std::string_view MacroNameWithoutDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  return name;
}

}  // namespace

void ResetMacroFileContext() {
  EndMacroListing();
  MacroFileContextState().folder.clear();
}

const std::string& MacroFolder() {
  TMacroFileContext& c = MacroFileContextState();
  // Filled in at the first use after a reset, with a separator at the end so that a name can
  // simply be appended.
  if (c.folder.empty()) {
    c.folder = HomeDirectory();
    if (c.folder.empty() || !IsMacroPathSeparator(c.folder.back())) c.folder += '/';
  }
  return c.folder;
}

std::string MacroFileName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  const std::string_view bare = MacroNameWithoutDrive(name);
  if (name.empty() || (!bare.empty() && IsMacroPathSeparator(bare.front()))) return std::string(name);
  // "c:a.txt" becomes the folder followed by "a.txt".
  return MacroFolder() + std::string(bare);
}

std::int16_t ChangeMacroFolder(std::string_view name) {
  if (name.substr(0, name.find('\0')).empty()) return static_cast<std::int16_t>(platform::kErrorPathNotFound);
  std::string path;
  const std::int32_t resolved = platform::ResolvePath(OemNameToSystem(MacroFileName(name)), path);
  if (resolved != 0) return static_cast<std::int16_t>(resolved);
  if (!platform::FolderExists(path)) return static_cast<std::int16_t>(platform::kErrorPathNotFound);
  std::string folder = std::filesystem::path(path).lexically_normal().generic_string();
  std::string oem;
  if (!SystemNameToOem(folder, oem)) return static_cast<std::int16_t>(platform::kErrorInvalidName);
  if (oem.empty() || !IsMacroPathSeparator(oem.back())) oem += '/';
  // Stored once the checks have passed: a refused change leaves the former folder in force.
  MacroFileContextState().folder = oem;
  return 0;
}

bool MacroListingActive() { return MacroFileContextState().listing; }
void SetMacroListingActive(bool active) { MacroFileContextState().listing = active; }

void EndMacroListing() {
  // Without this test a search begun by other code would be closed here.
  if (!MacroFileContextState().listing) return;
  MacroFileContextState().listing = false;
  FindCloseDos();
}

}  // namespace kv
