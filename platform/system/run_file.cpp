#include "platform/system/run_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/system/process.h"

namespace kv::platform {
namespace {

TFileRunner* installedFileRunner = nullptr;

std::string PlatformAbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string folder;
  if (!CurrentFolder(folder)) return path;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + path;
}

}  // namespace

THeadlessFileRunner& HeadlessFileRunner() {
  static THeadlessFileRunner recorder;
  return recorder;
}

TFileRunner& FileRunner() { return installedFileRunner != nullptr ? *installedFileRunner : HeadlessFileRunner(); }

TFileRunner* InstallFileRunner(TFileRunner* runner) {
  TFileRunner* before = installedFileRunner;
  installedFileRunner = runner;
  return before;
}

bool RunFile(std::string_view ansiName) { return FileRunner().RunFile(ansiName); }

TRunTarget ResolveRunTarget(std::string_view ansiName) {
  const std::string name = AnsiToUtf8(ansiName);
  std::string path;
  if (name.empty() || ResolvePath(name, path) != 0 || path.empty()) return {};
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    // Only a regular file with an execute bit for us is a program; a script without one, a
    // picture or a folder is the handler's business, as Windows decides by the type.
    const bool program = S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    return {program ? TRunTargetKind::program : TRunTargetKind::document, PlatformAbsolutePath(path)};
  }
  // The shell finds "notepad.exe" without a folder: a bare name may be a program on PATH.
  if (std::string found = FindProgramInPath(path); !found.empty()) return {TRunTargetKind::program, found};
  return {};
}

bool StartProgramWithoutArguments(const std::string& path) { return SpawnProgram(path, {}, {}) == kLaunchOk; }

}  // namespace kv::platform
