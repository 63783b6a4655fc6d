#include "macro/files/macro_file_context.h"

#include <filesystem>

#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "platform/files.h"

namespace kv {
namespace {

struct TMacroFileContext {
  std::string folder;  // empty: the home folder
  bool listing = false;
};
TMacroFileContext& FileContext() { return Ctx().State<TMacroFileContext>(); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The name without a drive letter, as the file layer reads it.
std::string_view WithoutDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  return name;
}

}  // namespace

void ResetMacroFileContext() {
  EndMacroListing();
  FileContext().folder.clear();
}

const std::string& MacroFolder() {
  TMacroFileContext& c = FileContext();
  if (c.folder.empty()) {
    c.folder = HomeDirectory();
    if (c.folder.empty() || !IsSeparator(c.folder.back())) c.folder += '/';
  }
  return c.folder;
}

std::string MacroFileName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  const std::string_view bare = WithoutDrive(name);
  if (name.empty() || (!bare.empty() && IsSeparator(bare.front()))) return std::string(name);
  return MacroFolder() + std::string(bare);
}

std::int16_t ChangeMacroFolder(std::string_view name) {
  std::string path;
  const std::int32_t resolved = platform::ResolvePath(OemNameToSystem(MacroFileName(name)), path);
  if (resolved != 0) return static_cast<std::int16_t>(resolved);
  if (!platform::FolderExists(path)) return static_cast<std::int16_t>(platform::kErrorPathNotFound);
  std::string folder = std::filesystem::path(path).lexically_normal().generic_string();
  std::string oem;
  if (!SystemNameToOem(folder, oem)) return static_cast<std::int16_t>(platform::kErrorInvalidName);
  if (oem.empty() || !IsSeparator(oem.back())) oem += '/';
  FileContext().folder = oem;
  return 0;
}

bool MacroListingActive() { return FileContext().listing; }
void SetMacroListingActive(bool active) { FileContext().listing = active; }

void EndMacroListing() {
  if (!FileContext().listing) return;
  FileContext().listing = false;
  FindCloseDos();
}

}  // namespace kv
