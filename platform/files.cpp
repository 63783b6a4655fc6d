#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kv::platform {
namespace {

// Makes one folder (mode 0700 when new); true when it exists afterwards as a real folder.
bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

}  // namespace

std::string PrivateFolder() {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local";
    if (!MakeFolder(base)) return {};
    base += "/state";
  } else {
    return {};
  }
  if (!MakeFolder(base)) return {};
  std::string folder = base + "/kavrel";
  if (!MakeFolder(folder)) return {};
  // Others must not reach the work files: the folder is ours and closed to everybody else.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  return folder + "/";
}

}  // namespace kv::platform
