/*
 * Finds the running executable's folder by resolving the /proc/self/exe link and cutting after the
 * last slash.
 */
#include "platform/files/program_folder.h"

#include <unistd.h>

#include <climits>

namespace kv::platform {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // readlink truncates silently, so a completely filled buffer counts as failure.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) return {};
  std::string folder(path, static_cast<std::size_t>(n));
  folder.erase(folder.rfind('/') + 1);
  return folder;
}

std::string ModuleFolder() { return ProgramFolder(); }

}  // namespace kv::platform
